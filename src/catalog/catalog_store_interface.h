#pragma once
// The catalogue store as the rest of the program sees it: every read and write of the
// catalogue database goes through one CatalogStore, which main owns and hands to the screens.

#include "catalog/catalog_store.h"
#include "catalog/catalog_store_writes.h"
#include "catalog/epg_programme.h"
#include "catalog/store_queries.h"

#include <QCoroTask>
#include <QDateTime>
#include <QSet>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

namespace tarnovelle {

// The store's operations. Writes take one struct of named arguments (designated initialisers);
// build it as a named local and move it in (see catalog_store_writes.h).
class CatalogStore {
public:
    virtual ~CatalogStore() = default;

    // Opens the database, rebuilding the table families whose version changed; a damaged
    // file is kept aside and replaced by a new empty one.
    virtual QCoro::Task<StoreOpening> open() = 0;
    // Whether the last open rebuilt any table family other than `epg`.
    virtual bool tablesWereRebuilt() const = 0;

    virtual QCoro::Task<void> saveAccount(SaveAccountArgs args) = 0;
    virtual QCoro::Task<void> saveCatalogItems(SaveCatalogItemsArgs args) = 0;
    virtual QCoro::Task<void> saveCategories(SaveCategoriesArgs args) = 0;
    virtual QCoro::Task<void> updateFavoriteFlag(UpdateFavoriteFlagArgs args) = 0;
    virtual QCoro::Task<void> updateCategoryHidden(UpdateCategoryHiddenArgs args) = 0;
    virtual QCoro::Task<void> updateContinueWatching(UpdateContinueWatchingArgs args) = 0;
    virtual QCoro::Task<void> deletePlaylistRows(DeletePlaylistRowsArgs args) = 0;

    virtual QCoro::Task<ChannelRows> queryChannelRows(ItemQuery query) = 0;
    virtual QCoro::Task<MovieRows> queryVodRows(ItemQuery query) = 0;
    virtual QCoro::Task<SeriesRows> querySeriesRows(ItemQuery query) = 0;
    virtual QCoro::Task<CategoryList> queryCategoryRows(QString listId, QString label, ContentType type) = 0;
    // The saved playlists with their accounts and counts, and the account rows that could not
    // be read.
    virtual QCoro::Task<StoredPlaylists> loadAllPlaylists() = 0;

    // Stores programmes in batches of 100, each committed in its own transaction; a programme
    // with the same channel id and start replaces the stored one. A failing row is skipped.
    virtual QCoro::Task<void> saveEpgProgrammes(EpgProgrammeList programmes) = 0;
    // The stored programmes of these channels that are still running at `from` (they stop
    // after it) and start at `to` at the latest (`to` defaults to the coming local midnight),
    // asked 100 ids at a time.
    virtual QCoro::Task<EpgProgrammeList> queryEpgProgrammes(QStringList ids, QDateTime from,
                                                             std::optional<QDateTime> to) = 0;
    // Deletes the programmes that started more than five days ago.
    virtual QCoro::Task<void> purgeOldEpg() = 0;

    // Sets the connection's page cache to `kib` KiB (see store_cache.h); shrinking it gives the
    // pages beyond it back at once. A store without a page cache, or not open, does nothing.
    virtual QCoro::Task<void> setCacheSize(int kib) = 0;

    // Writes what the write-ahead log holds into the database file and empties the log, once a
    // download has been stored and as the program ends. A store without a log, or not open,
    // does nothing; a file that cannot be written (a full disk) keeps the log whole.
    virtual QCoro::Task<void> checkpoint() = 0;

    // EPG channel ids that were asked for in a download whose answer held programmes, yet none
    // for that id on the day asked. The set only grows while the store lives, so such an id is
    // not asked again (see fetchEpg); a download still running holds it on.
    virtual std::shared_ptr<QSet<QString>> noEpgChannelIds() = 0;
};

// saveCatalogItems with the type taken from the item kind.
template <class T>
QCoro::Task<void> saveCatalogItemsOf(CatalogStore &store, const std::vector<std::shared_ptr<T>> &items,
                                     PlaylistPtr playlist)
{
    SaveCatalogItemsArgs args{.type = contentTypeOf<T>(),
                              .items = std::vector<CatalogItemPtr>(items.begin(), items.end()),
                              .playlist = std::move(playlist)};
    return store.saveCatalogItems(std::move(args));
}

} // namespace tarnovelle
