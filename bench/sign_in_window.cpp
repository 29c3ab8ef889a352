// Sign-in in the real application window, as a new viewer does it: the program's own start-up
// (the steps of main), the start screen, the sign-in screen, the username and password typed
// as key events to the window and Enter on "Sign in", against the large generated panel served
// by a child process; then live TV up to the frame that first draws its channel rows.
// Beside it, in the same run, the windowless sync of the same panel: the same sign-in in a
// child process with no window (once before the window, once after it).
//
// Prints each step of the window's sign-in (submit -> account check -> first catalogue request
// -> the sync's end -> live TV opened -> channel rows drawn) beside the windowless sync's, the
// target (submit to drawn rows within 1.2 x the windowless sync) and which step takes the
// rest; and the program's resident memory idle on the sign-in page, at the sync's peak and
// idle on live TV afterwards, with SQLite's share and the window's share (the memory the
// window, its QML and scene graph and the GL driver took before the sign-in).

#include "support/bench_figures.h"
#include "support/panel_fixture.h"
#include "support/panel_process.h"
#include "support/temp_store.h"

#include "catalog/sqlite_catalog_store.h"
#include "catalog/playlist.h"
#include "catalog/loaded_playlists.h"
#include "catalog/playlist_admission.h"
#include "core/app_config.h"
#include "core/app_hooks.h"
#include "livetv/channel_list_model.h"
#include "livetv/live_tv_screen_state.h"
#include "livetv/register_livetv_screens.h"
#include "player/playback_probe.h"
#include "player/register_player_screens.h"
#include "player/subtitle_languages.h"
#include "shell/app_wiring.h"
#include "shell/login_screen_state.h"
#include "shell/navigator.h"
#include "shell/root_app_state.h"
#include "vod/register_vod_screens.h"

#include "qml_plugin_imports.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QPointer>
#include <QProcess>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <clocale>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

using namespace tarnovelle;
using benchsupport::monotonicNs;

