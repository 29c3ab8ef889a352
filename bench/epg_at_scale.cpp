// EPG at scale: live TV and then the TV guide on one category of 200,000 channels, their
// programmes from a loopback panel (24 hourly programmes a channel and day, as the demo panel
// answers) into a real SQLite store, the batch run going on with its pauses shortened to
// BENCH_PAUSE_MS (50 ms; 3 s in the program) for BENCH_BATCHES batches (1,000) each, while the
// list or the grid jumps to another place of the category every 10 batches, as a viewer
// scrolling far does. Prints after the first 10 batches and every 100 the program's resident
// memory, the programmes held (the screen's timeline) and the batches so far; the time from a
// row scrolled into view to its programmes drawn (split into the wait for the batch that asks
// for it and that batch's round trip, or read back from the store without a batch); the memory
// one held programme costs; the store's size per programme and what an hour of batches at the
// program's own pace adds to it.
// Targets: resident after the last batch at most 1.25 x resident after the first 10, under
// 600 MB; each row scrolled into view asked for in the first batch after it came, and drawn
// within one batch pause plus that batch's own round trip.
// BENCH_CHANNELS changes the category's size; BENCH_REPORT_EVERY how often the figures are printed;
// BENCH_SCREENS=live or guide runs one of the two.

#include "catalog/epg_fetch.h"
#include "catalog/epg_programme.h"
#include "catalog/epg_timeline.h"
#include "catalog/loaded_playlists.h"
#include "core/clock.h"
#include "livetv/channel_list_model.h"
#include "livetv/channel_list_panel_state.h"
#include "livetv/epg_batch_run.h"
#include "livetv/guide_channel_row_state.h"
#include "livetv/guide_grid_state.h"
#include "livetv/live_tv_screen_state.h"
#include "support/await_task.h"
#include "support/bench_figures.h"
#include "support/demo_panel.h"
#include "support/fake_catalog_store.h"
#include "support/fixture_server.h"
#include "support/screen_harness.h"
#include "support/screenshot.h"
#include "support/temp_store.h"
#include "support/view_bench.h"

#include <QFileInfo>
#include <QLoggingCategory>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using namespace tarnovelle;

