// Synchronisation and screen queries on a large generated panel served over loopback:
// first and second sync, loadAllPlaylists of three large playlists, and the queries the
// screens run. Prints seconds and peak resident memory of each step.
//
// The panel runs in a child process (this program started again with --serve-panel), so that
// the memory figures are the player's own: the panel's answers and its send buffers are not
// in this process.

#include "support/await_task.h"
#include "support/bench_figures.h"
#include "support/panel_process.h"
#include "support/panel_fixture.h"
#include "support/temp_store.h"

#include "catalog/playlist.h"
#include "catalog/loaded_playlists.h"
#include "catalog/playlist_admission.h"
#include "catalog/playlist_sync.h"
#include "catalog/store_queries.h"
#include "core/app_hooks.h"

#include "core/app_config.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLoggingCategory>
#include <QThread>

#include <sqlite3.h>

#include <algorithm>

#include <cstdio>
#include <cstdlib>
#include <functional>

using namespace tarnovelle;
using namespace testsupport;
using benchsupport::processCpuSeconds;

namespace {

double currentMb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

// Peak resident memory since the last reset, in MB (VmHWM; reset through clear_refs).
double peakMb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

void resetPeak()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly))
        refs.write("5");
}

double step(const char *name, double targetSecs, const std::function<void()> &work, double memoryTargetMb = 0)
{
    resetPeak();
    const double before = currentMb();
    QElapsedTimer timer;
    timer.start();
    work();
    const double secs = timer.nsecsElapsed() / 1e9;
    const double peak = peakMb();
    std::printf("%-44s %8.3f s  (target < %.3f s)  peak %7.1f MB (+%.1f MB over the step's start)%s%s\n", name, secs,
                targetSecs, peak, peak - before, secs < targetSecs ? "" : "  MISSED",
                memoryTargetMb > 0 && peak >= memoryTargetMb ? "  MEMORY MISSED" : "");
    std::fflush(stdout);
    return secs;
}

// Queries are timed as the best of five runs after a warm-up (the screens query a store that
// is already open and cached); on a shared machine one run mostly measures the neighbours.
template <class T>
std::size_t timedQuery(const char *name, const std::function<QCoro::Task<T>(PlaylistPtr)> &run, PlaylistPtr playlist)
{
    std::size_t rows = 0;
    awaitTask(run(playlist));
    double best = 1e9;
    double bestCpu = 1e9;
    for (int i = 0; i < 5; ++i) {
        QElapsedTimer timer;
        const double cpuBefore = processCpuSeconds();
        timer.start();
        rows = awaitTask(run(playlist)).size();
        best = std::min(best, timer.nsecsElapsed() / 1e9);
        bestCpu = std::min(bestCpu, processCpuSeconds() - cpuBefore);
    }
    std::printf("%-44s %8.3f s  (target < 0.050 s, best of 5; CPU %.3f s)%s\n", name, best, bestCpu,
                best < 0.050 ? "" : "  MISSED");
    std::fflush(stdout);
    return rows;
}

// The statements of a query alone (an All page's walk through the position index, then the
// row statement), its rows stepped through and not read (best of five).
void timedStatement(CatalogDatabase &database, const char *name, ContentType type, const ItemQuery &query)
{
    const std::optional<PositionWalk> walk = positionWalk(type, query);
    double best = 1e9;
    for (int i = 0; i < 6; ++i) {
        QElapsedTimer timer;
        timer.start();
        awaitTask(database.withConnection([&](sqlite3 *db) {
            BoundStatement statement = buildItemQuery(type, query);
            if (walk)
                statement.parameters[0] = rowidArray(chooseRowids(db, type, *walk));
            sqlite3_stmt *prepared = nullptr;
            const QByteArray sql = statement.sql.toUtf8();
            sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &prepared, nullptr);
            for (int p = 0; p < statement.parameters.size(); ++p) {
                const QByteArray value = statement.parameters.at(p).toUtf8();
                sqlite3_bind_text(prepared, p + 1, value.constData(), int(value.size()), SQLITE_TRANSIENT);
            }
            while (sqlite3_step(prepared) == SQLITE_ROW) {
            }
            sqlite3_finalize(prepared);
        }));
        if (i > 0)
            best = std::min(best, timer.nsecsElapsed() / 1e9);
    }
    std::printf("  %-42s %8.3f s  (the statement alone)\n", name, best);
}

