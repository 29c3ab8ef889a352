#include "support/app_process.h"
#include "support/demo_panel.h"
#include "support/fixture_server.h"
#include "support/screenshot.h"
#include "support/test_registry.h"

#include <QImage>
#include <QRegularExpression>
#include <QTest>
#include <QTime>

using namespace testsupport;

namespace {

// The screenshot shows the clip over at least this share of the area.
bool showsClip(AppProcess &app, const QString &name, double share, QRect area = QRect())
{
    if (!app.screenshot(name))
        return false;
    const QImage shot(screenshotDirectory() + QLatin1Char('/') + name + QStringLiteral(".png"));
    if (shot.isNull())
        return false;
    const QRect rect = area.isNull() ? shot.rect() : area;
    return countColourful(shot, rect) > share * rect.width() * rect.height();
}

QStringList streamPathsSince(const FixtureServer &panel, qsizetype from)
{
    QStringList paths;
    const QList<RecordedRequest> requests = panel.requests();
    for (qsizetype i = from; i < requests.size(); ++i) {
        if (requests[i].path.startsWith(QStringLiteral("/live/")) || requests[i].path.startsWith(QStringLiteral("/timeshift/")))
            paths << requests[i].path;
    }
    return paths;
}

} // namespace

// The real program against the demo panel, by keys alone as on a remote: after signing in the
// live TV screen opens on its first category; a channel plays in the preview, then full screen
// and back; a past programme of the channel's archive is replayed through the panel's catch-up
// address; the side menu opens the settings, and after a new start the movies.
class LiveTvEndToEndTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void liveTvByKeys()
    {
        if (const QString why = endToEndUnavailable(); !why.isEmpty())
            QSKIP(qPrintable(why));
        DemoPanel panel;
        FixtureServer &server = panel.fixture().panel();
        AppProcess app(panel);
        const QByteArray &log = app.log();
        QVERIFY(app.start());
        QVERIFY2(app.signIn(), log.constData());
        QVERIFY2(app.waitForLog("live TV: category"), log.constData());
        QVERIFY2(app.waitForLog("live TV: EPG of"), log.constData());
        QVERIFY(app.focusWindow());

        // A key, then the console line that shows the screen took it.
        const auto press = [&app, &log](const char *key, const QByteArray &shows) {
            const qsizetype mark = log.size();
            return app.key(QString::fromLatin1(key)) && app.waitForLogAfter(mark, shows, 30000);
        };
        // The same key again and again: the page takes a key repeated within its repeat
        // interval as a held key, so each press is given that time.
        const auto pressTimes = [&app](const char *key, int times) {
            for (int i = 0; i < times; ++i) {
                if (!app.key(QString::fromLatin1(key)))
                    return false;
                QTest::qWait(350);
            }
            return true;
        };

        // The second channel of the category (one with an archive in the demo catalogue) plays
        // in the preview at the top of the right half.
        qsizetype mark = log.size();
        QVERIFY(app.key(QStringLiteral("Down")));
        QVERIFY2(press("Return", "live TV: playing channel"), log.constData());
        QVERIFY2(app.waitForLogAfter(mark, "live TV preview: playing"), log.constData());
        QVERIFY(!streamPathsSince(server, 0).isEmpty());
        const QRect previewVideo(660, 20, 600, 280);
        QTRY_VERIFY_WITH_TIMEOUT(showsClip(app, QStringLiteral("app_live_tv_preview"), 0.5, previewVideo), 30000);

        // Enter again: full screen, the clip over the whole screen; Escape comes back.
        QVERIFY2(press("Return", "live TV: full screen on"), log.constData());
        QTRY_VERIFY_WITH_TIMEOUT(showsClip(app, QStringLiteral("app_live_tv_full_screen"), 0.6), 30000);
        QVERIFY2(press("Escape", "live TV: full screen off"), log.constData());
        QTRY_VERIFY_WITH_TIMEOUT(showsClip(app, QStringLiteral("app_live_tv_back_from_full_screen"), 0.5, previewVideo),
                                 30000);

        // The preview's programme list, the programme before the one on air, its details and
        // Replay: the preview plays the panel's catch-up address of that programme. (In the
        // first hour of the day the programme before is the day's last one, not yet shown.)
        if (QTime::currentTime().hour() > 0) {
            QVERIFY2(press("Right", "live TV: focus on column 1"), log.constData());
            QVERIFY(app.key(QStringLiteral("Up")));
            QVERIFY2(press("Return", "live TV: programme details open"), log.constData());
            QVERIFY(app.screenshot(QStringLiteral("app_live_tv_details")));
            QVERIFY(app.key(QStringLiteral("Left")));   // from "Close" to "Replay"
            const qsizetype requestsBefore = server.requests().size();
            mark = log.size();
            QVERIFY2(press("Return", "from the archive"), log.constData());
            QVERIFY2(app.waitForLogAfter(mark, "live TV: programme details closed"), log.constData());
            QTRY_VERIFY_WITH_TIMEOUT(!streamPathsSince(server, requestsBefore).isEmpty(), 30000);
            const QString catchUp = streamPathsSince(server, requestsBefore).constFirst();
            // /timeshift/<user>/<password>/<minutes>/<yyyy-MM-dd:HH:mm>/<stream id>.ts
            const QRegularExpression form(QStringLiteral("^/timeshift/%1/%2/60/\\d{4}-\\d\\d-\\d\\d:\\d\\d:00/\\d+\\.ts$")
                                              .arg(QRegularExpression::escape(panel.username()),
                                                   QRegularExpression::escape(panel.password())));
            QVERIFY2(form.match(catchUp).hasMatch(), qPrintable(catchUp));
            QTRY_VERIFY_WITH_TIMEOUT(showsClip(app, QStringLiteral("app_live_tv_replay"), 0.5, previewVideo), 30000);
            QVERIFY2(press("Left", "live TV: focus on column 0"), log.constData());
        } else {
            qInfo("the replay step needs a programme before the one on air today: left out in the first hour");
        }

        // Left of the channel list: the side menu, its cursor on the first entry; down to the
        // last entry, the settings.
        QVERIFY2(press("Left", "live TV: focus on column -1"), log.constData());
        QVERIFY(pressTimes("Down", 8));
        QVERIFY(app.screenshot(QStringLiteral("app_live_tv_side_menu")));
        QVERIFY(app.key(QStringLiteral("Return")));
        QVERIFY2(app.waitForPage(QStringLiteral("/settings"), 30000), log.constData());
        QVERIFY2(!log.contains(panel.password().toUtf8()), "the password reached the console");

        // Started again, the program opens live TV with the channel last played; the side
        // menu's third entry opens the movies.
        QVERIFY(app.start());
        QVERIFY2(app.waitForPage(QStringLiteral("/channel")), log.constData());
        QVERIFY2(app.waitForLog("live TV: category"), log.constData());
        QVERIFY(app.focusWindow());
        QVERIFY2(press("Left", "live TV: focus on column -1"), log.constData());
        QVERIFY(pressTimes("Down", 2));
        QVERIFY(app.key(QStringLiteral("Return")));
        QVERIFY2(app.waitForPage(QStringLiteral("/movie"), 30000), log.constData());
        QVERIFY2(!log.contains(panel.password().toUtf8()), "the password reached the console");
    }
};

TARNOVELLE_TEST(LiveTvEndToEndTest)
#include "tst_live_tv_end_to_end.moc"
