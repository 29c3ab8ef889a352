#include "catalog/catalog_store.h"
#include "catalog/disk_space.h"
#include "catalog/store_cache.h"

#include "catalog/sqlite_catalog_store.h"

#include "catalog/item_columns.h"
#include "catalog/json_text.h"
#include "catalog/logging.h"
#include "catalog/preferences_store.h"
#include "catalog/private_folder.h"
#include "core/clock.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <sqlite3.h>

namespace tarnovelle {

namespace {

const char *const accountTableSql = R"(CREATE TABLE account (
  list_id TEXT PRIMARY KEY,
  dns TEXT,
  username TEXT,
  password TEXT,
  tarnovelle INTEGER DEFAULT 0,
  expiry INTEGER,
  lastChecked INTEGER,
  timeShift INTEGER DEFAULT 1 NOT NULL,
  maxConnections INTEGER DEFAULT 1 NOT NULL,
  message TEXT,
  playlistName TEXT,
  logo TEXT,
  dummyEpg TEXT,
  status INTEGER DEFAULT 3,
  color TEXT,
  allowCustomization INTEGER DEFAULT 0,
  language TEXT,
  lastUpdate INTEGER
);)";

std::string categoryTableSql(const std::string &word)
{
    return "CREATE TABLE " + word + "_categories (\n"
           "  list_id TEXT NOT NULL,\n"
           "  category_id INTEGER NOT NULL,\n"
           "  position INTEGER NOT NULL,\n"
           "  category_name TEXT NOT NULL,\n"
           "  hidden INTEGER NOT NULL DEFAULT 0,\n"
           "  child INTEGER DEFAULT 0,\n"
           "  PRIMARY KEY (list_id, category_id),\n"
           "  FOREIGN KEY(list_id) REFERENCES account(list_id) ON DELETE CASCADE\n"
           ");\n"
           "CREATE INDEX "
        + word + "_categories_position ON " + word + "_categories (list_id, position);";
}

std::string countViewSql(const std::string &word)
{
    return "CREATE VIEW " + word + "_categories_count AS SELECT list_id, category_id, COUNT(list_id) as counter FROM "
        + word + " GROUP BY list_id, category_id;";
}

const char *const epgTableSql = R"(CREATE TABLE epg (
  id TEXT NOT NULL,
  title TEXT,
  description TEXT,
  start INTEGER NOT NULL,
  stop INTEGER NOT NULL,
  sub_title TEXT,
  icon TEXT,
  actors TEXT,
  directors TEXT,
  producers TEXT,
  writers TEXT,
  season INTEGER,
  episode INTEGER,
  rating TEXT,
  release_date TEXT,
  categories TEXT,
  PRIMARY KEY (id, start)
);)";

bool differs(const nlohmann::ordered_json &stored, const char *family)
{
    const auto current = currentTableVersions();
    if (!stored.is_object() || !stored.contains(family))
        return true;
    return stored.at(family) != current.at(family);
}

} // namespace

nlohmann::ordered_json currentTableVersions()
{
    nlohmann::ordered_json versions = nlohmann::ordered_json::object();
    versions["chs"] = 1;
    versions["vods"] = 1;
    versions["series"] = 1;
    versions["categories"] = 1;
    versions["account"] = 1;
    versions["epg"] = 1;
    return versions;
}

QString catalogStorePath()
{
    QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (documents.isEmpty())
        documents = QDir::homePath();
    return QDir(QDir(documents).filePath(QStringLiteral("Tarnovelle Player"))).filePath(QStringLiteral("tarnovelle.db"));
}

