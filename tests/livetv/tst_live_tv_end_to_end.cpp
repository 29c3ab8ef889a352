#include "support/app_process.h"
#include "support/demo_panel.h"
#include "support/screenshot.h"
#include "support/test_registry.h"

#include <QImage>

#include <memory>
#include <QTest>

using namespace testsupport;

// The real program against the demo panel: after signing in the live TV screen opens on its
// first category, the EPG of its channels arrives, and keys alone choose and play a channel.
class LiveTvEndToEndTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void signedInLandsOnLiveTvAndPlaysByKeys()
    {
        if (const QString why = endToEndUnavailable(); !why.isEmpty())
            QSKIP(qPrintable(why));
        DemoPanel panel;
        // Typing on the shared X server can lose keys to a window of another test that opens
        // meanwhile: a refused sign-in gets one fresh start.
        std::unique_ptr<AppProcess> run;
        for (int attempt = 0; attempt < 2; ++attempt) {
            run = std::make_unique<AppProcess>(panel);
            QVERIFY(run->start());
            if (run->signIn())
                break;
            qInfo().noquote() << "sign-in did not go through, starting again:" << run->log();
            run.reset();
        }
        QVERIFY(run);
        AppProcess &app = *run;
        QVERIFY2(app.waitForLog("live TV: category"), app.log().constData());
        QVERIFY2(app.waitForLog("live TV: EPG of"), app.log().constData());
        QVERIFY(app.focusWindow());
        QVERIFY(app.key(QStringLiteral("Down")));
        QVERIFY(app.key(QStringLiteral("Return")));
        QVERIFY2(app.waitForLog("live TV: playing channel"), app.log().constData());
        // The rows are drawn: the screen shows more than its background.
        const auto drawn = [&app] {
            if (!app.screenshot(QStringLiteral("live_tv_end_to_end")))
                return false;
            const QImage shot(QStringLiteral(TARNOVELLE_BUILD_DIR "/screenshots/live_tv_end_to_end.png"));
            return countNotBackground(shot, QColor(0x0c, 0x0e, 0x0e)) > 5000;
        };
        QTRY_VERIFY_WITH_TIMEOUT(drawn(), 30000);
    }
};

TARNOVELLE_TEST(LiveTvEndToEndTest)
#include "tst_live_tv_end_to_end.moc"
