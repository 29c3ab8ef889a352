// EPG at scale in the real program: the player itself (build/src/tarnovelle-player) in its own
// window, signed in by keys to a loopback demo panel of BENCH_CHANNELS channels (200,000; its
// streams the test clip, an hourly EPG), then All of its channels chosen by keys in live TV or
// in the TV guide, where it stays at the program's own pace (90 ids every 3 s) for
// BENCH_MINUTES minutes (10). Prints the player's resident memory (and its peak) every minute
// after All opened, the programmes it says it holds, the database's size and what an hour at
// that pace adds to it (an estimate from the growth measured).
// Usage: bench_epg_real_window [live|guide] (both, one after the other, by default); needs an
// X server (make bench runs one) and xdotool.

#include "support/app_process.h"
#include "support/demo_panel.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTest>

#include <algorithm>
#include <cstdio>

using namespace testsupport;

namespace {

int setting(const char *name, int fallback)
{
    const int value = qEnvironmentVariableIntValue(name);
    return value > 0 ? value : fallback;
}

const int channelCount = setting("BENCH_CHANNELS", 200000);
const int minutes = setting("BENCH_MINUTES", 10);

// VmRSS and VmHWM of a process, in MB.
struct Resident {
    double nowMb = 0;
    double peakMb = 0;
};

Resident residentOf(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    Resident resident;
    if (!status.open(QIODevice::ReadOnly))
        return resident;
    for (const QByteArray &line : status.readAll().split('\n')) {
        const QList<QByteArray> words = line.simplified().split(' ');
        if (words.size() < 2)
            continue;
        if (words[0] == "VmRSS:")
            resident.nowMb = words[1].toDouble() / 1024.0;
        else if (words[0] == "VmHWM:")
            resident.peakMb = words[1].toDouble() / 1024.0;
    }
    return resident;
}

double databaseMb(const QString &path)
{
    return double(QFileInfo(path).size() + QFileInfo(path + QStringLiteral("-wal")).size()) / (1024.0 * 1024.0);
}

// The last "<what> EPG of N channels arrived, M programmes held" line's M, and how many there are.
std::pair<long, int> programmesHeld(const QByteArray &log, const QByteArray &what)
{
    static const QRegularExpression held(QStringLiteral("EPG of \\d+ channels arrived, (\\d+) programmes held"));
    long last = -1;
    int batches = 0;
    for (const QByteArray &line : log.split('\n')) {
        if (!line.contains(what + " EPG of"))
            continue;
        const QRegularExpressionMatch match = held.match(QString::fromUtf8(line));
        if (match.hasMatch()) {
            last = match.captured(1).toLong();
            ++batches;
        }
    }
    return {last, batches};
}

// Signs in, opens the screen and chooses All by keys; then samples for the minutes asked.
bool measure(DemoPanel &panel, bool guide)
{
    const char *name = guide ? "TV guide" : "live TV";
    AppProcess app(panel);
    const QByteArray &log = app.log();
    auto fail = [&](const char *what) {
        std::printf("%s: %s\n%s\n", name, what, app.trail(15).constData());
        return false;
    };
    QElapsedTimer clock;
    clock.start();
    if (!app.start())
        return fail("the player did not start");
    // The sync of a large panel takes a while on a busy machine.
    if (!app.signIn() && !app.waitForPage(QStringLiteral("/channel"), 600000))
        return fail("the sign-in did not reach live TV");
    if (!app.waitForKeys(QStringLiteral("/channel"), 0, 120000) || !app.waitForLog("live TV: category", 120000))
        return fail("live TV did not open");
    std::printf("%s: signed in and live TV open after %.0f s\n", name, clock.elapsed() / 1000.0);
    std::fflush(stdout);
    qsizetype mark = log.size();
    // The menu bar: from live TV's entry three right is the guide's, four right the categories'.
    if (!app.press(QStringLiteral("Left")) || !app.waitForLogAfter(mark, "live TV: focus on column -1"))
        return fail("the menu bar did not take the keys");
    if (guide) {
        if (!app.press(QStringLiteral("Right"), 3))
            return fail("the menu bar did not move");
        mark = log.size();
        if (!app.press(QStringLiteral("Return")) || !app.waitForKeys(QStringLiteral("/tv-guide"), mark, 120000)
            || !app.waitForLogAfter(mark, "TV guide: category", 120000))
            return fail("the guide did not open");
        // Escape with nothing open: the menu bar, on the guide's entry; the categories are next.
        if (!app.press(QStringLiteral("Escape")) || !app.press(QStringLiteral("Right")))
            return fail("the guide's menu bar did not take the keys");
    } else if (!app.press(QStringLiteral("Right"), 4)) {
        return fail("the menu bar did not move");
    }
    // The picker opens on the category shown, the first of the panel's own; All is the row above.
    if (!app.press(QStringLiteral("Return")) || !app.press(QStringLiteral("Up")))
        return fail("the category picker did not open");
    mark = log.size();
    const QByteArray opened = QByteArray(guide ? "TV guide" : "live TV") + ": category -1 with "
                              + QByteArray::number(channelCount) + " channels";
    if (!app.press(QStringLiteral("Return")) || !app.waitForLogAfter(mark, opened, 120000))
        return fail("All did not open");
    QElapsedTimer onAll;
    onAll.start();
    const qint64 pid = app.processId();
    const double databaseAtStart = databaseMb(app.databasePath());
    std::printf("%s: All of %d channels open after %.0f s; resident %.1f MB, database %.1f MB\n", name, channelCount,
                clock.elapsed() / 1000.0, residentOf(pid).nowMb, databaseAtStart);
    std::printf("  %8s %12s %10s %12s %16s %12s\n", "minutes", "resident MB", "peak MB", "batches", "programmes held",
                "database MB");
    const QByteArray what = guide ? "TV guide:" : "live TV:";
    double databaseAtOne = 0;
    double databaseLast = 0;
    for (int minute = 1; minute <= minutes; ++minute) {
        while (onAll.elapsed() < qint64(minute) * 60000) {
            QTest::qWait(1000);   // sampling interval: the player runs on its own meanwhile
            panel.fixture().panel().clearRequests();
        }
        if (app.processId() != pid)
            return fail("the player ended");
        const Resident resident = residentOf(pid);
        const auto [held, batches] = programmesHeld(log.mid(mark), what);
        databaseLast = databaseMb(app.databasePath());
        if (minute == 1)
            databaseAtOne = databaseLast;
        std::printf("  %8d %12.1f %10.1f %12d %16ld %12.1f\n", minute, resident.nowMb, resident.peakMb, batches, held,
                    databaseLast);
        std::fflush(stdout);
    }
    if (minutes > 1) {
        // An estimate: the growth from the first minute to the last, at the same pace for an hour.
        const double perMinute = (databaseLast - databaseAtOne) / double(minutes - 1);
        std::printf("%s: database grew %.1f MB a minute after the first; an hour on All at this pace: about %.0f MB "
                    "(estimated from that growth)\n",
                    name, perMinute, databaseAtStart + 60 * perMinute);
    }
    app.stop();
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (const QString why = endToEndUnavailable(); !why.isEmpty()) {
        std::printf("bench_epg_real_window skipped: %s\n", qPrintable(why));
        return 0;
    }
    const QString only = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    // Few movies and series: the screens measured show channels alone; every channel has an
    // EPG id of its own, so the batches go on over the whole category.
    DemoPanel panel({channelCount, 400, 100, 1500}, DemoPanel::EpgIds::OnePerChannel);
    std::printf("demo panel on loopback: %d channels, each with an EPG id of its own, %d minutes on All each\n",
                channelCount, minutes);
    std::fflush(stdout);
    bool ok = true;
    if (only.isEmpty() || only == QLatin1String("live"))
        ok = measure(panel, false) && ok;
    if (only.isEmpty() || only == QLatin1String("guide"))
        ok = measure(panel, true) && ok;
    return ok ? 0 : 1;
}
