#include "support/app_process.h"
#include "support/demo_panel.h"
#include "support/fixture_server.h"
#include "support/screenshot.h"
#include "support/test_registry.h"

#include <QImage>
#include <QTest>

#include <algorithm>

using namespace testsupport;

// The real program under the X server with the demo panel: signed in, it is opened again on the
// movies, where the keys alone go to the side menu and on to the TV guide; there they move
// across programmes and channels and replay a past programme of an archive channel, which opens
// the live TV screen with it; Escape twice returns to the guide.
class GuideEndToEndTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void guideByKeysToACatchUp()
    {
        if (const QString why = endToEndUnavailable(); !why.isEmpty())
            QSKIP(qPrintable(why));

        DemoPanel panel;
        AppProcess app(panel);
        // The next start opens the movies, as if the viewer had left the player there.
        QVERIFY2(app.signInAndReopenAt(QStringLiteral("/movie")), app.log().constData());
        const auto opened = [&app](const QByteArray &route) {
            return int(app.log().count("opening page " + route + "\n"));
        };
        // Keys a viewer presses one after another, each taken by the page before the next.
        const auto key = [&app](const char *name) { return app.press(QString::fromLatin1(name)); };
        const auto screenshot = [&app](const QString &name) { return app.screenshot(name); };
        QVERIFY2(app.waitForLog("items shown"), app.log().constData());
        QVERIFY(app.focusWindow());
        QVERIFY2(app.waitForKeys(QStringLiteral("/movie")), app.log().constData());
        // Up to the header, left to the side menu (on "Movies"), right past "TV Show" to "EPG Guide".
        QVERIFY(key("Up"));
        QVERIFY(screenshot(QStringLiteral("app_movies_header_focused")));
        QVERIFY(key("Left"));
        QVERIFY(screenshot(QStringLiteral("app_movies_menu_bar_focused")));
        QVERIFY(key("Right"));
        QVERIFY(key("Right"));
        QVERIFY(screenshot(QStringLiteral("app_movies_menu_bar_on_guide")));
        QVERIFY(key("Return"));
        QTRY_VERIFY2_WITH_TIMEOUT(opened("/tv-guide") > 0, app.log().right(2000).constData(), 15000);
        QVERIFY2(app.waitForLog("TV guide: programmes shown"), app.log().constData());
        QVERIFY2(app.waitForKeys(QStringLiteral("/tv-guide")), app.log().constData());
        QVERIFY(screenshot(QStringLiteral("app_tv_guide")));

        // Right across two programmes and back, then down the channels: on each, left to the
        // programme before and select, until a channel with an archive replays it.
        QVERIFY(key("Right"));
        QVERIFY(key("Right"));
        QVERIFY(key("Left"));
        QVERIFY(key("Left"));
        QVERIFY(screenshot(QStringLiteral("app_tv_guide_moved")));
        bool replayed = false;
        for (int row = 0; row < panel.channelCount() && !replayed; ++row) {
            if (row > 0)
                QVERIFY(key("Down"));
            QVERIFY(key("Left"));
            const qsizetype selected = app.log().size();
            QVERIFY(key("Return"));
            // A row without an archive shows the programme's details instead: back closes them
            // and the next row is tried.
            QVERIFY2(QTest::qWaitFor([&] {
                         const QByteArray after = app.log().mid(selected);
                         replayed = after.contains("opening page /channel\n");
                         return replayed || after.contains("TV guide: programme details open");
                     }, 60000),
                     app.log().right(3000).constData());
            if (!replayed) {
                const qsizetype closing = app.log().size();
                QVERIFY(key("Escape"));
                QVERIFY2(app.waitForLogAfter(closing, "TV guide: programme details closed"), app.log().right(3000).constData());
            }
        }
        QVERIFY2(replayed, app.log().right(3000).constData());

        // The live TV screen opened with the channel and plays the programme from the panel's
        // catch-up address: /timeshift/<user>/<password>/<minutes>/<start>/<stream id>.ts.
        const auto catchUpAsked = [&panel] {
            const QList<RecordedRequest> requests = panel.fixture().panel().requests();
            return std::any_of(requests.begin(), requests.end(), [](const RecordedRequest &request) {
                return request.path.startsWith(QStringLiteral("/timeshift/")) && request.path.endsWith(QStringLiteral(".ts"));
            });
        };
        QTRY_VERIFY_WITH_TIMEOUT(catchUpAsked(), 30000);
        QVERIFY2(app.waitForLog("live TV preview: playing"), app.log().right(3000).constData());
        // Full screen, the clip over the whole screen.
        QVERIFY(app.photographShows(QStringLiteral("app_tv_guide_replay"), [](const QImage &shot) {
            return countColourful(shot) > shot.width() * shot.height() * 4 / 10;
        }));

        // Escape leaves full screen at once, the next Escape returns to the guide, where the
        // programme that was played keeps the focus.
        qsizetype mark = app.log().size();
        QVERIFY(key("Escape"));
        QVERIFY2(app.waitForLogAfter(mark, "live TV: full screen off"), app.log().right(3000).constData());
        QVERIFY2(!app.log().mid(mark).contains("closing page"), app.log().right(3000).constData());
        mark = app.log().size();
        QVERIFY(key("Escape"));
        QVERIFY2(app.waitForLogAfter(mark, "closing page /channel"), app.log().right(3000).constData());
        QVERIFY2(app.waitForKeys(QStringLiteral("/tv-guide"), mark), app.log().right(3000).constData());
        // The guide drawn again once the page above has gone: no clip's colours, its text white.
        const auto guideShown = [](const QImage &shot) {
            return countColourful(shot) < shot.width() * shot.height() / 50 && countPixels(shot, Qt::white, QRect(), 20) > 300;
        };
        QVERIFY(guideShown(app.photograph(QStringLiteral("app_tv_guide_back"), guideShown)));
        QVERIFY2(!app.log().contains(panel.password().toUtf8()), "the password reached the console");
    }
};

TARNOVELLE_TEST(GuideEndToEndTest)
#include "tst_guide_end_to_end.moc"
