#pragma once

#include "catalog/catalog_database.h"

#include <functional>
#include <memory>
#include <optional>

namespace tarnovelle {

// The one open connection, set by openCatalogStore and used by every store operation.
inline std::shared_ptr<CatalogDatabase> catalogDatabase;

// The key under which the preferences store keeps the per-family schema versions.
inline constexpr const char *dbVersionKey = "db-version";

// <documents>/Tarnovelle Player/tarnovelle.db
QString catalogStorePath();

// Default implementations of the store operations below.
QCoro::Task<void> defaultOpenCatalogStore();
bool defaultTablesWereRebuilt();

// Opens the store at `path` (the default uses catalogStorePath()), keeps the connection in
// catalogDatabase and runs the version check; what openCatalogStore does, for any file.
QCoro::Task<void> openCatalogStoreAt(QString path);

// Store operations are process-wide function variables: assigning another function changes
// the behaviour for every caller.
inline std::function<QCoro::Task<void>()> openCatalogStore = &defaultOpenCatalogStore;
inline std::function<bool()> tablesWereRebuilt = &defaultTablesWereRebuilt;

// Drops and creates the table families whose stored version differs from the current one
// (all of them when `force` or when no versions are stored), writes the current versions,
// and tells whether any family other than `epg` was rebuilt.
QCoro::Task<bool> checkTableVersions(CatalogDatabase &db, bool force);
// Connection set-up on every open.
QCoro::Task<void> configureStoreConnection(CatalogDatabase &db);
// Creation callback for a file without a schema version.
QCoro::Task<void> createStoreTables(CatalogDatabase &db, int version);

QCoro::Task<void> createAccountTable(CatalogDatabase &db);
QCoro::Task<void> createCategoryTables(CatalogDatabase &db);
QCoro::Task<void> createChannelsTable(CatalogDatabase &db);
QCoro::Task<void> createVodsTable(CatalogDatabase &db);
QCoro::Task<void> createSeriesTable(CatalogDatabase &db);
QCoro::Task<void> createEpgTable(CatalogDatabase &db);
// Creates every secondary index of the item and category tables that is missing.
QCoro::Task<void> createMissingIndexes(CatalogDatabase &db);

// The current version of every family, in the order written to `db-version`.
nlohmann::ordered_json currentTableVersions();

} // namespace tarnovelle
