/*
 * Draws the movie and series details screens from fixture-backed page states, saves named pictures
 * of them, and judges the pictures by counting pixels or with focusLookProblem(). Six tests load a
 * page, press keys on its state where needed, and hand it to showMovie() or showSeries(), which
 * build a scene around page.state and return the picture. The other two build the scene first,
 * since they check what the view does while data and focus change. The scenes share the image
 * cache in m_cache, and each page outlives its scene, because the QML works on a plain pointer to
 * the page's state.
 */
#include "support/screenshot.h"
#include "support/test_registry.h"

#include "views/network_images.h"
#include "views/theme_state.h"
#include "vod/movie_page_fixture.h"
#include "vod/series_page_fixture.h"

#include <QCursor>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

using namespace tarnovelle;
using namespace testsupport;
using namespace vodtest;

namespace {

// A pixel of another colour counts as picture in the backdrop checks, so this has to equal the
// colour the screens paint behind their content; with a stale value, bare page would pass for
// backdrop.
const QColor background(0x0c, 0x0e, 0x0e);

} // namespace

// Renders the movie and series details screens into <build>/screenshots and checks a few pixels.
class DetailsScreenshotsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // The path of an invalid temporary directory is empty, and Qt Test runs none of the tests
        // once initTestCase() has failed.
        QVERIFY(m_cache.isValid());
        // The display's pointer starts in its middle, over the buttons and rows.
        QCursor::setPos(QPoint(1279, 719));
    }

    void movieWithMetadata()
    {
        MoviePage page;
        page.movie->continueToWatch = 0.35;
        QVERIFY(page.load());
        // Keys go to the page state, not to a window, so a press made before the scene exists
        // still decides what the picture shows as focused.
        page.press(KeySlot::Right);
        const QImage shot = showMovie(page, "movie-details");
        // The backdrop lies on the right; the title and buttons on the left.
        QVERIFY(countNotBackground(shot, background, QRect(shot.width() * 4 / 5, 0, shot.width() / 5, shot.height())) > 20000);
        QVERIFY(countPixels(shot, Qt::white, QRect(0, 0, shot.width() / 2, shot.height())) > 2000);
    }

    void movieWithoutMetadata()
    {
        MoviePage page;
        page.metadata.fail(QStringLiteral("/3/search/movie"));
        // Both sources are emptied before load(): the search fails and the panel answers with an
        // info object without members, which leaves the stored record to fill the page.
        page.panel.panel().onAction(QStringLiteral("get_movie_info"), jsonResponse(json{{"info", json::object()}}));
        QVERIFY(page.load());
        const QImage shot = showMovie(page, "movie-details-no-metadata");
        QVERIFY(countPixels(shot, Qt::white, QRect(0, 0, shot.width() / 2, shot.height())) > 500);
    }

    void seriesWithMetadata()
    {
        SeriesPage page;
        QVERIFY(page.load());
        page.press(KeySlot::Down);
        const QImage shot = showSeries(page, "series-details");
        QVERIFY(countNotBackground(shot, background, QRect(shot.width() * 4 / 5, 0, shot.width() / 5, shot.height())) > 20000);
        QVERIFY(countPixels(shot, Qt::white, QRect(0, 0, shot.width() / 2, shot.height())) > 2000);
    }

    // Opened, before any key: the play button shows the focus, and nothing else does.
    void seriesFocusedOnOpening()
    {
        SeriesPage page;
        QVERIFY(page.load());
        QString problem;
        // The focus check needs the live items, which are gone when showSeries() returns, so it
        // runs in there and hands its finding back through the pointer.
        showSeries(page, "series-details-opened", &problem);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
    }

    // The view stands before the page loads, as in the program: the page opens at its top, the
    // genres, title and overview in view, and the episodes scroll into view once they have the
    // focus.
    void seriesOpensAtTheTop()
    {
        // A season longer than the window.
        SeriesPage page(panelSeriesAnswer({{"1", 10}, {"2", 2}}, true));
        page.open();
        QuickScene scene;
        installViewSupport(scene.engine(), m_cache.path());
        // Set before loadData(), because the QML text looks up screenState as its objects are
        // created. The engine does not take ownership; page is declared ahead of scene and so is
        // destroyed after it.
        scene.engine().rootContext()->setContextProperty("screenState", page.state.get());
        QVERIFY2(scene.loadData("import Tarnovelle.Vod\nSeriesDetailsScreen { state: screenState }"), qPrintable(scene.error()));
        auto *scroller = scene.root()->findChild<QQuickItem *>("seriesScroller");
        QVERIFY(scroller);
        QVERIFY(scene.waitUntil([&] { return page.state->metadataDone(); }, 20000));
        const QImage shot = scene.grabStill("series-details-top", [&](const QImage &) { return picturesLoaded(scene.root()); });
        QVERIFY2(scroller->property("contentY").toReal() <= 0, qPrintable(scroller->property("contentY").toString()));
        // The genres and the title, white on the left above the buttons.
        QVERIFY(countPixels(shot, Qt::white, QRect(0, 60, shot.width() / 2, 120)) > 500);
        page.press(KeySlot::Down);
        page.press(KeySlot::Down);
        QCOMPARE(page.state->focusRow(), SeriesDetailsScreenState::FocusRow::Episodes);
        // The state moves its focus at once, but the view scrolls afterwards in the event loop, so
        // this is polled where the row was compared directly.
        QTRY_VERIFY(scroller->property("contentY").toReal() > 0);
    }

    // The season chooser with the focus stands whole inside the scrolled area, its focus look
    // unclipped.
    void seasonChooserFocused()
    {
        SeriesPage page(panelSeriesAnswer({{"1", 10}, {"2", 2}}, true));
        page.open();
        QuickScene scene;
        installViewSupport(scene.engine(), m_cache.path());
        scene.engine().rootContext()->setContextProperty("screenState", page.state.get());
        QVERIFY2(scene.loadData("import Tarnovelle.Vod\nSeriesDetailsScreen { state: screenState }"), qPrintable(scene.error()));
        QVERIFY(scene.waitUntil([&] { return page.state->metadataDone(); }, 20000));
        auto *scroller = scene.root()->findChild<QQuickItem *>("seriesScroller");
        auto *chooser = scene.root()->findChild<QQuickItem *>("seasonChooser");
        QVERIFY(scroller && chooser);
        page.press(KeySlot::Down);
        QCOMPARE(page.state->focusRow(), SeriesDetailsScreenState::FocusRow::Seasons);
        const QImage shot = scene.grabStill("series-season-chooser", [&](const QImage &) { return picturesLoaded(scene.root()); });
        // The chooser sits inside the scrolled content, so its own coordinates say nothing about
        // what is visible. Both rectangles are brought to scene coordinates: in an area from y = 0
        // to 720, a box at y = 700 with height 40 ends at 740 and fails.
        const QRectF area = scroller->mapRectToScene(QRectF(0, 0, scroller->width(), scroller->height()));
        const QRectF box = chooser->mapRectToScene(QRectF(0, 0, chooser->width(), chooser->height()));
        QVERIFY2(area.contains(box), qPrintable(QStringLiteral("%1,%2 %3x%4 in %5,%6 %7x%8").arg(box.x()).arg(box.y()).arg(box.width()).arg(box.height()).arg(area.x()).arg(area.y()).arg(area.width()).arg(area.height())));
        const QString problem = focusLookProblem(scene.root(), shot, AppTheme::instance().accentColour());
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
    }

    void seriesWithoutMetadata()
    {
        SeriesPage page(panelSeriesAnswer({{"1", 4}, {"2", 2}}, true));
        page.metadata.fail(QStringLiteral("/3/search/tv"));
        page.series->overview = QStringLiteral("Two families share one old house by the sea.");
        QVERIFY(page.load());
        const QImage shot = showSeries(page, "series-details-no-metadata");
        QVERIFY(countPixels(shot, Qt::white, QRect(0, 0, shot.width() / 2, shot.height())) > 500);
    }

    void episodeList()
    {
        SeriesPage page;
        QVERIFY(page.load());
        for (KeySlot key : {KeySlot::Down, KeySlot::Down, KeySlot::Down, KeySlot::Right})
            page.press(key);
        const QImage shot = showSeries(page, "series-episode-list");
        // The focused row has a white border.
        QVERIFY(countPixels(shot, Qt::white) > 1500);
    }

