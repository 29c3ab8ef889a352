/*
 * Drives the live search over a live TV screen in a window: four letters are typed, the second
 * result is highlighted, the field is cleared, and a text without hits follows. The search state
 * is awaited first and the colours of a grabbed picture are measured after it, since the state can
 * be ready before the window has drawn it. The stages share one screen and build on the focus and
 * text the stage before left, so their order matters.
 */
#include "support/await_task.h"
#include "support/fake_clock.h"
#include "support/screenshot.h"
#include "support/test_registry.h"

#include "catalog/epg_timeline.h"
#include "catalog/settings.h"
#include "livetv/live_tv_scene.h"
#include "livetv/live_tv_screen_state.h"
#include "shell/navigator.h"
#include "views/network_images.h"

#include <QQmlContext>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

using namespace tarnovelle;
using namespace testsupport;

namespace {

const QColor background(0x0c, 0x0e, 0x0e);

} // namespace

// The live search over the live TV screen, typed into and with a result highlighted, rendered
// into <build>/screenshots.
class LiveSearchScreenshotsTest : public QObject {
    Q_OBJECT
private:
    QTemporaryDir m_cache;

private Q_SLOTS:
    void searchPanel()
    {
        // A fixed time, so the pictures do not depend on when the test runs.
        FakeClock clock(QDateTime(QDate(2024, 3, 5), QTime(12, 10), QTimeZone::utc()));
        globalSettings() = Settings{};
        PlaylistPtr first = livetvtest::activePlaylist("A");
        PlaylistPtr second = livetvtest::activePlaylist("B");

        const CategoryPtr news = livetvtest::channelCategory(10, QStringLiteral("News"), 4);
        std::vector<ChannelPtr> channels;
        // Five names hold "news", in different cases and places, once inside tags; Cartoons does
        // not, hence the five results expected below.
        const QStringList names = {"NEWS 24", "World News", "News 10", "News 2", "Cartoons", "Business <b>News</b>"};
        for (int i = 0; i < names.size(); ++i) {
            // Even indexes belong to playlist A and odd ones to B, so hits come from both: NEWS 24
            // is stream 1 of A, World News stream 2 of B.
            channels.push_back(std::make_shared<Channel>(i % 2 ? "B" : "A", i + 1, names[i],
                                                         QStringLiteral("http://127.0.0.1:1/live/%1.ts").arg(i + 1),
                                                         std::nullopt, 10, std::nullopt, i + 1, QStringLiteral("e%1").arg(i + 1)));
            channels.back()->favorite = i == 1;
        }

        livetvtest::LiveTvScreenUnderTest screen({news}, channels, {first, second});
        LiveTvScreenState &state = screen.state;
        PageKeys &keys = screen.keys;

        // Declared after the screen, so it is destroyed first, while the state it shows still
        // exists.
        QuickScene scene;
        QVERIFY2(screen.show(scene, m_cache.path()), qPrintable(scene.error()));
        state.toggleSearch();
        // Key events go to the item with focus, so letters sent before the field has it would be
        // lost.
        QVERIFY(scene.waitUntil([&] {
            auto *focused = scene.window().activeFocusItem();
            return focused && focused->inherits("QQuickTextInput");
        }));
        for (const Qt::Key key : {Qt::Key_N, Qt::Key_E, Qt::Key_W, Qt::Key_S})
            QTest::keyClick(&scene.window(), key);
        QVERIFY(scene.waitUntil([&] { return state.search()->results().size() == 5; }));
        // The pointer away from the rows, so only the keys' highlight shows.
        QTest::mouseMove(&scene.window(), QPoint(scene.window().width() - 5, scene.window().height() - 5));
        QVERIFY(QCoro::waitFor(keys.send(KeySlot::Down)));
        QVERIFY(QCoro::waitFor(keys.send(KeySlot::Down)));
        // The first Down leaves the field for row 0, the second moves on to row 1.
        QCOMPARE(state.search()->highlighted(), 1);
        const QColor accent(0xd8, 0x31, 0x3d);
        // Multiplying before dividing keeps the integer share: 1280 * 6 / 10 is 768, while 6 / 10
        // alone is 0. The second count covers only y 100 to 179, so a frame around the first row
        // fails it.
        const QImage shot = scene.grabWhen("live-search", [&](const QImage &image) {
            // Five rows of names drawn down the left 60 %, the enlarged second one framed.
            return countPixels(image, accent, QRect(0, 100, image.width() * 6 / 10, 480), 10) > 1500
                   && countPixels(image, accent, QRect(0, 100, image.width() * 6 / 10, 80), 10) < 100;
        });
        QVERIFY(countPixels(shot, accent, QRect(0, 100, shot.width() * 6 / 10, 480), 10) > 1500);
        QVERIFY(countNotBackground(shot, QColor(0, 0, 0), QRect(0, 100, shot.width() * 6 / 10, 480), 40) > 8000);
        // Nothing of the results reaches the right 40 % of the window.
        QVERIFY(countNotBackground(shot, QColor(0, 0, 0), QRect(shot.width() * 7 / 10, 120, shot.width() * 3 / 10, 500), 40)
                < 200);

        // Cleared, the list is empty and the field stays.
        QVERIFY(QCoro::waitFor(keys.send(KeySlot::Up)));
        // From row 1 the first Up reaches row 0, and this one returns to the field.
        QVERIFY(QCoro::waitFor(keys.send(KeySlot::Up)));
        QVERIFY(scene.waitUntil([&] {
            auto *focused = scene.window().activeFocusItem();
            return focused && focused->inherits("QQuickTextInput");
        }));
        for (int i = 0; i < 4; ++i)
            QTest::keyClick(&scene.window(), Qt::Key_Backspace);
        QVERIFY(scene.waitUntil([&] { return state.search()->empty(); }, 10000));
        const QImage empty = scene.grabWhen("live-search-empty", [](const QImage &image) {
            return countNotBackground(image, QColor(0, 0, 0), QRect(0, 120, image.width(), 500), 40) < 200;
        });
        QVERIFY(countNotBackground(empty, QColor(0, 0, 0), QRect(0, 0, empty.width(), 110), 40) > 1000);

        // A text that finds nothing: "Nothing found!" in the middle, in white.
        for (const Qt::Key key : {Qt::Key_Q, Qt::Key_Q, Qt::Key_Q})
            QTest::keyClick(&scene.window(), key);
        QVERIFY(scene.waitUntil([&] { return state.search()->nothingFound(); }, 10000));
        // Sized from the previous picture, as the next does not exist yet: at 1280 wide it spans x
        // 320 to 959.
        const QRect middle(empty.width() / 4, 150, empty.width() / 2, 450);
        const QImage nothing = scene.grabWhen("live-search-nothing-found", [&](const QImage &image) {
            return countPixels(image, Qt::white, middle, 10) > 2000;
        });
        QVERIFY(countPixels(nothing, Qt::white, middle, 10) > 2000);
    }
};

TARNOVELLE_TEST(LiveSearchScreenshotsTest)
#include "tst_live_search_screenshots.moc"
