#include "catalog/store_cache.h"

#include "catalog/sqlite_catalog_store.h"

#include <string>

namespace tarnovelle {

QCoro::Task<void> setStoreCacheSize(CatalogStore &store, int kib)
{
    // Only an SQLite store has a page cache.
    const auto *sqlite = dynamic_cast<const SqliteCatalogStore *>(&store);
    if (!sqlite || !sqlite->isOpen())
        co_return;
    const std::shared_ptr<CatalogDatabase> db = sqlite->connection();
    co_await db->execute("PRAGMA cache_size = -" + std::to_string(kib));
}

} // namespace tarnovelle
