#include "catalog/store_cache.h"

#include "catalog/catalog_store.h"

#include <string>

namespace tarnovelle {

QCoro::Task<void> setStoreCacheSize(int kib)
{
    const std::shared_ptr<CatalogDatabase> db = catalogDatabase;
    if (!db)
        co_return;
    co_await db->execute("PRAGMA cache_size = -" + std::to_string(kib));
}

} // namespace tarnovelle
