#include "support/screenshot.h"
#include "support/test_registry.h"

#include "catalog/epg_timeline.h"
#include "livetv/live_tv_scene.h"
#include "livetv/live_tv_screen_state.h"
#include "shell/navigator.h"
#include "support/await_task.h"
#include "support/fake_clock.h"
#include "views/network_images.h"
#include "views/option_menu_controller.h"

#include <QQmlContext>
#include <QQuickItem>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <functional>

using namespace tarnovelle;
using namespace testsupport;

namespace {

const QColor background(0x0c, 0x0e, 0x0e);
const QColor progressGrey(0x82, 0x91, 0x96);
QTimeZone berlin() { return QTimeZone("Europe/Berlin"); }
const QDateTime noon(QDate(2024, 3, 5), QTime(12, 10), QTimeZone("Europe/Berlin"));

EpgProgramme programme(const QString &id, int fromMinutes, int minutes, const QString &title)
{
    EpgProgramme p;
    p.id = id;
    p.title = title;
    p.start = noon.addSecs(fromMinutes * 60);
    p.stop = p.start.addSecs(minutes * 60);
    return p;
}

} // namespace

// The live TV screen's channel list with running programmes and the programme details panel,
// rendered into <build>/screenshots.
class LiveTvScreenshotsTest : public QObject {
    Q_OBJECT
private:
    QTemporaryDir m_cache;

private Q_SLOTS:
    void channelListAndDetails()
    {
        FakeClock clock(noon, berlin());
        globalSettings() = Settings{};
        PlaylistPtr playlist = livetvtest::activePlaylist(QStringLiteral("L"));

        CategoryList categories;
        const CategoryPtr news = livetvtest::channelCategory(10, QStringLiteral("News & Sport"), 9);
        categories.push_back(news);

        std::vector<ChannelPtr> channels;
        const QStringList names = {"Alpha News", "Beta Sport", "Gamma <b>Kids</b>", "Delta Movies", "Epsilon",
                                   "Zeta Music", "Eta Docs", "Theta Local", "Iota Weather"};
        for (int i = 0; i < names.size(); ++i) {
            auto channel = std::make_shared<Channel>("L", i + 1, names[i], QStringLiteral("http://127.0.0.1:1/live/u/p/%1.ts").arg(i + 1),
                                                     std::nullopt, 10, std::nullopt, 100 + i, QStringLiteral("e%1").arg(i + 1));
            channel->favorite = i == 1;
            channel->child = i == 2;
            channels.push_back(channel);
        }
        EpgProgrammeList programmes{programme("e1", -40, 60, "Midday Report"), programme("e2", -10, 120, "Cup Final"),
                                    programme("e3", -55, 60, "Cartoon Hour"), programme("e4", -100, 120, "A Long Film"),
                                    programme("e6", -5, 30, "Top Ten")};
        EpgProgramme details = programme("e1", -40, 60, "Midday Report");
        details.sub_title = QStringLiteral("Edition 2");
        details.description = QStringLiteral("News of the day with the weather and the markets, and an interview "
                                             "from the capital.");
        details.actors = QStringList{"Ann Anchor", "Bo Reporter"};
        details.categories = QStringList{"News", "Current affairs"};
        details.rating = QStringLiteral("6");

        livetvtest::LiveTvScreenUnderTest screen(categories, channels, {playlist}, programmes);
        LiveTvScreenState &state = screen.state;
        PageKeys &keys = screen.keys;
        state.tapChannel(channels[1]);

        QuickScene scene;
        QVERIFY2(screen.show(scene, m_cache.path()), qPrintable(scene.error()));
        // The list starts below the menu bar, which comes down over it.
        const QQuickItem *bar = scene.root()->findChild<QQuickItem *>(QStringLiteral("sectionSideMenu"));
        QVERIFY(bar);
        const auto shownRows = [&scene] {
            QList<const QQuickItem *> rows;
            std::function<void(const QQuickItem *)> walk = [&](const QQuickItem *item) {
                if (!item->isVisible())
                    return;
                if (item->objectName() == QLatin1String("channel row"))
                    rows << item;
                for (const QQuickItem *child : item->childItems())
                    walk(child);
            };
            walk(scene.root());
            return rows;
        };
        // The playing channel's row, which the list brings to its top, lies below the bar.
        const auto currentRowTop = [&] {
            for (const QQuickItem *row : shownRows())
                if (row->property("index").toInt() == state.channelList()->currentIndex())
                    return row->mapToScene(QPointF(0, 0)).y();
            return -1000.0;
        };
        QVERIFY(scene.waitUntil([&] { return currentRowTop() > -1000.0; }));
        QVERIFY2(currentRowTop() >= bar->height() - 1, qPrintable(QString::number(currentRowTop())));
        QVERIFY(QCoro::waitFor(keys.send(KeySlot::Down)));
        QVERIFY(QCoro::waitFor(keys.send(KeySlot::Down)));
        // The playing channel's row is white, the running programmes have progress bars.
        const QRect left(0, 0, 1280 / 2, 720);
        // The preview plays the channel and lists its day below, no programme highlighted while
        // the list has the focus (a highlighted row is a white bar).
        const QRect programmeList(1280 / 2 + 10, 370, 1280 / 2 - 10, 350);
        const auto listShown = [&](const QImage &shot) {
            return countPixels(shot, Qt::white, left) > 20000 && countPixels(shot, progressGrey, left, 10) > 100
                && countPixels(shot, Qt::white, programmeList) > 200 && countPixels(shot, Qt::white, programmeList) < 8000;
        };
        const QImage shot = scene.grabWhen("live-tv-channel-list", listShown);
        QVERIFY(countPixels(shot, Qt::white, left) > 20000);
        QVERIFY(countPixels(shot, progressGrey, left, 10) > 100);
        QVERIFY(countPixels(shot, Qt::white, programmeList) > 200);
        QVERIFY(countPixels(shot, Qt::white, programmeList) < 8000);
        // One focus on the screen: the list's current row (the playing row is white, no focus).
        const QColor accent(0xd8, 0x31, 0x3d);
        QString problem = focusLookProblem(scene.root(), shot, accent);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));

        state.showProgrammeDetails(details);
        // "Play" is highlighted in the accent colour once focused; "Close" is focused at first.
        const auto detailsShown = [](const QImage &panel) {
            return countPixels(panel, QColor(0xd8, 0x31, 0x3d), QRect(), 10) > 1000
                && countNotBackground(panel, QColor(0, 0, 0), QRect(0, 0, panel.width(), panel.height() / 2), 40) > 2000;
        };
        const QImage panel = scene.grabWhen("live-tv-programme-details", detailsShown);
        QVERIFY(countPixels(panel, QColor(0xd8, 0x31, 0x3d), QRect(), 10) > 1000);
        QVERIFY(countNotBackground(panel, QColor(0, 0, 0), QRect(0, 0, panel.width(), panel.height() / 2), 40) > 2000);
        state.details()->setFocusedButton(ProgrammeDetailsState::Button::Play);
        // "Play" shows the focus, filled with the accent colour.
        const auto playLit = [&](const QImage &shot) {
            const QList<QQuickItem *> looks = focusLookItems(scene.root());
            const auto play = std::find_if(looks.begin(), looks.end(), [&](QQuickItem *item) {
                return item->property("label").toString() == state.details()->playLabel();
            });
            const QRect button = play == looks.end() ? QRect() : itemRect(*play, shot);
            return !button.isEmpty() && countPixels(shot, accent, button, 10) > button.width() * button.height() / 3;
        };
        QVERIFY(playLit(scene.grabStill("live-tv-programme-details-play", playLit)));
        state.showProgrammeDetails();
        // Left from the list reaches the menu bar; the preview stays as it was.
        const QQuickItem *player = scene.root()->findChild<QQuickItem *>(QStringLiteral("previewPlayer"));
        QVERIFY(player);
        const QSizeF previewSize = player->size();
        QVERIFY(previewSize.width() > 400);
        QVERIFY(QCoro::waitFor(keys.send(KeySlot::Left)));
        QCOMPARE(state.focusColumn(), LiveColumn::SideMenu);
        // The side menu comes over the dimmed columns with its first entry under the cursor (a
        // white box, far more white than the first row's name there before).
        const auto menuShown = [](const QImage &menu) {
            return countNotBackground(menu, QColor(0, 0, 0), QRect(0, 0, menu.width(), 81), 40) > 500
                && countPixels(menu, Qt::white, QRect(0, 0, menu.width() / 2, 81), 10) > 2000;
        };
        const QImage menu = scene.grabWhen("live-tv-side-menu", menuShown);
        QVERIFY(countNotBackground(menu, QColor(0, 0, 0), QRect(0, 0, menu.width(), 81), 40) > 500);
        // The bar's item alone shows the focus: the list's row gives it up.
        problem = focusLookProblem(scene.root(), menu, accent);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        QCOMPARE(player->size(), previewSize);
    }

    // The channel context menu over the screen, then the category and the playlist pickers
    // sliding in with a row under the keys' cursor.
    void channelMenuAndPickers()
    {
        FakeClock clock(noon, berlin());
        globalSettings() = Settings{};
        std::vector<PlaylistPtr> playlists;
        for (const QString &name : {QStringLiteral("Home"), QStringLiteral("Holiday flat")}) {
            Account account = initAccount(name);
            account.status = AccountStatus::OK;
            account.playlistName = name;
            PlaylistPtr playlist = initPlaylist(account);
            playlist->channelCount = 3;
            playlists.push_back(playlist);
        }
        CategoryList categories;
        for (const auto &[id, name] : std::vector<std::pair<qint64, QString>>{
                 {kFavouritesCategoryId, "Favorites"}, {kAllCategoryId, "All channels"}, {10, "News"}, {11, "Sport"}, {12, "Kids"}}) {
            categories.push_back(livetvtest::channelCategory(id, name, id == kFavouritesCategoryId ? 1 : 3));
        }
        std::vector<ChannelPtr> channels;
        const QStringList names = {"Alpha News", "Beta Sport", "Gamma Kids"};
        for (int i = 0; i < names.size(); ++i) {
            channels.push_back(std::make_shared<Channel>("Home", i + 1, names[i],
                                                         QStringLiteral("http://127.0.0.1:1/live/u/p/%1.ts").arg(i + 1),
                                                         std::nullopt, 10, std::nullopt, 100 + i, QString()));
        }
        channels[1]->favorite = true;
        livetvtest::LiveTvScreenUnderTest screen(categories, channels, playlists);
        LiveTvScreenState &state = screen.state;
        PageKeys &keys = screen.keys;

        QuickScene scene;
        QVERIFY2(screen.show(scene, m_cache.path(), true), qPrintable(scene.error()));
        QVERIFY(QCoro::waitFor(keys.send(KeySlot::Down)));   // the favourite "Beta Sport"
        QVERIFY(QCoro::waitFor(keys.send(KeySlot::LongSelect)));
        QVERIFY(OptionMenuController::instance().isOpen());
        // The menu's entries are chips in the middle of the dimmed screen, the first one white
        // once the menu has faded in.
        auto menuShown = [](const QImage &shot) {
            const QRect middle(shot.width() / 4, shot.height() / 4, shot.width() / 2, shot.height() / 2);
            return countPixels(shot, Qt::white, middle, 20) > 500;
        };
        QVERIFY(menuShown(scene.grabWhen("live-tv-channel-menu", menuShown)));
        OptionMenuController::instance().close();

        // A picker's white layer covers the left part of the window once it has slid in.
        auto pickerShown = [](const QImage &shot) {
            return countPixels(shot, Qt::white, QRect(0, 0, shot.width() * 2 / 5, shot.height()), 10)
                   > shot.width() * shot.height() / 10;
        };
        state.toggleCategoryPicker();
        QVERIFY(QCoro::waitFor(keys.send(KeySlot::Down)));
        QVERIFY(QCoro::waitFor(keys.send(KeySlot::Down)));
        QVERIFY(scene.waitUntil([&] { return state.categoryPicker()->openFraction() >= 1.0; }));
        // The picker's row alone shows the focus: the channel row under the panel gives it up.
        const QColor accent(0xd8, 0x31, 0x3d);
        const QImage categoriesShot = scene.grabWhen("live-tv-category-picker", pickerShown);
        QVERIFY(pickerShown(categoriesShot));
        QString problem = focusLookProblem(scene.root(), categoriesShot, accent);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        state.toggleCategoryPicker();

        state.togglePlaylistPicker();
        QVERIFY(QCoro::waitFor(keys.send(KeySlot::Down)));
        QVERIFY(scene.waitUntil([&] { return state.playlistPicker()->openFraction() >= 1.0; }));
        const QImage playlistsShot = scene.grabWhen("live-tv-playlist-picker", pickerShown);
        QVERIFY(pickerShown(playlistsShot));
        problem = focusLookProblem(scene.root(), playlistsShot, accent);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        state.togglePlaylistPicker();
    }

    // Channel numbers of up to six digits show whole, the column as wide as the widest number;
    // a list of short numbers keeps the usual four-digit column.
    void wideChannelNumbers()
    {
        globalSettings() = Settings{};
        // Per row of the list drawn: its number, whether it was cut, its box's width.
        struct Label {
            QString text;
            bool cut = false;
            qreal width = 0;
        };
        auto drawn = [this](const QList<qint64> &numbers, const QString &name) {
            std::vector<ChannelPtr> channels;
            for (qint64 number : numbers)
                channels.push_back(std::make_shared<Channel>("L", number, QStringLiteral("Channel %1").arg(number),
                                                             QString(), std::nullopt, 10, std::nullopt, number,
                                                             QStringLiteral("e%1").arg(number)));
            LiveSession session;
            session.setChannels(channels);
            ChannelListPanelState panel(session);
            panel.start();
            QuickScene scene(QSize(640, 480));
            installViewSupport(scene.engine(), m_cache.path());
            scene.engine().rootContext()->setContextProperty("panelState", &panel);
            QList<Label> labels;
            if (!scene.loadData("import Tarnovelle.LiveTv\nChannelListPanel { panel: panelState }"))
                return labels;
            auto read = [&] {
                labels.clear();
                QList<QQuickItem *> pending{scene.root()};
                while (!pending.isEmpty()) {
                    QQuickItem *item = pending.takeFirst();
                    if (QByteArray(item->metaObject()->className()).startsWith("ChannelNumberLabel"))
                        labels.append({item->property("text").toString(), item->property("truncated").toBool(), item->width()});
                    pending << item->childItems();
                }
            };
            scene.grabStill(name, [&](const QImage &) {
                read();
                return labels.size() == numbers.size();
            });
            read();
            return labels;
        };
        const QList<Label> wide = drawn({7, 42, 1234, 16500, 170321, 999999}, QStringLiteral("live-tv-wide-channel-numbers"));
        QCOMPARE(wide.size(), 6);
        for (const Label &label : wide) {
            QVERIFY2(!label.cut, qPrintable(label.text));
            QCOMPARE(label.width, wide.front().width);   // one column
        }
        const QList<Label> narrow = drawn({7, 42, 1234, 9999}, QStringLiteral("live-tv-short-channel-numbers"));
        QCOMPARE(narrow.size(), 4);
        for (const Label &label : narrow) {
            QVERIFY2(!label.cut, qPrintable(label.text));
            QCOMPARE(label.width, narrow.front().width);
        }
        QVERIFY(wide.front().width > narrow.front().width);
    }

    void emptyCategory()
    {
        globalSettings() = Settings{};
        LiveSession session;
        ChannelListPanelState panel(session);
        panel.start();
        QuickScene scene(QSize(640, 360));
        installViewSupport(scene.engine(), m_cache.path());
        scene.engine().rootContext()->setContextProperty("panelState", &panel);
        QVERIFY2(scene.loadData("import Tarnovelle.LiveTv\nChannelListPanel { panel: panelState }"), qPrintable(scene.error()));
        const auto emptyShown = [](const QImage &shot) { return countNotBackground(shot, background) > 300; };
        QVERIFY(emptyShown(scene.grabStill("live-tv-empty-category", emptyShown)));
    }
};

TARNOVELLE_TEST(LiveTvScreenshotsTest)
#include "tst_live_tv_screenshots.moc"
