// Parses and stores a large generated panel catalogue and prints, per content type, the parse
// time, the store time of a first and a second (replacing) download, rows per second, peak
// resident memory, and a baseline: the same rows inserted with one prepared statement in one
// transaction. Sizes can be scaled down with BENCH_SCALE (e.g. 0.1).

#include "support/await_task.h"
#include "support/panel_catalog_generator.h"

#include "catalog/account.h"
#include "catalog/catalog_parser.h"
#include "catalog/catalog_store.h"
#include "catalog/catalog_store_writes.h"
#include "catalog/sqlite_catalog_store.h"
#include "catalog/preferences_store.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <cstdio>
#include <fstream>
#include <string>

using namespace tarnovelle;
using testsupport::awaitTask;

namespace {

// The highest resident size of the whole process so far, in units of 1024 kB. The kernel's mark
// does not fall when memory is released, so a later content type's figure includes the peaks of
// the earlier ones. Returns 0 where the file or the line is absent.
double peakResidentMb()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        // The label is six characters long, so the number is read from position 6. std::stod skips
        // the blanks before it and stops at the unit: "204800 kB" gives 200.
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stod(line.substr(6)) / 1024.0;
    }
    return 0;
}

// Reads the timer without stopping it; callers restart it before the next step.
double seconds(const QElapsedTimer &timer) { return double(timer.nsecsElapsed()) / 1e9; }

// The rows of `items` inserted into `table` with one prepared statement in one transaction.
// With `perTransaction` > 0 it commits every that many rows instead: the pure SQLite cost
// of the store's transaction size, which tells the store layer's own overhead apart.
void baselineInsert(sqlite3 *db, const char *table, const std::vector<CatalogItemPtr> &items,
                    std::size_t perTransaction = 0)
{
    // The statement's columns are taken from the first item, so there must be one.
    if (items.empty())
        return;
    // One statement serves every row and its values are bound by position, so each item's row must
    // have the same keys in the same order as this one. The conflict rule is None, which means the
    // table must not already hold these rows.
    const DbRow first = items.front()->toStoreRow();
    const std::string sql = insertStatement(itemStoreTable(*contentTypeFromWord(std::string_view(table))), first,
                                            ConflictRule::None);
    // Without an open transaction SQLite would commit after every single insert, and the baseline
    // would measure those commits instead.
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt *stmt = nullptr;
    sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr);
    std::size_t done = 0;
    for (const auto &item : items) {
        // Commits before the row that starts a new group; `done > 0` avoids an empty commit ahead
        // of the first row. With 250 rows and groups of 100 it commits after rows 100 and 200, and
        // the COMMIT at the end takes the last 50.
        if (perTransaction && done > 0 && done % perTransaction == 0) {
            sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
            sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        }
        ++done;
        const DbRow row = item->toStoreRow();
        // SQLite numbers statement parameters from 1.
        int i = 1;
        for (const auto &[key, v] : row.items()) {
            // Booleans are stored as 0 or 1, and anything that is not a number, boolean or string
            // becomes NULL. Text is copied by SQLite at the bind (SQLITE_TRANSIENT), so that copy
            // is part of the baseline's time.
            if (v.is_number_integer() || v.is_boolean())
                sqlite3_bind_int64(stmt, i, v.is_boolean() ? int(v.get<bool>()) : v.get<std::int64_t>());
            else if (v.is_number_float())
                sqlite3_bind_double(stmt, i, v.get<double>());
            else if (v.is_string())
                sqlite3_bind_text(stmt, i, v.get_ref<const std::string &>().c_str(), -1, SQLITE_TRANSIENT);
            else
                sqlite3_bind_null(stmt, i);
            ++i;
        }
        sqlite3_step(stmt);
        // A statement must be reset before it can be bound again. Reset keeps the old bindings,
        // which is harmless here because each row binds every position anew, NULLs included.
        sqlite3_reset(stmt);
    }
    sqlite3_finalize(stmt);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
}

// The results for one content type. Times are in seconds; answerBytes counts the item answer
// alone, without the category answer.
struct Figures {
    const char *type;
    std::size_t answerBytes = 0;
    std::size_t items = 0;
    // Covers building the category list as well as parsing the items.
    double parse = 0;
    double categories = 0;
    double first = 0;
    double second = 0;
    double baseline = 0;
    double batchedBaseline = 0;
    double peakMb = 0;
};

