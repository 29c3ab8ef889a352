#pragma once

#include "catalog/content_type.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

struct sqlite3;

namespace tarnovelle {

// One value bound to or read from SQLite: integer, real, text or null (booleans bind as 1/0).
using DbValue = nlohmann::ordered_json;
// One row: a JSON object of column name -> value, in column order. Records' map forms are the
// same objects, so a record's row goes into insert/update as it is.
using DbRow = nlohmann::ordered_json;
using DbRows = std::vector<DbRow>;
using DbParams = std::vector<DbValue>;

inline DbValue dbText(const QString &text) { return text.toStdString(); }
inline DbValue dbText(const std::optional<QString> &text)
{
    return text ? DbValue(text->toStdString()) : DbValue(nullptr);
}

// An SQLite failure (or a misuse of the layer); `code` is SQLite's result code, 0 when none.
class DatabaseError : public std::runtime_error {
public:
    DatabaseError(const std::string &message, int code = 0) : std::runtime_error(message), code(code) {}
    // SQLite found no room to write: the disk (or the file's size limit) is full.
    bool diskFull() const;
    // The failure is the store's own, not one row's: no room, an I/O error, a damaged or
    // read-only file. A write cannot go on past it.
    bool storeFailed() const;
    int code;
};

// The same for an SQLite result code.
bool isStoreFailure(int code);

// The tables of the catalogue. Only these names are ever joined into statement texts, so no
// text from outside can name a table.
enum class StoreTable {
    Account,
    Channels,
    Vods,
    Series,
    ChannelsCategories,
    VodsCategories,
    SeriesCategories,
    Epg,
};

const char *tableName(StoreTable table);
// The item table and the category table of a content type.
StoreTable itemStoreTable(ContentType type);
StoreTable categoryStoreTable(ContentType type);

enum class ConflictRule { None, Replace, Ignore };

// Insert and update operations committed together in one transaction. A failing operation
// is skipped; the others take effect. Statements of the same text share one prepared
// statement.
class DbBatch {
public:
    void insert(StoreTable table, DbRow row, ConflictRule conflict = ConflictRule::None);
    // `where` is program text with "?" placeholders, bound from `whereArgs` after the row's values.
    void update(StoreTable table, DbRow row, std::string where, DbParams whereArgs,
                ConflictRule conflict = ConflictRule::None);
    void execute(std::string sql, DbParams params = {});

    bool isEmpty() const { return m_ops.empty(); }
    std::size_t size() const { return m_ops.size(); }

    struct Op {
        std::string sql;
        DbParams params;
    };
    const std::vector<Op> &ops() const { return m_ops; }

private:
    std::vector<Op> m_ops;
};

// Statement texts for a row map (column names are checked to be plain identifiers).
std::string insertStatement(StoreTable table, const DbRow &row, ConflictRule conflict);
std::string updateStatement(StoreTable table, const DbRow &row, const std::string &where,
                            ConflictRule conflict);
DbParams rowValues(const DbRow &row);

// The SQLite connection, owned by one worker thread. Every call is queued to that thread and
// runs there one at a time in the order issued; the returned task completes on the calling
// (interface) thread. SQLite errors fail the task with DatabaseError.
class CatalogDatabase : public std::enable_shared_from_this<CatalogDatabase> {
public:
    using Callback = std::function<QCoro::Task<void>(CatalogDatabase &db)>;
    using CreateCallback = std::function<QCoro::Task<void>(CatalogDatabase &db, int version)>;

    // Opens (creating it readable by the user only when missing) the file at `path`. Runs
    // `onConfigure` first, then, when the file has no schema version yet (user_version 0),
    // `onCreate` and records `version`.
    static QCoro::Task<std::shared_ptr<CatalogDatabase>> open(QString path, int version,
                                                              Callback onConfigure = {},
                                                              CreateCallback onCreate = {});
    ~CatalogDatabase();
    CatalogDatabase(const CatalogDatabase &) = delete;
    CatalogDatabase &operator=(const CatalogDatabase &) = delete;

    QString path() const { return m_path; }

    // Parameterised query; each row maps column names to values.
    QCoro::Task<DbRows> query(std::string sql, DbParams params = {});
    // A statement text; without parameters every statement in the text runs. Gives the
    // number of rows changed by the last statement.
    QCoro::Task<int> execute(std::string sql, DbParams params = {});
    // Plain insert of a row map; gives the new rowid.
    QCoro::Task<qint64> insert(StoreTable table, DbRow row, ConflictRule conflict = ConflictRule::None);
    // Update from a row map; gives the number of rows changed.
    QCoro::Task<int> update(StoreTable table, DbRow row, std::string where, DbParams whereArgs = {},
                            ConflictRule conflict = ConflictRule::None);
    // Commits the batch in one transaction, continuing past failing operations; gives the
    // number of operations that failed.
    QCoro::Task<int> commit(DbBatch batch);

    // Bulk writes built on the worker: runs `fill` inside a transaction of its own, commits it
    // (a batch), and while `fill` returns true queues the next batch behind whatever other
    // callers issued meanwhile, so they never see half a batch and never wait for all of
    // them. `fill` skips rows that fail; an exception ends the run and reaches the caller.
    QCoro::Task<void> commitInTurns(std::function<bool(sqlite3 *)> fill);

    // A connection is closed without a checkpoint until this is called, so that a file found
    // damaged while it is opened keeps its -wal as it was; once its contents have been read,
    // the close writes the log into the file as SQLite does by default.
    QCoro::Task<void> allowCheckpointOnClose();
    // Writes the write-ahead log into the database file and empties the log, as far as no
    // reader holds it; DatabaseError when the file cannot be written (a full disk), the log
    // then kept whole.
    QCoro::Task<void> checkpoint();

    // Runs `work` on the worker thread with the raw connection (for bulk work that needs
    // its own statements). Exceptions reach the awaiting caller.
    QCoro::Task<void> withConnection(std::function<void(sqlite3 *)> work);

    // Ends the connection, as the program ends, without an event loop: a bulk write
    // (commitInTurns) stops before its next transaction (its caller gets DatabaseError), what
    // was issued before runs, the log goes into the database file (a disk too full for that
    // keeps the log, whole, for the next open) and the connection and its worker end. Waits
    // at most `limit`; false when the worker had not ended by then. Everything issued later
    // fails with DatabaseError.
    bool close(std::chrono::milliseconds limit);

    // Number of batch transactions committed so far (for tests and figures).
    int batchesCommitted() const { return m_batches.load(); }

    class Worker;

private:
    std::atomic<int> m_batches{0};
    std::atomic<bool> m_closing{false};
    CatalogDatabase() = default;
    QString m_path;
    std::unique_ptr<Worker> m_worker;
};

} // namespace tarnovelle