namespace {

constexpr double targetRatio = 1.2;

// Runs the event loop until `done` holds (checked whenever `check` is called, and every 20 ms)
// or the time is up; false on time-out. Waits in an event loop, never in a sleep, so the
// program's own timers and frames run on time.
bool waitFor(const std::function<bool()> &done, int timeoutMs)
{
    if (done())
        return true;
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    poll.start(20);
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    loop.exec();
    return done();
}

// The event loop for a while, for a page to settle.
void runFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

struct PanelLogin {
    QString username;
    QString password;
};

// The fixture's default credentials, which the panel process accepts. The fixture itself is
// not kept: it runs servers of its own and points the program at them while it lives.
PanelLogin panelCredentials()
{
    const testsupport::PanelFixture fixture;
    return {fixture.username, fixture.password};
}

// The resident memory with SQLite's own share at the same moment.
struct Snapshot {
    benchsupport::ResidentMemory memory;
    double sqliteMb = 0;
};
Snapshot snapshot() { return {benchsupport::residentMemory(), sqlite3_memory_used() / 1048576.0}; }

// A loop on a thread of its own, run until stopped: `step` once, then the given pause.
class SamplingThread {
public:
    ~SamplingThread() { stop(); }
    void stop()
    {
        m_stop.store(true);
        if (m_thread.joinable())
            m_thread.join();
    }

protected:
    void start(std::function<void()> step, std::chrono::microseconds pause)
    {
        m_thread = std::thread([this, step = std::move(step), pause] {
            while (!m_stop.load()) {
                step();
                std::this_thread::sleep_for(pause);
            }
        });
    }
    bool stopping() const { return m_stop.load(); }

private:
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

// The largest resident size while it runs, with what it was made of at that moment: sampled
// every 10 ms on a thread of its own, since the interface thread may be held for a while.
class PeakSampler : public SamplingThread {
public:
    explicit PeakSampler(qint64 originNs) : m_origin(originNs)
    {
        start([this] {
            const Snapshot now = snapshot();
            const double atMs = benchsupport::msSince(m_origin, monotonicNs());
            if (atMs >= 250.0 * double(m_timeline.size()))
                m_timeline.push_back({atMs, now});
            if (now.memory.totalMb > m_peak.memory.totalMb) {
                m_peak = now;
                m_peakMs = atMs;
            }
        }, std::chrono::milliseconds(10));
    }
    ~PeakSampler() { stop(); }
    // Valid once stopped.
    const Snapshot &peak() const { return m_peak; }
    double peakMs() const { return m_peakMs; }
    // A sample every 250 ms: (ms after the start, the sample).
    const std::vector<std::pair<double, Snapshot>> &timeline() const { return m_timeline; }

private:
    qint64 m_origin;
    Snapshot m_peak;
    double m_peakMs = -1;
    std::vector<std::pair<double, Snapshot>> m_timeline;
};

// When the interface thread is held: a thread of its own posts a call to it, waits until it
// has run and notes how late it ran, then posts the next 5 ms later, so that a span in which
// the interface thread does something else (a frame, a long handler) shows as one late call.
class HoldProbe : public SamplingThread {
public:
    HoldProbe()
    {
        start([this] {
            const qint64 sent = monotonicNs();
            auto ran = std::make_shared<std::atomic<qint64>>(0);
            QMetaObject::invokeMethod(qApp, [ran] { ran->store(monotonicNs()); }, Qt::QueuedConnection);
            while (ran->load() == 0 && !stopping())
                std::this_thread::sleep_for(std::chrono::microseconds(500));
            if (ran->load() != 0)
                m_holds.emplace_back(sent, ran->load());
        }, std::chrono::milliseconds(5));
    }
    ~HoldProbe() { stop(); }
    // The spans over `minimumMs` that began between `fromNs` and `toNs`: (start, length in ms),
    // the longest first. Valid once stopped.
    std::vector<std::pair<qint64, double>> holds(qint64 fromNs, qint64 toNs, double minimumMs) const
    {
        std::vector<std::pair<qint64, double>> found;
        for (const auto &[sent, ran] : m_holds) {
            const double late = (ran - sent) / 1e6;
            if (sent >= fromNs && sent <= toNs && late >= minimumMs)
                found.emplace_back(sent, late);
        }
        std::sort(found.begin(), found.end(), [](const auto &a, const auto &b) { return a.second > b.second; });
        return found;
    }

private:
    std::vector<std::pair<qint64, qint64>> m_holds;   // sent, ran
};

// The windowless sync, in a child process: "windowless <start ns> <end ns> <peak MB>".
int windowlessSync(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("tarnovelle.*.debug=false"));
    showMessageHook() = [](const MessageOptions &o) {
        std::fprintf(stderr, "windowless sync, message: %s %s\n", qPrintable(o.title.value_or(QString())),
                     qPrintable(o.message.value_or(QString())));
    };
    testsupport::TempStore store;
    const PanelLogin credentials = panelCredentials();
    AppConfig::instance().playlistServiceAddress = QString::fromUtf8(argv[2]);
    PlaylistPtr playlist = initPlaylist(initAccount(QStringLiteral("list_id")));
    benchsupport::resetPeakResident();
    const qint64 start = monotonicNs();
    LoadedPlaylists playlists;
    const bool ok = testsupport::awaitTask(addPlaylist(store.store(), playlists, playlist, {credentials.username, credentials.password}));
    const qint64 end = monotonicNs();
    std::printf("windowless %lld %lld %.1f %d\n", qlonglong(start), qlonglong(end),
                benchsupport::residentMemory().peakMb, ok ? 1 : 0);
    return ok ? 0 : 1;
}

struct WindowlessFigures {
    double totalMs = -1;
    double toCatalogueMs = -1;   // start -> first catalogue request
    double peakMb = 0;
};

WindowlessFigures runWindowlessSync(benchsupport::PanelProcess &panel)
{
    panel.takeArrivals(0);
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--windowless-sync"), panel.serviceAddress});
    WindowlessFigures figures;
    if (!child.waitForFinished(300000)) {
        child.kill();
        return figures;
    }
    for (const QByteArray &line : child.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> parts = line.split(' ');
        if (parts.size() != 5 || parts[0] != "windowless" || parts[4] != "1")
            continue;
        const qint64 start = parts[1].toLongLong();
        figures.totalMs = (parts[2].toLongLong() - start) / 1e6;
        figures.peakMb = parts[3].toDouble();
        for (const auto &[ms, what] : panel.takeArrivals(start)) {
            if (what.endsWith(QLatin1String("get_live_streams"))) {
                figures.toCatalogueMs = ms;
                break;
            }
        }
    }
    return figures;
}

void printMemory(const char *when, const Snapshot &at)
{
    const benchsupport::ResidentMemory &m = at.memory;
    std::printf("  %-34s %7.1f MB resident: heap in use %.1f MB (of it SQLite's own %.1f MB), other anonymous %.1f MB, "
                "files mapped %.1f MB, shared %.1f MB\n",
                when, m.totalMb, m.mallocMb, at.sqliteMb, std::max(0.0, m.anonymousMb - m.mallocMb), m.fileMb,
                m.sharedMb);
}

// Where the resident memory lies: the largest mappings, each file by its name.
void printLargestMappings(const QList<QPair<QString, double>> &mappings)
{
    std::printf("    largest mappings:");
    for (qsizetype i = 0; i < std::min<qsizetype>(14, mappings.size()); ++i)
        std::printf("%s %s %.1f MB", i ? "," : "", qPrintable(mappings[i].first), mappings[i].second);
    std::printf("\n");
}

// Key presses and releases for each character, a little apart, as a typist makes them.
void typeText(QQuickWindow *window, const QString &text)
{
    for (const QChar c : text)
        QTest::keyClick(window, c.toLatin1(), Qt::NoModifier, 20);
}

int itemCount(const QQuickItem *item)
{
    int count = 1;
    for (const QQuickItem *child : item->childItems())
        count += itemCount(child);
    return count;
}

// The live TV channel list's view: the list whose model is the channel rows.
QQuickItem *findChannelList(QQuickItem *item)
{
    if (!item)
        return nullptr;
    if (qobject_cast<ChannelListModel *>(item->property("model").value<QObject *>()))
        return item;
    for (QQuickItem *child : item->childItems()) {
        if (QQuickItem *found = findChannelList(child))
            return found;
    }
    return nullptr;
}

// The list draws rows: it has rows and its first row's item is visible and not faded out.
bool drawsRows(QQuickItem *list)
{
    if (!list || list->property("count").toInt() <= 0)
        return false;
    QQuickItem *first = nullptr;
    QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, first), Q_ARG(int, 0));
    if (!first || !first->isVisible() || first->property("channelName").toString().isEmpty())
        return false;
    for (const QQuickItem *item = first; item; item = item->parentItem()) {
        if (!item->isVisible() || item->opacity() <= 0)
            return false;
    }
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc > 1 && qstrcmp(argv[1], "--serve-panel") == 0)
        return benchsupport::servePanel(argc, argv, benchsupport::largePanelSize);
    if (argc > 2 && qstrcmp(argv[1], "--windowless-sync") == 0)
        return windowlessSync(argc, argv);

    // The program in a home folder of its own: its database, preferences and caches.
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral(".config")).toUtf8());
    qputenv("XDG_DATA_HOME", home.filePath(QStringLiteral(".local/share")).toUtf8());
    qputenv("XDG_CACHE_HOME", home.filePath(QStringLiteral(".cache")).toUtf8());
    qunsetenv("XDG_DOCUMENTS_DIR");
    qunsetenv("TARNOVELLE_START_ROUTE");

    // main's start-up.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("Tarnovelle Player"));
    QGuiApplication::setOrganizationName(QStringLiteral("Tarnovelle"));
    QGuiApplication::setApplicationVersion(QStringLiteral(TARNOVELLE_VERSION));
    std::setlocale(LC_NUMERIC, "C");
    QLoggingCategory::setFilterRules(QStringLiteral("tarnovelle.*.debug=false"));

    benchsupport::printMachineLoad();
    benchsupport::PanelProcess panel;
    const PanelLogin credentials = panelCredentials();
    const double largestMb = panel.largestAnswer() / 1048576.0;
    const double memoryTargetMb = 3.0 * largestMb + 150.0;
    std::printf("generated panel (served by a child process): %d channels (%.1f MB), %d movies (%.1f MB), "
                "%d series (%.1f MB)\n",
                benchsupport::largePanelSize.channels, panel.liveBytes / 1e6, benchsupport::largePanelSize.movies,
                panel.vodBytes / 1e6, benchsupport::largePanelSize.series, panel.seriesBytes / 1e6);

    const WindowlessFigures before = runWindowlessSync(panel);
    std::printf("windowless sync (child process, before the window): %.1f ms, peak %.1f MB\n", before.totalMs,
                before.peakMb);

    AppConfig::instance() = AppConfig::load();
    AppConfig::instance().playlistServiceAddress = panel.serviceAddress;
    SqliteCatalogStore store;
    StartupServices services{.checkPlaylistAccount = &checkPlaylistAccount,
                             .loadSubtitleLanguages = &loadSubtitleLanguages,
                             .initPlaybackLibrary = &probePlaybackLibrary,
                             .startRoute = {}};
    RootAppState root(store, std::move(services));
    registerShellScreens(root);
    registerPlayerScreens(root);
    registerLiveTvScreens(root);
    registerVodScreens(root);
    const Snapshot withoutWindow = snapshot();

    QElapsedTimer started;
    started.start();
    QQmlApplicationEngine engine;
    QQuickWindow *window = openMainWindow(engine, root);
    if (!window) {
        std::printf("the window did not load\n");
        return 1;
    }
    int frames = 0;
    QObject::connect(window, &QQuickWindow::frameSwapped, [&frames] { ++frames; });

    auto currentRoute = [&] {
        Page *page = root.navigator() ? root.navigator()->currentPage() : nullptr;
        return page ? page->routeName() : QString();
    };
    if (!waitFor([&] { return currentRoute() == QLatin1String("/login"); }, 120000)) {
        std::printf("the sign-in page did not open\n");
        return 1;
    }
    const double toSignInMs = double(started.nsecsElapsed()) / 1e6;
    auto *login = qobject_cast<LoginScreenState *>(root.navigator()->currentPage()->screen());
    if (!login || !waitFor([&] { return login->textEntryActive(); }, 60000)) {
        std::printf("the sign-in page takes no typing\n");
        return 1;
    }
    // Idle on the sign-in page: its form has faded in and nothing moves.
    runFor(2000);
    const int framesIdle = frames;
    runFor(1000);
    const Snapshot signInIdle = snapshot();
    const QList<QPair<QString, double>> signInMappings = benchsupport::residentByMapping();
    const int signInItems = itemCount(window->contentItem());
    const int idleFrames = frames - framesIdle;

    // Typed as a viewer does: the username, Enter on to the password, Enter on to the button.
    typeText(window, credentials.username);
    QTest::keyClick(window, Qt::Key_Return);
    if (!waitFor([&] { return login->selectedRow() == LoginFormState::Row::Password && login->textEntryActive(); }, 30000)) {
        std::printf("the password field did not open\n");
        return 1;
    }
    typeText(window, credentials.password);
    QTest::keyClick(window, Qt::Key_Return);
    if (!waitFor([&] { return login->selectedRow() == LoginFormState::Row::Button; }, 30000)) {
        std::printf("the sign-in button did not take the focus\n");
        return 1;
    }
    runFor(500);

    // From here on every stamp is taken as it happens, in the event loop.
    qint64 syncEndNs = 0;
    qint64 liveTvNs = 0;
    qint64 rowsNs = 0;
    // Opening live TV, step by step: its channels read and listed (loaded), the fade-in begun
    // (shown), the frame whose scene first holds drawn rows (its animations run, its sync
    // begun and its rendering ended on the render thread).
    qint64 liveLoadedNs = 0;
    qint64 liveShownNs = 0;
    qint64 rowsInSceneNs = 0;
    static std::atomic<qint64> syncStartNs{0};   // static: the render thread may outlive main's locals
    static std::atomic<qint64> rowsSyncNs{0};
    static std::atomic<qint64> rowsRenderedNs{0};
    static std::atomic<bool> rowsInScene{false};
    double syncPeakMb = 0;
    double sqlitePeakMb = 0;
    int framesInSync = 0;
    int framesAtSubmit = 0;
    bool signedIn = false;
    bool rowsInFrame = false;
    QPointer<QQuickItem> channelList;
    QObject::connect(login, &LoginScreenState::submitted, [&](bool ok) {
        syncEndNs = monotonicNs();
        framesInSync = frames - framesAtSubmit;
        signedIn = ok;
        syncPeakMb = benchsupport::residentMemory().peakMb;
        sqlitePeakMb = sqlite3_memory_highwater(0) / 1048576.0;
    });
    QObject::connect(root.navigator(), &Navigator::changed, [&](Page *page, Navigator::Operation) {
        if (!page || page->routeName() != QLatin1String("/channel") || liveTvNs)
            return;
        liveTvNs = monotonicNs();
        if (auto *live = qobject_cast<LiveTvScreenState *>(page->screen())) {
            QObject::connect(live, &LiveTvScreenState::loadedChanged, live, [&, live] {
                if (live->loaded() && !liveLoadedNs)
                    liveLoadedNs = monotonicNs();
            });
            QObject::connect(live, &LiveTvScreenState::shownChanged, live, [&, live] {
                if (live->shown() && !liveShownNs)
                    liveShownNs = monotonicNs();
            });
        }
    });
    // On the render thread: when each frame's sync begins, and when the rows' frame is rendered.
    QObject::connect(window, &QQuickWindow::beforeSynchronizing, window, [] { syncStartNs.store(monotonicNs()); },
                     Qt::DirectConnection);
    QObject::connect(window, &QQuickWindow::afterRendering, window, [] {
        if (rowsSyncNs.load() && !rowsRenderedNs.load())
            rowsRenderedNs.store(monotonicNs());
    }, Qt::DirectConnection);
    QEventLoop drawn;
    // The rows are in the scene when the frame's animations have run; that frame draws them.
    QObject::connect(window, &QQuickWindow::afterAnimating, [&] {
        if (!liveTvNs || rowsInFrame)
            return;
        if (!channelList)
            channelList = findChannelList(window->contentItem());
        rowsInFrame = drawsRows(channelList);
        if (rowsInFrame) {
            rowsInSceneNs = monotonicNs();
            rowsInScene.store(true);
        }
    });
    // The frame that draws the rows: its sync is the first to begin after they are in the scene.
    QObject::connect(window, &QQuickWindow::afterSynchronizing, window, [] {
        if (rowsInScene.load() && !rowsSyncNs.load())
            rowsSyncNs.store(syncStartNs.load());
    }, Qt::DirectConnection);
    QObject::connect(window, &QQuickWindow::frameSwapped, [&] {
        // The rows' own frame: a frame that the page transition's animators render on the
        // render thread alone may be swapped between the rows' animations and their sync.
        if (rowsRenderedNs.load() && !rowsNs) {
            rowsNs = monotonicNs();
            drawn.quit();
        }
    });
    QTimer::singleShot(300000, &drawn, &QEventLoop::quit);
    benchsupport::resetPeakResident();
    sqlite3_memory_highwater(1);
    panel.takeArrivals(0);
    const double cpuBefore = benchsupport::processCpuSeconds();
    framesAtSubmit = frames;
    const qint64 submitNs = monotonicNs();
    PeakSampler sampler(submitNs);
    HoldProbe holdProbe;
    QTest::keyClick(window, Qt::Key_Return);
    if (!rowsNs)
        drawn.exec();
    const double cpuSecs = benchsupport::processCpuSeconds() - cpuBefore;
    sampler.stop();
    holdProbe.stop();
    const double toRowsPeakMb = benchsupport::residentMemory().peakMb;
    if (!signedIn || !rowsNs) {
        std::printf("the sign-in did not reach live TV's rows (signed in: %d, live TV: %d)\n", int(signedIn),
                    int(liveTvNs != 0));
        return 1;
    }
    double accountCheckMs = -1;
    double firstCatalogueMs = -1;
    QString beforeCatalogue;   // the requests up to the first catalogue request, with their times
    QString beforePeak;        // the last request that came before the resident peak
    for (const auto &[ms, what] : panel.takeArrivals(submitNs)) {
        if (ms <= sampler.peakMs())
            beforePeak = QStringLiteral("%1 at %2 ms").arg(what).arg(ms, 0, 'f', 1);
        if (accountCheckMs < 0)
            accountCheckMs = ms;
        if (firstCatalogueMs < 0)
            beforeCatalogue += (beforeCatalogue.isEmpty() ? QString() : QStringLiteral(", ")) +
                               QStringLiteral("%1 at %2 ms").arg(what).arg(ms, 0, 'f', 1);
        if (firstCatalogueMs < 0 && what.endsWith(QLatin1String("get_live_streams")))
            firstCatalogueMs = ms;
    }

    // Idle on live TV: the first programmes have come and the page stands still.
    runFor(8000);
    const int liveFramesBefore = frames;
    runFor(1000);
    const int liveIdleFrames = frames - liveFramesBefore;
    const Snapshot liveIdle = snapshot();
    const QList<QPair<QString, double>> liveMappings = benchsupport::residentByMapping();
    const int liveItems = itemCount(window->contentItem());

    const WindowlessFigures after = runWindowlessSync(panel);
    std::printf("windowless sync (child process, after the window):  %.1f ms, peak %.1f MB\n", after.totalMs,
                after.peakMb);

    const double syncEndMs = benchsupport::msSince(submitNs, syncEndNs);
    const double liveTvMs = benchsupport::msSince(submitNs, liveTvNs);
    const double rowsMs = benchsupport::msSince(submitNs, rowsNs);
    const double windowlessMs = (before.totalMs + after.totalMs) / 2;
    const double windowlessToCatalogue = (before.toCatalogueMs + after.toCatalogueMs) / 2;
    std::printf("\nstart-up to the sign-in page: %.0f ms\n", toSignInMs);
    std::printf("sign-in in the real window, ms after Enter on \"Sign in\"     (windowless, mean of the two)\n");
    std::printf("  account check arrives             %8.1f\n", accountCheckMs);
    std::printf("  first catalogue request arrives   %8.1f   (%.1f)\n", firstCatalogueMs, windowlessToCatalogue);
    std::printf("  the sync ends                     %8.1f   (%.1f)\n", syncEndMs, windowlessMs);
    std::printf("  live TV opens                     %8.1f\n", liveTvMs);
    std::printf("  first channel rows drawn          %8.1f\n", rowsMs);
    std::printf("steps: submit -> first catalogue request %.1f ms (windowless %.1f), the sync's own span %.1f ms "
                "(windowless %.1f), sync's end -> live TV's first drawn rows %.1f ms (windowless: none)\n",
                firstCatalogueMs, windowlessToCatalogue, syncEndMs - firstCatalogueMs,
                windowlessMs - windowlessToCatalogue, rowsMs - syncEndMs);
    const auto sinceSyncEnd = [syncEndNs](qint64 ns) { return ns ? benchsupport::msSince(syncEndNs, ns) : -1.0; };
    std::printf("opening live TV, ms after the sync's end: page pushed %.1f, channels read and listed %.1f, fade-in "
                "begun %.1f, rows in the scene %.1f, that frame's sync begun %.1f, rendered %.1f, swapped %.1f\n",
                sinceSyncEnd(liveTvNs), sinceSyncEnd(liveLoadedNs), sinceSyncEnd(liveShownNs), sinceSyncEnd(rowsInSceneNs),
                sinceSyncEnd(rowsSyncNs.load()), sinceSyncEnd(rowsRenderedNs.load()), sinceSyncEnd(rowsNs));
    std::printf("requests up to the first catalogue request: %s\n", qPrintable(beforeCatalogue));
    if (accountCheckMs >= 0 && firstCatalogueMs >= 0) {
        const auto atMs = [submitNs](double ms) { return submitNs + qint64(ms * 1e6); };
        const auto holds = holdProbe.holds(atMs(accountCheckMs), atMs(firstCatalogueMs), 10);
        double heldMs = 0;
        for (const auto &hold : holds)
            heldMs += hold.second;
        std::printf("the interface thread held for 10 ms or more between the account check and the first catalogue "
                    "request: %zu times, %.0f ms of %.0f ms; the longest:",
                    holds.size(), heldMs, firstCatalogueMs - accountCheckMs);
        for (std::size_t i = 0; i < std::min<std::size_t>(6, holds.size()); ++i)
            std::printf("%s %.0f ms at %.0f ms", i ? "," : "", holds[i].second,
                        benchsupport::msSince(submitNs, holds[i].first));
        std::printf("\n");
    }
    std::printf("the window drew %d frames during the sync (%.0f a second)\n", framesInSync,
                framesInSync / (syncEndMs / 1000.0));
    const double ratio = rowsMs / windowlessMs;
    std::printf("submit -> rows drawn / windowless sync: %.1f / %.1f ms = %.2f (target < %.1f)%s; CPU of the program "
                "in that time %.2f s\n",
                rowsMs, windowlessMs, ratio, targetRatio, ratio < targetRatio ? "" : "  MISSED", cpuSecs);
    // Which step takes the time over the windowless sync.
    const double overStart = firstCatalogueMs - windowlessToCatalogue;
    const double overSync = (syncEndMs - firstCatalogueMs) - (windowlessMs - windowlessToCatalogue);
    const double overRows = rowsMs - syncEndMs;
    const char *largest = overSync >= overRows && overSync >= overStart ? "the sync itself"
                          : overRows >= overStart                       ? "opening live TV after the sync"
                                                                        : "the start before the first request";
    std::printf("over the windowless sync: %.1f ms before the first request, %.1f ms in the sync, %.1f ms opening "
                "live TV; the most: %s\n",
                overStart, overSync, overRows, largest);

    std::printf("\nresident memory of the program (memory target for the sync's peak: 3 x largest answer (%.1f MB) + "
                "150 MB = %.1f MB)\n",
                largestMb, memoryTargetMb);
    printMemory("before the window opens", withoutWindow);
    printMemory("idle on the sign-in page", signInIdle);
    std::printf("    the window's share (QML, scene graph, GL driver, fonts, pictures): %.1f MB, of which %.1f MB files "
                "mapped (libraries, fonts) and %.1f MB anonymous; %d items in the scene, %d frames drawn in the idle "
                "second\n",
                signInIdle.memory.totalMb - withoutWindow.memory.totalMb,
                signInIdle.memory.fileMb - withoutWindow.memory.fileMb,
                signInIdle.memory.anonymousMb - withoutWindow.memory.anonymousMb, signInItems, idleFrames);
    printLargestMappings(signInMappings);
    std::printf("  peak during the sync               %7.1f MB%s, SQLite's own peak %.1f MB (windowless: %.1f / %.1f MB)\n",
                syncPeakMb, syncPeakMb < memoryTargetMb ? "" : "  MEMORY MISSED", sqlitePeakMb, before.peakMb,
                after.peakMb);
    std::printf("  peak up to the rows drawn          %7.1f MB%s\n", toRowsPeakMb,
                toRowsPeakMb < memoryTargetMb ? "" : "  MEMORY MISSED");
    std::printf("    the largest sample, %.0f ms after Enter (the last request before it: %s), over idle on the sign-in "
                "page: heap in use %+.1f MB (SQLite's own %+.1f MB), other anonymous %+.1f MB, files mapped %+.1f MB\n",
                sampler.peakMs(), qPrintable(beforePeak.isEmpty() ? QStringLiteral("none") : beforePeak),
                sampler.peak().memory.mallocMb - signInIdle.memory.mallocMb, sampler.peak().sqliteMb - signInIdle.sqliteMb,
                (sampler.peak().memory.anonymousMb - sampler.peak().memory.mallocMb) -
                    (signInIdle.memory.anonymousMb - signInIdle.memory.mallocMb),
                sampler.peak().memory.fileMb - signInIdle.memory.fileMb);
    std::printf("    resident memory every 250 ms after Enter, MB (heap in use / other anonymous / files mapped):");
    for (const auto &[ms, sample] : sampler.timeline())
        std::printf(" %.0f: %.0f (%.0f/%.0f/%.0f)", ms, sample.memory.totalMb, sample.memory.mallocMb,
                    std::max(0.0, sample.memory.anonymousMb - sample.memory.mallocMb), sample.memory.fileMb);
    std::printf("\n");
    printMemory("idle on live TV", liveIdle);
    std::printf("    %d items in the scene, %d frames drawn in the idle second\n", liveItems, liveIdleFrames);
    printLargestMappings(liveMappings);
    return 0;
}