namespace {

int setting(const char *name, int fallback)
{
    const int value = qEnvironmentVariableIntValue(name);
    return value > 0 ? value : fallback;
}

const int channelCount = setting("BENCH_CHANNELS", 200000);
const int batchesWanted = setting("BENCH_BATCHES", 1000);
const int pauseMs = setting("BENCH_PAUSE_MS", 50);
const int reportEvery = setting("BENCH_REPORT_EVERY", 100);
constexpr int jumpEveryBatches = 10;
constexpr double growthTarget = 1.25;
constexpr double residentTargetMb = 600;
constexpr int programPauseMs = LiveTvScreenState::epgBatchPauseMs;

QString epgId(int i) { return QStringLiteral("ch-%1.bench").arg(i); }

// The category and its channels are the bench's own; the programmes go to the real store.
struct OneCategory : testsupport::FakeCatalogStore {
    OneCategory(CatalogStore &real, std::vector<ChannelPtr> &channels) : FakeCatalogStore(real), channels(channels) {}
    QCoro::Task<CategoryList> queryCategoryRows(QString, QString, ContentType) override
    {
        auto category = std::make_shared<Category>();
        category->category_id = 1;
        category->category_name = QStringLiteral("Everything");
        category->counter = qint64(channels.size());
        CategoryList list{category};
        co_return list;
    }
    QCoro::Task<ChannelRows> queryChannelRows(ItemQuery) override
    {
        ChannelRows rows = channels;
        co_return rows;
    }
    std::vector<ChannelPtr> &channels;
};

double mallocMb()
{
    const struct mallinfo2 info = mallinfo2();
    return double(info.uordblks + info.hblkhd) / (1024.0 * 1024.0);
}

// The list view with a row per channel.
QQuickItem *listViewOf(QQuickItem *root, int rows)
{
    const QList<QQuickItem *> items = root->findChildren<QQuickItem *>();
    for (QQuickItem *item : items)
        if (item->inherits("QQuickListView") && item->property("count").toInt() == rows)
            return item;
    return nullptr;
}

// One row scrolled into view: how long until its programmes were drawn, and how.
struct RowWait {
    double waitMs = -1;        // into view -> drawn; -1: not drawn within 30 s
    double slotMs = -1;        // into view -> the request of the batch that asked for it
    double roundTripMs = -1;   // that request -> drawn
    double paceMs = -1;        // into view -> the earliest the pace lets the next batch go
    bool nextBatch = false;    // the first batch sent after it came into view asked for it
    bool fromStore = false;    // drawn without a batch asking for it: read back from the store
};

// What one screen's run gives, for the summary.
struct Phase {
    const char *name = "";
    double afterTenMb = 0;
    double lastMb = 0;
    double peakMb = 0;
    int batches = 0;
    QList<RowWait> rows;
};

// Runs the batches of one screen: `answered` counts them, `held` the programmes held, `row`
// tells whether a row shows its programmes; `list` is the view that jumps, `runner` sends the
// screen's batches.
Phase runPhase(const char *name, testsupport::QuickScene &scene, testsupport::FixtureServer &panel, QQuickItem *list,
               const EpgBatchRunner &runner, const std::function<int()> &answered, const std::function<size_t()> &held,
               const std::function<bool(int)> &rowDrawn, const std::function<QString()> &viewOf)
{
    Phase phase;
    phase.name = name;
    std::printf("\n%s: %d channels, batches with %d ms pauses (%d ms in the program)\n", name, channelCount, pauseMs,
                programPauseMs);
    std::printf("  %8s %10s %12s %18s\n", "batches", "seconds", "resident MB", "programmes held");
    QElapsedTimer running;
    running.start();
    // Every batch the screen sends: when its request was sent and when its answer had been
    // taken (ns since the start), its ids.
    struct Request {
        qint64 sentNs = 0;
        qint64 endedNs = -1;
        QStringList ids;
    };
    QList<Request> requests;
    const QMetaObject::Connection sending = QObject::connect(&runner, &EpgBatchRunner::requestStarted, [&](const QStringList &ids) {
        requests.append({running.nsecsElapsed(), -1, ids});
    });
    const QMetaObject::Connection ending = QObject::connect(&runner, &EpgBatchRunner::batchTaken, [&] {
        if (!requests.isEmpty())
            requests.last().endedNs = running.nsecsElapsed();
    });
    int reported = 0;
    int jumps = 0;
    auto report = [&](int batches) {
        const benchsupport::ResidentMemory memory = benchsupport::residentMemory();
        std::printf("  %8d %10.0f %12.1f %18zu\n", batches, double(running.elapsed()) / 1000.0, memory.totalMb, held());
        std::fflush(stdout);
        phase.lastMb = memory.totalMb;
        phase.peakMb = std::max(phase.peakMb, memory.peakMb);
        if (batches == 10)
            phase.afterTenMb = memory.totalMb;
    };
    while (answered() < batchesWanted) {
        const int before = answered();
        if (!scene.waitUntil([&] { return answered() > before; }, 60000)) {
            std::printf("  no batch answered within 60 s after %d\n", before);
            break;
        }
        panel.clearRequests();
        const int batches = answered();
        if ((batches >= 10 && reported < 10) || batches / reportEvery > reported / reportEvery) {
            report(batches);
            reported = batches;
        }
        if (batches / jumpEveryBatches > jumps && batches < batchesWanted) {
            jumps = batches / jumpEveryBatches;
            // Somewhere far in the category, as a viewer who scrolls far does.
            const int row = int((qint64(jumps) * 104729) % std::max(1, channelCount - 30));
            const QString id = epgId(row);
            // Only the request before the jump is kept: the pace is counted from it.
            requests = requests.mid(std::max<qsizetype>(0, requests.size() - 1));
            const qsizetype before = requests.size();
            const qint64 intoView = running.nsecsElapsed();
            QMetaObject::invokeMethod(list, "positionViewAtIndex", Q_ARG(int, row), Q_ARG(int, 0));   // ListView.Beginning: the row at the top
            RowWait wait;
            if (scene.waitUntil([&] { return rowDrawn(row); }, 30000)) {
                // Drawn: the frame after the row took its programmes.
                scene.window().update();
                QSignalSpy swapped(&scene.window(), &QQuickWindow::frameSwapped);
                swapped.wait(2000);
                const qint64 drawn = running.nsecsElapsed();
                wait.waitMs = double(drawn - intoView) / 1e6;
                wait.fromStore = true;
                for (qsizetype i = before; i < requests.size(); ++i) {
                    if (!requests[i].ids.contains(id))
                        continue;
                    wait.fromStore = false;
                    wait.nextBatch = i == before;
                    wait.slotMs = double(requests[i].sentNs - intoView) / 1e6;
                    wait.roundTripMs = double(drawn - requests[i].sentNs) / 1e6;
                    // The pace lets the next batch go one pause after the one before it was
                    // sent, or when that one's answer has been taken if it took longer.
                    if (before > 0) {
                        const Request &previous = requests[before - 1];
                        const qint64 allowed = std::max(previous.sentNs + qint64(pauseMs) * 1000000, previous.endedNs);
                        wait.paceMs = std::max(0.0, double(allowed - intoView) / 1e6);
                    }
                    break;
                }
            }
            if (wait.waitMs < 0 && viewOf)
                std::printf("  row %d not drawn within 30 s; the plan's view: rows %s\n", row, qPrintable(viewOf()));
            phase.rows << wait;
        }
    }
    QObject::disconnect(sending);
    QObject::disconnect(ending);
    phase.batches = answered();
    if (reported != phase.batches)
        report(phase.batches);
    return phase;
}

QString viewOfPlan(const EpgBatchPlan *plan)
{
    return plan ? QStringLiteral("%1-%2").arg(plan->viewFirst()).arg(plan->viewLast()) : QStringLiteral("none");
}

// A timer that ends a pause runs on the interface thread, which may be drawing a frame then.
constexpr double timerSlackMs = 20;

void summarise(const Phase &phase)
{
    const double ratio = phase.afterTenMb > 0 ? phase.lastMb / phase.afterTenMb : 0;
    std::printf("%s: resident after %d batches %.1f MB, after 10 batches %.1f MB: %.2f x (target <= %.2f x) %s\n",
                phase.name, phase.batches, phase.lastMb, phase.afterTenMb, ratio, growthTarget,
                ratio <= growthTarget ? "met" : "MISSED");
    std::printf("%s: resident peak %.1f MB (target < %.0f MB for the whole program) %s\n", phase.name, phase.peakMb,
                residentTargetMb, phase.peakMb < residentTargetMb ? "met" : "MISSED");
    // A row that comes into view is asked for in the next batch, which the pace sends one
    // pause after the one before it was sent (or when that one has ended, if it took longer);
    // its programmes are drawn when that batch's round trip (its request, the answer read,
    // stored and merged, the rows rebuilt and drawn) ends.
    QList<double> asked, toRequest, paced, trips, stored;
    int notDrawn = 0;
    int late = 0;
    int notNext = 0;
    double worstOver = -1e9;   // the wait for the request less what the pace allows
    for (const RowWait &row : phase.rows) {
        if (row.waitMs < 0) {
            ++notDrawn;
        } else if (row.fromStore) {
            stored << row.waitMs;
        } else {
            asked << row.waitMs;
            toRequest << row.slotMs;
            paced << row.paceMs;
            trips << row.roundTripMs;
            notNext += row.nextBatch ? 0 : 1;
            const double over = row.slotMs - row.paceMs;
            worstOver = std::max(worstOver, over);
            late += over > timerSlackMs ? 1 : 0;
        }
    }
    std::printf("%s: %lld rows scrolled far into view: %lld asked for by a batch, %lld read back from the store, "
                "%d not drawn within 30 s\n",
                phase.name, qlonglong(phase.rows.size()), qlonglong(asked.size()), qlonglong(stored.size()), notDrawn);
    std::printf("%s: into view to drawn, asked by a batch: %s\n", phase.name, qPrintable(benchsupport::figures(asked)));
    std::printf("%s:   into view to that batch's request: %s\n", phase.name, qPrintable(benchsupport::figures(toRequest)));
    std::printf("%s:   what the pace allowed (%d ms after the batch before was sent, or once it was taken): %s\n", phase.name, pauseMs,
                qPrintable(benchsupport::figures(paced)));
    std::printf("%s:   that batch's round trip, request to drawn: %s\n", phase.name,
                qPrintable(benchsupport::figures(trips)));
    std::printf("%s: into view to drawn, read back from the store: %s\n", phase.name,
                qPrintable(benchsupport::figures(stored)));
    const bool met = notDrawn == 0 && notNext == 0 && late == 0;
    std::printf("%s: target: each row drawn, asked for in the first batch after it came into view (%d were not), that "
                "batch sent when the pace allowed (%d later by more than %.0f ms; worst %+.0f ms), so drawn within "
                "one pause and that batch's own round trip %s\n",
                phase.name, notNext, late, timerSlackMs, asked.isEmpty() ? 0.0 : worstOver, met ? "PASS" : "MISSED");
}

} // namespace

