/*
 * Runs the real player as a child process and plays the viewer: xdotool sends the keys and clicks,
 * and the console text gathered in m_log tells what the program made of them. The usual order is
 * to note the log's size, act, then wait for a text after that mark, so that an older line does
 * not count. The waits poll with QTest::qWait, whose event loop both delivers new console output
 * and lets the demo panel in the test's process answer. start() empties the log and forgets the
 * window id, so marks and ids hold for one run only, while the home folder lasts as long as the
 * object.
 */
#include "support/app_process.h"

#include "support/demo_panel.h"
#include "support/screenshot.h"
#include "support/window_close.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <algorithm>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QJsonDocument>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTest>

#include <csignal>
#include <cstdlib>
#include <sys/types.h>

namespace testsupport {

QString endToEndUnavailable()
{
    // Only the variable is looked at: a DISPLAY that names a server which is not up passes here
    // and fails later, at the first xdotool call.
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        return QStringLiteral("needs an X server (make test runs one)");
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        return QStringLiteral("xdotool is missing");
    return {};
}

bool xdotool(const QStringList &args)
{
    QProcess p;
    p.start(QStringLiteral("xdotool"), args);
    // The exit status comes before the exit code, which means nothing after a crash.
    // waitForFinished runs no event loop, so m_log does not grow while xdotool works.
    return p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

bool keyAutoRepeatOn()
{
    QProcess on;
    on.start(QStringLiteral("xset"), {QStringLiteral("r"), QStringLiteral("on")});
    if (!on.waitForFinished(10000) || on.exitCode() != 0)
        return false;
    QProcess query;
    query.start(QStringLiteral("xset"), {QStringLiteral("q")});
    // simplified() turns each run of blanks in xset's column layout into one space, so the text
    // matches however wide the columns are.
    return query.waitForFinished(10000) && query.exitCode() == 0
        && QString::fromLatin1(query.readAllStandardOutput()).simplified().contains(QLatin1String("auto repeat: on"));
}

namespace {

bool screenshotWindow(const QString &window, const QString &name)
{
    const QString dir = QStringLiteral(TARNOVELLE_BUILD_DIR "/screenshots");
    QDir().mkpath(dir);
    QProcess p;
    p.start(QStringLiteral("import"), {QStringLiteral("-window"), window, dir + "/" + name + ".png"});
    return p.waitForFinished(30000) && p.exitCode() == 0;
}

} // namespace

bool screenshotScreen(const QString &name)
{
    return screenshotWindow(QStringLiteral("root"), name);
}

// A zone whose local time is now between 12:00 and 13:00, whatever the machine's clock says:
// Etc/GMT-N lies N hours east of UTC (the sign is the POSIX one).
QString middayZone()
{
    // At 15 h UTC east is -3, the zone is Etc/GMT+3 and local time is 12 h; at 0 h UTC it is 12,
    // giving Etc/GMT-12. The range -11 to 12 stays within the Etc zones that exist.
    const int east = 12 - QDateTime::currentDateTimeUtc().time().hour();
    if (east == 0)
        return QStringLiteral("Etc/UTC");
    return QStringLiteral("Etc/GMT%1%2").arg(east > 0 ? QLatin1Char('-') : QLatin1Char('+')).arg(std::abs(east));
}

AppProcess::AppProcess(DemoPanel &panel, QObject *parent) : QObject(parent), m_panel(panel), m_timeZone(middayZone())
{
    m_config = m_home.filePath(QStringLiteral("tarnovelle.conf"));
    m_panel.writeConfig(m_config);
    // Standard output and standard error come as one stream, so one log holds both for the text
    // searches.
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    connect(&m_process, &QProcess::readyRead, this, [this] { m_log += m_process.readAll(); });
}

AppProcess::~AppProcess()
{
    // Ended here, while all members still live: m_log is destroyed before m_process, and the
    // readyRead handler must not append to it after that. The program is also gone before its home
    // folder is removed.
    stop();
}

void AppProcess::openAt(const QString &route, const QJsonObject &arguments)
{
    // Kept for every later start(), not used up by the first one; an empty route goes back to the
    // start screen.
    m_startRoute = route;
    m_startArguments = arguments;
}

bool AppProcess::start(const QStringList &arguments)
{
    // The earlier run ends before the log is cleared, as its last output can still arrive during
    // the wait. The home folder is kept, so what that run stored is there for the next one.
    stop();
    m_log.clear();
    m_window.clear();
    // Read anew at each start, so a DISPLAY the test has changed with qputenv reaches the program.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), m_home.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home.filePath(QStringLiteral(".config")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), m_home.filePath(QStringLiteral(".local/share")));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), m_home.filePath(QStringLiteral(".cache")));
    env.insert(QStringLiteral("TARNOVELLE_CONFIG"), m_config);
    env.insert(QStringLiteral("TZ"), m_timeZone);
    env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("tarnovelle.*.info=true"));
    env.insert(QStringLiteral("TARNOVELLE_ITEM_REPORT"), QStringLiteral("1"));
    // A start route set in the test's own environment must not leak into a run that asked for
    // none.
    env.remove(QStringLiteral("TARNOVELLE_START_ROUTE"));
    env.remove(QStringLiteral("TARNOVELLE_START_ARGUMENTS"));
    if (!m_startRoute.isEmpty()) {
        env.insert(QStringLiteral("TARNOVELLE_START_ROUTE"), m_startRoute);
        env.insert(QStringLiteral("TARNOVELLE_START_ARGUMENTS"),
                   QString::fromUtf8(QJsonDocument(m_startArguments).toJson(QJsonDocument::Compact)));
    }
    m_process.setProcessEnvironment(env);
    const QString program = QStringLiteral(TARNOVELLE_BUILD_DIR "/src/tarnovelle-player");
    // With the launcher {"nohup"} this runs "nohup <program> <arguments>". processId() is then the
    // launcher's, so signals reach the player only under a launcher that replaces itself with it
    // by exec, as nohup does.
    if (m_launcher.isEmpty())
        m_process.start(program, arguments);
    else
        m_process.start(m_launcher.first(), m_launcher.mid(1) + QStringList{program} + arguments);
    // True means that the process runs, not that a window or page is there: waitForPage() and
    // findWindow() wait for those.
    return m_process.waitForStarted(30000);
}

void AppProcess::stop()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    // SIGKILL gives the program no chance to close its store or write its log; a test of a proper
    // end uses endBySignal(), or closeWindow() and then waitForEnd().
    m_process.kill();
    m_process.waitForFinished(10000);
}