namespace {

bool isDamage(const DatabaseError &error)
{
    const int primary = error.code & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

// An open connection and whether opening it rebuilt a table family other than `epg`.
struct CheckedConnection {
    std::shared_ptr<CatalogDatabase> db;
    bool rebuilt = false;
};

QCoro::Task<CheckedConnection> openAndCheck(QString path)
{
    CheckedConnection opened;
    opened.db = co_await CatalogDatabase::open(path, 1, &configureStoreConnection, &createStoreTables);
    // The schema and the accounts are read now, so that a damaged file shows itself here and
    // not as a first start further on.
    co_await opened.db->query("SELECT count(*) FROM sqlite_master");
    co_await opened.db->query("SELECT count(*) FROM account");
    // SQLite has read the file with its write-ahead log: from now on a close may checkpoint.
    co_await opened.db->allowCheckpointOnClose();
    opened.rebuilt = co_await checkTableVersions(*opened.db, false);
    // A first download drops a table's secondary indexes while it writes; a run that ended in
    // between gets them back here.
    co_await createMissingIndexes(*opened.db);
    co_return opened;
}

// A failure to open the store on a disk without room is that, whatever SQLite called it
// (growing the -shm file there fails as an I/O error): DiskFullError names the folder.
[[noreturn]] void throwAsFullDisk(const DatabaseError &error, const QString &path)
{
    if (error.diskFull() || diskIsFull(path))
        throw DiskFullError(QDir::toNativeSeparators(QFileInfo(path).absolutePath()), error.what(), error.code);
    throw error;
}

// Renames the damaged file and its companions; the database file itself must move.
QString setDamagedStoreAside(const QString &path)
{
    const QString keptAs = damagedStorePath(path, Clock::instance().now());
    if (!QFile::rename(path, keptAs))
        throw DatabaseError("the damaged database " + path.toStdString() + " cannot be renamed");
    makeFilePrivate(keptAs);
    for (const char *suffix : {"-wal", "-shm", "-journal"}) {
        const QString companion = path + QLatin1String(suffix);
        if (QFile::exists(companion) && QFile::rename(companion, keptAs + QLatin1String(suffix)))
            makeFilePrivate(keptAs + QLatin1String(suffix));
    }
    return keptAs;
}

} // namespace

QString damagedStorePath(const QString &path, const QDateTime &when)
{
    const QFileInfo info(path);
    const QString stem = info.dir().filePath(info.completeBaseName() + QStringLiteral(".damaged-")
                                             + when.toString(QStringLiteral("yyyyMMdd-HHmmss")));
    const QString suffix = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
    QString candidate = stem + suffix;
    for (int n = 2; QFile::exists(candidate) || QFile::exists(candidate + QStringLiteral("-wal")); ++n)
        candidate = stem + QLatin1Char('-') + QString::number(n) + suffix;
    return candidate;
}

QString damagedStoreMessage(const QString &keptAs)
{
    return QStringLiteral("Tarnovelle Player could not read its database, so it has started with a new, empty "
                          "one. Sign in again to add your playlists.\n\nThe damaged file was kept as:\n%1")
        .arg(QDir::toNativeSeparators(keptAs));
}

SqliteCatalogStore::SqliteCatalogStore(QString path) : m_path(std::move(path)) {}

SqliteCatalogStore::~SqliteCatalogStore() = default;

std::shared_ptr<CatalogDatabase> SqliteCatalogStore::connection() const
{
    if (!m_db)
        throw DatabaseError("the catalogue store is not open");
    return m_db;
}

bool SqliteCatalogStore::close(std::chrono::milliseconds limit)
{
    if (!m_db)
        return true;
    const bool ended = m_db->close(limit);
    m_db.reset();
    return ended;
}

QCoro::Task<void> SqliteCatalogStore::checkpoint()
{
    if (!m_db)
        co_return;
    // Held by the task: a close meanwhile ends the connection only after it.
    const std::shared_ptr<CatalogDatabase> db = m_db;
    co_await db->checkpoint();
}

bool SqliteCatalogStore::tablesWereRebuilt() const
{
    return m_rebuilt;
}

QCoro::Task<StoreOpening> SqliteCatalogStore::open()
{
    const QString path = m_path;
    // Only SQLite, reading the file together with its write-ahead log, decides that a file is
    // damaged: a main file whose header states pages that only the log holds yet (a checkpoint
    // cut short by a full disk) is whole.
    std::string damage;
    try {
        CheckedConnection opened = co_await openAndCheck(path);
        m_db = std::move(opened.db);
        m_rebuilt = opened.rebuilt;
        co_return StoreOpening{};
    } catch (const DatabaseError &error) {
        if (!isDamage(error))
            throwAsFullDisk(error, path);
        damage = error.what();
    }
    // The failed connection is closed by now; nothing of the damaged file is deleted.
    m_db.reset();
    qCWarning(lcCatalog).noquote() << "the database is damaged:" << QString::fromStdString(damage);
    const QString keptAs = setDamagedStoreAside(path);
    qCWarning(lcCatalog).noquote() << "damaged database kept as" << keptAs << "; starting with a new one";
    CheckedConnection opened = co_await openAndCheck(path);
    m_db = std::move(opened.db);
    m_rebuilt = opened.rebuilt;
    StoreOpening opening;
    opening.damagedFileKeptAs = keptAs;
    co_return opening;
}

QCoro::Task<void> configureStoreConnection(CatalogDatabase &db)
{
    co_await db.execute("PRAGMA foreign_keys = ON");
    co_await db.execute("PRAGMA case_sensitive_like = false");
    // Bulk writes of a whole catalogue are far cheaper with a write-ahead log; a download
    // commits a transaction per 100 rows, and checkpointing only every 10,000 pages (about
    // 40 MB of log) writes each hot page into the file once instead of every few commits.
    co_await db.execute("PRAGMA journal_mode = WAL");
    co_await db.execute("PRAGMA synchronous = NORMAL");
    co_await db.execute("PRAGMA wal_autocheckpoint = 10000");
    co_await db.execute("PRAGMA cache_size = -" + std::to_string(kReadingCacheKiB));
    co_await db.execute("PRAGMA temp_store = MEMORY");
}

QCoro::Task<void> createStoreTables(CatalogDatabase &db, int version)
{
    Q_UNUSED(version);
    co_await checkTableVersions(db, true);
}

QCoro::Task<void> createAccountTable(CatalogDatabase &db)
{
    co_await db.execute("DROP TABLE IF EXISTS account ;");
    co_await db.execute(accountTableSql);
}

QCoro::Task<void> createCategoryTables(CatalogDatabase &db)
{
    for (ContentType type : {ContentType::channels, ContentType::vods, ContentType::series}) {
        const std::string word = tableWord(type);
        co_await db.execute("DROP VIEW IF EXISTS " + word + "_categories_count;");
        co_await db.execute("DROP TABLE IF EXISTS " + word + "_categories; DROP INDEX IF EXISTS " + word
                            + "_categories_position;");
        co_await db.execute(categoryTableSql(word));
        co_await db.execute(countViewSql(word));
    }
}

namespace {

QCoro::Task<void> createItemTable(CatalogDatabase &db, ContentType type)
{
    const ItemTableLayout &layout = itemTableLayout(type);
    const std::string table = tableName(layout.table);
    std::string drops;
    for (const TableIndex &index : layout.indexes)
        drops += std::string("DROP INDEX IF EXISTS ") + index.name + ";";
    co_await db.execute("DROP TABLE IF EXISTS " + table + ";");
    co_await db.execute(std::move(drops));
    co_await db.execute(createItemTableSql(layout));
}

} // namespace

QCoro::Task<void> createChannelsTable(CatalogDatabase &db)
{
    co_await createItemTable(db, ContentType::channels);
}

QCoro::Task<void> createVodsTable(CatalogDatabase &db)
{
    co_await createItemTable(db, ContentType::vods);
}

QCoro::Task<void> createSeriesTable(CatalogDatabase &db)
{
    co_await createItemTable(db, ContentType::series);
}

QCoro::Task<void> createMissingIndexes(CatalogDatabase &db)
{
    std::string sql;
    for (ContentType type : {ContentType::channels, ContentType::vods, ContentType::series}) {
        const ItemTableLayout &layout = itemTableLayout(type);
        for (const TableIndex &index : layout.indexes)
            sql += createIndexSql(tableName(layout.table), index, true) + ";\n";
        const std::string categories = tableName(categoryStoreTable(type));
        sql += "CREATE INDEX IF NOT EXISTS " + categories + "_position ON " + categories + " (list_id, position);\n";
    }
    co_await db.execute(std::move(sql));
}

QCoro::Task<void> createEpgTable(CatalogDatabase &db)
{
    co_await db.execute("DROP TABLE IF EXISTS epg ; ");
    co_await db.execute(epgTableSql);
}

QCoro::Task<bool> checkTableVersions(CatalogDatabase &db, bool force)
{
    PreferencesStore &preferences = PreferencesStore::instance();
    const QLatin1String key(dbVersionKey);
    nlohmann::ordered_json stored; // null: absent
    if (const auto text = preferences.getString(key)) {
        // A text that is no JSON object counts as absent: every family is built anew.
        stored = parseJsonText(text->toStdString());
        if (!stored.is_object())
            stored = nullptr;
    }
    const bool forced = force || stored.is_null();
    const bool account = forced || differs(stored, "account");
    const bool categories = account || differs(stored, "categories");
    bool rebuilt = false;
    if (account) {
        co_await createAccountTable(db);
        rebuilt = true;
    }
    if (categories) {
        co_await createCategoryTables(db);
        rebuilt = true;
    }
    if (categories || differs(stored, "chs")) {
        co_await createChannelsTable(db);
        rebuilt = true;
    }
    if (categories || differs(stored, "vods")) {
        co_await createVodsTable(db);
        rebuilt = true;
    }
    if (categories || differs(stored, "series")) {
        co_await createSeriesTable(db);
        rebuilt = true;
    }
    if (forced || differs(stored, "epg"))
        co_await createEpgTable(db);
    preferences.setString(key, QString::fromStdString(currentTableVersions().dump()));
    if (rebuilt && !force)
        qCInfo(lcCatalog) << "catalogue tables rebuilt";
    co_return rebuilt;
}

} // namespace tarnovelle
