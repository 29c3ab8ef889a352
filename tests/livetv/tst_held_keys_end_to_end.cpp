#include "support/app_process.h"
#include "support/demo_panel.h"
#include "support/test_registry.h"

#include <QElapsedTimer>
#include <QTest>

using namespace testsupport;

// Held keys in the real program under the X server, which repeats them (about 25 times a
// second, after 660 ms) as release and press pairs, a part of them not flagged as automatic: a
// held arrow keeps the page moving for as long as it is held and stops when it is let go; a
// held Enter is one long select.
class HeldKeysEndToEndTest : public QObject {
    Q_OBJECT
private:
    // Signed in to the demo panel, on live TV with its EPG and the keys, under the X server's
    // auto-repeat: empty, or what went wrong.
    static QString startOnLiveTv(AppProcess &app)
    {
        if (!keyAutoRepeatOn())
            return QStringLiteral("xset could not switch on the X server's key auto-repeat");
        if (!app.start() || !app.signIn() || !app.waitForLog("live TV: EPG of") || !app.focusWindow()
            || !app.waitForKeys(QStringLiteral("/channel")))
            return QString::fromUtf8(app.trail());
        return {};
    }

private Q_SLOTS:
    void heldArrowMovesUntilLetGo()
    {
        if (const QString why = endToEndUnavailable(); !why.isEmpty())
            QSKIP(qPrintable(why));
        DemoPanel panel;
        AppProcess app(panel);
        const QByteArray &log = app.log();
        auto guard = qScopeGuard([&app] { app.keepConsoleIfFailed(QStringLiteral("held_keys_console.txt")); });
        const QString started = startOnLiveTv(app);
        QVERIFY2(started.isEmpty(), qPrintable(started));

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

    // Each hold of Enter for 1.2 s, the way to a menu, is one long select and nothing else,
    // and a Down pressed at once after the release moves the menu the hold opened.
    void heldEnterIsOneLongSelect()
    {
        if (const QString why = endToEndUnavailable(); !why.isEmpty())
            QSKIP(qPrintable(why));
        DemoPanel panel;
        AppProcess app(panel);
        const QByteArray &log = app.log();
        auto guard = qScopeGuard([&app] { app.keepConsoleIfFailed(QStringLiteral("held_enter_console.txt")); });
        const QString started = startOnLiveTv(app);
        QVERIFY2(started.isEmpty(), qPrintable(started));

        // Which of X's pairs come unflagged is chance: the hold is made several times.
        for (int hold = 1; hold <= 6; ++hold) {
            const qsizetype mark = log.size();
            QElapsedTimer held;
            held.start();
            QVERIFY(app.keyDown(QStringLiteral("Return")));
            const bool opened = app.waitForLogAfter(mark, "option menu open:", 10000);
            // The input: the key stays down for 1.2 s in all.
            QTest::qWaitFor([&held] { return held.elapsed() >= 1200; }, 2000);
            QVERIFY(app.keyUp(QStringLiteral("Return")));
            QVERIFY(app.key(QStringLiteral("Down")));
            QVERIFY2(opened, app.trail().constData());
            // The Down comes after every event of the hold: once it is handed on, the hold's
            // keys are all counted.
            const bool moved = app.waitForLogAfter(mark, "key down to page /channel", 10000);
            const QByteArray during = log.mid(mark);
            const QString what = QStringLiteral("hold %1: %2 long selects, %3 selects, the Down %4")
                                     .arg(hold)
                                     .arg(during.count("key long select to page"))
                                     .arg(during.count("key select to page"))
                                     .arg(moved ? "taken" : "lost");
            QVERIFY2(moved && during.count("key long select to page") == 1 && during.count("key select to page") == 0,
                     qPrintable(what + QLatin1Char('\n') + QString::fromUtf8(app.trail())));
            const qsizetype closing = log.size();
            QVERIFY2(app.press(QStringLiteral("Escape")), app.trail().constData());
            QVERIFY2(app.waitForLogAfter(closing, "option menu closed"), app.trail().constData());
        }
    }
};

TARNOVELLE_TEST(HeldKeysEndToEndTest)
#include "tst_held_keys_end_to_end.moc"