int AppProcess::endBySignal(int signal, int timeoutMs)
{
    // The state check also guards the kill: the process id is 0 when nothing runs, and kill(0,
    // ...) would signal the test's own process group.
    if (m_process.state() != QProcess::Running || ::kill(pid_t(m_process.processId()), signal) != 0)
        return -1;
    return waitForEnd(timeoutMs);
}

bool AppProcess::closeWindow()
{
    const QString window = findWindow();
    return !window.isEmpty() && askWindowToClose(window.toULong());
}

int AppProcess::waitForEnd(int timeoutMs)
{
    // The test's own servers (the demo panel) answer what the program sends as it ends: the
    // wait runs the event loop.
    QDeadlineTimer deadline(timeoutMs);
    while (m_process.state() != QProcess::NotRunning) {
        if (deadline.hasExpired())
            return -1;
        QTest::qWait(50);   // poll interval
    }
    // Takes what readyRead has not delivered yet, so the last lines before the exit are in the log
    // when the test looks. readAll() empties the buffer, so nothing is added twice.
    m_log += m_process.readAll();
    return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
}

bool AppProcess::waitForLog(const QByteArray &text, int timeoutMs)
{
    return waitForLogAfter(0, text, timeoutMs);
}

bool AppProcess::waitForLogAfter(qsizetype from, const QByteArray &text, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    // Each look starts at the mark again, so a text that arrives split over two reads is still
    // found. The end of the program stops the wait early, as no more text will come.
    while (m_log.indexOf(text, from) < 0) {
        if (deadline.hasExpired() || m_process.state() == QProcess::NotRunning)
            return m_log.indexOf(text, from) >= 0;
        QTest::qWait(50);   // poll interval
    }
    return true;
}

