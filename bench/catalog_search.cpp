// The movies and series search on a large generated catalogue (400,000 movies and 100,000
// series in 1,500 categories each): for a one-letter query ("a", which nearly every title
// holds) and for a full title, the time from the search's start (the end of the query's pause)
// to its results published (target 2 s), the longest the interface thread went without
// answering meanwhile (a 5 ms timer's longest gap), and the resident memory before the search,
// at its peak, with the results shown and after the search is closed. Three runs each, so that
// memory a closed search keeps shows as growth. BENCH_MOVIES and BENCH_SERIES set the sizes.

#include "support/await_task.h"
#include "support/bench_figures.h"
#include "support/catalogue_fixture.h"
#include "support/panel_fixture.h"
#include "support/temp_store.h"

#include "catalog/freed_memory.h"
#include "catalog/playlist.h"
#include "catalog/playlist_admission.h"
#include "catalog/settings.h"
#include "core/app_hooks.h"
#include "shell/root_app_state.h"
#include "vod/catalog_item_queries.h"
#include "vod/catalog_search_panel_state.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QThreadPool>
#include <QTimer>

#include <cstdio>

using namespace tarnovelle;
using namespace testsupport;
using benchsupport::residentMemory;

namespace {

constexpr double targetMs = 2000;

int sizeFromEnvironment(const char *name, int fallback)
{
    bool ok = false;
    const int value = qEnvironmentVariableIntValue(name, &ok);
    return ok && value > 0 ? value : fallback;
}

// Lets work handed to the pool (a released result list among it) finish, and what it posts back run.
void settle()
{
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    QThreadPool::globalInstance()->waitForDone();
}

struct SearchFigures {
    double ms = 0;
    double longestStallMs = 0;
    std::size_t results = 0;
    double beforeMb = 0;
    double peakMb = 0;
    double shownMb = 0;
    double closedMb = 0;
    double closedMallocMb = 0;
};

SearchFigures timeSearch(CatalogSearchPanelState &panel, const QString &query)
{
    SearchFigures figures;
    panel.setActive(true);
    settle();
    figures.beforeMb = residentMemory().totalMb;
    benchsupport::resetPeakResident();

    QElapsedTimer sinceTick;
    QTimer ticks;
    ticks.setInterval(5);
    QObject::connect(&ticks, &QTimer::timeout, [&] {
        figures.longestStallMs = std::max(figures.longestStallMs, sinceTick.nsecsElapsed() / 1e6);
        sinceTick.restart();
    });
    QElapsedTimer timer;
    timer.start();
    sinceTick.start();
    ticks.start();
    awaitTask(panel.runCatalogSearch(query));
    figures.ms = timer.nsecsElapsed() / 1e6;
    ticks.stop();
    figures.longestStallMs = std::max(figures.longestStallMs, sinceTick.nsecsElapsed() / 1e6);
    figures.results = panel.results().size();
    settle();
    const benchsupport::ResidentMemory shown = residentMemory();
    figures.shownMb = shown.totalMb;
    figures.peakMb = shown.peakMb;

    panel.setActive(false);
    settle();
    const benchsupport::ResidentMemory closed = residentMemory();
    figures.closedMb = closed.totalMb;
    figures.closedMallocMb = closed.mallocMb;
    return figures;
}

void report(const char *kind, const QString &query, const SearchFigures &f)
{
    std::printf("%-7s %-28s %8.1f ms (target < %.0f ms)%s  %7zu results  interface thread's longest stall %7.1f ms\n",
                kind, qPrintable(QLatin1Char('"') + query.left(24) + QLatin1Char('"')), f.ms, targetMs,
                f.ms < targetMs ? "" : "  MISSED", f.results, f.longestStallMs);
    std::printf("        resident: before %6.1f MB, peak %6.1f MB, results shown %6.1f MB, closed %6.1f MB"
                " (%+.1f MB; malloc holds %.1f MB)\n",
                f.beforeMb, f.peakMb, f.shownMb, f.closedMb, f.closedMb - f.beforeMb, f.closedMallocMb);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("tarnovelle.*.debug=false\ntarnovelle.*.info=false"));
    showMessageHook() = [](const MessageOptions &o) {
        std::printf("message: %s %s\n", qPrintable(o.title.value_or(QString())), qPrintable(o.message.value_or(QString())));
    };
    showLoadingHook() = [](bool, std::optional<QString>) {};
    benchsupport::printMachineLoad();

    const PanelCatalogSize size{.channels = 100,
                                .movies = sizeFromEnvironment("BENCH_MOVIES", 400000),
                                .series = sizeFromEnvironment("BENCH_SERIES", 100000),
                                .categoriesPerType = 1500};
    PanelFixture fixture;
    CatalogueFixture panelCatalogue(fixture);
    panelCatalogue.setCatalogue(generatedCatalogue(PanelCatalogGenerator(size)));
    fixture.acceptSignIn();
    TempStore store;
    globalSettings() = Settings{};
    RootAppState root{store.store(), StartupServices{}};
    PlaylistPtr playlist = initPlaylist(initAccount(QStringLiteral("list_id")));
    if (!awaitTask(addPlaylist(store.store(), root.playlists(), playlist, {fixture.username, fixture.password}))) {
        std::printf("sign-in failed\n");
        return 1;
    }
    // The panel's answers are no part of what the search holds.
    panelCatalogue.setCatalogue({});
    returnFreedMemory();
    std::printf("catalogue: %lld movies, %lld series in %d categories each\n", qlonglong(store.count("vods")),
                qlonglong(store.count("series")), size.categoriesPerType);

    for (const bool series : {false, true}) {
        const char *kind = series ? "series" : "movies";
        const std::string table = series ? "series" : "vods";
        // A title of plain letters: the store's LIKE ignores the case of ASCII letters only.
        const QString title = QString::fromStdString(
            store.query("SELECT name FROM " + table + " WHERE name NOT GLOB '*[^ -~]*' ORDER BY rowid LIMIT 1 OFFSET 2142")
                .front()["name"]
                .get<std::string>());
        {
            // What of the time is the store's: the one playlist's query alone.
            PlaylistQuery query;
            query.search = QStringLiteral("a");
            QElapsedTimer timer;
            timer.start();
            const std::size_t rows = awaitTask(queryCatalogItems(store.store(), playlist, series, query)).size();
            std::printf("%-7s the store's query for \"a\" alone: %.1f ms (%zu rows)\n", kind, timer.nsecsElapsed() / 1e6, rows);
            returnFreedMemory();
        }
        CatalogSearchPanelState panel(store.store(), &root.playlists().list(), series);
        for (int run = 1; run <= 3; ++run) {
            std::printf("%s, run %d\n", kind, run);
            report(kind, QStringLiteral("a"), timeSearch(panel, QStringLiteral("a")));
            report(kind, title, timeSearch(panel, title));
        }
    }
    return 0;
}
