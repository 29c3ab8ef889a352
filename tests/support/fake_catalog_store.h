#pragma once

#include "catalog/sqlite_catalog_store.h"

namespace testsupport {

// A store in front of a real one (a TempStore's): every operation goes to the real store
// unless a test's subclass overrides it, to fail or to record what it was asked, e.g.
//     struct FailingDelete : FakeCatalogStore {
//         using FakeCatalogStore::FakeCatalogStore;
//         QCoro::Task<void> deletePlaylistRows(DeletePlaylistRowsArgs) override { ... throw ...; }
//     } fake(tempStore.store());
class FakeCatalogStore : public tarnovelle::CatalogStore {
public:
    explicit FakeCatalogStore(tarnovelle::CatalogStore &real) : m_real(real) {}

    tarnovelle::CatalogStore &real() { return m_real; }

    QCoro::Task<tarnovelle::StoreOpening> open() override { return m_real.open(); }
    bool tablesWereRebuilt() const override { return m_real.tablesWereRebuilt(); }

    QCoro::Task<void> saveAccount(tarnovelle::SaveAccountArgs args) override
    {
        return m_real.saveAccount(std::move(args));
    }
    QCoro::Task<void> saveCatalogItems(tarnovelle::SaveCatalogItemsArgs args) override
    {
        return m_real.saveCatalogItems(std::move(args));
    }
    QCoro::Task<void> saveCategories(tarnovelle::SaveCategoriesArgs args) override
    {
        return m_real.saveCategories(std::move(args));
    }
    QCoro::Task<void> updateFavoriteFlag(tarnovelle::UpdateFavoriteFlagArgs args) override
    {
        return m_real.updateFavoriteFlag(std::move(args));
    }
    QCoro::Task<void> updateCategoryHidden(tarnovelle::UpdateCategoryHiddenArgs args) override
    {
        return m_real.updateCategoryHidden(std::move(args));
    }
    QCoro::Task<void> updateContinueWatching(tarnovelle::UpdateContinueWatchingArgs args) override
    {
        return m_real.updateContinueWatching(std::move(args));
    }
    QCoro::Task<void> deletePlaylistRows(tarnovelle::DeletePlaylistRowsArgs args) override
    {
        return m_real.deletePlaylistRows(std::move(args));
    }

    QCoro::Task<tarnovelle::ChannelRows> queryChannelRows(tarnovelle::ItemQuery query) override
    {
        return m_real.queryChannelRows(std::move(query));
    }
    QCoro::Task<tarnovelle::MovieRows> queryVodRows(tarnovelle::ItemQuery query) override
    {
        return m_real.queryVodRows(std::move(query));
    }
    QCoro::Task<tarnovelle::SeriesRows> querySeriesRows(tarnovelle::ItemQuery query) override
    {
        return m_real.querySeriesRows(std::move(query));
    }
    QCoro::Task<tarnovelle::CategoryList> queryCategoryRows(QString listId, QString label,
                                                            tarnovelle::ContentType type) override
    {
        return m_real.queryCategoryRows(std::move(listId), std::move(label), type);
    }
    QCoro::Task<tarnovelle::StoredPlaylists> loadAllPlaylists() override { return m_real.loadAllPlaylists(); }

    QCoro::Task<void> saveEpgProgrammes(tarnovelle::EpgProgrammeList programmes) override
    {
        return m_real.saveEpgProgrammes(std::move(programmes));
    }
    QCoro::Task<tarnovelle::EpgProgrammeList> queryEpgProgrammes(QStringList ids, QDateTime from,
                                                                 std::optional<QDateTime> to) override
    {
        return m_real.queryEpgProgrammes(std::move(ids), std::move(from), std::move(to));
    }
    QCoro::Task<void> purgeOldEpg() override { return m_real.purgeOldEpg(); }
    std::shared_ptr<QSet<QString>> noEpgChannelIds() override { return m_real.noEpgChannelIds(); }

    QCoro::Task<void> setCacheSize(int kib) override { return m_real.setCacheSize(kib); }
    QCoro::Task<void> checkpoint() override { return m_real.checkpoint(); }

private:
    tarnovelle::CatalogStore &m_real;
};

// A store that is never opened, for a root or a screen whose test reads and writes nothing of
// the catalogue: the start-up's opening leaves it closed and finds no saved playlist, and its
// start-up clean-up has nothing to do; every other operation fails as on a closed store.
class UnopenedStore : public tarnovelle::SqliteCatalogStore {
public:
    UnopenedStore() : SqliteCatalogStore(QString()) {}

    QCoro::Task<tarnovelle::StoreOpening> open() override { co_return tarnovelle::StoreOpening{}; }
    QCoro::Task<tarnovelle::StoredPlaylists> loadAllPlaylists() override { co_return tarnovelle::StoredPlaylists{}; }
    QCoro::Task<void> purgeOldEpg() override { co_return; }
};

} // namespace testsupport
