#pragma once

#include <QByteArray>
#include <QImage>
#include <QJsonObject>
#include <QObject>
#include <QRect>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>

namespace testsupport {

class DemoPanel;

// Why an end-to-end test cannot run here (no X server, no xdotool), or empty when it can.
QString endToEndUnavailable();

// Real key events through the X server, as a viewer's keyboard makes them.
bool xdotool(const QStringList &args);

// Switches the X server's key auto-repeat on, whatever its default, and reads it back: a key
// held by xdotool then repeats as a viewer's does (about 25 times a second, as release and
// press pairs).
bool keyAutoRepeatOn();

// The whole X screen as <build>/screenshots/<name>.png.
bool screenshotScreen(const QString &name);

// The zone the program runs in: local time there is now between 12:00 and 13:00.
QString middayZone();

// The real program in a home folder of its own, pointed at the demo panel: start it, wait for
// the pages it opens (its console says "opening page <route>"), send keys and take screenshots.
// It runs in the time zone middayZone() gave when this object was made (every start the same
// one), so a test's steps through the guide, live TV and catch-up never cross midnight,
// whatever the hour of the machine.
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

    // The command the next start() runs the program under (as `nohup`), none by default.
    void startUnder(const QStringList &launcher) { m_launcher = launcher; }
    bool start(const QStringList &arguments = {});
    void stop();
    // Sends the signal (SIGTERM, as a logout does) and waits for the program to end, at most the
    // time given: its exit code when it ended by itself, -1 when it did not end or the signal
    // killed it.
    int endBySignal(int signal, int timeoutMs = 60000);
    // Asks the window to close, as a window manager's close button does (WM_DELETE_WINDOW).
    bool closeWindow();
    // Waits for the program to end by itself, at most the time given: its exit code, or -1
    // when it did not end or a signal killed it.
    int waitForEnd(int timeoutMs = 60000);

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
    // mouse makes it: the pointer moves there, rests a moment, then presses and releases; with
    // a count, that many clicks in quick succession (2: a double click).
    bool click(int x, int y, int count = 1);
    // A left click the instant the pointer arrives at a point of the window, without the rest
    // of click(): a quick viewer's.
    bool clickOnArrival(int x, int y);
    // Left clicks where the pointer rests, without moving it.
    bool clickInPlace(int count = 1);
    // The pointer moved to a point of the window, no button pressed.
    bool hover(int x, int y);
    // Where the window draws its items of this objectName now, as the program reports them
    // (src/shell/item_report.h), in the window's stacking order (the topmost last); empty when
    // none is drawn or no report came. A name ending in '*' stands for the names it begins.
    QList<QRect> itemRects(const QString &objectName, int timeoutMs = 30000);
    // The same, asked again until one is drawn (at most the time given).
    QList<QRect> itemRectsWhenDrawn(const QString &objectName, int timeoutMs = 30000);
    // The same in reading order: top to bottom, then left to right.
    QList<QRect> itemRectsInReadingOrder(const QString &objectName, int timeoutMs = 30000);
    // The program's window as <build>/screenshots/<name>.png, raised first: other tests' windows
    // open and close on the same X screen meanwhile. Take it again while it does not show what
    // the test waits for (photograph does): a window that opened over it in between hides it.
    bool screenshot(const QString &name);

    // The page takes keys: its host has the keyboard focus and no loading overlay drops them
    // (the console says "keys reach page <route>" after the first `from` bytes).
    bool waitForKeys(const QString &route, qsizetype from = 0, int timeoutMs = 60000);
    // A navigation key (Up, Down, Left, Right, Return, Escape, Tab, shift+Tab) pressed `times`
    // times, each one waited for until the page's host has handed it on, and the next one sent
    // only after the longest repeat interval of any page, so that no press is taken for a held
    // key's repeat.
    bool press(const QString &keysym, int times = 1);
    // The key pressed again until the console shows the text (after the first press), at most
    // `times` times.
    bool pressUntil(const QString &keysym, const QByteArray &text, int times);

    // The window photographed as <build>/screenshots/<name>.png and loaded, again until the
    // picture shows what `ready` checks, for at most the time given (then the last picture; a
    // null one when none was taken). Without a check: until the page stands still (two pictures
    // alike, no transition or fade running) drawn at full strength (white text or a white
    // focus look).
    QImage photograph(const QString &name, const std::function<bool(const QImage &)> &ready = {},
                      int timeoutMs = 30000);
    // Whether the window, photographed as above until `ready` holds, shows it: the check is of
    // the last picture taken, so a test never asks a later picture (as QTRY_VERIFY's closing
    // check would) what may have passed meanwhile (a banner that hides itself, a fade).
    bool photographShows(const QString &name, const std::function<bool(const QImage &)> &ready, int timeoutMs = 30000);

    // Signs in to the demo panel by keys on the sign-in screen of a fresh start and waits for
    // the live TV section; the program then runs on, signed in.
    bool signIn();
    // The same up to the sign-in button's press: the catalogue's download starts.
    bool startSignIn();
    // A fresh start signed in by keys, then the program started again on the route (see
    // openAt), which it opens.
    bool signInAndReopenAt(const QString &route, const QJsonObject &arguments = {});

    QString homePath() const { return m_home.path(); }
    // The running program's process id (0 when it does not run), for a bench that reads its memory.
    qint64 processId() const { return m_process.processId(); }
    QString databasePath() const;
    const QByteArray &log() const { return m_log; }
    // The program's own last console lines (not the media library's), for a failure message.
    QByteArray trail(int lines = 30) const;
    // When the running test has failed: the whole console, then the panel's requests, written
    // to <screenshots>/<fileName> beside the pictures (call it from a scope guard).
    void keepConsoleIfFailed(const QString &fileName) const;

private:
    QStringList toWindow(QStringList command) const;

    DemoPanel &m_panel;
    QTemporaryDir m_home;
    QString m_config;
    QString m_timeZone;
    QProcess m_process;
    QByteArray m_log;
    QString m_window;
    QString m_startRoute;
    QJsonObject m_startArguments;
    QStringList m_launcher;
};

} // namespace testsupport