const PanelCatalogSize &kSize = benchsupport::largePanelSize;

} // namespace

int main(int argc, char *argv[])
{
    if (argc > 1 && qstrcmp(argv[1], "--serve-panel") == 0)
        return benchsupport::servePanel(argc, argv, kSize);

    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("tarnovelle.*.debug=false"));
    showMessageHook() = [](const MessageOptions &o) {
        std::printf("message: %s %s\n", qPrintable(o.title.value_or(QString())), qPrintable(o.message.value_or(QString())));
    };

    // The credentials the panel process accepts (a fixture's defaults).
    const QString password = PanelFixture().password;
    benchsupport::PanelProcess panel;
    AppConfig::instance().playlistServiceAddress = panel.serviceAddress;
    std::printf("generated panel (served by a child process): %d channels (%.1f MB), %d movies (%.1f MB), "
                "%d series (%.1f MB)\n",
                kSize.channels, panel.liveBytes / 1e6, kSize.movies, panel.vodBytes / 1e6, kSize.series,
                panel.seriesBytes / 1e6);

    // Every request the program sends, with the time it arrived, to find the program's own
    // time between the account check and the first catalogue request.
    const qint64 originNs = benchsupport::monotonicNs();
    auto printRequests = [&] {
        const std::vector<std::pair<double, QString>> arrivals = panel.takeArrivals(originNs);
        for (std::size_t i = 0; i < arrivals.size(); ++i) {
            std::printf("    %9.1f ms  +%8.1f  %s\n", arrivals[i].first,
                        i ? arrivals[i].first - arrivals[i - 1].first : 0.0, qPrintable(arrivals[i].second));
            // The account check is the request just before the first catalogue request; no other
            // answer is awaited between them for a panel account.
            if (i > 0 && arrivals[i].second.endsWith(QLatin1String("get_live_streams")))
                std::printf("  account check -> first catalogue request: %.1f ms (target < 100 ms)\n",
                            arrivals[i].first - arrivals[i - 1].first);
        }
    };

    TempStore store;
    PlaylistPtr playlist = initPlaylist(initAccount(QStringLiteral("list_id")));

    const qint64 largestAnswer = std::max({panel.liveBytes, panel.vodBytes, panel.seriesBytes});
    double loadAverage[3] = {0, 0, 0};
    getloadavg(loadAverage, 3);
    std::printf("%d cores, load average %.1f %.1f %.1f; resident before the syncs %.1f MB (this process only: "
                "the player without the panel)\n",
                QThread::idealThreadCount(), loadAverage[0], loadAverage[1], loadAverage[2], currentMb());
    // What a sync leaves behind: the next one starts from there.
    auto printResidentAfter = [] {
        std::printf("  resident after the sync %.1f MB, of which SQLite's own (page cache and statements) %.1f MB\n",
                    currentMb(), sqlite3_memory_used() / 1048576.0);
    };
    const double memoryTargetMb = 3.0 * double(largestAnswer) / 1048576.0 + 150.0;
    std::printf("memory target: peak under 3 x largest answer (%.1f MB) + 150 MB = %.1f MB\n", largestAnswer / 1048576.0,
                memoryTargetMb);
    LoadedPlaylists playlists;
    step("first sync (sign-in + syncPlaylist)", 5.0, [&] {
        if (!awaitTask(addPlaylist(store.store(), playlists, playlist, {QStringLiteral("viewer"), password})))
            std::printf("sign-in failed\n");
    }, memoryTargetMb);
    printRequests();
    printResidentAfter();
    std::printf("  counts: %lld channels, %lld movies, %lld series\n", qlonglong(playlist->channelCount),
                qlonglong(playlist->movieCount), qlonglong(playlist->seriesCount));
    step("second sync of the same playlist", 5.0, [&] { awaitTask(syncPlaylist(store.store(), playlist)); }, memoryTargetMb);
    printRequests();
    printResidentAfter();

    // Two more large playlists of their own accounts, stored through the same road.
    for (int i = 2; i <= 3; ++i) {
        const QString username = QStringLiteral("viewer%1").arg(i);
        panel.acceptUser(username);
        PlaylistPtr other = initPlaylist(initAccount(QStringLiteral("list_id")));
        awaitTask(addPlaylist(store.store(), playlists, other, {username, password}));
    }
    std::vector<PlaylistPtr> loaded;
    step("loadAllPlaylists of three large playlists", 0.300, [&] { loaded = awaitTask(store.store().loadAllPlaylists()).playlists; });
    std::printf("  %zu playlists\n", loaded.size());

    // Favourites and progress to find: every 97th movie.
    awaitTask(store.db().execute("UPDATE vods SET favorite = 1, continueToWatch = 0.4"
                                       " WHERE list_id = ? AND position % 97 = 0",
                                       {playlist->account.list_id.toStdString()}));

    std::printf("  rows: %zu\n", timedQuery<MovieRows>("movies: one category page", [&store](PlaylistPtr p) {
        return queryPlaylistMovies(store.store(), p, {.categoryId = 42});
    }, playlist));
    std::printf("  rows: %zu\n", timedQuery<MovieRows>("movies: All (10 per category)", [&store](PlaylistPtr p) {
        return queryPlaylistMovies(store.store(), p, {.categoryId = -1});
    }, playlist));
    const QString listId = playlist->account.list_id;
    timedStatement(store.db(), "movies: All", ContentType::vods, {.listId = listId, .categoryId = -1});
    std::printf("  rows: %zu\n", timedQuery<MovieRows>("movies: All by title, descending", [&store](PlaylistPtr p) {
        return queryPlaylistMovies(store.store(), p, {.categoryId = -1, .sort = QStringLiteral("Title"), .descending = true});
    }, playlist));
    timedStatement(store.db(), "movies: All by title, descending", ContentType::vods,
                   {.listId = listId, .categoryId = -1, .sort = QStringLiteral("Title"), .descending = true});
    std::printf("  rows: %zu\n", timedQuery<MovieRows>("movies: Favorites", [&store](PlaylistPtr p) {
        return queryPlaylistMovies(store.store(), p, {.categoryId = -2});
    }, playlist));
    std::printf("  rows: %zu\n", timedQuery<MovieRows>("movies: Continue to watch", [&store](PlaylistPtr p) {
        return queryPlaylistMovies(store.store(), p, {.categoryId = -3});
    }, playlist));
    std::printf("  rows: %zu\n", timedQuery<MovieRows>("movies: name search", [&store](PlaylistPtr p) {
        return queryPlaylistMovies(store.store(), p, {.search = QStringLiteral("golden star")});
    }, playlist));
    std::printf("  rows: %zu\n", timedQuery<SeriesRows>("series: All (10 per category)", [&store](PlaylistPtr p) {
        return queryPlaylistSeries(store.store(), p, {.categoryId = -1});
    }, playlist));
    timedStatement(store.db(), "series: All", ContentType::series, {.listId = listId, .categoryId = -1});
    std::printf("  rows: %zu\n", timedQuery<SeriesRows>("series: Continue to watch", [&store](PlaylistPtr p) {
        return queryPlaylistSeries(store.store(), p, {.categoryId = -3});
    }, playlist));
    std::printf("  rows: %zu\n", timedQuery<ChannelRows>("channels: one category page", [&store](PlaylistPtr p) {
        return queryPlaylistChannels(store.store(), p, {.categoryId = 7});
    }, playlist));
    std::printf("  rows: %zu\n", timedQuery<ChannelRows>("channels: All", [&store](PlaylistPtr p) {
        return queryPlaylistChannels(store.store(), p, {.categoryId = -1});
    }, playlist));
    timedStatement(store.db(), "channels: All", ContentType::channels, {.listId = listId, .categoryId = -1});
    std::printf("  rows: %zu\n", timedQuery<ChannelRows>("channels: name search", [&store](PlaylistPtr p) {
        return queryPlaylistChannels(store.store(), p, {.search = QStringLiteral("news")});
    }, playlist));
    std::printf("  rows: %zu\n", timedQuery<CategoryList>("movies: category list", [&store](PlaylistPtr p) {
        return store.store().queryCategoryRows(p->account.list_id, QStringLiteral("movies"), ContentType::vods);
    }, playlist));
    return 0;
}
