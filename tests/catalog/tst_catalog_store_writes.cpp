/*
 * Runs catalogue writes against temporary SQLite stores and checks the rows, batch counts and
 * indexes they leave. The helpers build playlists, categories and items in memory; each test saves
 * the account, then its categories, then its items, since an item whose category is not stored is
 * refused. Two playlists, "a" and "b", often hold the same ids, so a write that forgets to filter
 * by list shows up in the other one. The broadest test runs the same downloads through the store
 * and through a plain replace in a second database, then compares full dumps of both.
 */
#include "support/test_registry.h"
#include "support/temp_store.h"

#include "catalog/account.h"
#include "catalog/catalog_store.h"
#include "catalog/catalog_store_writes.h"
#include "catalog/store_queries.h"

#include <QTest>

#include <algorithm>
#include <set>

using namespace tarnovelle;
using testsupport::awaitTask;
using testsupport::TempStore;

namespace {

// Only builds objects in memory; nothing is stored until saveAccount() gets the result. Playlists
// made here differ in their list id alone, which is what keeps their rows apart in the tables.
PlaylistPtr makePlaylist(const QString &listId)
{
    Account account = initAccount(listId);
    account.username = QStringLiteral("user");
    account.password = QStringLiteral("secret");
    return initPlaylist(account);
}

// The position equals the id, so a list built in id order is also in position order.
CategoryPtr category(const QString &listId, qint64 id, const QString &name = QStringLiteral("Category"))
{
    auto c = std::make_shared<Category>();
    c->list_id = listId;
    c->category_id = id;
    c->category_name = name;
    c->position = id;
    return c;
}

// Covers the half-open range from `from` to `from + count`: categories("a", 1, 150) gives ids 1 to
// 150, and id n sits at index n - 1. Tests rely on that offset when they pick a category by index.
CategoryList categories(const QString &listId, qint64 from, qint64 count)
{
    CategoryList list;
    for (qint64 id = from; id < from + count; ++id)
        list.push_back(category(listId, id));
    return list;
}

// Ids start at firstId while names, URLs and positions count from 0, so with the default firstId
// the element at index 3 has stream id 4 and is called "Movie 3". With firstId 21 and count 100
// the ids are 21 to 120, but the names and positions start again at 0, so a second save changes
// the rows it shares with the first.
std::vector<MoviePtr> movies(const QString &listId, qint64 count, qint64 categoryId, qint64 firstId = 1)
{
    std::vector<MoviePtr> list;
    for (qint64 i = 0; i < count; ++i) {
        auto movie = std::make_shared<Movie>(listId, firstId + i, QStringLiteral("Movie %1").arg(i),
                                             QStringLiteral("http://127.0.0.1/m/%1.mkv").arg(i), std::nullopt,
                                             categoryId, 1700000000 + i);
        movie->position = i;
        list.push_back(movie);
    }
    return list;
}

// Converts the pointers to the base type; the movies themselves are shared, not copied, so a
// change made through either list shows in both.
std::vector<CatalogItemPtr> asItems(const std::vector<MoviePtr> &list) { return {list.begin(), list.end()}; }

// Collects the first column of each row, which must be an integer. It serves id queries and
// COUNT(*) queries alike: a count comes back as a set with one element, which is why tests compare
// it with {0} or {120}. Being a set, it hides order and duplicates.
std::set<qint64> ids(TempStore &store, const std::string &sql, DbParams params)
{
    std::set<qint64> out;
    for (const auto &row : store.query(sql, std::move(params)))
        out.insert(row.begin()->get<qint64>());
    return out;
}


// Items of every kind with values of every sort: absent texts, reals, flags, columns the
// download does not write. `second` gives a refresh of the first: ids 1-100 gone, 1201-1300
// new, some rows changed, one moved to a category that is not stored, one id twice, in
// reverse order.
std::vector<CatalogItemPtr> mixedItems(ContentType type, const QString &listId, bool second, int count = 1200)
{
    std::vector<CatalogItemPtr> items;
    // With the default count the first download has ids 1 to 1200 and the refresh 101 to 1300, so
    // 100 rows go stale, 1100 overlap and 100 are new.
    const int first = second ? 101 : 1;
    const int last = second ? count + 100 : count;
    for (int id = first; id <= last; ++id) {
        std::shared_ptr<CatalogItem> item;
        // In a refresh each multiple of 11 gets another name: id 110 was "Item 110" and becomes
        // "Item 770". The non-ASCII letter puts text through the store that takes more than one
        // byte in UTF-8.
        const QString name = QStringLiteral("Item %1 \u00f1").arg(second && id % 11 == 0 ? id * 7 : id);
        const std::optional<QString> icon = id % 7 == 0 ? std::nullopt
                                                        : std::optional<QString>(QStringLiteral("http://127.0.0.1/%1.png").arg(id));
        qint64 categoryId = id % 5 == 0 ? 2 : 1;
        // 3 - categoryId swaps 1 and 2, so id 104 moves from category 1 to 2 and id 130 from 2 to
        // 1. Both categories are stored, so these moves must succeed.
        if (second && id % 13 == 0)
            categoryId = 3 - categoryId;
        // Category 99 is never saved, so the refreshed row 500 is refused. In the first download
        // 500 is a multiple of 5 and went into category 2, and that older row is the one that has
        // to remain.
        if (second && id == 500)
            categoryId = 99;
        if (type == ContentType::channels) {
            auto channel = std::make_shared<Channel>(listId, id, name, QStringLiteral("http://127.0.0.1/c/%1").arg(id),
                                                     icon, categoryId, id % 3 ? std::optional<qint64>(1700000000 + id) : std::nullopt,
                                                     id, QStringLiteral("ch%1.tv").arg(id), id % 4, id % 6);
            channel->continueToWatch = 0.4; // not a column a download writes
            item = channel;
        } else if (type == ContentType::vods) {
            auto movie = std::make_shared<Movie>(listId, id, name, QStringLiteral("http://127.0.0.1/m/%1.mkv").arg(id),
                                                 icon, categoryId, 1700000000 + id);
            movie->rating = id * 0.1;
            movie->rating5based = id % 10;
            movie->tmdb = id % 3 ? std::optional<qint64>(id * 2) : std::nullopt;
            movie->containerExtension = QStringLiteral("mkv");
            movie->releaseDate = id % 2 ? std::optional<QString>(QStringLiteral("2020-01-01")) : std::nullopt;
            movie->continueToWatch = id % 17 == 0 ? 0.3 : 0;
            item = movie;
        } else {
            auto series = std::make_shared<Series>(listId, id, name, icon, categoryId, 1600000000 + id);
            series->cast = QStringLiteral("A, B");
            series->backdropPath = id % 2 ? std::optional<QString>(QStringLiteral("http://127.0.0.1/b.jpg")) : std::nullopt;
            series->lastSeasonWatched = 4; // not a column a download writes
            series->rating = 7.5;
            item = series;
        }
        item->favorite = id % 9 == 0;
        // Positions follow the order of the finished list: the refresh is reversed below, so id
        // 1300 comes first and gets position 0, and id 101 comes last with 1199.
        item->position = second ? last - id : id - 1;
        items.push_back(item);
    }
    if (second) {
        std::reverse(items.begin(), items.end());
        // After the reversal index 0 holds id 1300, so index 600 holds id 700. This needs more
        // than 600 items, which the default count provides.
        auto again = items[600];
        // The copy is made through the concrete class, because copying through the base would lose
        // the fields of the channel, movie or series. It has to be a separate object: renaming
        // `again` itself would change both entries, and the test could no longer tell which of the
        // two rows won.
        auto copy = type == ContentType::channels ? CatalogItemPtr(std::make_shared<Channel>(*std::static_pointer_cast<Channel>(again)))
            : type == ContentType::vods           ? CatalogItemPtr(std::make_shared<Movie>(*std::static_pointer_cast<Movie>(again)))
                                                  : CatalogItemPtr(std::make_shared<Series>(*std::static_pointer_cast<Series>(again)));
        copy->name = QStringLiteral("Twice");
        // Appended last, so it is written after the first entry for id 700, and a replace leaves
        // the name "Twice" in the table.
        items.push_back(copy);
    }
    return items;
}

// What a save did before: the stale-row delete, then INSERT OR REPLACE of each store row in
// batches of 100.
void replaceSave(CatalogDatabase &db, ContentType type, const std::vector<CatalogItemPtr> &items, const QString &listId)
{
    // The ids travel as one JSON text that json_each() unpacks, so the statement has two
    // parameters however many items there are. An empty item list gives "[]", NOT IN an empty set
    // is true for each row, and the whole list is deleted.
    const StoreTable table = itemStoreTable(type);
    std::vector<qint64> ids;
    for (const auto &item : items)
        ids.push_back(item->stream_id);
    awaitTask(db.execute(std::string("DELETE FROM ") + tableName(table)
                             + " WHERE list_id = ? AND stream_id NOT IN (SELECT value FROM json_each(?))",
                         {dbText(listId), nlohmann::ordered_json(ids).dump()}));
    // Items go in list order, which decides the outcome for an id that occurs twice: the later one
    // replaces the earlier, even when they fall into different batches. The std::min keeps the
    // last, shorter batch inside the list.
    for (std::size_t start = 0; start < items.size(); start += storeBatchSize) {
        DbBatch batch;
        for (std::size_t i = start; i < std::min(items.size(), start + storeBatchSize); ++i)
            batchInsertReplace(*items[i], batch, table);
        awaitTask(db.commit(std::move(batch)));
    }
}

// Every row of the catalogue with its value kinds, and the schema, as one text.
std::string dump(CatalogDatabase &db)
{
    nlohmann::ordered_json all = nlohmann::ordered_json::object();
    // Includes the CREATE text of each index, so an index that was dropped and built again must
    // come back with the same definition. The root page is not selected, because it can differ
    // after a rebuild without the schema being different.
    all["schema"] = awaitTask(db.query("SELECT type, name, tbl_name, sql FROM sqlite_master ORDER BY type, name"));
    all["account"] = awaitTask(db.query("SELECT * FROM account ORDER BY list_id"));
    for (const char *word : {"channels", "vods", "series"}) {
        const std::string table = word;
        all[table + "_categories"] = awaitTask(db.query("SELECT * FROM " + table + "_categories ORDER BY list_id, category_id"));
        all[table] = awaitTask(db.query("SELECT * FROM " + table + " ORDER BY list_id, stream_id"));
    }
    return all.dump(1);
}

} // namespace