bool AppProcess::waitForPage(const QString &route, int timeoutMs)
{
    // The route is the end of its console line.
    QDeadlineTimer deadline(timeoutMs);
    // With the line end in the search, waiting for "/movie" is not satisfied by "opening page
    // /movie/info". The whole log counts: a page opened earlier in this run returns true at once.
    const QByteArray line = "opening page " + route.toUtf8();
    while (!m_log.contains(line + '\n') && !m_log.contains(line + '\r')) {
        if (deadline.hasExpired() || m_process.state() == QProcess::NotRunning)
            return false;
        QTest::qWait(50);   // poll interval
    }
    return true;
}

QString AppProcess::findWindow(int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    // The id is looked up once per run and then returned without asking X again, even if that
    // window has gone since. The deadline is checked between searches, so a slow search can run
    // past it.
    while (m_window.isEmpty() && !deadline.hasExpired()) {
        QProcess search;
        search.start(QStringLiteral("xdotool"),
                     {"search", "--onlyvisible", "--name", "Tarnovelle Player"});
        // xdotool prints one id per line and the first is taken; no match leaves the id empty and
        // the search goes on.
        if (search.waitForFinished(30000))
            m_window = QString::fromUtf8(search.readAllStandardOutput()).split('\n').value(0).trimmed();
        if (m_window.isEmpty())
            QTest::qWait(200);   // poll interval
    }
    return m_window;
}

bool AppProcess::focusWindow(int timeoutMs)
{
    const QString window = findWindow(timeoutMs);
    return !window.isEmpty() && xdotool({"windowfocus", "--sync", window});
}

bool AppProcess::screenshot(const QString &name)
{
    const QString window = findWindow();
    if (window.isEmpty())
        return screenshotScreen(name);
    return xdotool({"windowraise", window}) && screenshotWindow(window, name);
}

QImage AppProcess::photograph(const QString &name, const std::function<bool(const QImage &)> &ready, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    QImage shot, before;
    for (;;) {
        before = shot;
        // A failed screenshot becomes a null image, never an older file of the same name. It also
        // breaks the comparison, so two good pictures in a row are needed after it.
        shot = screenshot(name) ? QImage(screenshotDirectory() + QLatin1Char('/') + name + QStringLiteral(".png")) : QImage();
        const bool shown = !shot.isNull()
            && (ready ? ready(shot) : shot == before && countPixels(shot, Qt::white, QRect(), 20) > 300);
        // The deadline is looked at after a picture, so at least one is tried even with no time
        // given.
        if (shown || deadline.hasExpired())
            return shot;
        QTest::qWait(100);   // poll interval
    }
}

bool AppProcess::photographShows(const QString &name, const std::function<bool(const QImage &)> &ready, int timeoutMs)
{
    const QImage shot = photograph(name, ready, timeoutMs);
    // Unlike in photograph(), `ready` must hold a function here: calling an empty one throws.
    return !shot.isNull() && ready(shot);
}

// Chains the focus and the command in one xdotool run: {"key", "Up"} becomes "windowfocus --sync
// <id> key Up". Before findWindow() has found the window there is no id, and the input goes to
// whichever window has the focus.
QStringList AppProcess::toWindow(QStringList command) const
{
    // A test window that opened meanwhile may have taken the keyboard: give it back first.
    if (!m_window.isEmpty())
        command = QStringList{"windowfocus", "--sync", m_window} + command;
    return command;
}

bool AppProcess::key(const QString &keysym)
{
    return xdotool(toWindow({"key", keysym}));
}

bool AppProcess::keyDown(const QString &keysym)
{
    return xdotool(toWindow({"keydown", keysym}));
}

bool AppProcess::keyUp(const QString &keysym)
{
    // The X server keeps a key down until it is released, so each keyDown() needs this call, also
    // when the test gives up in between.
    return xdotool({"keyup", keysym});
}

bool AppProcess::type(const QString &text)
{
    return xdotool(toWindow({"type", "--delay", "40", text}));
}

bool AppProcess::hover(int x, int y)
{
    // Also fills m_window, which toWindow() needs to put the focus first.
    const QString window = findWindow();
    return !window.isEmpty()
        && xdotool(toWindow({"mousemove", "--window", window, "--sync", QString::number(x), QString::number(y)}));
}

