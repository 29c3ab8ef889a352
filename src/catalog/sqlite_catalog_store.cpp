/*
 * Passes the catalogue store's operations on to free functions, one function for each method. The
 * methods here are plain functions, not coroutines: each hands its arguments over and returns the
 * task it gets back, so the caller awaits the inner task directly and no extra coroutine frame
 * lies between. Only open() uses state of this object, the path kept by the constructor; the other
 * calls pass on nothing but their arguments.
 */
#include "catalog/sqlite_catalog_store.h"

#include "catalog/epg_store.h"

namespace tarnovelle {

// Only keeps the path; the file is not touched until open() is called.
SqliteCatalogStore::SqliteCatalogStore(QString path) : m_path(std::move(path)) {}

QCoro::Task<StoreOpening> SqliteCatalogStore::open() { return openCatalogStoreAt(m_path); }
bool SqliteCatalogStore::tablesWereRebuilt() const { return defaultTablesWereRebuilt(); }

QCoro::Task<void> SqliteCatalogStore::saveAccount(SaveAccountArgs args) { return defaultSaveAccount(std::move(args)); }
QCoro::Task<void> SqliteCatalogStore::saveCatalogItems(SaveCatalogItemsArgs args)
{
    // The parameter ends when this function returns, which can be before the task has finished, so
    // the arguments are moved on; a task that referred to this parameter would outlive it. The
    // same holds for the other methods that take arguments.
    return defaultSaveCatalogItems(std::move(args));
}
QCoro::Task<void> SqliteCatalogStore::saveCategories(SaveCategoriesArgs args)
{
    return defaultSaveCategories(std::move(args));
}
QCoro::Task<void> SqliteCatalogStore::updateFavoriteFlag(UpdateFavoriteFlagArgs args)
{
    return defaultUpdateFavoriteFlag(std::move(args));
}
QCoro::Task<void> SqliteCatalogStore::updateCategoryHidden(UpdateCategoryHiddenArgs args)
{
    return defaultUpdateCategoryHidden(std::move(args));
}
QCoro::Task<void> SqliteCatalogStore::updateContinueWatching(UpdateContinueWatchingArgs args)
{
    return defaultUpdateContinueWatching(std::move(args));
}
QCoro::Task<void> SqliteCatalogStore::deletePlaylistRows(DeletePlaylistRowsArgs args)
{
    return defaultDeletePlaylistRows(std::move(args));
}

QCoro::Task<ChannelRows> SqliteCatalogStore::queryChannelRows(ItemQuery query)
{
    return defaultQueryChannelRows(std::move(query));
}
QCoro::Task<MovieRows> SqliteCatalogStore::queryVodRows(ItemQuery query) { return defaultQueryVodRows(std::move(query)); }
QCoro::Task<SeriesRows> SqliteCatalogStore::querySeriesRows(ItemQuery query)
{
    return defaultQuerySeriesRows(std::move(query));
}
QCoro::Task<CategoryList> SqliteCatalogStore::queryCategoryRows(QString listId, QString label, ContentType type)
{
    return defaultQueryCategoryRows(std::move(listId), std::move(label), type);
}
QCoro::Task<std::vector<PlaylistPtr>> SqliteCatalogStore::loadAllPlaylists() { return defaultLoadAllPlaylists(); }

QCoro::Task<void> SqliteCatalogStore::saveEpgProgrammes(EpgProgrammeList programmes)
{
    return defaultSaveEpgProgrammes(std::move(programmes));
}
QCoro::Task<EpgProgrammeList> SqliteCatalogStore::queryEpgProgrammes(QStringList ids, QDateTime from,
                                                                     std::optional<QDateTime> to)
{
    return defaultQueryEpgProgrammes(std::move(ids), std::move(from), std::move(to));
}
QCoro::Task<void> SqliteCatalogStore::purgeOldEpg() { return defaultPurgeOldEpg(); }

} // namespace tarnovelle
