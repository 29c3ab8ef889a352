#pragma once

#include "catalog/catalog_database.h"
#include "catalog/catalog_item.h"
#include "catalog/category.h"
#include "catalog/content_type.h"
#include "catalog/playlist.h"

#include <functional>
#include <optional>
#include <vector>

namespace tarnovelle {

// The arguments of the catalogue store's writes (CatalogStore). Each write takes one struct of
// named arguments (designated initialisers). Build the struct as a named local and move it in:
// GCC 12 destroys brace-built temporaries inside a co_await twice.
//   SaveCategoriesArgs args{.categories = list, .playlist = playlist, .type = ContentType::vods};
//   co_await store.saveCategories(std::move(args));

struct SaveAccountArgs {
    PlaylistPtr playlist{};
};

struct SaveCatalogItemsArgs {
    ContentType type{};                   // channels: Channel, vods: Movie, series: Series
    std::vector<CatalogItemPtr> items{};
    PlaylistPtr playlist{};
    // In place of `items`, a download read while it is stored: the ids of all its records in
    // order, and what hands out its next records (none once all are given). It is called on
    // the store's own thread.
    std::vector<qint64> ids{};
    std::function<std::vector<CatalogItemPtr>()> nextItems{};
};

struct SaveCategoriesArgs {
    CategoryList categories{};            // may hold pseudo-categories; they are never stored
    PlaylistPtr playlist{};
    ContentType type{};
};

struct UpdateFavoriteFlagArgs {
    QString listId{};
    ContentType type{};
    bool flag = false;
    std::optional<qint64> streamId{};     // none: every item of the list
};

struct UpdateCategoryHiddenArgs {
    QString listId{};
    ContentType type{};
    bool flag = false;
    std::optional<qint64> categoryId{};   // none: every category of the list and type
};

struct UpdateContinueWatchingArgs {
    QString listId{};
    ContentType type{};
    double progress = 0;
    std::optional<qint64> streamId{};
    std::optional<qint64> season{};       // series only, with episode
    std::optional<qint64> episode{};
};

struct DeletePlaylistRowsArgs {
    QString listId{};
};

// The content type of an item kind.
template <class T>
constexpr ContentType contentTypeOf()
{
    if constexpr (std::is_same_v<T, Channel>)
        return ContentType::channels;
    else if constexpr (std::is_same_v<T, Movie>)
        return ContentType::vods;
    else
        return ContentType::series;
}

// Deletes the rows of `table` whose list_id is `listId` and whose `idColumn` is none of `ids`,
// for any number of ids. `idColumn` is a column name of the program's own.
QCoro::Task<void> deleteRowsNotIn(CatalogDatabase &db, const char *idColumn, std::vector<qint64> ids, QString listId, StoreTable table);

// Bulk writes go in batches of this many rows, each in its own transaction.
inline constexpr std::size_t storeBatchSize = 100;

qint64 itemIdOf(const CatalogItem &item);
qint64 itemIdOf(const Category &category);
bool matchesItemId(qint64 id, const Category &category);
qint64 categoryIdOfRow(const DbRow &row);
inline bool isRealCategory(const Category &category) { return category.category_id >= 0; }
inline bool isFavouritesCategory(const Category &category) { return category.category_id == kFavouritesCategoryId; }
inline bool isContinueWatchingCategory(const Category &category)
{
    return category.category_id == kContinueWatchingCategoryId;
}
void splitByStoredCategory(const CategoryPtr &category, const std::vector<qint64> &storedIds, CategoryList &updates,
                           CategoryList &inserts);
void batchInsertReplace(const CatalogItem &item, DbBatch &batch, StoreTable table);
void batchUpdateCategory(const Category &category, DbBatch &batch, StoreTable table);
inline bool isOtherPlaylist(const Playlist &loaded, const Playlist &deleted)
{
    return loaded.account.list_id != deleted.account.list_id;
}

} // namespace tarnovelle
