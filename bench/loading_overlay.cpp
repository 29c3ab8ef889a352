// The loading overlay under Xvfb: the time its 100 ms fade in and out takes, from frame times,
// and a first sync of a large generated panel with the window and the overlay shown next to the
// same sync without a window. Runs itself once with QT_QUICK_BACKEND=software and once with
// the default OpenGL (Mesa's llvmpipe under Xvfb).

#include "support/await_task.h"
#include "support/bench_figures.h"
#include "support/catalogue_fixture.h"
#include "support/overlay_bench.h"
#include "support/panel_fixture.h"
#include "support/screenshot.h"
#include "support/temp_store.h"

#include "catalog/playlist.h"
#include "catalog/loaded_playlists.h"
#include "catalog/playlist_admission.h"
#include "views/focus_panel_state.h"
#include "views/loading_overlay_controller.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QProcess>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <atomic>
#include <cstdio>
#include <memory>
#include <vector>

using namespace tarnovelle;
using namespace testsupport;

namespace {

// The parent process launches the program again for each graphics backend, and each child process
// makes all its measurements under that one backend. A child times a first sync alone, then three
// fades in and out, then a sync with the scene open, and finally one after the scene is destroyed,
// so the windowed figure has a windowless one on either side. The syncs share one panel fixture
// and its generated catalogue, but each uses its own user name and temporary store. Fades are
// judged by the value each swapped frame drew, not by when the property changed.
double ms(qint64 nanoseconds) { return double(nanoseconds) / 1e6; }

// The loading overlay's layer: the panel state inside the LoadingOverlay view.
FocusPanelState *loadingPanel(QuickScene &scene)
{
    // QML gives its generated types a suffix after the component's name, so the class name is
    // matched by its beginning. The first match wins, and null tells the caller that the scene has
    // no such layer.
    for (FocusPanelState *candidate : scene.root()->findChildren<FocusPanelState *>())
        if (candidate->parent() && QByteArray(candidate->parent()->metaObject()->className()).startsWith("LoadingOverlay"))
            return candidate;
    return nullptr;
}

// Shows or hides the overlay and follows the frames that reach the screen: each frame's swap
// time and the fade value it drew. The fade as the viewer sees it ends with the first frame that
// draws its end value. With TARNOVELLE_FADE_TRACE set, prints each frame.
void measureFade(QuickScene &scene, FocusPanelState *panel, bool show)
{
    static const bool trace = qEnvironmentVariableIsSet("TARNOVELLE_FADE_TRACE");
    const double from = panel->progress();
    const double target = show ? 1.0 : 0.0;
    QElapsedTimer clock;
    std::vector<benchsupport::DrawnFrame> steps;   // the fade's own steps on the interface thread
    // This handler holds references to locals of this function, so it is disconnected before
    // either return.
    const auto stepped = QObject::connect(panel, &FocusPanelState::progressChanged, panel,
                                          [&] { steps.push_back({clock.nsecsElapsed(), panel->progress()}); });
    const std::vector<benchsupport::DrawnFrame> frames = benchsupport::framesUntilDrawn(
        scene.window(), clock, [panel] { return panel->progress(); }, target,
        [show] { LoadingOverlayController::instance().showLoading(show, QStringLiteral("Downloading movies...")); }, 60000);
    QObject::disconnect(stepped);
    // Exact comparison works because the targets are the end values 0.0 and 1.0. An empty list has
    // to be ruled out before back() is read.
    if (frames.empty() || frames.back().drawn != target) {
        std::printf("  fade %s did not end within 60 s\n", show ? "in " : "out");
        return;
    }
    // Frames that still draw the starting value belong to the wait, not the fade. If a fade in
    // draws 0, 0, 0.3, 0.7, 1, first becomes 2 and only the two gaps after that frame are
    // measured.
    std::size_t first = 0;
    while (first < frames.size() && frames[first].drawn == from)
        ++first;
    std::vector<double> gaps;
    for (std::size_t i = first + 1; i < frames.size(); ++i)
        gaps.push_back(ms(frames[i].swappedNs - frames[i - 1].swappedNs));
    std::sort(gaps.begin(), gaps.end());
    // For an even count this is the upper of the two middle gaps: of six, the one at index 3. With
    // no gaps it is 0, which leaves the check below no tolerance.
    const double frame = gaps.empty() ? 0 : gaps[gaps.size() / 2];
    const double last = ms(frames.back().swappedNs);
    // Swap times count from the call, so the start delay is taken off before comparing with the
    // 100 ms target. With a median frame of 16.7 ms, a fade of 110 ms is met and one of 120 ms is
    // not.
    const double fade = last - FocusPanelState::kStartDelayMs;
    std::printf("  fade %s %7.1f ms from the call to its last frame = %d ms wait + %5.1f ms fade  (first frame at %.1f ms, "
                "%zu frames, median frame %.1f ms; target 100 ms +- one frame: %s)\n",
                show ? "in " : "out", last, FocusPanelState::kStartDelayMs, fade, ms(frames[first].swappedNs),
                frames.size() - first, frame, std::abs(fade - FocusPanelState::kFullRunMs) <= frame ? "met" : "NOT met");
    if (trace) {
        std::printf("    steps: ");
        for (const benchsupport::DrawnFrame &f : steps)
            std::printf(" %.1f=%.3f", ms(f.swappedNs), f.drawn);
        std::printf("\n    frames:");
        for (const benchsupport::DrawnFrame &f : frames)
            std::printf(" %.1f=%.3f", ms(f.swappedNs), f.drawn);
        std::printf("\n");
    }
    std::fflush(stdout);
}

// Returns seconds, covering sign-in and sync but not the making of the store or fixture. A failed
// sign-in is printed, yet the time is still returned, so that message means the figure is no sync
// time.
double firstSync(PanelFixture &fixture, const QString &username)
{
    TempStore store;
    fixture.username = username;
    fixture.acceptSignIn();
    PlaylistPtr playlist = initPlaylist(initAccount(QStringLiteral("list_id")));
    QElapsedTimer timer;
    timer.start();
    LoadedPlaylists playlists;
    if (!awaitTask(addPlaylist(store.store(), playlists, playlist, {fixture.username, fixture.password})))
        std::printf("  sign-in failed\n");
    return timer.nsecsElapsed() / 1e9;
}

int child()
{
    QLoggingCategory::setFilterRules(QStringLiteral("tarnovelle.*.debug=false"));
    const PanelCatalogSize size{.channels = 20000, .movies = 100000, .series = 20000, .categoriesPerType = 1500};
    PanelFixture fixture;
    CatalogueFixture panel(fixture);
    panel.setCatalogue(generatedCatalogue(PanelCatalogGenerator(size)));

    const double alone = firstSync(fixture, QStringLiteral("viewer1"));
    std::printf("  first sync without a window          %7.3f s\n", alone);
    std::fflush(stdout);

    // Held by pointer so that the window can be destroyed before the last sync, while the fixture
    // lives on.
    auto scene = std::make_unique<QuickScene>();
    if (!scene->loadData(benchsupport::overlayPageScene(false))) {
        std::printf("  scene failed: %s\n", qPrintable(scene->error()));
        return 1;
    }
    QTest::mouseMove(&scene->window(), QPoint(1275, 715));
    scene->settle();
    FocusPanelState *layer = loadingPanel(*scene);
    if (!layer) {
        std::printf("  no loading overlay in the scene\n");
        return 1;
    }
    for (int i = 0; i < 3; ++i) {
        measureFade(*scene, layer, true);
        measureFade(*scene, layer, false);
    }
    // The frames the window draws meanwhile (the overlay's spinner turns) and the process's CPU.
    std::atomic<int> frames{0};
    // With a threaded render loop this signal comes from the render thread. The direct connection
    // counts each swap at once, without waiting for the interface thread's event loop, and hence
    // the counter is atomic.
    QObject::connect(&scene->window(), &QQuickWindow::frameSwapped, &scene->window(), [&frames] { ++frames; },
                     Qt::DirectConnection);
    const double cpuBefore = benchsupport::processCpuSeconds();
    const double shown = firstSync(fixture, QStringLiteral("viewer2"));
    const double cpuShown = benchsupport::processCpuSeconds() - cpuBefore;
    // Destroying the window also ends its frame counting, so the total printed next is final.
    scene.reset();
    // For example, 10 s alone and 11.5 s here give 1.15x, within the target; 690 frames in that
    // time are 60 frames/s.
    std::printf("  first sync with the window and overlay %5.3f s  (%.2fx the sync without a window; target < 1.2x; "
                "%d frames, %.1f frames/s, CPU %.2f s)\n",
                shown, shown / alone, frames.load(), frames.load() / shown, cpuShown);
    const double cpuAgain = benchsupport::processCpuSeconds();
    const double again = firstSync(fixture, QStringLiteral("viewer3"));
    std::printf("  first sync without a window, again   %7.3f s  (CPU %.2f s)\n", again, benchsupport::processCpuSeconds() - cpuAgain);
    std::fflush(stdout);
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    // Qt Quick picks its backend once per process, so each one needs a process of its own. Only
    // the child needs a GUI application; the parent just starts processes and waits.
    if (argc > 1 && qstrcmp(argv[1], "--child") == 0) {
        QGuiApplication app(argc, argv);
        return child();
    }
    QCoreApplication app(argc, argv);
    benchsupport::printMachineLoad();
    for (const char *backend : {"software", ""}) {
        std::printf("QT_QUICK_BACKEND=%s\n", *backend ? backend : "(default: OpenGL)");
        // The child writes to the same output, so the heading must leave this process's buffer
        // first or it could appear after the child's figures.
        std::fflush(stdout);
        QProcess run;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The empty entry stands for the default, so a value inherited from the caller's
        // environment has to be removed, or both runs could use the same backend.
        if (*backend)
            environment.insert(QStringLiteral("QT_QUICK_BACKEND"), QString::fromLatin1(backend));
        else
            environment.remove(QStringLiteral("QT_QUICK_BACKEND"));
        run.setProcessEnvironment(environment);
        run.setProcessChannelMode(QProcess::ForwardedChannels);
        run.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child")});
        // The wait also returns false if the child could not start or takes over ten minutes. A
        // failed run is only reported, and the next backend still gets its turn.
        if (!run.waitForFinished(10 * 60 * 1000) || run.exitCode() != 0)
            std::printf("  run failed\n");
    }
    return 0;
}
