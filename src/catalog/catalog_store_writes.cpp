#include "catalog/catalog_store_writes.h"

#include "catalog/account.h"
#include "catalog/catalog_store.h"
#include "catalog/sqlite_catalog_store.h"
#include "catalog/freed_memory.h"
#include "catalog/item_columns.h"
#include "catalog/item_upsert.h"

#include <algorithm>
#include <exception>

namespace tarnovelle {

namespace {

// Commits operations in batches of storeBatchSize, each awaited before the next is built, so
// a large download never sits in memory as rows all at once.
template <class List, class Add>
QCoro::Task<void> commitInBatches(CatalogDatabase &db, const List &list, Add add)
{
    for (std::size_t start = 0; start < list.size(); start += storeBatchSize) {
        DbBatch batch;
        const std::size_t end = std::min(list.size(), start + storeBatchSize);
        for (std::size_t i = start; i < end; ++i)
            add(*list[i], batch);
        co_await db.commit(std::move(batch));
    }
}

} // namespace

qint64 itemIdOf(const CatalogItem &item) { return item.stream_id; }
qint64 itemIdOf(const Category &category) { return category.category_id; }

bool matchesItemId(qint64 id, const Category &category) { return id == category.category_id; }

qint64 categoryIdOfRow(const DbRow &row)
{
    const auto it = row.find("category_id");
    if (it == row.end() || !it->is_number_integer())
        throw DatabaseError("a category row without an integer category_id");
    return it->get<qint64>();
}

void splitByStoredCategory(const CategoryPtr &category, const std::vector<qint64> &storedIds, CategoryList &updates,
                           CategoryList &inserts)
{
    const bool stored = std::any_of(storedIds.begin(), storedIds.end(),
                                    [&](qint64 id) { return matchesItemId(id, *category); });
    (stored ? updates : inserts).push_back(category);
}

void batchInsertReplace(const CatalogItem &item, DbBatch &batch, StoreTable table)
{
    batch.insert(table, item.toStoreRow(), ConflictRule::Replace);
}

void batchUpdateCategory(const Category &category, DbBatch &batch, StoreTable table)
{
    batch.update(table, categoryToStoreRow(category), "list_id = ? AND category_id = ?",
                 {dbText(category.list_id), category.category_id}, ConflictRule::Ignore);
}

// An update of columns of a list's rows: of the row whose key column holds `key`, or, without
// one, of every row of the list. Every synchronisation writes the whole list first, so rows
// that already hold the values are left unwritten, with their index entries.
struct ColumnValue {
    const char *column;
    DbValue value;
};

struct ListUpdate {
    std::string sql;
    DbParams params;
};

ListUpdate updateOfList(const std::string &table, std::vector<ColumnValue> columns, const QString &listId,
                        const char *keyColumn, std::optional<qint64> key)
{
    std::string sets, names, marks;
    DbParams values;
    for (ColumnValue &column : columns) {
        const char *separator = values.empty() ? "" : ", ";
        sets += separator + std::string(column.column) + " = ?";
        names += separator + std::string(column.column);
        marks += separator + std::string("?");
        values.push_back(std::move(column.value));
    }
    ListUpdate update{"UPDATE " + table + " SET " + sets + " WHERE list_id = ?", values};
    update.params.push_back(dbText(listId));
    if (key) {
        update.sql += " AND " + std::string(keyColumn) + " = ?";
        update.params.push_back(*key);
    } else {
        update.sql += values.size() == 1 ? " AND " + names + " IS NOT ?" : " AND (" + names + ") IS NOT (" + marks + ")";
        update.params.insert(update.params.end(), values.begin(), values.end());
    }
    return update;
}

QCoro::Task<void> deleteRowsNotIn(CatalogDatabase &db, const char *idColumn, std::vector<qint64> ids, QString listId, StoreTable table)
{
    const std::string column = idColumn;
    // (Statement and parameters are built before the co_await: GCC 12 miscompiles braced
    // lists inside a co_await expression.)
    std::string sql;
    DbParams params{dbText(listId)};
    if (ids.empty()) {
        sql = std::string("DELETE FROM ") + tableName(table) + " WHERE list_id = ?;";
    } else {
        // One bound JSON array instead of one parameter per id: a large panel has more ids
        // than SQLite lets one statement bind, and the delete must stay exact.
        sql = std::string("DELETE FROM ") + tableName(table) + " WHERE list_id = ? AND " + column
            + " NOT IN (SELECT value FROM json_each(?))";
        params.push_back(nlohmann::ordered_json(ids).dump());
    }
    co_await db.execute(std::move(sql), std::move(params));
}

QCoro::Task<void> SqliteCatalogStore::saveAccount(SaveAccountArgs args)
{
    const std::shared_ptr<CatalogDatabase> db = connection();
    const Account &account = args.playlist->account;
    DbParams key{dbText(account.list_id)};
    const DbRows found = co_await db->query("SELECT list_id FROM account WHERE list_id = ? ", key);
    DbRow row = accountToJson(account);
    if (found.empty())
        co_await db->insert(StoreTable::Account, std::move(row));
    else
        co_await db->update(StoreTable::Account, std::move(row), "list_id = ?", std::move(key));
}

namespace {

// A download this large into a table that holds none of the playlist's rows, and at most a
// quarter as many of other playlists, is written without the table's secondary indexes: they
// are built afterwards in one sorted pass instead of entry by entry in every commit.
constexpr std::size_t kIndexRebuildMinimumRows = 1000;

QCoro::Task<bool> dropIndexesForFirstDownload(CatalogDatabase &db, ContentType type, const QString &listId, std::size_t rows)
{
    if (rows < kIndexRebuildMinimumRows)
        co_return false;
    const ItemTableLayout &layout = itemTableLayout(type);
    const std::string table = tableName(layout.table);
    std::string sql = "SELECT EXISTS (SELECT 1 FROM " + table + " WHERE list_id = ?) AS own, (SELECT COUNT(*) FROM "
        + table + ") AS total";
    DbParams params{dbText(listId)};
    const DbRows counts = co_await db.query(std::move(sql), std::move(params));
    const qint64 own = counts.front().value("own", qint64(1));
    const qint64 total = counts.front().value("total", qint64(0));
    if (own != 0 || std::size_t(total) * 4 > rows)
        co_return false;
    std::string drops;
    for (const TableIndex &index : layout.indexes)
        drops += std::string("DROP INDEX IF EXISTS ") + index.name + ";";
    co_await db.execute(std::move(drops));
    co_return true;
}

// The state of one save, owned by its batches on the worker.
// Records let go by a save between two returns of their memory to the system.
constexpr std::size_t kReturnMemoryEveryRecords = 10000;

struct ItemWriteRun {
    ContentType type;
    std::vector<CatalogItemPtr> items;
    std::function<std::vector<CatalogItemPtr>()> nextItems;   // refills `items` once written
    std::size_t next = 0;
    std::unique_ptr<ItemUpsert> upsert;
    std::size_t releasedSinceReturn = 0;

