#include "browse_fixture.h"

#include "support/global_state.h"
#include "support/fixture_server.h"
#include "support/metadata_fixture.h"
#include "support/screenshot.h"
#include "support/test_registry.h"

#include "views/network_images.h"
#include "views/theme_state.h"

#include <QPainter>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

using namespace tarnovelle;
using namespace testsupport;
using namespace vodtest;
using json = nlohmann::ordered_json;

namespace {

const QColor background(0x0c, 0x0e, 0x0e);

// A poster picture: a coloured 2:3 box with a big number on it.
QByteArray posterPng(int number)
{
    QImage image(200, 300, QImage::Format_RGB32);
    image.fill(QColor::fromHsv((number * 47) % 360, 140, 170));
    QPainter painter(&image);
    painter.setPen(Qt::white);
    QFont font = painter.font();
    font.setPixelSize(72);
    font.setBold(true);
    painter.setFont(font);
    painter.drawText(image.rect(), Qt::AlignCenter, QString::number(number));
    painter.end();
    return pngOf(image);
}

// What the window shows now, in the pixel format the checks read.
QImage shot(QuickScene &scene)
{
    return scene.window().grabWindow().convertToFormat(QImage::Format_ARGB32);
}

} // namespace

// Renders the All view, a grid, the item menu and the search panel with its preview into
// <build>/screenshots and checks a few pixels.
class BrowseScreenshotsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_cache.isValid());
        for (int i = 0; i < 12; ++i)
            m_pictures.serveBytes(QStringLiteral("/poster/%1.png").arg(i), posterPng(i + 1), "image/png");
        AppTheme::instance().resetAccentColour();
    }
    void init()
    {
        testsupport::resetGlobalState();
        globalSettings().forceVodTitle = false;
    }

    void browsePages()
    {
        TempStore store;
        int n = 0;
        auto adjust = [&](CatalogItem &item) {
            const int i = n++;
            // Every fifth item has no poster and shows its title; some are watched or favourites.
            if (i % 5 != 4)
                item.stream_icon = m_pictures.baseUrl() + QStringLiteral("/poster/%1.png").arg(i % 12);
            if (i % 7 == 2)
                item.continueToWatch = 0.4;
            if (i % 6 == 1)
                item.favorite = true;
        };
        PlaylistPtr p = storedPlaylist(store.store(), "p1", {{"Action", 14}, {"Drama", 4}, {"Comedy", 9}, {"Science fiction", 30}},
                                       false, adjust);
        for (int streamId : {100001, 101001})
            p->preferences.m.fs.push_back(streamId);
        // The metadata service finds one film for every title the search preview looks up.
        MetadataFixture metadata;
        metadata.setGenres(json::array({{{"id", 28}, {"name", "Action"}}, {{"id", 53}, {"name", "Thriller"}}}));
        metadata.answerEveryTitle(json{{"id", 7},
                                       {"title", "Heist"},
                                       {"overview", "A crew of specialists plans one last job across three cities."},
                                       {"release_date", "2010-07-15"},
                                       {"vote_average", 7.6},
                                       {"genres", json::array({{{"id", 28}, {"name", "Action"}}, {{"id", 53}, {"name", "Thriller"}}})}},
                                  MetadataFixture::seriesDetails(8, QStringLiteral("Any")), {});
        BrowseFixture f(store.store(), {p});
        globalSettings().movieLastOpened = LastOpened{"p1", kAllCategoryId, std::nullopt};
        f.root.navigator()->push("/movie");
        auto *state = &f.screen();

        QuickScene scene;
        installViewSupport(scene.engine(), m_cache.path());
        scene.engine().rootContext()->setContextProperty("screenState", state);
        QVERIFY2(scene.loadData("import QtQuick\nimport Tarnovelle.Views\nimport Tarnovelle.Vod\n"
                                "Item { CatalogBrowseScreen { id: page; anchors.fill: parent; state: screenState }\n"
                                "AppOverlayLayer { anchors.fill: parent; backdrop: page } }"),
                 qPrintable(scene.error()));
        QVERIFY(scene.waitUntil([&] { return state->shown() && state->allView(); }));
        f.press(KeySlot::Right);
        // The accent glow of the focused card and the posters' colours fill the rows.
        QVERIFY(scene.waitUntil([&] {
            const QImage all = shot(scene);
            return countPixels(all, AppTheme::instance().accentColour(), QRect(0, 150, all.width(), all.height() - 150), 20) > 300
                && countNotBackground(all, background, QRect(0, 200, all.width(), 400)) > 100000;
        }, 10000));
        const QImage allShot = scene.grabStill("browse-all");
        const QColor accent = AppTheme::instance().accentColour();
        QVERIFY2(focusLookProblem(scene.root(), allShot, accent).isEmpty(),
                 qPrintable(focusLookProblem(scene.root(), allShot, accent)));

        // The More card of the Action row (14 items, 7 columns) has the focus; the list has
        // brought that row to its top.
        f.pressTimes(KeySlot::Down, 2);
        QCOMPARE(state->rows()[std::size_t(state->focusRow())].category->category_name, QString("Action"));
        f.pressTimes(KeySlot::Right, 8);
        scene.grabStill("browse-all-more-card");

        f.press(KeySlot::Select);
        QVERIFY(scene.waitUntil([&] { return !state->allView(); }));
        f.pressTimes(KeySlot::Right, 2);
        QVERIFY(scene.waitUntil([&] {
            return countNotBackground(shot(scene), background, QRect(0, 200, 1280, 400)) > 100000;
        }, 10000));
        scene.grabStill("browse-grid");

        f.press(KeySlot::LongSelect);
        QVERIFY(menu().isOpen());
        // The menu fades in; a busy machine takes its time.
        QVERIFY(scene.waitUntil([&] { return countPixels(shot(scene), Qt::white, QRect(), 10) > 2000; }));
        scene.grabStill("browse-item-menu");
        menu().close();

        // Up to the header: the category button alone shows the focus, the poster gives it up;
        // along the sort options the focused one is white, the current one stays marked.
        const auto oneFocus = [&](const QString &name) {
            const QImage picture = scene.grabStill(name, [&](const QImage &shot) {
                return focusLookProblem(scene.root(), shot, accent).isEmpty();
            }, 5000);
            const QString problem = focusLookProblem(scene.root(), picture, accent);
            return problem;
        };
        f.press(KeySlot::Up);
        QCOMPARE(state->focusRow(), -1);
        QString problem = oneFocus("browse-header-focus");
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        f.pressTimes(KeySlot::Right, 2);
        problem = oneFocus("browse-sort-focus");
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        // The pointer over a poster draws no ring of its own.
        f.press(KeySlot::Down);
        QTest::mouseMove(&scene.window(), QPoint(700, 400));
        problem = oneFocus("browse-grid-hover");
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        const QImage hoverShot = shot(scene);
        QVERIFY2(countPixels(hoverShot, accent, QRect(620, 280, 160, 240), 20) < 30,
                 qPrintable(QString::number(countPixels(hoverShot, accent, QRect(620, 280, 160, 240), 20))));
        QTest::mouseMove(&scene.window(), QPoint(5, 715));

        state->toggleSearch();
        scene.grabStill("browse-search-open");
        state->search()->queryTextChanged("action");
        QVERIFY(scene.waitUntil([&] { return !state->search()->results().empty(); }));
        f.press(KeySlot::Down);
        f.press(KeySlot::Down);
        QVERIFY(scene.waitUntil([&] { return state->search()->preview()->metadataKnown(); }, 3000));
        QVERIFY(scene.waitUntil([&] { return !state->search()->preview()->categoryName().isEmpty(); }, 3000));
        QVERIFY(scene.waitUntil([&] {
            return countNotBackground(shot(scene), background, QRect(640, 150, 640, 400)) > 5000;
        }, 10000));
        scene.grabStill("browse-search-preview");

        state->toggleSearch();
        testsupport::awaitTask(state->selectCategory(state->pseudoCategory(kFavouritesCategoryId), true, true));
        scene.grabStill("browse-favourites");
    }

private:
    QTemporaryDir m_cache;
    FixtureServer m_pictures;
};

TARNOVELLE_TEST(BrowseScreenshotsTest)
#include "tst_browse_screenshots.moc"
