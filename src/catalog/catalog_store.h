#pragma once

#include "catalog/catalog_database.h"

#include <QDateTime>

#include <memory>
#include <optional>

namespace tarnovelle {

// The key under which the preferences store keeps the per-family schema versions.
inline constexpr const char *dbVersionKey = "db-version";

// <documents>/Tarnovelle Player/tarnovelle.db
QString catalogStorePath();

// What opening the store tells the viewer: set when the file was damaged, kept aside and
// replaced by a new empty database.
struct StoreOpening {
    std::optional<QString> damagedFileKeptAs;
};

// The names the damaged file and its companions are kept under: "<name>.damaged-<stamp>.db",
// with "-wal" and "-shm" after it as SQLite expects; a number is added when the name is taken.
QString damagedStorePath(const QString &path, const QDateTime &when);

// The viewer's text for a database that had to be set aside.
QString damagedStoreMessage(const QString &keptAs);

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