// Measures one content type from answer text to stored rows. `parse` fills a CatalogList<T> from
// the text, hiding the different signatures of the three parsers. The steps build on each other:
// the parsed list feeds the category list, categories are stored before items, and the second save
// finds the first one's rows in place.
template <class T, class Parse>
Figures run(CatalogStore &store, const char *type, ContentType contentType, std::string answer, std::string categoryAnswer, bool withCw,
            const char *typeWord, const PlaylistPtr &playlist, CatalogDatabase &baselineDb, Parse parse)
{
    Figures f{type};
    f.answerBytes = answer.size();
    CatalogList<T> list;
    QElapsedTimer timer;
    timer.start();
    // The copy into a QByteArray falls inside the timed span.
    parse(list, QByteArray::fromStdString(answer));
    const CategoryList categories = buildCategoryList(withCw, QByteArray::fromStdString(categoryAnswer),
                                                      playlist->account.list_id, list, QString::fromUtf8(typeWord));
    f.parse = seconds(timer);
    // Drops the text before the stores run, so that it does not add to their memory; its size was
    // noted above.
    answer = std::string();
    f.items = list.items.size();
    const std::vector<CatalogItemPtr> items(list.items.begin(), list.items.end());

    timer.restart();
    awaitTask(store.saveCategories({.categories = categories, .playlist = playlist, .type = contentType}));
    f.categories = seconds(timer);

    timer.restart();
    awaitTask(store.saveCatalogItems({.type = contentType, .items = items, .playlist = playlist}));
    f.first = seconds(timer);

    timer.restart();
    // The same items again, so this save meets a row already stored for each of them.
    awaitTask(store.saveCatalogItems({.type = contentType, .items = items, .playlist = playlist}));
    f.second = seconds(timer);

    // Baseline on its own file with the same schema: category rows first (untimed; the item
    // rows need them), then the item rows with one statement in one transaction.
    DbBatch batch;
    for (const auto &category : categories) {
        if (isRealCategory(*category))
            batch.insert(categoryStoreTable(contentType), categoryToStoreRow(*category));
    }
    awaitTask(baselineDb.commit(std::move(batch)));
    const char *table = tableWord(contentType);
    timer.restart();
    // The lambda borrows `table` and `items` by reference, which holds because awaitTask returns
    // only once the work is done.
    awaitTask(baselineDb.withConnection([&](sqlite3 *db) { baselineInsert(db, table, items); }));
    f.baseline = seconds(timer);

    // The second baseline inserts the same rows with no conflict rule, so the first one's must go.
    // The category rows stay, and the timer restarts only after the delete.
    awaitTask(baselineDb.execute(std::string("DELETE FROM ") + table));
    timer.restart();
    awaitTask(baselineDb.withConnection([&](sqlite3 *db) { baselineInsert(db, table, items, storeBatchSize); }));
    f.batchedBaseline = seconds(timer);
    f.peakMb = peakResidentMb();
    return f;
}

