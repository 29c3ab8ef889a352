#include "catalog/catalog_store_writes.h"

#include "catalog/account.h"
#include "catalog/catalog_store.h"

#include <algorithm>

namespace tarnovelle {

namespace {

CatalogDatabase &database()
{
    if (!catalogDatabase)
        throw DatabaseError("the catalogue store is not open");
    return *catalogDatabase;
}

// Commits operations in batches of storeBatchSize, each awaited before the next is built, so
// a large download never sits in memory as rows all at once.
template <class List, class Add>
QCoro::Task<void> commitInBatches(const List &list, Add add)
{
    for (std::size_t start = 0; start < list.size(); start += storeBatchSize) {
        DbBatch batch;
        const std::size_t end = std::min(list.size(), start + storeBatchSize);
        for (std::size_t i = start; i < end; ++i)
            add(*list[i], batch);
        co_await database().commit(std::move(batch));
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

QCoro::Task<void> deleteRowsNotIn(const char *idColumn, std::vector<qint64> ids, QString listId, StoreTable table)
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
    co_await database().execute(std::move(sql), std::move(params));
}

QCoro::Task<void> defaultSaveAccount(SaveAccountArgs args)
{
    const Account &account = args.playlist->account;
    DbParams key{dbText(account.list_id)};
    const DbRows found = co_await database().query("SELECT list_id FROM account WHERE list_id = ? ", key);
    DbRow row = accountToJson(account);
    if (found.empty())
        co_await database().insert(StoreTable::Account, std::move(row));
    else
        co_await database().update(StoreTable::Account, std::move(row), "list_id = ?", std::move(key));
}

QCoro::Task<void> defaultSaveCatalogItems(SaveCatalogItemsArgs args)
{
    const StoreTable table = itemStoreTable(args.type);
    std::vector<qint64> ids;
    ids.reserve(args.items.size());
    for (const auto &item : args.items)
        ids.push_back(itemIdOf(*item));
    co_await deleteRowsNotIn("stream_id", std::move(ids), args.playlist->account.list_id, table);
    auto insertItem = [table](const CatalogItem &item, DbBatch &batch) { batchInsertReplace(item, batch, table); };
    co_await commitInBatches(args.items, std::move(insertItem));
}

QCoro::Task<void> defaultSaveCategories(SaveCategoriesArgs args)
{
    const StoreTable table = categoryStoreTable(args.type);
    const QString listId = args.playlist->account.list_id;

    CategoryList real;
    for (const auto &category : args.categories) {
        if (isRealCategory(*category))
            real.push_back(category);
    }

    std::string sql = std::string("SELECT category_id FROM ") + tableName(table) + " WHERE list_id = ? ";
    DbParams params{dbText(listId)};
    const DbRows rows = co_await database().query(std::move(sql), std::move(params));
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
    co_await deleteRowsNotIn("category_id", std::move(keep), listId, table);

    auto updateCategory = [table](const Category &category, DbBatch &batch) { batchUpdateCategory(category, batch, table); };
    co_await commitInBatches(updates, std::move(updateCategory));
    auto insertCategory = [table](const Category &category, DbBatch &batch) {
        batch.insert(table, categoryToStoreRow(category), ConflictRule::Ignore);
    };
    co_await commitInBatches(inserts, std::move(insertCategory));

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

QCoro::Task<void> defaultUpdateFavoriteFlag(UpdateFavoriteFlagArgs args)
{
    std::string sql = std::string("UPDATE ") + tableWord(args.type) + " SET favorite = ? WHERE list_id = ? ";
    DbParams params{args.flag ? 1 : 0, dbText(args.listId)};
    if (args.streamId) {
        sql += " AND stream_id = ? ";
        params.push_back(*args.streamId);
    }
    co_await database().execute(std::move(sql), std::move(params));
}

QCoro::Task<void> defaultUpdateCategoryHidden(UpdateCategoryHiddenArgs args)
{
    std::string sql = std::string("UPDATE ") + categoryTable(args.type) + " SET hidden = ? WHERE list_id = ? ";
    DbParams params{args.flag ? 1 : 0, dbText(args.listId)};
    if (args.categoryId) {
        sql += " AND category_id = ? ";
        params.push_back(*args.categoryId);
    }
    co_await database().execute(std::move(sql), std::move(params));
}

QCoro::Task<void> defaultUpdateContinueWatching(UpdateContinueWatchingArgs args)
{
    const std::string table = tableWord(args.type);
    if (args.type != ContentType::series) {
        args.season.reset();
        args.episode.reset();
    }
    std::string sql;
    DbParams params;
    if (!args.season || !args.episode) {
        sql = "UPDATE " + table + " SET continueToWatch = ? WHERE list_id = ? ";
        params = {args.progress, dbText(args.listId)};
        if (args.streamId) {
            sql += " AND stream_id = ? ";
            params.push_back(*args.streamId);
        }
    } else {
        sql = "UPDATE " + table
            + " SET lastSeasonWatched = ?, lastEpisodeWatched = ? , continueToWatch = ?\n     WHERE list_id = ?  ";
        params = {*args.season, *args.episode, args.progress, dbText(args.listId)};
        if (args.streamId) {
            sql += " AND stream_id = ? ";
            params.push_back(*args.streamId);
        }
        sql += " ";
    }
    co_await database().execute(std::move(sql), std::move(params));
}

QCoro::Task<void> defaultDeletePlaylistRows(DeletePlaylistRowsArgs args)
{
    DbParams params{dbText(args.listId)};
    co_await database().execute("DELETE FROM account WHERE list_id = ?", std::move(params));
}

} // namespace tarnovelle