    // Whether a record is left to write, asking for the next records when these are written.
    bool hasNext()
    {
        while (next == items.size() && nextItems) {
            items = nextItems();
            next = 0;
            if (items.empty())
                nextItems = nullptr;
        }
        return next < items.size();
    }
};

} // namespace

QCoro::Task<void> SqliteCatalogStore::saveCatalogItems(SaveCatalogItemsArgs args)
{
    const std::shared_ptr<CatalogDatabase> db = connection();
    const StoreTable table = itemStoreTable(args.type);
    const QString listId = args.playlist->account.list_id;
    std::vector<qint64> ids;
    if (args.nextItems) {
        ids = std::move(args.ids);
    } else {
        ids.reserve(args.items.size());
        for (const auto &item : args.items)
            ids.push_back(itemIdOf(*item));
    }
    const std::size_t count = ids.size();
    co_await deleteRowsNotIn(*db, "stream_id", std::move(ids), listId, table);
    if (count == 0)
        co_return;
    const bool indexesDropped = co_await dropIndexesForFirstDownload(*db, args.type, listId, count);

    // Each batch is built and committed on the worker from the records themselves, with one
    // prepared statement for the whole save.
    auto run = std::make_shared<ItemWriteRun>(
        ItemWriteRun{args.type, std::move(args.items), std::move(args.nextItems), 0, nullptr});
    std::function<bool(sqlite3 *)> fill = [run](sqlite3 *db) {
        if (!run->upsert)
            run->upsert = std::make_unique<ItemUpsert>(db, run->type);
        for (std::size_t written = 0; written < storeBatchSize && run->hasNext(); ++written, ++run->next) {
            run->upsert->write(*run->items[run->next]);
            // A record nobody else holds (a sync hands its download over) goes once written,
            // and its memory back to the system now and then, so that a large download
            // shrinks while it is stored and the database's cache can grow into the room.
            if (run->items[run->next].use_count() == 1)
                ++run->releasedSinceReturn;
            run->items[run->next].reset();
        }
        if (run->releasedSinceReturn >= kReturnMemoryEveryRecords) {
            run->releasedSinceReturn = 0;
            returnFreedMemory();
        }
        const bool more = run->hasNext();
        if (!more)
            run->upsert.reset();
        return more;
    };
    std::exception_ptr failure;
    try {
        co_await db->commitInTurns(std::move(fill));
    } catch (...) {
        failure = std::current_exception();
    }
    if (indexesDropped)
        co_await createMissingIndexes(*db);
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<void> SqliteCatalogStore::saveCategories(SaveCategoriesArgs args)
{
    const std::shared_ptr<CatalogDatabase> db = connection();
    const StoreTable table = categoryStoreTable(args.type);
    const QString listId = args.playlist->account.list_id;

    CategoryList real;
    for (const auto &category : args.categories) {
        if (isRealCategory(*category))
            real.push_back(category);
    }

    std::string sql = std::string("SELECT category_id FROM ") + tableName(table) + " WHERE list_id = ? ";
    DbParams params{dbText(listId)};
    const DbRows rows = co_await db->query(std::move(sql), std::move(params));
    std::vector<qint64> storedIds;
    storedIds.reserve(rows.size());
    for (const auto &row : rows)
        storedIds.push_back(categoryIdOfRow(row));
    CategoryList updates;
    CategoryList inserts;
    for (const auto &category : real)
        splitByStoredCategory(category, storedIds, updates, inserts);

    std::vector<qint64> keep;
    keep.reserve(updates.size());
    for (const auto &category : updates)
        keep.push_back(itemIdOf(*category));
    co_await deleteRowsNotIn(*db, "category_id", std::move(keep), listId, table);

    auto updateCategory = [table](const Category &category, DbBatch &batch) { batchUpdateCategory(category, batch, table); };
    co_await commitInBatches(*db, updates, std::move(updateCategory));
    auto insertCategory = [table](const Category &category, DbBatch &batch) {
        batch.insert(table, categoryToStoreRow(category), ConflictRule::Ignore);
    };
    co_await commitInBatches(*db, inserts, std::move(insertCategory));

    std::optional<CategoryList> &cached = args.playlist->categoriesOf(args.type);
    if (cached) {
        // The pseudo-categories (All, Favorites, Continue to watch) are never stored, but the
        // screens show them from this list: keep the ones it holds, else take the given ones.
        CategoryList pseudo;
        for (const auto &category : *cached) {
            if (!isRealCategory(*category))
                pseudo.push_back(category);
        }
        if (pseudo.empty()) {
            for (const auto &category : args.categories) {
                if (!isRealCategory(*category))
                    pseudo.push_back(category);
            }
        }
        pseudo.insert(pseudo.end(), real.begin(), real.end());
        *cached = std::move(pseudo);
    }
}

QCoro::Task<void> SqliteCatalogStore::updateFavoriteFlag(UpdateFavoriteFlagArgs args)
{
    const std::shared_ptr<CatalogDatabase> db = connection();
    ListUpdate update = updateOfList(tableWord(args.type), {{"favorite", args.flag ? 1 : 0}}, args.listId,
                                     "stream_id", args.streamId);
    co_await db->execute(std::move(update.sql), std::move(update.params));
}

QCoro::Task<void> SqliteCatalogStore::updateCategoryHidden(UpdateCategoryHiddenArgs args)
{
    const std::shared_ptr<CatalogDatabase> db = connection();
    ListUpdate update = updateOfList(categoryTable(args.type), {{"hidden", args.flag ? 1 : 0}}, args.listId,
                                     "category_id", args.categoryId);
    co_await db->execute(std::move(update.sql), std::move(update.params));
}

QCoro::Task<void> SqliteCatalogStore::updateContinueWatching(UpdateContinueWatchingArgs args)
{
    const std::shared_ptr<CatalogDatabase> db = connection();
    std::vector<ColumnValue> columns;
    // Only a series keeps the season and episode watched last.
    if (args.type == ContentType::series && args.season && args.episode)
        columns = {{"lastSeasonWatched", *args.season}, {"lastEpisodeWatched", *args.episode}};
    columns.push_back({"continueToWatch", args.progress});
    ListUpdate update = updateOfList(tableWord(args.type), std::move(columns), args.listId, "stream_id", args.streamId);
    co_await db->execute(std::move(update.sql), std::move(update.params));
}

QCoro::Task<void> SqliteCatalogStore::deletePlaylistRows(DeletePlaylistRowsArgs args)
{
    const std::shared_ptr<CatalogDatabase> db = connection();
    DbParams params{dbText(args.listId)};
    co_await db->execute("DELETE FROM account WHERE list_id = ?", std::move(params));
}

} // namespace tarnovelle