bool AppProcess::click(int x, int y, int count)
{
    if (!hover(x, y))
        return false;
    QTest::qWait(100);   // the input: the pointer rests before it presses, as a viewer's does
    return clickInPlace(count);
}

bool AppProcess::clickOnArrival(int x, int y)
{
    const QString window = findWindow();
    // Move and press go in one xdotool run, so no second process start delays the click.
    return !window.isEmpty()
        && xdotool(toWindow({"mousemove", "--window", window, "--sync", QString::number(x), QString::number(y), "click", "1"}));
}

bool AppProcess::clickInPlace(int count)
{
    // 120 ms apart: well inside any double-click interval.
    return xdotool(toWindow({"click", "--repeat", QString::number(count), "--delay", "120", "1"}));
}

QList<QRect> AppProcess::itemRects(const QString &objectName, int timeoutMs)
{
    // Taken before the signal, so the end line of an earlier report cannot pass for this one's.
    const qsizetype mark = m_log.size();
    if (m_process.state() != QProcess::Running || ::kill(pid_t(m_process.processId()), SIGUSR1) != 0)
        return {};
    if (!waitForLogAfter(mark, "item report done", timeoutMs))
        return {};
    // "... item <objectName> <x> <y> <width> <height>" lines, then the end.
    QList<QRect> rects;
    const qsizetype end = m_log.indexOf("item report done", mark);
    const bool prefix = objectName.endsWith(QLatin1Char('*'));
    const QByteArray wanted = (prefix ? objectName.chopped(1) : objectName).toUtf8();
    for (const QByteArray &line : m_log.mid(mark, end - mark).split('\n')) {
        const qsizetype at = line.indexOf(": item ");
        if (at < 0)
            continue;
        // The 7 is the length of ": item ". A name may hold spaces, so the numbers are taken from
        // the end: "row 3 10 20 300 40" is the item "row 3" at 10,20, sized 300 x 40. Fewer than
        // five words cannot be a name and four numbers.
        const QList<QByteArray> words = line.mid(at + 7).trimmed().split(' ');
        if (words.size() < 5)
            continue;
        const QList<QByteArray> numbers = words.mid(words.size() - 4);
        const QByteArray name = words.mid(0, words.size() - 4).join(' ');
        if (prefix ? name.startsWith(wanted) : name == wanted)
            rects.append(QRect(numbers[0].toInt(), numbers[1].toInt(), numbers[2].toInt(), numbers[3].toInt()));
    }
    return rects;
}

QList<QRect> AppProcess::itemRectsWhenDrawn(const QString &objectName, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    QList<QRect> rects = itemRects(objectName, timeoutMs);
    while (rects.isEmpty() && !deadline.hasExpired() && m_process.state() == QProcess::Running) {
        QTest::qWait(200);   // poll interval
        // The poll may have used up the time; the last ask then still gets 1 ms.
        rects = itemRects(objectName, int(std::max<qint64>(deadline.remainingTime(), 1)));
    }
    return rects;
}

QList<QRect> AppProcess::itemRectsInReadingOrder(const QString &objectName, int timeoutMs)
{
    QList<QRect> rects = itemRectsWhenDrawn(objectName, timeoutMs);
    // Rows are told apart by the exact top edge: items one pixel apart in height count as two
    // rows, whatever their left edges.
    std::sort(rects.begin(), rects.end(),
              [](QRect a, QRect b) { return a.top() != b.top() ? a.top() < b.top() : a.left() < b.left(); });
    return rects;
}

bool AppProcess::waitForKeys(const QString &route, qsizetype from, int timeoutMs)
{
    return waitForLogAfter(from, "keys reach page " + route.toUtf8() + '\n', timeoutMs);
}

