// TV guide figures: a category of 2,000 channels with a whole day of programmes each: the time
// from choosing the category to the first rows drawn (placeholders, then with their
// programmes), in a fresh window and again for another category, and the frame times of a sideways scroll across the whole day with 15 rows in
// view, driven one step per frame, beside the same window standing still: the scroll's own cost
// is what its frames take beyond the still window's.

#include "core/clock.h"
#include "livetv/guide_grid_state.h"
#include "support/bench_figures.h"
#include "support/fake_catalog_store.h"
#include "support/guide_sample.h"
#include "support/screenshot.h"
#include "support/view_bench.h"
#include "views/key_receiver.h"

#include <QElapsedTimer>
#include <QQuickWindow>

#include <algorithm>
#include <atomic>
#include <numeric>
#include <cstdio>
#include <ctime>
#include <vector>

using namespace tarnovelle;

namespace {

constexpr int channelCount = 2000;
const int visibleRows = qEnvironmentVariableIntValue("BENCH_ROWS") > 0 ? qEnvironmentVariableIntValue("BENCH_ROWS") : 15;
constexpr double scrollStepPx = 24.0;

double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t at = std::min(values.size() - 1, size_t(p * double(values.size() - 1) + 0.5));
    return values[at];
}

} // namespace

int main(int argc, char *argv[])
{
    benchsupport::ViewBench bench(argc, argv);

    const std::vector<ChannelPtr> channels = testsupport::sampleGuideChannels(channelCount);
    // The panel's day for every channel, held ready so the figures measure the guide alone.
    const QDate today = Clock::instance().now().date();
    QHash<QString, EpgProgrammeList> day;
    size_t programmes = 0;
    for (const ChannelPtr &c : channels) {
        day.insert(c->epg_channel_id,
                   testsupport::sampleGuideDay(c->epg_channel_id, int(c->stream_id), today, Clock::instance().timeZone()));
        programmes += day.value(c->epg_channel_id).size();
    }

    // The store answers them; it is asked nothing else.
    struct HeldDays : testsupport::FakeCatalogStore {
        HeldDays(CatalogStore &real, const QHash<QString, EpgProgrammeList> &day) : FakeCatalogStore(real), day(day) {}
        QCoro::Task<EpgProgrammeList> queryEpgProgrammes(QStringList ids, QDateTime, std::optional<QDateTime>) override
        {
            EpgProgrammeList found;
            for (const QString &id : ids) {
                const auto list = day.constFind(id);
                if (list != day.cend())
                    found.insert(found.end(), list->begin(), list->end());
            }
            co_return found;
        }
        const QHash<QString, EpgProgrammeList> &day;
    };
    testsupport::UnopenedStore unopened;
    HeldDays store(unopened, day);
    GuideGridState grid(store);
    const PlaylistPtr playlist = initPlaylist(initAccount(QStringLiteral("L1")));

    // 15 rows of 73 units, the header and the scrollbar strip.
    const int height = int(visibleRows * 73 * 1.35 + (21 + 29) * 1.35) + 2;
    testsupport::QuickScene scene(QSize(1280, height));
    if (!bench.show(scene, "gridState", &grid, "import Tarnovelle.LiveTv\nGuideGrid { grid: gridState }"))
        return 1;
    scene.settle(300);

    // Choosing a category: the rows in view are made and drawn. The rows count as drawn with
    // the first frame whose sync began after the choice (a frame already on its way when the
    // choice was made shows the old rows), and the time is split where it goes: the choice
    // itself on the interface thread (the rows and cells made), the wait until that frame's
    // sync, its sync and render, and its swap.
    std::atomic<int> frames = 0;
    QObject::connect(&scene.window(), &QQuickWindow::frameSwapped, &scene.window(), [&frames] { ++frames; },
                     Qt::DirectConnection);
    struct Choice {
        double updateMs = 0;
        double syncStartMs = 0;
        double renderedMs = 0;
        double drawnMs = 0;
    };
    QElapsedTimer chosen;
    auto choose = [&](const std::vector<ChannelPtr> &category) {
        // Written on the render thread, read here once the frame has been swapped.
        std::atomic<bool> chose = false;
        std::atomic<double> syncStartMs = -1;
        std::atomic<double> renderedMs = -1;
        std::atomic<double> drawnMs = -1;
        auto sinceChoice = [&] { return double(chosen.nsecsElapsed()) / 1e6; };
        auto sync = QObject::connect(&scene.window(), &QQuickWindow::beforeSynchronizing, &scene.window(), [&] {
            if (chose && syncStartMs < 0)
                syncStartMs = sinceChoice();
        }, Qt::DirectConnection);
        auto render = QObject::connect(&scene.window(), &QQuickWindow::afterRendering, &scene.window(), [&] {
            if (syncStartMs >= 0 && renderedMs < 0)
                renderedMs = sinceChoice();
        }, Qt::DirectConnection);
        auto swap = QObject::connect(&scene.window(), &QQuickWindow::frameSwapped, &scene.window(), [&] {
            if (renderedMs >= 0 && drawnMs < 0)
                drawnMs = sinceChoice();
        }, Qt::DirectConnection);
        chosen.restart();
        grid.update(category, playlist, nullptr);
        Choice choice;
        choice.updateMs = sinceChoice();
        chose = true;
        scene.window().update();
        scene.waitUntil([&] { return drawnMs >= 0; }, 10000);
        QObject::disconnect(sync);
        QObject::disconnect(render);
        QObject::disconnect(swap);
        choice.syncStartMs = syncStartMs;
        choice.renderedMs = renderedMs;
        choice.drawnMs = drawnMs;
        return choice;
    };
    const Choice first = choose(channels);
    const int ticksBefore = frames;
    scene.waitUntil([&] { return grid.epgReady() && frames > ticksBefore + 1; }, 20000);
    const double withEpgMs = double(chosen.nsecsElapsed()) / 1e6;
    // Let the remaining batches (90 ids every 3 s) run on: the scroll below only needs the
    // rows in view, whose programmes came with the first batch.
    scene.waitUntil([&] { return !grid.linkedGroup()->moving(); }, 5000);
    grid.linkedGroup()->jumpTo(0);
    scene.settle(300);

    // The sideways scroll: one step per drawn frame, from the day's start to its end. The same
    // loop without moving gives the window's own frame cost (the swap through Xvfb) beside it.
    // The scene graph's own work per frame (synchronising and rendering) is timed on its thread.
    struct Figures {
        std::vector<double> frameMs;
        std::vector<double> sceneMs;
        // The interface thread's own work per frame (its processor time, so a machine busy with
        // others' work does not count): the scroll step, the cells it makes, polish and sync.
        std::vector<double> interfaceMs;
        // The whole program's processor time per frame (every thread, the software renderer's
        // included): what the machine spends on a frame, however long others' work makes it wait.
        std::vector<double> processMs;
    };
    auto threadCpuMs = [] {
        timespec now {};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
    };
    auto processCpuMs = [] {
        timespec now {};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
        return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
    };
    auto runFrames = [&](bool still) {
        Figures figures;
        QElapsedTimer frameTimer;
        QElapsedTimer sceneTimer;
        double cpuAtSwap = -1;
        double processAtSwap = -1;
        bool scrolling = true;
        const qreal end = grid.linkedGroup()->maxOffset();
        grid.linkedGroup()->jumpTo(0);
        auto syncStart = QObject::connect(&scene.window(), &QQuickWindow::beforeSynchronizing, &scene.window(),
                                          [&] { sceneTimer.start(); }, Qt::DirectConnection);
        auto rendered = QObject::connect(&scene.window(), &QQuickWindow::afterRendering, &scene.window(), [&] {
            if (sceneTimer.isValid())
                figures.sceneMs.push_back(double(sceneTimer.nsecsElapsed()) / 1e6);
        }, Qt::DirectConnection);
        auto swapped = QObject::connect(&scene.window(), &QQuickWindow::frameSwapped, &scene.window(), [&] {
            if (!scrolling)
                return;
            if (frameTimer.isValid())
                figures.frameMs.push_back(double(frameTimer.nsecsElapsed()) / 1e6);
            frameTimer.start();
            const double cpu = threadCpuMs();
            if (cpuAtSwap >= 0)
                figures.interfaceMs.push_back(cpu - cpuAtSwap);
            cpuAtSwap = cpu;
            const double process = processCpuMs();
            if (processAtSwap >= 0)
                figures.processMs.push_back(process - processAtSwap);
            processAtSwap = process;
            if (grid.linkedGroup()->offset() >= end || (still && figures.frameMs.size() >= 120)) {
                scrolling = false;
                return;
            }
            grid.linkedGroup()->changeOffset(grid.linkedGroup()->offset() + (still ? 0.0 : scrollStepPx));
            scene.window().update();
        });
        scene.window().update();
        scene.waitUntil([&] { return !scrolling; }, 120000);
        QObject::disconnect(syncStart);
        QObject::disconnect(rendered);
        QObject::disconnect(swapped);
        return figures;
    };
    const Figures baseline = runFrames(true);
    const Figures scroll = runFrames(false);
    const std::vector<double> &frameMs = scroll.frameMs;

    // Choosing another category of 2,000 once the window has drawn rows: the first choice above
    // also pays what a window pays once (image plugins and decoders, the texture atlas, the
    // glyphs of the cells' texts), which the program has paid on its earlier screens.
    scene.settle(300);
    const std::vector<ChannelPtr> otherCategory = testsupport::sampleGuideChannels(channelCount, 6);
    const Choice again = choose(otherCategory);

    double maxMs = 0;
    for (double ms : frameMs)
        maxMs = std::max(maxMs, ms);
    std::printf("guide: %d channels, %zu programmes of one day, %d rows in view\n", channelCount, programmes, visibleRows);
    auto printChoice = [](const char *label, const Choice &choice) {
        std::printf("  %s -> first rows drawn: %8.1f ms (target < 150 ms)%s\n", label, choice.drawnMs,
                    choice.drawnMs < 150 ? "" : "  MISSED");
        std::printf("    of which the choice itself %.1f ms, until the frame's sync starts %.1f ms, sync and render %.1f ms, "
                    "swap %.1f ms\n",
                    choice.updateMs, choice.syncStartMs - choice.updateMs, choice.renderedMs - choice.syncStartMs,
                    choice.drawnMs - choice.renderedMs);
    };
    printChoice("category chosen in a fresh window", first);
    printChoice("another category chosen", again);
    std::printf("  category chosen -> rows with programmes:   %8.1f ms (includes the 300 ms start of the download)\n",
                withEpgMs);
    std::printf("  sideways scroll across the day: %zu frames, p95 %.2f ms, max %.2f ms, mean %.2f ms\n",
                frameMs.size(), percentile(frameMs, 0.95), maxMs,
                frameMs.empty() ? 0.0 : std::accumulate(frameMs.begin(), frameMs.end(), 0.0) / double(frameMs.size()));
    std::printf("    of which the scene graph's sync and render: max %.2f ms\n",
                scroll.sceneMs.empty() ? 0.0 : *std::max_element(scroll.sceneMs.begin(), scroll.sceneMs.end()));
    const double stillMedian = percentile(baseline.frameMs, 0.5);
    std::printf("  the same window standing still (swap cost): %zu frames, median %.2f ms, p95 %.2f ms, max %.2f ms\n",
                baseline.frameMs.size(), stillMedian, percentile(baseline.frameMs, 0.95),
                baseline.frameMs.empty() ? 0.0 : *std::max_element(baseline.frameMs.begin(), baseline.frameMs.end()));
    // The scroll's own cost: what a frame of the scroll takes beyond a frame of the still window
    // (whose time is the copy of the window through the X server), and the scene graph's part
    // of it beyond the still window's.
    std::vector<double> ownMs;
    for (double ms : frameMs)
        ownMs.push_back(std::max(0.0, ms - stillMedian));
    const double ownP95 = percentile(ownMs, 0.95);
    std::printf("  the scroll's own cost per frame (frame less the still window's median): p95 %.2f ms (target < 8 ms)%s, "
                "mean %.2f ms\n",
                ownP95, ownP95 < 8 ? "" : "  MISSED",
                ownMs.empty() ? 0.0 : std::accumulate(ownMs.begin(), ownMs.end(), 0.0) / double(ownMs.size()));
    // The display's own jitter: how far the still window's slow frames sit above its median.
    // When it is larger than the target, the frame times above measure the display, and the
    // two figures below are what the program itself spends on a scroll frame.
    std::printf("    the still window's own jitter (its p95 less its median): %.2f ms\n",
                percentile(baseline.frameMs, 0.95) - stillMedian);
    const double interfaceMean = scroll.interfaceMs.empty() ? 0.0
        : std::accumulate(scroll.interfaceMs.begin(), scroll.interfaceMs.end(), 0.0) / double(scroll.interfaceMs.size());
    const double interfaceP95 = percentile(scroll.interfaceMs, 0.95);
    std::printf("    the interface thread's own work per scroll frame (its processor time): p95 %.2f ms (target < 8 ms)%s, "
                "mean %.2f ms (still window: p95 %.2f ms)\n",
                interfaceP95, interfaceP95 < 8 ? "" : "  MISSED", interfaceMean, percentile(baseline.interfaceMs, 0.95));
    const double sceneP95 = percentile(scroll.sceneMs, 0.95);
    std::printf("    the scene graph's sync and render per scroll frame: p95 %.2f ms (target < 8 ms)%s; beyond the still "
                "window's median: p95 %.2f ms (still: p95 %.2f ms)\n",
                sceneP95, sceneP95 < 8 ? "" : "  MISSED", std::max(0.0, sceneP95 - percentile(baseline.sceneMs, 0.5)),
                percentile(baseline.sceneMs, 0.95));
    const double stillProcess = percentile(baseline.processMs, 0.5);
    std::vector<double> ownProcessMs;
    for (double ms : scroll.processMs)
        ownProcessMs.push_back(std::max(0.0, ms - stillProcess));
    std::printf("    the program's processor time per frame (every thread) beyond the still window's median (%.2f ms): "
                "p95 %.2f ms, mean %.2f ms\n",
                stillProcess, percentile(ownProcessMs, 0.95),
                ownProcessMs.empty() ? 0.0
                                     : std::accumulate(ownProcessMs.begin(), ownProcessMs.end(), 0.0) / double(ownProcessMs.size()));
    return 0;
}
