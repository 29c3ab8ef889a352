#pragma once

#include "catalog/catalog_store_interface.h"

#include <chrono>
#include <memory>

namespace tarnovelle {

// The catalogue store on an SQLite file (by default catalogStorePath()); it owns the one
// connection, opened by open(). Each operation holds the connection until it ends, so a save
// left running in the background keeps its connection when the store is gone; close() ends it.
// The operations are written beside what they use: the schema and opening in
// catalog_store.cpp, the writes in catalog_store_writes.cpp, the reads in store_queries.cpp
// the programme guide in epg_store.cpp and the page cache in store_cache.cpp.
class SqliteCatalogStore : public CatalogStore {
public:
    explicit SqliteCatalogStore(QString path = catalogStorePath());
    ~SqliteCatalogStore() override;
    SqliteCatalogStore(const SqliteCatalogStore &) = delete;
    SqliteCatalogStore &operator=(const SqliteCatalogStore &) = delete;

    QString path() const { return m_path; }
    bool isOpen() const { return bool(m_db); }
    // The open connection; DatabaseError while the store is not open.
    std::shared_ptr<CatalogDatabase> connection() const;
    // Ends the connection as the program ends, waiting at most `limit` and running no event
    // loop: a save running in the background stops between two of its transactions, the log
    // goes into the database file, the connection and its worker end (CatalogDatabase::close).
    // False when the worker had not ended in time. Operations after it fail with
    // DatabaseError until the store is opened again.
    bool close(std::chrono::milliseconds limit = std::chrono::seconds(10));

    // A file SQLite finds damaged (not a database, malformed) is renamed aside with a time
    // stamp, its -wal and -shm files with it, never deleted, and a new empty database takes
    // its place. Other failures (the folder cannot be made, the disk is full) throw
    // DatabaseError.
    QCoro::Task<StoreOpening> open() override;
    bool tablesWereRebuilt() const override;

    QCoro::Task<void> saveAccount(SaveAccountArgs args) override;
    QCoro::Task<void> saveCatalogItems(SaveCatalogItemsArgs args) override;
    QCoro::Task<void> saveCategories(SaveCategoriesArgs args) override;
    QCoro::Task<void> updateFavoriteFlag(UpdateFavoriteFlagArgs args) override;
    QCoro::Task<void> updateCategoryHidden(UpdateCategoryHiddenArgs args) override;
    QCoro::Task<void> updateContinueWatching(UpdateContinueWatchingArgs args) override;
    QCoro::Task<void> deletePlaylistRows(DeletePlaylistRowsArgs args) override;

    QCoro::Task<ChannelRows> queryChannelRows(ItemQuery query) override;
    QCoro::Task<MovieRows> queryVodRows(ItemQuery query) override;
    QCoro::Task<SeriesRows> querySeriesRows(ItemQuery query) override;
    QCoro::Task<CategoryList> queryCategoryRows(QString listId, QString label, ContentType type) override;
    QCoro::Task<StoredPlaylists> loadAllPlaylists() override;

    QCoro::Task<void> saveEpgProgrammes(EpgProgrammeList programmes) override;
    QCoro::Task<EpgProgrammeList> queryEpgProgrammes(QStringList ids, QDateTime from,
                                                     std::optional<QDateTime> to) override;
    QCoro::Task<void> purgeOldEpg() override;
    std::shared_ptr<QSet<QString>> noEpgChannelIds() override { return m_noEpgChannelIds; }

    QCoro::Task<void> setCacheSize(int kib) override;
    QCoro::Task<void> checkpoint() override;

private:
    QString m_path;
    std::shared_ptr<CatalogDatabase> m_db;
    bool m_rebuilt = false;
    std::shared_ptr<QSet<QString>> m_noEpgChannelIds = std::make_shared<QSet<QString>>();
};

} // namespace tarnovelle