int main(int argc, char *argv[])
{
    benchsupport::ViewBench bench(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("tarnovelle.*.debug=false\ntarnovelle.*.info=false"));
    EpgBatchRunner::setPauseOverrideMs(pauseMs);

    testsupport::FixtureServer panel;
    panel.onAction(QStringLiteral("get_epg_tn"), [](const testsupport::RecordedRequest &request) {
        return testsupport::jsonResponse(testsupport::hourlyProgrammes(request.json));
    });

    testsupport::TempStore temp;
    std::vector<ChannelPtr> channels;
    channels.reserve(size_t(channelCount));
    for (int i = 0; i < channelCount; ++i)
        channels.push_back(std::make_shared<Channel>("B", i + 1, QStringLiteral("Channel %1").arg(i + 1), QString(),
                                                     std::nullopt, 1, std::nullopt, i + 1, epgId(i)));
    OneCategory store(temp.store(), channels);

    Account account = initAccount(QStringLiteral("B"));
    account.dns = panel.baseUrl();
    account.username = QStringLiteral("bench");
    account.password = QStringLiteral("bench");
    account.tarnovelle = false;
    account.status = AccountStatus::OK;
    const PlaylistPtr playlist = initPlaylist(account);
    std::printf("category: %d channels; resident before any screen %.1f MB\n", channelCount,
                benchsupport::residentMemory().totalMb);

    // What one held programme costs: a day of 2,000 channels fetched into a timeline as the
    // batches do (read from the panel's answer, stored, gathered with their channel index).
    {
        QStringList ids;
        for (int i = 0; i < 2000; ++i)
            ids << channels[size_t(channelCount - 1 - i)]->epg_channel_id;
        auto timeline = std::make_shared<EpgTimeline>();
        malloc_trim(0);
        const double before = mallocMb();
        testsupport::awaitTask(fetchEpg(temp.store(), timeline, account, ids));
        channelProgrammePositions(*timeline, ids.front());
        temp.count("epg");   // after the background save, whose copies are gone then
        malloc_trim(0);
        const double after = mallocMb();
        std::printf("one held programme: %.0f bytes (%zu programmes held, the record itself %zu bytes)\n",
                    (after - before) * 1024 * 1024 / double(std::max<size_t>(1, timeline->programmes.size())),
                    timeline->programmes.size(), sizeof(EpgProgramme));
        temp.execute("DELETE FROM epg");
    }

    std::vector<Phase> phases;
    qint64 storedAfterLive = 0;
    double databaseMbAfterLive = 0;
    const QString screens = qEnvironmentVariable("BENCH_SCREENS", QStringLiteral("live,guide"));
    if (screens.contains(QLatin1String("live"))) {
        testsupport::ScreenHarness harness;
        harness.store = &store;
        harness.playlists.append(playlist);
        LiveTvScreenState live(harness.context());
        live.start();
        testsupport::QuickScene scene(QSize(1280, 720));
        if (!bench.show(scene, "listState", live.channelList(), "import Tarnovelle.LiveTv\nChannelListPanel { panel: listState }"))
            return 1;
        testsupport::awaitTask(live.openPlaylist());
        QQuickItem *list = listViewOf(scene.root(), channelCount);
        if (!list) {
            std::fprintf(stderr, "no channel list view\n");
            return 1;
        }
        ChannelListModel *model = live.channelList()->model();
        phases.push_back(runPhase(
            "live TV", scene, panel, list, live.epgRunner(),
            [&] { return live.epgPlan() ? live.epgPlan()->batchesAnswered() : 0; },
            [&] { return live.categoryTimeline()->programmes.size(); },
            [&](int row) { return model->data(model->index(row), ChannelListModel::HasProgrammeRole).toBool(); },
            [&] { return viewOfPlan(live.epgPlan()); }));
        // The store's worker takes requests in order: the count follows the last save.
        storedAfterLive = temp.count("epg");
        databaseMbAfterLive = double(QFileInfo(temp.databasePath()).size() + QFileInfo(temp.databasePath() + "-wal").size())
                              / (1024.0 * 1024.0);
    }
    malloc_trim(0);
    if (screens.contains(QLatin1String("guide"))) {
        GuideGridState grid(store);
        testsupport::QuickScene scene(QSize(1280, 720));
        if (!bench.show(scene, "gridState", &grid, "import Tarnovelle.LiveTv\nGuideGrid { grid: gridState }"))
            return 1;
        grid.update(channels, playlist, nullptr);
        QQuickItem *rows = listViewOf(scene.root(), channelCount);
        if (!rows) {
            std::fprintf(stderr, "no guide rows view\n");
            return 1;
        }
        auto rowDrawn = [&](int row) {
            // Delegates hang in the view's item tree, not among its objects' children.
            QList<GuideChannelRowState *> states;
            const QList<QQuickItem *> made = rows->property("contentItem").value<QQuickItem *>()->childItems();
            for (QQuickItem *delegate : made)
                states << delegate->findChildren<GuideChannelRowState *>();
            for (GuideChannelRowState *state : states) {
                if (state->index() != row)
                    continue;
                const EpgProgrammeList &shown = state->rowProgrammes();
                return std::any_of(shown.begin(), shown.end(), [](const EpgProgramme &p) { return !p.dummy; });
            }
            return false;
        };
        phases.push_back(runPhase(
            "TV guide", scene, panel, rows, grid.epgRunner(),
            [&] { return grid.epgPlan() ? grid.epgPlan()->batchesAnswered() : 0; },
            [&] { return grid.guideTimeline()->programmes.size(); }, rowDrawn,
            [&] { return viewOfPlan(grid.epgPlan()); }));
    }

    std::printf("\n");
    for (const Phase &phase : phases)
        summarise(phase);
    if (storedAfterLive == 0)
        return 0;
    const double bytesPerStored = storedAfterLive > 0 ? databaseMbAfterLive * 1024 * 1024 / double(storedAfterLive) : 0;
    // At the program's pace a batch of 90 channels of 24 programmes starts every 3 s (every
    // answer of a real panel within that): 1,200 batches an hour.
    const double batchesPerHour = 3600.0 / (programPauseMs / 1000.0);
    const double hourMb = batchesPerHour * 90 * 24 * bytesPerStored / (1024.0 * 1024.0);
    std::printf("store: %lld programmes in %.1f MB after the live TV run: %.0f bytes a programme; an hour on the "
                "category at the program's pace (%.0f batches of 90 channels x 24 programmes) adds about %.0f MB\n",
                qlonglong(storedAfterLive), databaseMbAfterLive, bytesPerStored, batchesPerHour, hourMb);
    return 0;
}
