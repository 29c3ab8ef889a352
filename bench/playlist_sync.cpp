// Synchronisation and screen queries on a large generated panel served over loopback:
// first and second sync, loadAllPlaylists of three large playlists, and the queries the
// screens run. Prints seconds and peak resident memory of each step.

#include "support/await_task.h"
#include "support/catalogue_fixture.h"
#include "support/panel_fixture.h"
#include "support/temp_store.h"

#include "catalog/playlist.h"
#include "catalog/playlist_admission.h"
#include "catalog/playlist_sync.h"
#include "catalog/store_queries.h"
#include "core/app_hooks.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLoggingCategory>

#include <cstdio>
#include <functional>

using namespace tarnovelle;
using namespace testsupport;

namespace {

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

double step(const char *name, double targetSecs, const std::function<void()> &work)
{
    resetPeak();
    QElapsedTimer timer;
    timer.start();
    work();
    const double secs = timer.nsecsElapsed() / 1e9;
    std::printf("%-44s %8.3f s  (target < %.3f s)  peak %7.1f MB%s\n", name, secs, targetSecs, peakMb(),
                secs < targetSecs ? "" : "  MISSED");
    std::fflush(stdout);
    return secs;
}

template <class T>
std::size_t timedQuery(const char *name, QCoro::Task<T> (*run)(PlaylistPtr), PlaylistPtr playlist)
{
    std::size_t rows = 0;
    // One warm-up run: the screens query a store that is already open and cached.
    awaitTask(run(playlist));
    step(name, 0.050, [&] { rows = awaitTask(run(playlist)).size(); });
    return rows;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("tarnovelle.*.debug=false"));
    showMessageHook() = [](const MessageOptions &o) {
        std::printf("message: %s %s\n", qPrintable(o.title.value_or(QString())), qPrintable(o.message.value_or(QString())));
    };

    const PanelCatalogSize size{.channels = 20000, .movies = 100000, .series = 20000, .categoriesPerType = 1500};
    PanelFixture fixture;
    CatalogueFixture panel(fixture);
    PanelCatalogue catalogue = generatedCatalogue(PanelCatalogGenerator(size));
    std::printf("generated panel: %d channels (%.1f MB), %d movies (%.1f MB), %d series (%.1f MB)\n", size.channels,
                catalogue.liveStreams.size() / 1e6, size.movies, catalogue.vodStreams.size() / 1e6, size.series,
                catalogue.series.size() / 1e6);
    panel.setCatalogue(catalogue);
    fixture.acceptSignIn();

    TempStore store;
    PlaylistPtr playlist = initPlaylist(initAccount(QStringLiteral("list_id")));

    step("first sync (sign-in + syncPlaylist)", 6.0, [&] {
        if (!awaitTask(addPlaylist(playlist, fixture.password, fixture.username)))
            std::printf("sign-in failed\n");
    });
    std::printf("  counts: %lld channels, %lld movies, %lld series\n", qlonglong(playlist->channelCount),
                qlonglong(playlist->movieCount), qlonglong(playlist->seriesCount));
    step("second sync of the same playlist", 6.0, [&] { awaitTask(syncPlaylist(playlist)); });

    // Two more large playlists of their own accounts, stored through the same road.
    for (int i = 2; i <= 3; ++i) {
        fixture.username = QStringLiteral("viewer%1").arg(i);
        fixture.acceptSignIn();
        PlaylistPtr other = initPlaylist(initAccount(QStringLiteral("list_id")));
        awaitTask(addPlaylist(other, fixture.password, fixture.username));
    }
    std::vector<PlaylistPtr> loaded;
    step("loadAllPlaylists of three large playlists", 0.300, [&] { loaded = awaitTask(loadAllPlaylists()); });
    std::printf("  %zu playlists\n", loaded.size());

    // Favourites and progress to find: every 97th movie.
    awaitTask(catalogDatabase->execute("UPDATE vods SET favorite = 1, continueToWatch = 0.4"
                                       " WHERE list_id = ? AND position % 97 = 0",
                                       {playlist->account.list_id.toStdString()}));

    std::printf("  rows: %zu\n", timedQuery<MovieRows>("movies: one category page", [](PlaylistPtr p) {
        return queryPlaylistMovies(p, {.categoryId = 42});
    }, playlist));
    std::printf("  rows: %zu\n", timedQuery<MovieRows>("movies: All (10 per category)", [](PlaylistPtr p) {
        return queryPlaylistMovies(p, {.categoryId = -1});
    }, playlist));
    std::printf("  rows: %zu\n", timedQuery<MovieRows>("movies: All by title, descending", [](PlaylistPtr p) {
        return queryPlaylistMovies(p, {.categoryId = -1, .sort = QStringLiteral("Title"), .descending = true});
    }, playlist));
    std::printf("  rows: %zu\n", timedQuery<MovieRows>("movies: Favorites", [](PlaylistPtr p) {
        return queryPlaylistMovies(p, {.categoryId = -2});
    }, playlist));
    std::printf("  rows: %zu\n", timedQuery<MovieRows>("movies: Continue to watch", [](PlaylistPtr p) {
        return queryPlaylistMovies(p, {.categoryId = -3});
    }, playlist));
    std::printf("  rows: %zu\n", timedQuery<MovieRows>("movies: name search", [](PlaylistPtr p) {
        return queryPlaylistMovies(p, {.search = QStringLiteral("golden star")});
    }, playlist));
    std::printf("  rows: %zu\n", timedQuery<SeriesRows>("series: All (10 per category)", [](PlaylistPtr p) {
        return queryPlaylistSeries(p, {.categoryId = -1});
    }, playlist));
    std::printf("  rows: %zu\n", timedQuery<SeriesRows>("series: Continue to watch", [](PlaylistPtr p) {
        return queryPlaylistSeries(p, {.categoryId = -3});
    }, playlist));
    std::printf("  rows: %zu\n", timedQuery<ChannelRows>("channels: one category page", [](PlaylistPtr p) {
        return queryPlaylistChannels(p, {.categoryId = 7});
    }, playlist));
    std::printf("  rows: %zu\n", timedQuery<ChannelRows>("channels: All", [](PlaylistPtr p) {
        return queryPlaylistChannels(p, {.categoryId = -1});
    }, playlist));
    std::printf("  rows: %zu\n", timedQuery<ChannelRows>("channels: name search", [](PlaylistPtr p) {
        return queryPlaylistChannels(p, {.search = QStringLiteral("news")});
    }, playlist));
    std::printf("  rows: %zu\n", timedQuery<CategoryList>("movies: category list", [](PlaylistPtr p) {
        return queryCategoryRows(p->account.list_id, QStringLiteral("movies"), ContentType::vods);
    }, playlist));
    return 0;
}