// Qt Test calls each private slot as a test of its own. Each one opens its own TempStore, so no
// rows carry over and the tests do not depend on their order.
class CatalogStoreWritesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Saves the same list id twice with changed fields. The second save has to find the existing
    // row: one row remains, and it carries the new name and status.
    void saveAccountInsertsThenUpdates()
    {
        TempStore store;
        auto playlist = makePlaylist("a");
        awaitTask(store.store().saveAccount({.playlist = playlist}));
        playlist->account.playlistName = QStringLiteral("Living room");
        playlist->account.status = AccountStatus::OK;
        awaitTask(store.store().saveAccount({.playlist = playlist}));
        const auto rows = store.query("SELECT playlistName, status, password FROM account");
        QCOMPARE(rows.size(), std::size_t(1));
        QCOMPARE(rows[0]["playlistName"].get<std::string>(), std::string("Living room"));
        QCOMPARE(rows[0]["status"].get<int>(), 0);
    }

    void itemsInBatchesContinuingPastFailingRows()
    {
        TempStore store;
        auto playlist = makePlaylist("a");
        awaitTask(store.store().saveAccount({.playlist = playlist}));
        awaitTask(store.store().saveCategories({.categories = categories("a", 1, 1), .playlist = playlist, .type = ContentType::vods}));
        auto list = movies("a", 250, 1);
        // Items whose category is not stored cannot be written; the rest of their batch and
        // the later batches still are.
        for (int i : {3, 99, 100, 249})
            list[std::size_t(i)]->category_id = 77;
        // Read after the category save, which commits a batch of its own, so the difference counts
        // the item save alone: 250 items make batches of 100, 100 and 50.
        const int before = store.db().batchesCommitted();
        awaitTask(store.store().saveCatalogItems({.type = ContentType::vods, .items = asItems(list), .playlist = playlist}));
        QCOMPARE(store.db().batchesCommitted() - before, 3);
        QCOMPARE(store.count("vods"), 246);
        // Ids 5 and 102 directly follow refused rows in the same batch, so their presence shows
        // that the batch went on. 250 items less 4 refused ones leave 246.
        QCOMPARE(ids(store, "SELECT stream_id FROM vods WHERE stream_id IN (4, 5, 100, 101, 102, 250)", {}),
                 (std::set<qint64>{5, 102}));
        QCOMPARE(store.query("SELECT counter FROM vods_categories_count").front()["counter"].get<int>(), 246);
    }

    // Both playlists store ids 1 to 120. A refresh of "a" with 21 to 120 must leave 100 rows there
    // and all 120 of "b", 220 together.
    void secondSaveReplacesRowsAndDropsStaleOnes()
    {
        TempStore store;
        auto playlist = makePlaylist("a");
        auto other = makePlaylist("b");
        for (const auto &p : {playlist, other}) {
            awaitTask(store.store().saveAccount({.playlist = p}));
            awaitTask(store.store().saveCategories({.categories = categories(p->account.list_id, 1, 1), .playlist = p,
                                      .type = ContentType::vods}));
            awaitTask(saveCatalogItemsOf(store.store(), movies(p->account.list_id, 120, 1), p));
        }
        // Gives the rows a progress that the second download does not carry, so the check on row
        // 21 can tell a full replacement from an update of just the changed columns.
        store.execute("UPDATE vods SET continueToWatch = 0.5");
        auto second = movies("a", 100, 1, 21); // ids 21..120: 1..20 are gone
        second.front()->name = QStringLiteral("Renamed");
        awaitTask(saveCatalogItemsOf(store.store(), second, playlist));
        QCOMPARE(store.count("vods"), 220);
        QCOMPARE(ids(store, "SELECT COUNT(*) FROM vods WHERE list_id = 'a' AND stream_id <= 20", {}),
                 (std::set<qint64>{0}));
        const auto row = store.query("SELECT name, continueToWatch FROM vods WHERE list_id = 'a' AND stream_id = 21");
        QCOMPARE(row.front()["name"].get<std::string>(), std::string("Renamed"));
        QCOMPARE(row.front()["continueToWatch"].get<double>(), 0.0); // replaced whole
        QCOMPARE(ids(store, "SELECT COUNT(*) FROM vods WHERE list_id = 'b'", {}), (std::set<qint64>{120}));

        // An empty download is a valid one and empties the list for that type: the 100 rows of "a"
        // go and the 120 of "b" stay.
        awaitTask(store.store().saveCatalogItems({.type = ContentType::vods, .items = {}, .playlist = playlist}));
        QCOMPARE(store.count("vods"), 120);
    }

    // Qt Test pairs this with the slot of the same name without _data and runs that slot once for
    // each row here. 40,000 ids are more than the 32,766 parameters a SQLite statement accepts by
    // default, so that row covers a keep list that could not be bound one id at a time.
    void deleteRowsNotInIsExact_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("kept");
        QTest::newRow("no ids") << 300 << 0;
        QTest::newRow("150 ids") << 300 << 150;
        QTest::newRow("40,000 ids") << 41000 << 40000;
    }
    void deleteRowsNotInIsExact()
    {
        QFETCH(int, rows);
        QFETCH(int, kept);
        TempStore store;
        auto playlist = makePlaylist("a");
        auto other = makePlaylist("b");
        for (const auto &p : {playlist, other}) {
            awaitTask(store.store().saveAccount({.playlist = p}));
            awaitTask(store.store().saveCategories({.categories = categories(p->account.list_id, 1, 1), .playlist = p,
                                      .type = ContentType::vods}));
        }
        // Writes ids 0 to rows - 1 for both lists in one statement, which is much quicker than
        // saving 41,000 items for each playlist. Category 1 has to be stored for both lists first,
        // or the rows would be refused.
        store.execute("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i + 1 < ?) "
                      "INSERT INTO vods (list_id, stream_id, position, name, url, category_id) "
                      "SELECT l.id, n.i, n.i, 'm', 'u', 1 FROM n, (SELECT 'a' AS id UNION SELECT 'b') AS l",
                      {rows});
        // Keep every other id from the end backwards, plus ids that are not stored at all.
        std::vector<qint64> keep;
        // For 300 rows and 150 kept this gives 299, 297 and so on down to 1. For 41,000 and 40,000
        // the odd ids run out after 20,500, and the other 19,500 entries are ids from 61,500 to
        // 80,999 that are not stored.
        for (int i = 0; i < kept; ++i)
            keep.push_back(rows - 1 - 2 * i >= 0 ? rows - 1 - 2 * i : rows + i);
        keep.push_back(-5);
        // The -5 was added for the other cases, so the list is cleared here to make it truly
        // empty, in which case all rows of "a" must go.
        if (kept == 0)
            keep.clear();
        awaitTask(deleteRowsNotIn(store.db(), "stream_id", keep, "a", StoreTable::Vods));
        std::set<qint64> expected;
        // Only kept ids that were stored can still be there: 150 in the second case, 20,500 in the
        // third. Ids that match no row must neither fail nor add anything.
        for (qint64 id : keep) {
            if (id >= 0 && id < rows)
                expected.insert(id);
        }
        QCOMPARE(ids(store, "SELECT stream_id FROM vods WHERE list_id = 'a'", {}), expected);
        QCOMPARE(ids(store, "SELECT COUNT(*) FROM vods WHERE list_id = 'b'", {}), (std::set<qint64>{qint64(rows)}));
    }

    void categoriesUpdatedInsertedAndDeletedExactly()
    {
        TempStore store;
        auto playlist = makePlaylist("a");
        awaitTask(store.store().saveAccount({.playlist = playlist}));
        int batches = store.db().batchesCommitted();
        awaitTask(store.store().saveCategories({.categories = categories("a", 1, 150), .playlist = playlist, .type = ContentType::vods}));
        QCOMPARE(store.db().batchesCommitted() - batches, 2); // inserts of 100 and 50
        auto five = movies("a", 5, 5);
        // Movies 4 and 5 go into category 6, which is deleted further down; movies 1 to 3 stay in
        // category 5, which is only renamed.
        five[3]->category_id = 6;
        five[4]->category_id = 6;
        awaitTask(saveCatalogItemsOf(store.store(), five, playlist));

        // The same 150, renamed, plus 250 new ones: 2 update batches, 3 insert batches.
        CategoryList next = categories("a", 1, 400);
        // Index 4 is category 5, the one that holds movies. If its row were deleted and inserted
        // again instead of updated, the movies would go with it.
        next[4]->category_name = QStringLiteral("Renamed");
        batches = store.db().batchesCommitted();
        awaitTask(store.store().saveCategories({.categories = next, .playlist = playlist, .type = ContentType::vods}));
        QCOMPARE(store.db().batchesCommitted() - batches, 5);
        QCOMPARE(store.count("vods_categories"), 400);
        QCOMPARE(store.count("vods"), 5); // updated in place: the items survive
        QCOMPARE(store.query("SELECT category_name FROM vods_categories WHERE category_id = 5")
                     .front()["category_name"]
                     .get<std::string>(),
                 std::string("Renamed"));

        // Category 6 leaves the download: it goes, and its items with it.
        next.erase(next.begin() + 5);
        // The "all" entry exists for the screens and is not a stored category, so the query below
        // expects no negative id in the table.
        next.push_back(category("a", kAllCategoryId, "All movies"));
        awaitTask(store.store().saveCategories({.categories = next, .playlist = playlist, .type = ContentType::vods}));
        QCOMPARE(ids(store, "SELECT COUNT(*) FROM vods_categories WHERE category_id < 0 OR category_id = 6", {}),
                 (std::set<qint64>{0}));
        QCOMPARE(store.count("vods"), 3);

        // Only pseudo-categories: every stored category of the list and type goes.
        awaitTask(store.store().saveCategories({.categories = {category("a", kFavouritesCategoryId, "Favorites")},
                                  .playlist = playlist,
                                  .type = ContentType::vods}));
        QCOMPARE(store.count("vods_categories"), 0);
        QCOMPARE(store.count("vods"), 0);
    }

    void cachedCategoryListKeepsPseudoCategories()
    {
        TempStore store;
        auto playlist = makePlaylist("a");
        awaitTask(store.store().saveAccount({.playlist = playlist}));
        const auto favourites = category("a", kFavouritesCategoryId, "Favorites");
        const auto all = category("a", kAllCategoryId, "All channels");
        // The cached list starts with two pseudo-categories and one real category that the
        // download no longer has. The save must keep the first two, drop "Old" and append "New",
        // which makes three.
        playlist->channelCategories = CategoryList{favourites, all, category("a", 1, "Old")};
        awaitTask(store.store().saveCategories({.categories = {category("a", kAllCategoryId, "All channels"), category("a", 2, "New")},
                                  .playlist = playlist,
                                  .type = ContentType::channels}));
        const CategoryList &cached = *playlist->channelCategories;
        QCOMPARE(cached.size(), std::size_t(3));
        // Compares shared pointers, so an equal copy would not pass. The download brings its own
        // "all" entry too, and the cached record has to win over it.
        QCOMPARE(cached[0], favourites); // the same records the screens hold
        QCOMPARE(cached[1], all);
        QCOMPARE(cached[2]->category_id, 2);
        QVERIFY(!playlist->movieCategories); // a type without a cached list stays without one

        // A cached list without pseudo-categories takes those of the download.
        playlist->movieCategories = CategoryList{};
        awaitTask(store.store().saveCategories({.categories = {category("a", kFavouritesCategoryId), category("a", 4)},
                                  .playlist = playlist,
                                  .type = ContentType::vods}));
        QCOMPARE(playlist->movieCategories->size(), std::size_t(2));
        QVERIFY(isFavouritesCategory(*playlist->movieCategories->front()));
    }

    void flagsProgressAndPlaylistDeletion()
    {
        TempStore store;
        auto playlist = makePlaylist("a");
        auto other = makePlaylist("b");
        for (const auto &p : {playlist, other}) {
            const QString id = p->account.list_id;
            awaitTask(store.store().saveAccount({.playlist = p}));
            for (ContentType type : {ContentType::vods, ContentType::series})
                awaitTask(store.store().saveCategories({.categories = categories(id, 1, 2), .playlist = p, .type = type}));
            awaitTask(saveCatalogItemsOf(store.store(), movies(id, 3, 1), p));
            std::vector<SeriesPtr> series;
            for (int i = 1; i <= 3; ++i)
                series.push_back(std::make_shared<Series>(id, i, QStringLiteral("S"), std::nullopt, 2, 100));
            awaitTask(saveCatalogItemsOf(store.store(), series, p));
        }
        // Reads the single value of a one-row, one-column query. SQLite returns integers for sums
        // and counts, and get<double>() converts them, which lets one helper serve flags, counts
        // and progress.
        auto value = [&](const std::string &sql) { return store.query(sql).front().begin()->get<double>(); };

        // Without a stream id the flag applies to all items of that list and type. It is set on
        // three movies and then cleared on movie 2 alone, so the sum is 2, and 0 for "b".
        awaitTask(store.store().updateFavoriteFlag({.listId = "a", .type = ContentType::vods, .flag = true}));
        awaitTask(store.store().updateFavoriteFlag({.listId = "a", .type = ContentType::vods, .flag = false, .streamId = 2}));
        QCOMPARE(value("SELECT SUM(favorite) FROM vods WHERE list_id = 'a'"), 2.0);
        QCOMPARE(value("SELECT favorite FROM vods WHERE list_id = 'a' AND stream_id = 2"), 0.0);
        QCOMPARE(value("SELECT SUM(favorite) FROM vods WHERE list_id = 'b'"), 0.0);

        awaitTask(store.store().updateCategoryHidden({.listId = "a", .type = ContentType::series, .flag = true, .categoryId = 2}));
        // Sums over both playlists, so 1 also shows that category 2 of "b" was left alone. The
        // call without a category id then hides both series categories of "a" and none of "b",
        // giving 2.
        QCOMPARE(value("SELECT SUM(hidden) FROM series_categories"), 1.0);
        awaitTask(store.store().updateCategoryHidden({.listId = "a", .type = ContentType::series, .flag = true}));
        QCOMPARE(value("SELECT SUM(hidden) FROM series_categories"), 2.0);

        awaitTask(store.store().updateContinueWatching(
            {.listId = "a", .type = ContentType::series, .progress = 0.25, .streamId = 1, .season = 2, .episode = 5}));
        // `auto` copies the row, which matters because front() refers into a result that is gone
        // at the end of the statement.
        auto row = store.query("SELECT lastSeasonWatched, lastEpisodeWatched, continueToWatch FROM series "
                               "WHERE list_id = 'a' AND stream_id = 1")
                       .front();
        QCOMPARE(row["lastSeasonWatched"].get<int>(), 2);
        QCOMPARE(row["lastEpisodeWatched"].get<int>(), 5);
        QCOMPARE(row["continueToWatch"].get<double>(), 0.25);
        // A season without an episode is not stored: the season stays 2 although 3 is passed,
        // while the progress still changes to 0.5.
        awaitTask(store.store().updateContinueWatching(
            {.listId = "a", .type = ContentType::series, .progress = 0.5, .streamId = 1, .season = 3}));
        row = store.query("SELECT lastSeasonWatched, continueToWatch FROM series WHERE list_id = 'a' AND stream_id = 1")
                  .front();
        QCOMPARE(row["lastSeasonWatched"].get<int>(), 2);
        QCOMPARE(row["continueToWatch"].get<double>(), 0.5);
        // No stream id, so all movies of "a" get the progress; MIN would reveal one that was
        // missed. The season and episode passed for a movie do not keep the progress from being
        // written.
        awaitTask(store.store().updateContinueWatching(
            {.listId = "a", .type = ContentType::vods, .progress = 0.75, .season = 9, .episode = 9}));
        QCOMPARE(value("SELECT MIN(continueToWatch) FROM vods WHERE list_id = 'a'"), 0.75);

        // Checks each table that received rows, for both lists: nothing may remain of "a", and "b"
        // must still have its rows.
        awaitTask(store.store().deletePlaylistRows({.listId = "a"}));
        for (const char *table : {"account", "vods_categories", "series_categories", "vods", "series"}) {
            QCOMPARE(value(std::string("SELECT COUNT(*) FROM ") + table + " WHERE list_id = 'a'"), 0.0);
            QVERIFY(value(std::string("SELECT COUNT(*) FROM ") + table + " WHERE list_id = 'b'") > 0);
        }
    }

    // The store's writes leave exactly the rows and schema that replacing every row left,
    // after a first download (written without the secondary indexes) and after a refresh.
    void writesLeaveTheRowsAndSchemaOfAReplace()
    {
        TempStore store;
        // Uses the same connection setup and table creation as the store, so a difference between
        // the two dumps comes from the writes and not from how the databases were opened.
        const auto reference = awaitTask(CatalogDatabase::open(store.dir() + QStringLiteral("/reference.db"), 1,
                                                               &configureStoreConnection, &createStoreTables));
        const std::vector<ContentType> types{ContentType::channels, ContentType::vods, ContentType::series};
        for (const QString &id : {QStringLiteral("b"), QStringLiteral("a")}) {
            auto playlist = makePlaylist(id);
            awaitTask(store.store().saveAccount({.playlist = playlist}));
            awaitTask(reference->insert(StoreTable::Account, accountToJson(playlist->account)));
            for (ContentType type : types) {
                const CategoryList list = categories(id, 1, 2);
                awaitTask(store.store().saveCategories({.categories = list, .playlist = playlist, .type = type}));
                DbBatch batch;
                for (const auto &c : list)
                    batch.insert(categoryStoreTable(type), categoryToStoreRow(*c));
                awaitTask(reference->commit(std::move(batch)));
                // Another playlist's few rows first, then a first download that outnumbers them.
                const auto items = mixedItems(type, id, false, id == QStringLiteral("b") ? 20 : 1200);
                awaitTask(store.store().saveCatalogItems({.type = type, .items = items, .playlist = playlist}));
                replaceSave(*reference, type, items, id);
            }
        }
        QCOMPARE(dump(store.db()), dump(*reference));

        // The viewer's flags and progress, then a refresh: rows return to the download's values.
        for (CatalogDatabase *db : {&store.db(), reference.get()}) {
            for (const char *table : {"channels", "vods", "series"})
                awaitTask(db->execute(std::string("UPDATE ") + table
                                      + " SET favorite = 1, continueToWatch = 0.25 WHERE stream_id % 4 = 0"));
            awaitTask(db->execute("UPDATE series SET lastSeasonWatched = 3, lastEpisodeWatched = 2 WHERE stream_id % 3 = 0"));
        }
        auto playlist = makePlaylist("a");
        for (ContentType type : types) {
            const auto items = mixedItems(type, "a", true);
            awaitTask(store.store().saveCatalogItems({.type = type, .items = items, .playlist = playlist}));
            replaceSave(*reference, type, items, "a");
        }
        QCOMPARE(dump(store.db()), dump(*reference));
        // The dumps alone would also match if both sides went wrong in the same way, so two
        // results are checked by value: the later duplicate wins for id 700, and id 500, refused
        // with category 99, keeps its old row in category 2.
        QCOMPARE(store.query("SELECT name FROM vods WHERE list_id = 'a' AND stream_id = 700").front()["name"].get<std::string>(),
                 std::string("Twice"));
        QCOMPARE(store.query("SELECT category_id FROM vods WHERE list_id = 'a' AND stream_id = 500").front()["category_id"].get<int>(), 2);
    }

    void firstDownloadWithoutIndexesKeepsQueriesRightAndLosesNoIndex()
    {
        TempStore store;
        auto playlist = makePlaylist("a");
        auto other = makePlaylist("b");
        for (const auto &p : {playlist, other}) {
            awaitTask(store.store().saveAccount({.playlist = p}));
            awaitTask(store.store().saveCategories({.categories = categories(p->account.list_id, 1, 1), .playlist = p,
                                      .type = ContentType::vods}));
        }
        auto few = movies("b", 10, 1);
        for (auto &movie : few)
            movie->name = QStringLiteral("Star ") + movie->name;
        awaitTask(saveCatalogItemsOf(store.store(), few, other));
        // Counts only indexes made by CREATE INDEX: those SQLite makes itself for primary keys and
        // unique columns have no sql text and cannot be dropped.
        const auto indexCount = [&] {
            return store.query("SELECT COUNT(*) AS n FROM sqlite_master WHERE type = 'index' AND tbl_name = 'vods'"
                               " AND sql IS NOT NULL").front()["n"].get<int>();
        };
        QCOMPARE(indexCount(), 7);

        const int before = store.db().batchesCommitted();
        // The task is kept instead of awaited, so the save goes on while the event loop runs in
        // the check below. 40,000 rows take 400 batches, which leaves plenty of work after the
        // second one for the checks made in between.
        QCoro::Task<void> save = saveCatalogItemsOf(store.store(), movies("a", 40000, 1), playlist);
        // Between two of its batches: the indexes are gone, the other playlist's pages are not.
        QTRY_VERIFY_WITH_TIMEOUT(store.db().batchesCommitted() - before >= 2, 60000);
        QCOMPARE(indexCount(), 0);
        // The search text is lower case and the names begin with "Star", so this also needs
        // matching that ignores case. Both queries must find the ten movies of "b" while the vods
        // indexes are absent.
        QCOMPARE(awaitTask(queryPlaylistMovies(store.store(), other, {.search = QStringLiteral("star")})).size(), std::size_t(10));
        QCOMPARE(awaitTask(queryPlaylistMovies(store.store(), other, {.limit = 100, .categoryId = -1})).size(), std::size_t(10));
        // The save must be finished before the counts: only then are all seven indexes back and
        // all 40,000 rows stored beside the ten of "b".
        awaitTask(std::move(save));
        QCOMPARE(indexCount(), 7);
        QCOMPARE(store.count("vods"), 40010);

        // A run that ended in between: the next open builds what is missing.
        store.execute("DROP INDEX vods_name_sort; DROP INDEX vods_position; DROP INDEX vods_categories_position");
        store.reopen();
        QCOMPARE(indexCount(), 7);
        QCOMPARE(store.query("SELECT COUNT(*) AS n FROM sqlite_master WHERE name = 'vods_categories_position'")
                     .front()["n"].get<int>(), 1);
    }
};

// The class is declared in a .cpp file, so the .moc include that follows is needed to bring in the
// meta-object code through which Qt Test finds the slots.
TARNOVELLE_TEST(CatalogStoreWritesTest)
#include "tst_catalog_store_writes.moc"