namespace {

// What the page's host calls the key when it hands it on.
QByteArray commandOf(const QString &keysym)
{
    static const QHash<QString, QByteArray> names{{"Up", "up"},         {"Down", "down"},     {"Left", "left"},
                                                  {"Right", "right"},   {"Return", "select"}, {"Escape", "back"},
                                                  {"Tab", "tab"},       {"shift+Tab", "backtab"}};
    // A keysym outside the table gives an empty name, so press() serves just these eight keys.
    return names.value(keysym);
}

// Longer than any page's repeat interval (src/shell/route_table.cpp).
constexpr int pressSpacingMs = 400;

} // namespace

bool AppProcess::press(const QString &keysym, int times)
{
    const QByteArray handed = "key " + commandOf(keysym) + " to page";
    for (int i = 0; i < times; ++i) {
        // On a busy machine the program may take the press so soon after the release of the
        // key before (both waiting in its queue) that it drops it as a bounce: a press not
        // handed on after a while is sent again.
        bool taken = false;
        for (int attempt = 0; attempt < 3 && !taken; ++attempt) {
            // A new mark for each attempt, so that the line of an earlier press of the same key
            // does not count for this one. Three attempts of 10 s make a press that is never
            // handed on fail after about 30 s.
            const qsizetype mark = m_log.size();
            if (!key(keysym))
                return false;
            taken = waitForLogAfter(mark, handed, 10000);
        }
        if (!taken)
            return false;
        QTest::qWait(pressSpacingMs);   // the input: the next press is not taken for a repeat
    }
    return true;
}

bool AppProcess::pressUntil(const QString &keysym, const QByteArray &text, int times)
{
    // One mark for all presses: a text that shows late, during a later press, still counts. Each
    // round waits 1.5 s for it after press() has returned.
    const qsizetype from = m_log.size();
    for (int i = 0; i < times; ++i) {
        if (!press(keysym))
            return false;
        if (waitForLogAfter(from, text, 1500))
            return true;
    }
    return false;
}

bool AppProcess::signIn()
{
    return startSignIn() && waitForPage(QStringLiteral("/channel"));
}

bool AppProcess::startSignIn()
{
    // Keys sent before the page has the focus and takes them would be lost. These waits read the
    // log from its start, so the method needs a fresh start: lines of an earlier sign-in in the
    // same run would satisfy them at once.
    if (!waitForPage(QStringLiteral("/login")) || !focusWindow() || !waitForKeys(QStringLiteral("/login")))
        return false;
    // Typed as a fast typist does once the username field has taken the keyboard (it does so
    // after the screen's first frame): Enter moves on to the password field, which takes the
    // keyboard in the same key press, and then ("on complete") to the button.
    if (!waitForLog("text entry open"))
        return false;
    if (!type(m_panel.username()) || !key("Return") || !type(m_panel.password()) || !key("Return"))
        return false;
    return waitForLog("on complete") && key("Return");   // select: sign in
}

bool AppProcess::signInAndReopenAt(const QString &route, const QJsonObject &arguments)
{
    // Call it before any openAt(): a route set already would be opened by this first start in
    // place of the sign-in screen.
    if (!start() || !signIn())
        return false;
    openAt(route, arguments);
    // start() kills the first run and reuses its home folder, where the second run finds the
    // playlist signed in.
    return start() && waitForPage(route);
}

QByteArray AppProcess::trail(int lines) const
{
    QByteArrayList own;
    for (const QByteArray &line : m_log.split('\n')) {
        if (line.startsWith("tarnovelle.") && !line.contains(" libmpv "))
            own << line;
    }
    return own.mid(std::max<qsizetype>(0, own.size() - lines)).join('\n');
}

QString AppProcess::databasePath() const
{
    return m_home.filePath(QStringLiteral("Documents/Tarnovelle Player/tarnovelle.db"));
}

void AppProcess::keepConsoleIfFailed(const QString &fileName) const
{
    // The result is known only while the test function still runs, so the scope guard must be made
    // after the AppProcess, to fire before it is destroyed.
    if (!QTest::currentTestFailed())
        return;
    QFile file(screenshotDirectory() + QLatin1Char('/') + fileName);
    if (!file.open(QIODevice::WriteOnly))
        return;
    file.write(m_log);
    for (const RecordedRequest &request : m_panel.fixture().panel().requests())
        file.write("panel request: " + request.path.toUtf8() + " " + request.body.left(200) + "\n");
}

} // namespace testsupport
