#include "support/app_process.h"
#include "support/demo_panel.h"
#include "support/test_registry.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTest>

using namespace testsupport;

// A held arrow key in the real program under the X server, which repeats it (about 25 times a
// second) as release and press pairs: the page keeps moving for as long as the key is held, and
// stops when it is let go.
class HeldKeysEndToEndTest : public QObject {
    Q_OBJECT
private:
    // The X server repeats a held key: switched on and read back, whatever its default.
    static bool autoRepeatOn()
    {
        QProcess on;
        on.start(QStringLiteral("xset"), {QStringLiteral("r"), QStringLiteral("on")});
        if (!on.waitForFinished(10000) || on.exitCode() != 0)
            return false;
        QProcess query;
        query.start(QStringLiteral("xset"), {QStringLiteral("q")});
        return query.waitForFinished(10000) && query.exitCode() == 0
            && QString::fromLatin1(query.readAllStandardOutput()).simplified().contains(QLatin1String("auto repeat: on"));
    }

private Q_SLOTS:
    void heldArrowMovesUntilLetGo()
    {
        if (const QString why = endToEndUnavailable(); !why.isEmpty())
            QSKIP(qPrintable(why));
        QVERIFY2(autoRepeatOn(), "xset could not switch on the X server's key auto-repeat");
        DemoPanel panel;
        AppProcess app(panel);
        const QByteArray &log = app.log();
        auto guard = qScopeGuard([&app] { app.keepConsoleIfFailed(QStringLiteral("held_keys_console.txt")); });
        QVERIFY(app.start());
        QVERIFY2(app.signIn(), app.trail().constData());

        // Down held on the page: each step its host hands on is counted. 40 of them take about
        // 4 s at the live TV pace (one each 80 ms for two seconds, then faster), 5 s at the
        // guide's; the key stopped early, they never come.
        const auto holdDown = [&](const QString &route) {
            const QByteArray step = "key down to page " + route.toLatin1() + "\n";
            const qsizetype mark = log.size();
            if (!app.keyDown(QStringLiteral("Down")))
                return QStringLiteral("xdotool failed");
            const bool kept = QTest::qWaitFor([&] { return log.mid(mark).count(step) >= 40; }, 30000);
            if (!app.keyUp(QStringLiteral("Down")))
                return QStringLiteral("xdotool failed");
            if (!kept)
                return QStringLiteral("the held key stopped after %1 steps").arg(log.mid(mark).count(step));
            // Let go, it stops: soon after the release no step comes for longer than any repeat
            // interval (the release may reach a busy program late, so its moment is not guessed).
            qsizetype seen = log.mid(mark).count(step);
            QElapsedTimer quiet;
            quiet.start();
            const bool stopped = QTest::qWaitFor([&] {
                const qsizetype now = log.mid(mark).count(step);
                if (now != seen) {
                    seen = now;
                    quiet.restart();
                }
                return quiet.elapsed() > 500;
            }, 10000);
            if (!stopped)
                return QStringLiteral("steps went on after the release");
            return QString();
        };

        QVERIFY2(app.waitForLog("live TV: EPG of"), app.trail().constData());
        QVERIFY(app.focusWindow());
        QVERIFY2(app.waitForKeys(QStringLiteral("/channel")), app.trail().constData());
        QString failure = holdDown(QStringLiteral("/channel"));
        QVERIFY2(failure.isEmpty(), qPrintable(failure));

        // The guide, by the menu bar (Live TV, Movies, TV Shows, EPG Guide).
        const qsizetype mark = log.size();
        QVERIFY2(app.press(QStringLiteral("Escape")), app.trail().constData());
        QVERIFY2(app.press(QStringLiteral("Right"), 3), app.trail().constData());
        QVERIFY2(app.press(QStringLiteral("Return")), app.trail().constData());
        QVERIFY2(app.waitForLogAfter(mark, "TV guide: programmes shown"), app.trail().constData());
        QVERIFY2(app.waitForKeys(QStringLiteral("/tv-guide"), mark), app.trail().constData());
        failure = holdDown(QStringLiteral("/tv-guide"));
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
    }
};

TARNOVELLE_TEST(HeldKeysEndToEndTest)
#include "tst_held_keys_end_to_end.moc"