// Ratios divide the store's time by the baseline's, so above 1 means the store is slower. Say the
// first store takes 3.0 s, the baseline 2.0 s and the batched baseline 2.5 s: the ratio is 1.50,
// but only 1.20 against the batched run, and that remainder is the cost of the store layer rather
// than of the smaller transactions.
void print(const Figures &f)
{
    const double n = double(f.items);
    std::printf("%-8s answer %6.1f MB  items %7zu\n", f.type, double(f.answerBytes) / 1e6, f.items);
    std::printf("  parse            %7.3f s  (%9.0f rows/s)\n", f.parse, n / f.parse);
    std::printf("  categories store %7.3f s\n", f.categories);
    std::printf("  store, first     %7.3f s  (%9.0f rows/s)  ratio to baseline %.2f\n", f.first, n / f.first,
                f.first / f.baseline);
    std::printf("  store, replace   %7.3f s  (%9.0f rows/s)  ratio to baseline %.2f\n", f.second, n / f.second,
                f.second / f.baseline);
    std::printf("  baseline         %7.3f s  (%9.0f rows/s)  one statement, one transaction\n", f.baseline,
                n / f.baseline);
    std::printf("  same, 100 rows per transaction %7.3f s  (store/this %.2f: the store layer's own cost)\n",
                f.batchedBaseline, f.first / f.batchedBaseline);
    std::printf("  peak resident    %7.1f MB\n", f.peakMb);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const double scale = qEnvironmentVariableIsSet("BENCH_SCALE") ? qEnvironmentVariable("BENCH_SCALE").toDouble() : 1.0;
    testsupport::PanelCatalogSize size;
    size.channels = int(size.channels * scale);
    size.movies = int(size.movies * scale);
    size.series = int(size.series * scale);
    // The conversion to int cuts off the fraction, so a small scale could leave no category at
    // all; at 0.0001, 1,500 would become 0. At least one is kept for the items to belong to.
    size.categoriesPerType = std::max(1, int(size.categoriesPerType * scale));
    const testsupport::PanelCatalogGenerator generator(size);

    // Declared outside the try block, so it outlives the databases opened in it, and the directory
    // is deleted after them.
    QTemporaryDir dir;
    // Points the preferences at the temporary directory before the store is opened, so the run
    // works on a file of its own.
    PreferencesStore::useFile(dir.filePath("preferences.ini"));
    try {
        SqliteCatalogStore store(dir.filePath("tarnovelle.db"));
        awaitTask(store.open());
        // Set up with the store's connection settings and tables, so the two differ in how rows
        // are written and not in the schema.
        const auto baselineDb = awaitTask(
            CatalogDatabase::open(dir.filePath("baseline.db"), 1, &configureStoreConnection, &createStoreTables));

        Account account = initAccount("bench-list");
        account.username = "demo";
        account.password = "demo";
        const PlaylistPtr playlist = initPlaylist(account);
        // Both databases get the account before any categories or items of its list.
        awaitTask(store.saveAccount({.playlist = playlist}));
        awaitTask(baselineDb->insert(StoreTable::Account, accountToJson(account)));

        std::printf("catalogue: %d channels, %d movies, %d series, %d categories per type\n", size.channels,
                    size.movies, size.series, size.categoriesPerType);
        // Filled in the order channels, movies, series; the targets line reads the movies as
        // all[1].
        std::vector<Figures> all;
        all.push_back(run<Channel>(store, "channels", ContentType::channels, generator.liveStreams(),
                                   generator.liveCategories(), false, "channels", playlist, *baselineDb,
                                   [&](ChannelList &list, QByteArray text) {
                                       parseChannelList(list, account, std::move(text));
                                   }));
        print(all.back());
        all.push_back(run<Movie>(store, "movies", ContentType::vods, generator.vodStreams(), generator.vodCategories(), true,
                                 "movies", playlist, *baselineDb, [&](MovieList &list, QByteArray text) {
                                     parseMovieList(list, std::move(text), &account);
                                 }));
        print(all.back());
        all.push_back(run<Series>(store, "series", ContentType::series, generator.seriesList(),
                                  generator.seriesCategories(), true, "tv series", playlist, *baselineDb,
                                  [&](SeriesList &list, QByteArray text) {
                                      parseSeriesList(list, account, std::move(text));
                                  }));
        print(all.back());

        std::size_t largest = 0;
        double worstRatio = 0;
        for (const auto &f : all) {
            largest = std::max(largest, f.answerBytes);
            // Takes the worse of first and replacing store over all types. The batched baseline
            // plays no part in this target.
            worstRatio = std::max({worstRatio, f.first / f.baseline, f.second / f.baseline});
        }
        const double peak = peakResidentMb();
        // Three times the largest item answer plus 150, in units of 1024 * 1024 bytes: an answer
        // of 100 gives 450. It is printed for comparison only.
        const double memoryTarget = 3.0 * double(largest) / (1024.0 * 1024.0) + 150.0;
        // This process keeps every type's records for the replacing store and a second database
        // for the baselines, so its peak is not a sync's: bench_playlist_sync holds the memory target.
        std::printf("targets: movies parse %.3f s (< 0.5 s); worst store/baseline %.2f (< 1.5); "
                    "peak of this bench %.1f MB (records kept, two databases; a sync's target of "
                    "%.1f MB = 3 x largest answer + 150 MB is checked by bench_playlist_sync)\n",
                    all[1].parse, worstRatio, peak, memoryTarget);
        // Closes the store while its directory still exists.
        store.close();
    } catch (const std::exception &error) {
        // Only an exception makes the run fail; missed targets still exit with 0.
        std::fprintf(stderr, "benchmark failed: %s\n", error.what());
        return 1;
    }
    return 0;
}
