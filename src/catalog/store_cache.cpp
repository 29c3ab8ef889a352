/*
 * Sets the open connection's page cache; SQLite reads the negative number as KiB, not as pages.
 */
#include "catalog/sqlite_catalog_store.h"

#include <string>

namespace tarnovelle {

QCoro::Task<void> SqliteCatalogStore::setCacheSize(int kib)
{
    if (!m_db)
        co_return;
    const std::shared_ptr<CatalogDatabase> held = m_db;
    co_await held->execute("PRAGMA cache_size = -" + std::to_string(kib));
}

} // namespace tarnovelle
