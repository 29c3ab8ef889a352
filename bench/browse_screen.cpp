// The movie browse page on a large generated catalogue (100,000 movies in 1,500 categories, and
// one category of 10,000 movies added): the time from choosing the All category to its rows
// being ready, and from choosing the large category to its grid being ready, store query
// included. Prints milliseconds against the 100 ms target.

#include "support/await_task.h"
#include "support/catalogue_fixture.h"
#include "support/panel_fixture.h"
#include "support/temp_store.h"

#include "catalog/playlist.h"
#include "catalog/playlist_admission.h"
#include "core/app_hooks.h"
#include "shell/navigator.h"
#include "shell/root_app_state.h"
#include "vod/catalog_browse_screen_state.h"
#include "vod/catalog_item_queries.h"
#include "vod/register_vod_screens.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLoggingCategory>

#include <cstdio>
#include <functional>

using namespace tarnovelle;
using namespace testsupport;

namespace {

// Written to the store as text and compared as a number with the ids the screen lists, which is
// how main finds the added category again.
constexpr qint64 largeCategoryId = 900001;
// Serves as the LIMIT of the copy, so the size printed holds only while the catalogue has at least
// this many movies.
constexpr int largeCategorySize = 10000;

// A figure of exactly 100 ms already counts as missed. A miss is only printed and does not change
// the exit code.
void report(const char *name, double ms, std::size_t count, const char *unit)
{
    std::printf("%-52s %8.1f ms  (target < 100 ms)  %zu %s%s\n", name, ms, count, unit, ms < 100 ? "" : "  MISSED");
    std::fflush(stdout);
}

} // namespace

int main(int argc, char *argv[])
{
    // Has to come before QGuiApplication is built, which picks its platform plugin at
    // construction. Without an X display the page runs offscreen, even if the variable already
    // named another platform.
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("tarnovelle.*.debug=false\ntarnovelle.*.info=false"));
    showMessageHook() = [](const MessageOptions &o) {
        std::printf("message: %s %s\n", qPrintable(o.title.value_or(QString())), qPrintable(o.message.value_or(QString())));
    };
    showLoadingHook() = [](bool, std::optional<QString>) {};

    // About 67 movies to a category on average (100,000 / 1,500), against the 10,000 of the
    // category added later.
    const PanelCatalogSize size{.channels = 100, .movies = 100000, .series = 100, .categoriesPerType = 1500};
    PanelFixture fixture;
    CatalogueFixture panel(fixture);
    panel.setCatalogue(generatedCatalogue(PanelCatalogGenerator(size)));
    fixture.acceptSignIn();
    TempStore store;
    globalSettings() = Settings{};
    RootAppState root{store.store(), StartupServices{}};
    PlaylistPtr playlist = initPlaylist(initAccount(QStringLiteral("list_id")));
    if (!awaitTask(addPlaylist(store.store(), root.playlists(), playlist, {fixture.username, fixture.password}))) {
        std::printf("sign-in failed\n");
        return 1;
    }

    // The large category: copies of 10,000 stored movies under new ids in a category of their own.
    const std::string listId = playlist->account.list_id.toStdString();
    // A TEMP table is visible only to the connection that made it, so the statements that use it
    // depend on running on that same connection. It keeps the columns of vods in their order,
    // which the final INSERT ... SELECT * relies on.
    store.execute("CREATE TEMP TABLE extra AS SELECT * FROM vods WHERE list_id = ? LIMIT " +
                      std::to_string(largeCategorySize),
                  {listId});
    // One offset for all copies keeps them distinct from each other: 5 becomes 100000005. It also
    // clears the originals as long as their ids stay below 100,000,000.
    store.execute("UPDATE extra SET stream_id = stream_id + 100000000, category_id = ?",
                  {std::to_string(largeCategoryId)});
    // The category row goes in before the movies that refer to it.
    store.execute("INSERT INTO vods_categories (list_id, category_id, category_name, position) VALUES (?, ?, ?, ?)",
                  {listId, std::to_string(largeCategoryId), std::string("Ten thousand"), std::string("1500")});
    store.execute("INSERT INTO vods SELECT * FROM extra");
    // The SQL above added a category behind the playlist's back, so a category list it already
    // holds would lack it, and the search for both categories below would fail.
    playlist->movieCategories.reset();
    std::printf("catalogue: %lld movies in %d categories, one of them %d movies\n",
                qlonglong(store.count("vods")), size.categoriesPerType + 1, largeCategorySize);

    registerVodScreens(root);
    root.navigator()->push(QStringLiteral("/movie"));
    auto *state = qobject_cast<CatalogBrowseScreenState *>(root.navigator()->currentPage()->screen());
    state->setPageWidth(1280);
    awaitTask(state->openFirst());
    CategoryPtr all, large;
    for (const CategoryPtr &c : state->categories()) {
        if (c->category_id == kAllCategoryId)
            all = c;
        if (c->category_id == largeCategoryId)
            large = c;
    }
    if (!all || !large) {
        std::printf("categories missing\n");
        return 1;
    }

    // Selects `from` untimed before each timed choice, so that every run is a real change of
    // category. The first of four runs is dropped and the fastest of the rest returned: 40, 12, 9
    // and 11 ms give 9. It leaves `to` selected, so the rows and items read afterwards are those
    // of `to`.
    auto timedChoice = [&](CategoryPtr from, CategoryPtr to) {
        double best = 1e9;
        for (int i = 0; i < 4; ++i) {
            awaitTask(state->selectCategory(from, true, true));
            QElapsedTimer timer;
            timer.start();
            awaitTask(state->selectCategory(to, true, true));
            if (i > 0)   // the first run warms the store's caches
                best = std::min(best, timer.nsecsElapsed() / 1e6);
        }
        return best;
    };
    const double toAll = timedChoice(large, all);
    report("All: choose -> first rows ready", toAll, state->rows().size(), "rows");
    std::printf("  %zu items loaded (10 of each category)\n", state->items().size());
    {
        // Splits the All figure into query and layout, each run once rather than as a best of
        // three, so the parts need not add up to it. This must stay before the switch to the large
        // category, because the layout works on the items the screen holds for All.
        PlaylistQuery query;
        query.categoryId = kAllCategoryId;
        QElapsedTimer timer;
        timer.start();
        const std::size_t n = awaitTask(queryCatalogItems(store.store(), playlist, false, query)).size();
        std::printf("  of which the store query: %.1f ms (%zu rows)\n", timer.nsecsElapsed() / 1e6, n);
        timer.restart();
        const auto rows = buildCategoryRows(state->rowCategories(), state->items(), state->columnCount());
        std::printf("  and the rows' layout: %.1f ms (%zu rows)\n", timer.nsecsElapsed() / 1e6, rows.size());
    }
    const double toLarge = timedChoice(all, large);
    report("category of 10,000 movies: choose -> grid ready", toLarge, state->items().size(), "items");
    return 0;
}