private:
    QImage showSeries(SeriesPage &page, const char *name, QString *focusProblem = nullptr)
    {
        QuickScene scene;
        installViewSupport(scene.engine(), m_cache.path());
        scene.engine().rootContext()->setContextProperty("screenState", page.state.get());
        if (!scene.loadData("import Tarnovelle.Vod\nSeriesDetailsScreen { state: screenState }")) {
            qWarning() << scene.error();
            return {};
        }
        // The list brings its focused row into view once the page is laid out and drawn.
        grabWindowWhen(scene.window(), standsStill());
        // Gives the state the row it already has. The keys were pressed before this view existed,
        // so the row is set again now that the layout is settled and the list can work out where
        // to scroll.
        page.state->setDetailsFocus(std::nullopt, page.state->focusRow());
        const QImage shot = scene.grabStill(QString::fromLatin1(name), [&](const QImage &) { return picturesLoaded(scene.root()); });
        if (focusProblem)
            *focusProblem = focusLookProblem(scene.root(), shot, AppTheme::instance().accentColour());
        return shot;
    }

    QImage showMovie(MoviePage &page, const char *name)
    {
        QuickScene scene;
        installViewSupport(scene.engine(), m_cache.path());
        scene.engine().rootContext()->setContextProperty("screenState", page.state.get());
        if (!scene.loadData("import Tarnovelle.Vod\nMovieDetailsScreen { state: screenState }")) {
            qWarning() << scene.error();
            // A null image has no pixels, so the minimum counts in the movie tests fail after the
            // warning has given the reason.
            return {};
        }
        scene.waitUntil([&] { return page.state->shown(); });
        return scene.grabStill(QString::fromLatin1(name), [&](const QImage &) { return picturesLoaded(scene.root()); });
    }

    QTemporaryDir m_cache;
};

TARNOVELLE_TEST(DetailsScreenshotsTest)
#include "tst_details_screenshots.moc"
