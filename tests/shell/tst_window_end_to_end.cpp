#include "support/app_process.h"
#include "support/demo_panel.h"
#include "support/test_registry.h"

#include "stored_catalogue.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QRect>
#include <QScopeGuard>
#include <QTest>

#include <csignal>
#include <sys/types.h>

using namespace testsupport;
using namespace shelltest;

namespace {

// An X server of the test's own with one screen of the given size. While it lives the
// programs the test starts (the player, xdotool, the screenshots) use it; the test's own
// connection stays on the shared one. Make it before the AppProcess, so that it goes after.
class OwnXServer {
public:
    explicit OwnXServer(const QString &screen)
    {
        m_server.start(QStringLiteral("Xvfb"), {"-displayfd", "1", "-screen", "0", screen, "-nolisten", "tcp"});
        if (!m_server.waitForStarted(10000)) {
            why = QStringLiteral("Xvfb is missing");
            return;
        }
        // It says its display's number once it takes clients.
        QDeadlineTimer deadline(60000);
        while (!m_server.canReadLine() && m_server.state() == QProcess::Running && !deadline.hasExpired())
            m_server.waitForReadyRead(500);
        const QByteArray number = m_server.readLine().trimmed();
        if (number.isEmpty()) {
            why = QStringLiteral("Xvfb did not start");
            return;
        }
        m_shared = qgetenv("DISPLAY");
        qputenv("DISPLAY", ":" + number);
        m_pointed = true;
    }
    ~OwnXServer()
    {
        if (m_pointed)
            qputenv("DISPLAY", m_shared);
        m_server.terminate();
        m_server.waitForFinished(10000);
    }
    OwnXServer(const OwnXServer &) = delete;
    OwnXServer &operator=(const OwnXServer &) = delete;

    QString why;

private:
    QProcess m_server;
    QByteArray m_shared;
    bool m_pointed = false;
};

// The window's place and size on its X screen as the X server has them.
QRect windowGeometry(const QString &window)
{
    QProcess query;
    query.start(QStringLiteral("xdotool"), {"getwindowgeometry", "--shell", window});
    if (!query.waitForFinished(30000) || query.exitCode() != 0)
        return {};
    QHash<QByteArray, int> values;
    for (const QByteArray &line : query.readAllStandardOutput().split('\n')) {
        const qsizetype equals = line.indexOf('=');
        if (equals > 0)
            values.insert(line.left(equals), line.mid(equals + 1).toInt());
    }
    return QRect(values.value("X"), values.value("Y"), values.value("WIDTH"), values.value("HEIGHT"));
}

} // namespace

// The real program's window on a screen with less room than its minimum, and two more ways a
// run ends: its window destroyed by another program, and a hang-up it was started to ignore.
class WindowEndToEndTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        if (const QString why = endToEndUnavailable(); !why.isEmpty())
            QSKIP(qPrintable(why));
    }

    // On a 1024 x 600 screen (a netbook's), below the window's minimum of 1080 x 560, the
    // window takes the screen's room and no more: nothing of it lies off the screen.
    void onASmallScreenTheWindowStaysInsideIt()
    {
        OwnXServer server(QStringLiteral("1024x600x24"));
        if (!server.why.isEmpty())
            QSKIP(qPrintable(server.why));
        DemoPanel panel;
        AppProcess app(panel);
        auto keepConsole = qScopeGuard([&] { app.keepConsoleIfFailed(QStringLiteral("window_small_screen.log")); });
        QVERIFY(app.start());
        QVERIFY2(app.waitForPage(QStringLiteral("/login")), app.trail().constData());
        const QString window = app.findWindow();
        QVERIFY(!window.isEmpty());
        const QRect screen(0, 0, 1024, 600);
        QRect geometry;
        QTRY_VERIFY2_WITH_TIMEOUT(screen.contains(geometry = windowGeometry(window)) && geometry.size() == screen.size(),
                                  qPrintable(QStringLiteral("%1,%2 %3x%4").arg(geometry.x()).arg(geometry.y())
                                                 .arg(geometry.width()).arg(geometry.height())),
                                  20000);
        QVERIFY(app.screenshot(QStringLiteral("app_small_screen")));
        QCOMPARE(app.endBySignal(SIGTERM, 30000), 0);
    }

    // Destroyed by another X client (`xdotool windowclose`), the window ends the program as a
    // close does: exit status 0, the log written into the database and the store closed.
    void aWindowDestroyedByAnotherProgramEndsTheRun()
    {
        DemoPanel panel;
        AppProcess app(panel);
        auto keepConsole = qScopeGuard([&] { app.keepConsoleIfFailed(QStringLiteral("window_destroyed.log")); });
        const QString db = app.databasePath();
        QVERIFY(app.start());
        QVERIFY2(app.signIn(), app.trail().constData());
        const QString window = app.findWindow();
        QVERIFY(!window.isEmpty());
        QVERIFY(xdotool({"windowclose", window}));
        QCOMPARE(app.waitForEnd(30000), 0);
        QVERIFY2(app.log().contains("store closed"), app.trail().constData());
        QCOMPARE(logSize(db), qint64(0));
        QCOMPARE(readCatalogue(db).integrity, QStringLiteral("ok"));
    }

    // Started under nohup, the program stays on through a hang-up (the terminal closed);
    // a logout still ends it cleanly.
    void underNohupAHangUpLeavesTheProgramRunning()
    {
        DemoPanel panel;
        AppProcess app(panel);
        auto keepConsole = qScopeGuard([&] { app.keepConsoleIfFailed(QStringLiteral("window_nohup.log")); });
        app.startUnder({QStringLiteral("nohup")});
        QVERIFY(app.start());
        QVERIFY2(app.waitForPage(QStringLiteral("/login")), app.trail().constData());
        // The hang-up, then the ask for an item report: the program answers the ask, as it
        // would not once it had begun to end on the hang-up.
        const qsizetype mark = app.log().size();
        QCOMPARE(::kill(pid_t(app.processId()), SIGHUP), 0);
        QCOMPARE(::kill(pid_t(app.processId()), SIGUSR1), 0);
        QVERIFY2(app.waitForLogAfter(mark, "item report done"), app.trail().constData());
        QCOMPARE(app.endBySignal(SIGTERM, 30000), 0);
        QVERIFY2(!app.log().contains("quitting on signal 1\n"), app.trail().constData());
        QVERIFY2(app.log().contains("store closed"), app.trail().constData());
    }
};

TARNOVELLE_TEST(WindowEndToEndTest)
#include "tst_window_end_to_end.moc"
