#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace testsupport {

class DemoPanel;

// Why an end-to-end test cannot run here (no X server, no xdotool), or empty when it can.
QString endToEndUnavailable();

// Real key events through the X server, as a viewer's keyboard makes them.
bool xdotool(const QStringList &args);

// The whole X screen as <build>/screenshots/<name>.png.
bool screenshotScreen(const QString &name);

// The real program in a home folder of its own, pointed at the demo panel: start it, wait for
// the pages it opens (its console says "opening page <route>"), send keys and take screenshots.
//     DemoPanel panel;
//     AppProcess app(panel);
//     app.openAt("/movie/info", {{"playlist", 0}, {"stream", 5}});   // before start(); optional
//     QVERIFY(app.start());
//     QVERIFY(app.waitForPage("/movie/info"));
//     QVERIFY(app.focusWindow());
//     QVERIFY(app.key("Down"));
// A route opened with openAt needs a signed-in playlist: call signInFirst() to have one, then
// the program is started twice (sign-in run, then the run on the route).
class AppProcess : public QObject {
    Q_OBJECT
public:
    explicit AppProcess(DemoPanel &panel, QObject *parent = nullptr);
    ~AppProcess() override;

    // The route (and its arguments, see src/shell/start_route.h) the next start() opens
    // instead of the start screen.
    void openAt(const QString &route, const QJsonObject &arguments = {});

    bool start(const QStringList &arguments = {});
    void stop();

    // Waits for the console to show the text; generous by default, the machine may be busy.
    bool waitForLog(const QByteArray &text, int timeoutMs = 60000);
    // Same, for text that shows after the first `from` bytes of the console (a mark taken with
    // log().size() before a key), so an earlier line of the same text does not count.
    bool waitForLogAfter(qsizetype from, const QByteArray &text, int timeoutMs = 60000);
    bool waitForPage(const QString &route, int timeoutMs = 60000);

    // The program's window, searched for until it shows; empty when it never does.
    QString findWindow(int timeoutMs = 60000);
    bool focusWindow(int timeoutMs = 60000);
    bool key(const QString &keysym);
    // A key held down (autorepeat runs) until keyUp, as for a long select.
    bool keyDown(const QString &keysym);
    bool keyUp(const QString &keysym);
    bool type(const QString &text);
    // A left click at a point of the program's window (window coordinates), as a viewer's
    // mouse makes it: the pointer moves there, rests a moment, then presses and releases.
    bool click(int x, int y);
    // The pointer moved to a point of the window, no button pressed.
    bool hover(int x, int y);
    // The program's window as <build>/screenshots/<name>.png, raised first: other tests' windows
    // open and close on the same X screen meanwhile. Take it again while it does not show what
    // the test waits for (QTRY_VERIFY): a window that opened over it in between hides it.
    bool screenshot(const QString &name);

    // Signs in to the demo panel by keys on the sign-in screen of a fresh start and waits for
    // the live TV section; the program then runs on, signed in.
    bool signIn();

    QString homePath() const { return m_home.path(); }
    QString databasePath() const;
    const QByteArray &log() const { return m_log; }

private:
    QStringList toWindow(QStringList command) const;

    DemoPanel &m_panel;
    QTemporaryDir m_home;
    QString m_config;
    QProcess m_process;
    QByteArray m_log;
    QString m_window;
    QString m_startRoute;
    QJsonObject m_startArguments;
};

} // namespace testsupport
