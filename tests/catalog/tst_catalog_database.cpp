#include "support/test_registry.h"
#include "support/fake_clock.h"
#include "support/temp_store.h"

#include "catalog/catalog_store.h"
#include "catalog/preferences_store.h"

#include <QDir>
#include <QFileInfo>
#include <QTest>

#include <atomic>

#include <sqlite3.h>

#include <QtEndian>

#include <sys/stat.h>

using namespace tarnovelle;
using testsupport::awaitTask;
using testsupport::TempStore;

namespace {

const std::string listId = "list-1";

// One row in every table of the catalogue.
void fillEveryTable(TempStore &store)
{
    store.execute("INSERT INTO account (list_id, username, password) VALUES (?, 'u', 'p')", {listId});
    for (const char *word : {"channels", "vods", "series"})
        store.execute(std::string("INSERT INTO ") + word
                          + "_categories (list_id, category_id, position, category_name) VALUES (?, 7, 0, 'News')",
                      {listId});
    store.execute("INSERT INTO channels (list_id, stream_id, position, name, url, category_id, num) "
                  "VALUES (?, 1, 0, 'One', 'http://127.0.0.1/1', 7, 1)",
                  {listId});
    store.execute("INSERT INTO vods (list_id, stream_id, position, name, url, category_id) "
                  "VALUES (?, 2, 0, 'Two', 'http://127.0.0.1/2', 7)",
                  {listId});
    store.execute("INSERT INTO series (list_id, stream_id, position, name, url, category_id) "
                  "VALUES (?, 3, 0, 'Three', '', 7)",
                  {listId});
    store.execute("INSERT INTO epg (id, start, stop, title) VALUES ('one.tv', 100, 200, 'News')");
}

// The number of pages the database file's header states (0 when the count is not valid) and
// the size of its pages.
struct HeaderPages {
    quint64 pages = 0;
    quint64 pageSize = 0;
};
HeaderPages headerPages(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray header = file.read(100);
    if (header.size() < 100)
        return {};
    auto bigEndian = [&](int at, int bytes) {
        quint64 value = 0;
        for (int i = 0; i < bytes; ++i)
            value = (value << 8) | quint8(header.at(at + i));
        return value;
    };
    const bool countValid = bigEndian(24, 4) == bigEndian(92, 4);
    return {countValid ? bigEndian(28, 4) : 0, bigEndian(16, 2) == 1 ? 65536 : bigEndian(16, 2)};
}

// Rows written by a connection that leaves them in the write-ahead log when it closes, as a run
// ended before any checkpoint leaves them.
void writeIntoTheLogOnly(const QString &path, int movies)
{
    sqlite3 *db = nullptr;
    QCOMPARE(sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    sqlite3_exec(db, "PRAGMA wal_autocheckpoint = 0", nullptr, nullptr, nullptr);
    const std::string sql = "WITH RECURSIVE n(x) AS (SELECT 100 UNION ALL SELECT x + 1 FROM n WHERE x < "
        + std::to_string(99 + movies)
        + ") INSERT INTO vods (list_id, stream_id, position, name, url, category_id, overview) "
          "SELECT 'list-1', x, x, 'Movie ' || x, 'http://127.0.0.1/' || x, 7, hex(randomblob(200)) FROM n";
    QCOMPARE(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    QCOMPARE(sqlite3_close(db), SQLITE_OK);
}

// What a checkpoint cut short by a full disk leaves: the file's first page, whose header states
// the size the log gives the database, written from the log, and no page more (the next page
// already lay beyond the room left). The log's last frame of page 1 goes into the file.
bool checkpointOnlyTheFirstPage(const QString &path, quint64 pageSize)
{
    QFile log(path + QStringLiteral("-wal"));
    if (!log.open(QIODevice::ReadOnly))
        return false;
    const QByteArray frames = log.readAll();
    constexpr qsizetype logHeader = 32;
    constexpr qsizetype frameHeader = 24;
    QByteArray firstPage;
    for (qsizetype at = logHeader; at + frameHeader + qsizetype(pageSize) <= frames.size();
         at += frameHeader + qsizetype(pageSize)) {
        const quint32 page = qFromBigEndian<quint32>(frames.constData() + at);
        if (page == 1)
            firstPage = frames.mid(at + frameHeader, qsizetype(pageSize));
    }
    QFile file(path);
    return !firstPage.isEmpty() && file.open(QIODevice::ReadWrite) && file.write(firstPage) == firstPage.size();
}

QString versionsWith(const char *family, const nlohmann::ordered_json &value)
{
    auto versions = currentTableVersions();
    if (value.is_discarded())
        versions.erase(family);
    else
        versions[family] = value;
    return QString::fromStdString(versions.dump());
}

} // namespace

class CatalogDatabaseTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void firstStartBuildsEverything()
    {
        TempStore store;
        QCOMPARE(store.store().tablesWereRebuilt(), false);
        const auto versions = PreferencesStore::instance().getString(QStringLiteral("db-version"));
        QVERIFY(versions);
        QCOMPARE(*versions, QStringLiteral("{\"chs\":1,\"vods\":1,\"series\":1,\"categories\":1,\"account\":1,\"epg\":1}"));
        const auto objects = store.query("SELECT name FROM sqlite_master WHERE type IN ('table','view','index') "
                                         "AND name NOT LIKE 'sqlite_%' ORDER BY name");
        QStringList names;
        for (const auto &row : objects)
            names << QString::fromStdString(row["name"].get<std::string>());
        const QStringList expected = {
            "account", "ch_category", "ch_favorite", "ch_name", "ch_name_sort", "ch_position", "channels",
            "channels_categories", "channels_categories_count", "channels_categories_position", "epg",
            "series", "series_categories", "series_categories_count", "series_categories_position",
            "series_category", "series_favorite", "series_name", "series_name_sort", "series_position",
            "series_rating", "series_watch", "vods", "vods_categories", "vods_categories_count",
            "vods_categories_position", "vods_category", "vods_favorite", "vods_name", "vods_name_sort",
            "vods_position", "vods_rating", "vods_watch"};
        QCOMPARE(names, expected);
        QCOMPARE(store.query("PRAGMA user_version").front()["user_version"].get<int>(), 1);
        QCOMPARE(store.query("PRAGMA foreign_keys").front()["foreign_keys"].get<int>(), 1);
        QCOMPARE(store.count("channels_categories_count"), 0);
    }

    void versionRulesPerFamily_data()
    {
        QTest::addColumn<QString>("stored"); // "" removes db-version
        QTest::addColumn<QString>("kept");   // tables that keep their row, as letters: a c h v s e
        QTest::addColumn<bool>("rebuilt");
        QTest::newRow("same versions") << versionsWith("epg", 1) << "achvse" << false;
        QTest::newRow("db-version absent") << QString() << "" << true;
        QTest::newRow("not a JSON object") << QStringLiteral("[1,2]") << "" << true;
        // Nested deep enough to overflow the parser's stack: read like any text that is no object.
        QTest::newRow("nested too deep") << "{\"epg\":" + QString(100000, QLatin1Char('[')) + QString(100000, QLatin1Char(']')) + "}"
                                         << "" << true;
        QTest::newRow("epg missing") << versionsWith("epg", nlohmann::ordered_json(nlohmann::ordered_json::value_t::discarded))
                                     << "achvs" << false;
        QTest::newRow("categories differ") << versionsWith("categories", 2) << "ae" << true;
        QTest::newRow("account differs") << versionsWith("account", 0) << "e" << true;
        QTest::newRow("chs differs") << versionsWith("chs", 2) << "acvse" << true;
        QTest::newRow("vods differs") << versionsWith("vods", "1") << "achse" << true;
        QTest::newRow("series differs") << versionsWith("series", nullptr) << "achve" << true;
    }
    void versionRulesPerFamily()
    {
        QFETCH(QString, stored);
        QFETCH(QString, kept);
        QFETCH(bool, rebuilt);
        TempStore store;
        fillEveryTable(store);
        store.close();
        if (stored.isNull())
            PreferencesStore::instance().remove(QStringLiteral("db-version"));
        else
            PreferencesStore::instance().setString(QStringLiteral("db-version"), stored);
        store.open();
        QCOMPARE(store.store().tablesWereRebuilt(), rebuilt);
        QCOMPARE(store.count("account"), kept.contains('a') ? 1 : 0);
        for (const char *word : {"channels", "vods", "series"})
            QCOMPARE(store.count(std::string(word) + "_categories"), kept.contains('c') ? 1 : 0);
        QCOMPARE(store.count("channels"), kept.contains('h') ? 1 : 0);
        QCOMPARE(store.count("vods"), kept.contains('v') ? 1 : 0);
        QCOMPARE(store.count("series"), kept.contains('s') ? 1 : 0);
        QCOMPARE(store.count("epg"), kept.contains('e') ? 1 : 0);
        QCOMPARE(*PreferencesStore::instance().getString(QStringLiteral("db-version")),
                 QString::fromStdString(currentTableVersions().dump()));
    }

    void foreignKeysCascade()
    {
        TempStore store;
        fillEveryTable(store);
        store.reopen(); // the pragma must hold on every open, not only the first
        QCOMPARE(store.query("SELECT counter FROM vods_categories_count").front()["counter"].get<int>(), 1);
        // An item whose category is not stored cannot be inserted.
        QVERIFY_THROWS_EXCEPTION(DatabaseError,
                                 store.execute("INSERT INTO vods (list_id, stream_id, position, name, url, category_id) "
                                               "VALUES (?, 9, 0, 'x', 'u', 99)",
                                               {listId}));
        store.execute("DELETE FROM channels_categories WHERE list_id = ? AND category_id = 7", {listId});
        QCOMPARE(store.count("channels"), 0);
        QCOMPARE(store.count("vods"), 1);
        store.execute("DELETE FROM account WHERE list_id = ?", {listId});
        for (const char *table : {"vods_categories", "series_categories", "vods", "series"})
            QCOMPARE(store.count(table), 0);
        QCOMPARE(store.count("epg"), 1);
    }

    void valuesKeepTheirKind()
    {
        TempStore store;
        store.execute("INSERT INTO account (list_id, username, password, expiry, message, tarnovelle) "
                      "VALUES (?, ?, ?, ?, ?, ?)",
                      {listId, "ü名", "p", 1700000000, nullptr, true});
        const DbRows rows = store.query("SELECT list_id, username, expiry, message, tarnovelle, timeShift, "
                                        "0.5 AS half FROM account WHERE list_id = ?",
                                        {listId});
        QCOMPARE(rows.size(), std::size_t(1));
        const DbRow &row = rows.front();
        QCOMPARE(row.begin().key(), std::string("list_id")); // column order kept
        QVERIFY(row["username"].is_string());
        QCOMPARE(row["username"].get<std::string>(), std::string("ü名"));
        QVERIFY(row["expiry"].is_number_integer());
        QVERIFY(row["message"].is_null());
        QCOMPARE(row["tarnovelle"].get<int>(), 1);
        QCOMPARE(row["timeShift"].get<int>(), 1);
        QVERIFY(row["half"].is_number_float());
        // LIKE ignores the case of ASCII letters.
        QCOMPARE(store.query("SELECT 1 AS x WHERE 'ABC' LIKE 'abc'").size(), std::size_t(1));
    }

    void statementsRunInOrderIssued()
    {
        TempStore store;
        store.execute("INSERT INTO account (list_id) VALUES (?)", {listId});
        // Issue many writes without awaiting them one by one; a later query sees them all.
        std::vector<QCoro::Task<int>> pending;
        for (int i = 0; i < 200; ++i) {
            DbBatch batch;
            batch.insert(StoreTable::ChannelsCategories,
                         {{"list_id", listId}, {"category_id", i}, {"position", i}, {"category_name", "c"}});
            pending.push_back(store.db().commit(std::move(batch)));
        }
        const DbRows rows = store.query("SELECT COUNT(*) AS n FROM channels_categories");
        QCOMPARE(rows.front()["n"].get<int>(), 200);
        for (auto &task : pending)
            QCOMPARE(awaitTask(std::move(task)), 0);
    }

    void batchContinuesPastFailingRows()
    {
        TempStore store;
        store.execute("INSERT INTO account (list_id) VALUES (?)", {listId});
        store.execute("INSERT INTO vods_categories (list_id, category_id, position, category_name) VALUES (?, 1, 0, 'a')",
                      {listId});
        DbBatch batch;
        for (int i = 0; i < 100; ++i) {
            // Every tenth row names a category that is not stored.
            const int category = i % 10 == 3 ? 2 : 1;
            batch.insert(StoreTable::Vods,
                         {{"list_id", listId}, {"stream_id", i}, {"position", i}, {"name", "m"}, {"url", "u"},
                          {"category_id", category}},
                         ConflictRule::Replace);
        }
        batch.update(StoreTable::Vods, {{"favorite", 1}}, "list_id = ? AND stream_id = ?", {listId, 5});
        QCOMPARE(awaitTask(store.db().commit(std::move(batch))), 10);
        QCOMPARE(store.count("vods"), 90);
        QCOMPARE(store.query("SELECT favorite FROM vods WHERE stream_id = 5").front()["favorite"].get<int>(), 1);
        QCOMPARE(awaitTask(store.db().update(StoreTable::Vods, {{"name", "renamed"}}, "stream_id < ?", {50})), 45);
        QCOMPARE(awaitTask(store.db().insert(StoreTable::Vods, {{"list_id", listId}, {"stream_id", 500}, {"position", 0},
                                                                 {"name", "n"}, {"url", "u"}, {"category_id", 1}})),
                 qint64(91));
    }

    void refusesForeignColumnNames()
    {
        DbBatch batch;
        QVERIFY_THROWS_EXCEPTION(DatabaseError, batch.insert(StoreTable::Vods, {{"name) VALUES (1); --", 1}}));
    }

    void filesReadableByUserOnly()
    {
        TempStore store;
        fillEveryTable(store); // writes create the -wal and -shm files
        // Files of an earlier run with a wider mode are narrowed on the next open.
        store.close();
        for (const QString &path : {store.databasePath(), store.databasePath() + "-wal", store.databasePath() + "-shm"})
            ::chmod(QFile::encodeName(path).constData(), 0644);
        store.open();
        store.execute("INSERT INTO epg (id, start, stop) VALUES ('x', 1, 2)");
        for (const QString &path : {store.databasePath(), store.databasePath() + "-wal", store.databasePath() + "-shm",
                                    store.preferencesPath()}) {
            QVERIFY2(QFileInfo::exists(path), qPrintable(path));
            struct stat info {};
            QCOMPARE(::stat(QFile::encodeName(path).constData(), &info), 0);
            QCOMPARE(info.st_mode & 0777, mode_t(0600));
        }
    }

    void openCreatesMissingFolder()
    {
        TempStore store;
        store.close();
        const QString path = store.dir() + "/Tarnovelle Player/tarnovelle.db";
        SqliteCatalogStore elsewhere(path);
        awaitTask(elsewhere.open());
        QVERIFY(QFileInfo::exists(path));
    }

    void damagedFileIsKeptAsideAndReplaced_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::newRow("bad header") << "header";
        QTest::newRow("truncated to its first page") << "truncate";
        QTest::newRow("not a database at all") << "text";
    }
    void damagedFileIsKeptAsideAndReplaced()
    {
        QFETCH(QString, damage);
        testsupport::FakeClock clock;
        TempStore store;
        fillEveryTable(store);
        store.close();
        const QString path = store.databasePath();
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadWrite));
            if (damage == QLatin1String("header"))
                file.write(QByteArray(100, 'x'));
            else if (damage == QLatin1String("truncate"))
                QVERIFY(file.resize(4096));
            else
                QVERIFY(file.resize(0) && file.write("just some text\n") > 0);
        }
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray damaged = file.readAll();
        file.close();
        // Companions of the damaged file go with it.
        for (const char *suffix : {"-wal", "-shm"}) {
            QFile companion(path + QLatin1String(suffix));
            QVERIFY(companion.open(QIODevice::WriteOnly));
            companion.write(QByteArray("companion") + suffix);
        }

        const StoreOpening opening = awaitTask(store.store().open());

        QVERIFY(opening.damagedFileKeptAs);
        const QString keptAs = *opening.damagedFileKeptAs;
        QCOMPARE(keptAs, store.dir() + QStringLiteral("/tarnovelle.damaged-20260310-120000.db"));
        QFile kept(keptAs);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), damaged);
        // The log as it was; the -shm, the log's index that SQLite builds again from the log
        // as it opens a file, goes with them.
        QFile log(keptAs + QStringLiteral("-wal"));
        QVERIFY(log.open(QIODevice::ReadOnly));
        QCOMPARE(log.readAll(), QByteArray("companion-wal"));
        QVERIFY(QFileInfo::exists(keptAs + QStringLiteral("-shm")));
        // A new empty database in its place, ready for a new sign-in.
        QCOMPARE(store.count("account"), qint64(0));
        store.execute("INSERT INTO account (list_id, username, password) VALUES ('n', 'u', 'p')");
        QCOMPARE(store.count("account"), qint64(1));
        QVERIFY(damagedStoreMessage(keptAs).contains(keptAs));

        // A second damaged file in the same second gets a name of its own.
        store.close();
        QVERIFY(QFile::resize(path, 0));
        QFile again(path);
        QVERIFY(again.open(QIODevice::WriteOnly) && again.write("garbage, again") > 0);
        again.close();
        const StoreOpening second = awaitTask(store.store().open());
        QCOMPARE(second.damagedFileKeptAs, std::optional(store.dir() + QStringLiteral("/tarnovelle.damaged-20260310-120000-2.db")));
    }

    // The program's end closes the store while a bulk write runs (a sync's, started and not
    // awaited): the write stops between two of its transactions, so the file holds whole
    // batches only, the log is written into it and the connection closes; the write's caller
    // hears that it stopped. Nothing later reaches the closed store.
    void closeStopsABulkWriteBetweenTransactions()
    {
        TempStore store;
        fillEveryTable(store);
        CatalogDatabase &db = store.db();
        const int batches = 100000;
        auto written = std::make_shared<std::atomic<int>>(0);
        std::function<bool(sqlite3 *)> fill = [written](sqlite3 *connection) {
            const int batch = (*written)++;
            const std::string sql = "WITH RECURSIVE n(x) AS (SELECT 0 UNION ALL SELECT x + 1 FROM n WHERE x < 99) "
                                    "INSERT INTO vods (list_id, stream_id, position, name, url, category_id) "
                                    "SELECT 'list-1', 1000 + "
                + std::to_string(batch) + " * 100 + x, x, 'm', 'u', 7 FROM n";
            sqlite3_exec(connection, sql.c_str(), nullptr, nullptr, nullptr);
            return batch + 1 < batches;
        };
        auto writing = db.commitInTurns(std::move(fill));
        QTRY_VERIFY(db.batchesCommitted() >= 3);

        QVERIFY(store.store().close(std::chrono::seconds(10)));
        const int committed = written->load();
        QVERIFY2(committed < batches, qPrintable(QString::number(committed)));
        QVERIFY(!QFileInfo::exists(store.databasePath() + QStringLiteral("-wal")));
        QVERIFY_THROWS_EXCEPTION(DatabaseError, awaitTask(std::move(writing)));
        QTest::qWait(200);   // does not happen: no batch after the close
        QCOMPARE(written->load(), committed);

        store.open();
        QCOMPARE(store.count("vods"), qint64(1) + qint64(committed) * 100);   // whole batches
        QCOMPARE(store.query("PRAGMA integrity_check").front().begin()->get<std::string>(), std::string("ok"));
    }

    void checkpointCutShortByAFullDiskLosesNothing()
    {
        // The rows of a sign-in live in the log; a checkpoint on a full disk wrote the file's
        // first page, whose header now states more pages than the file holds, and no more (as
        // the start that failed on a full disk left it, closing its connection).
        // SQLite reads those pages from the log: the file is whole, kept and opened as it is.
        TempStore store;
        fillEveryTable(store);
        store.close();
        const QString path = store.databasePath();
        writeIntoTheLogOnly(path, 300);
        const qint64 fileSize = QFileInfo(path).size();
        QVERIFY(checkpointOnlyTheFirstPage(path, headerPages(path).pageSize));
        QCOMPARE(QFileInfo(path).size(), fileSize);
        const HeaderPages header = headerPages(path);
        QVERIFY(header.pageSize > 0);
        QVERIFY2(header.pages * header.pageSize > quint64(QFileInfo(path).size()),
                 qPrintable(QStringLiteral("%1 pages stated, %2 bytes").arg(header.pages).arg(QFileInfo(path).size())));
        QVERIFY(QFileInfo(path + QStringLiteral("-wal")).size() > 0);

        const StoreOpening opening = awaitTask(store.store().open());

        QVERIFY(!opening.damagedFileKeptAs);
        QVERIFY(QDir(store.dir()).entryList({QStringLiteral("*damaged*")}).isEmpty());
        QCOMPARE(store.count("account"), qint64(1));
        QCOMPARE(store.count("vods"), qint64(301));
        QCOMPARE(store.count("channels"), qint64(1));
        QCOMPARE(store.count("series"), qint64(1));
        QCOMPARE(store.count("epg"), qint64(1));
        QCOMPARE(store.query("PRAGMA integrity_check").front().begin()->get<std::string>(), std::string("ok"));
    }

    void storeThatCannotBeOpenedIsNotSetAside()
    {
        // A folder that cannot be made is no damage: nothing is renamed, the failure is reported.
        TempStore store;
        store.close();
        QFile blocker(store.dir() + QStringLiteral("/file"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        SqliteCatalogStore blocked(store.dir() + QStringLiteral("/file/x.db"));
        QVERIFY_THROWS_EXCEPTION(DatabaseError, awaitTask(blocked.open()));
        QVERIFY(QFileInfo(store.dir() + QStringLiteral("/file")).isFile());
    }

    void foldersOfTheDatabaseAndPreferencesArePrivate()
    {
        // The folders are made by us and hold passwords and the viewer's history: 0700, and
        // every file we write in them 0600.
        TempStore store;
        store.close();
        const QString database = store.dir() + "/data/Tarnovelle Player/tarnovelle.db";
        {
            SqliteCatalogStore made(database);
            awaitTask(made.open());
        }
        const QString preferences = store.dir() + "/config/Tarnovelle Player/preferences.ini";
        PreferencesStore::useFile(preferences);
        PreferencesStore::instance().setString(QStringLiteral("k"), QStringLiteral("v"));
        auto mode = [](const QString &path) {
            struct stat info {};
            return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 0777 : mode_t(01000);
        };
        QCOMPARE(mode(QFileInfo(database).absolutePath()), mode_t(0700));
        QCOMPARE(mode(QFileInfo(preferences).absolutePath()), mode_t(0700));
        for (const QString &folder : {QFileInfo(database).absolutePath(), QFileInfo(preferences).absolutePath()}) {
            const QFileInfoList files = QDir(folder).entryInfoList(QDir::Files | QDir::Hidden);
            QVERIFY(!files.isEmpty());
            for (const QFileInfo &file : files)
                QVERIFY2(mode(file.absoluteFilePath()) == mode_t(0600), qPrintable(file.fileName()));
        }
        PreferencesStore::useFile(store.preferencesPath());
    }
};

TARNOVELLE_TEST(CatalogDatabaseTest)
#include "tst_catalog_database.moc"
