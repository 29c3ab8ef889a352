#pragma once

#include "catalog/catalog_store_interface.h"

namespace tarnovelle {

// The catalogue store on an SQLite file (by default catalogStorePath()).
class SqliteCatalogStore : public CatalogStore {
public:
    explicit SqliteCatalogStore(QString path = catalogStorePath());

    QString path() const { return m_path; }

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
    QCoro::Task<std::vector<PlaylistPtr>> loadAllPlaylists() override;

    QCoro::Task<void> saveEpgProgrammes(EpgProgrammeList programmes) override;
    QCoro::Task<EpgProgrammeList> queryEpgProgrammes(QStringList ids, QDateTime from,
                                                     std::optional<QDateTime> to) override;
    QCoro::Task<void> purgeOldEpg() override;

private:
    QString m_path;
};

} // namespace tarnovelle
