/*
 * Builds SQL text from JSON rows and runs it on a single SQLite connection owned by a worker
 * thread. A public call packs its text and values into a job, queues it, and awaits a future that
 * the job fills with a result or an exception. Jobs run one at a time in queue order, so a job
 * that opens and ends a transaction shares it with no other job. The connection pointer stays null
 * until the job queued by open() sets it, and close() nulls it again; jobs that find null fail
 * with DatabaseError.
 */
#include "catalog/catalog_database.h"

#include "catalog/private_folder.h"

#include "catalog/logging.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QFuture>
#include <QPromise>
#include <QThread>

#include <qcoro/qcorofuture.h>

#include <sqlite3.h>

#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>

namespace tarnovelle {

const char *tableName(StoreTable table)
{
    switch (table) {
    case StoreTable::Account: return "account";
    case StoreTable::Channels: return "channels";
    case StoreTable::Vods: return "vods";
    case StoreTable::Series: return "series";
    case StoreTable::ChannelsCategories: return "channels_categories";
    case StoreTable::VodsCategories: return "vods_categories";
    case StoreTable::SeriesCategories: return "series_categories";
    case StoreTable::Epg: return "epg";
    }
    // Reached only by a value outside the enumeration, as the switch covers the named tables; the
    // two mapping functions below end in the same kind of fallback.
    return "account";
}

StoreTable itemStoreTable(ContentType type)
{
    switch (type) {
    case ContentType::channels: return StoreTable::Channels;
    case ContentType::vods: return StoreTable::Vods;
    case ContentType::series: return StoreTable::Series;
    }
    return StoreTable::Channels;
}

StoreTable categoryStoreTable(ContentType type)
{
    switch (type) {
    case ContentType::channels: return StoreTable::ChannelsCategories;
    case ContentType::vods: return StoreTable::VodsCategories;
    case ContentType::series: return StoreTable::SeriesCategories;
    }
    return StoreTable::ChannelsCategories;
}

namespace {

// Column names come from the program's own records; anything else is refused rather than
// joined into a statement.
void checkIdentifier(const std::string &name)
{
    // An empty name is refused, and so is a leading digit: "vod_2" passes, "2vod" and "a b" do
    // not. The explicit ranges keep the test to ASCII whatever the locale. SQL keywords pass here
    // and are left for SQLite to reject.
    bool ok = !name.empty() && !(name[0] >= '0' && name[0] <= '9');
    for (char c : name)
        ok = ok && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_');
    if (!ok)
        throw DatabaseError("not a column name: " + name);
}

const char *conflictWords(ConflictRule conflict)
{
    switch (conflict) {
    case ConflictRule::None: return "";
    case ConflictRule::Replace: return " OR REPLACE";
    case ConflictRule::Ignore: return " OR IGNORE";
    }
    return "";
}

// An empty object would give an empty column list, which is not valid SQL, and a JSON array would
// offer its indexes as column names.
void checkRow(const DbRow &row)
{
    if (!row.is_object() || row.empty())
        throw DatabaseError("a row must be a non-empty object");
}

} // namespace

// Columns and marks grow in the same pass, so their counts agree. The row {"id": 7, "name": "x"}
// for Vods with Ignore gives "INSERT OR IGNORE INTO vods (id, name) VALUES (?, ?)"; the values
// themselves travel separately through rowValues().
std::string insertStatement(StoreTable table, const DbRow &row, ConflictRule conflict)
{
    checkRow(row);
    std::string columns;
    std::string marks;
    for (const auto &[key, value] : row.items()) {
        checkIdentifier(key);
        if (!columns.empty()) {
            columns += ", ";
            marks += ", ";
        }
        columns += key;
        marks += '?';
    }
    return std::string("INSERT") + conflictWords(conflict) + " INTO " + tableName(table) + " (" + columns
        + ") VALUES (" + marks + ")";
}

// For the row {"name": "x"} on Vods with the condition "id = ?", the text is "UPDATE vods SET name
// = ? WHERE id = ?". The condition is joined in unchecked, so it must be program text.
std::string updateStatement(StoreTable table, const DbRow &row, const std::string &where, ConflictRule conflict)
{
    checkRow(row);
    std::string sets;
    for (const auto &[key, value] : row.items()) {
        checkIdentifier(key);
        if (!sets.empty())
            sets += ", ";
        sets += key + " = ?";
    }
    std::string sql = std::string("UPDATE") + conflictWords(conflict) + " " + tableName(table) + " SET " + sets;
    // An empty condition leaves out the WHERE clause, and the update then applies to the whole
    // table.
    if (!where.empty())
        sql += " WHERE " + where;
    return sql;
}

// Walks the row in the same order as the two statement builders, which is what matches the nth
// value to the nth "?". A change of order in one place must be made in the others.
DbParams rowValues(const DbRow &row)
{
    DbParams values;
    values.reserve(row.size());
    for (const auto &[key, value] : row.items())
        values.push_back(value);
    return values;
}

void DbBatch::insert(StoreTable table, DbRow row, ConflictRule conflict)
{
    // The text is built when the operation is added, so a bad row or column name throws here, at
    // the caller, and not later in commit().
    m_ops.push_back({insertStatement(table, row, conflict), rowValues(row)});
}

void DbBatch::update(StoreTable table, DbRow row, std::string where, DbParams whereArgs, ConflictRule conflict)
{
    Op op{updateStatement(table, row, where, conflict), rowValues(row)};
    // SQLite numbers plain "?" marks from left to right, and SET stands before WHERE, so the
    // condition's arguments must follow the row's values.
    for (auto &arg : whereArgs)
        op.params.push_back(std::move(arg));
    m_ops.push_back(std::move(op));
}

// The text is taken unchecked. commit() prepares it as a single statement even without parameters,
// so several statements joined by semicolons count there as a failed operation.
void DbBatch::execute(std::string sql, DbParams params)
{
    m_ops.push_back({std::move(sql), std::move(params)});
}

bool DatabaseError::diskFull() const
{
    // The connection reports extended result codes, whose low byte holds the primary code;
    // comparing the whole number would miss the extended variants.
    return (code & 0xff) == SQLITE_FULL;
}

bool DatabaseError::storeFailed() const
{
    return isStoreFailure(code);
}

// Decides whether commit() skips an operation or gives up the batch. The mask reduces extended
// codes: SQLITE_IOERR_WRITE is 778, and 778 & 0xff is 10, SQLITE_IOERR. Constraint errors, a busy
// database and the code 0 of this layer's own errors give false.
bool isStoreFailure(int code)
{
    switch (code & 0xff) {
    case SQLITE_FULL:
    case SQLITE_IOERR:
    case SQLITE_NOMEM:
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
    case SQLITE_READONLY:
    case SQLITE_CANTOPEN:
        return true;
    default:
        return false;
    }
}

// ---- the worker thread -------------------------------------------------------------------

namespace {

// The connection's message describes its most recent failed call, so this must run before anything
// else uses the connection.
[[noreturn]] void fail(sqlite3 *db, int rc, const std::string &what)
{
    std::string message = what + ": " + (db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
    throw DatabaseError(message, rc);
}

// Owns one prepared statement for the length of a job. bind() and run() may alternate any number
// of times, which lets commit() reuse one object for operations with the same text.
class Statement {
public:
    Statement(sqlite3 *db, const std::string &sql) : m_db(db)
    {
        const char *tail = nullptr;
        const int rc = sqlite3_prepare_v2(db, sql.c_str(), int(sql.size()), &m_stmt, &tail);
        if (rc != SQLITE_OK)
            fail(db, rc, "prepare failed");
        // Text holding only whitespace or comments prepares without an error but yields no
        // statement.
        if (!m_stmt)
            throw DatabaseError("empty statement");
        // Prepare compiles just the first statement and points to the rest. "SELECT 1; " passes,
        // while "SELECT 1; SELECT 2" is refused, as its second half would otherwise be dropped
        // silently.
        for (; tail && *tail; ++tail) {
            if (!isspace(static_cast<unsigned char>(*tail)) && *tail != ';')
                throw DatabaseError("a statement with parameters must be a single statement");
        }
    }
    ~Statement() { sqlite3_finalize(m_stmt); }
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    void bind(const DbParams &params)
    {
        // A statement whose last run threw has not passed the reset at the end of run(), and
        // SQLite refuses to bind to one still in progress.
        sqlite3_reset(m_stmt);
        sqlite3_clear_bindings(m_stmt);
        // SQLite treats an unbound parameter as NULL, so a missing value would be stored without
        // an error; the count is compared first.
        if (int(params.size()) != sqlite3_bind_parameter_count(m_stmt))
            throw DatabaseError("statement expects " + std::to_string(sqlite3_bind_parameter_count(m_stmt))
                                + " parameters, got " + std::to_string(params.size()));
        // SQLite counts parameters from 1, not 0.
        int i = 1;
        for (const DbValue &v : params) {
            int rc = SQLITE_OK;
            switch (v.type()) {
            case DbValue::value_t::null:
            case DbValue::value_t::discarded: rc = sqlite3_bind_null(m_stmt, i); break;
            case DbValue::value_t::boolean: rc = sqlite3_bind_int(m_stmt, i, v.get<bool>() ? 1 : 0); break;
            case DbValue::value_t::number_integer: rc = sqlite3_bind_int64(m_stmt, i, v.get<std::int64_t>()); break;
            case DbValue::value_t::number_unsigned:
                rc = sqlite3_bind_int64(m_stmt, i, std::int64_t(v.get<std::uint64_t>()));
                break;
            case DbValue::value_t::number_float: rc = sqlite3_bind_double(m_stmt, i, v.get<double>()); break;
            case DbValue::value_t::string: {
                const auto &s = v.get_ref<const std::string &>();
                rc = sqlite3_bind_text(m_stmt, i, s.data(), int(s.size()), SQLITE_TRANSIENT);
                break;
            }
            default: {
                // Arrays and objects are stored as their JSON text. SQLITE_TRANSIENT makes SQLite
                // copy the bytes, which is required here because the string ends with this block,
                // before the statement runs.
                const std::string s = v.dump();
                rc = sqlite3_bind_text(m_stmt, i, s.data(), int(s.size()), SQLITE_TRANSIENT);
                break;
            }
            }
            if (rc != SQLITE_OK)
                fail(m_db, rc, "bind failed");
            ++i;
        }
    }

    // Steps to the end; returns rows when `rows` is given.
    void run(DbRows *rows)
    {
        for (;;) {
            const int rc = sqlite3_step(m_stmt);
            if (rc == SQLITE_DONE)
                break;
            if (rc != SQLITE_ROW)
                fail(m_db, rc, "statement failed");
            // Without a place for rows the loop still steps to the end, so a statement that
            // returns rows takes full effect.
            if (!rows)
                continue;
            DbRow row = DbRow::object();
            const int n = sqlite3_column_count(m_stmt);
            for (int c = 0; c < n; ++c) {
                const char *name = sqlite3_column_name(m_stmt, c);
                switch (sqlite3_column_type(m_stmt, c)) {
                // Rows are keyed by column name, so when two result columns share a name the later
                // value replaces the earlier; such queries need aliases.
                case SQLITE_INTEGER: row[name] = std::int64_t(sqlite3_column_int64(m_stmt, c)); break;
                case SQLITE_FLOAT: row[name] = sqlite3_column_double(m_stmt, c); break;
                case SQLITE_NULL: row[name] = nullptr; break;
                default: {
                    // Handles text and blobs alike. The text call comes before the byte count, so
                    // the count is that of the converted text, and passing the length keeps
                    // embedded zero bytes.
                    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, c));
                    row[name] = std::string(text ? text : "", std::size_t(sqlite3_column_bytes(m_stmt, c)));
                    break;
                }
                }
            }
            rows->push_back(std::move(row));
        }
        sqlite3_reset(m_stmt);
    }

private:
    sqlite3 *m_db;
    sqlite3_stmt *m_stmt = nullptr;
};

// Runs the statements of the text in turn and stops at the first failure. Those before it keep
// their effect unless the caller has a transaction open to roll back.
void execAll(sqlite3 *db, const std::string &sql)
{
    char *error = nullptr;
    const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
    if (rc != SQLITE_OK) {
        // The message is copied before SQLite's buffer is freed.
        const std::string message = error ? error : sqlite3_errstr(rc);
        sqlite3_free(error);
        throw DatabaseError(message, rc);
    }
}

} // namespace

// A thread with a first-in, first-out job queue. Other threads reach the connection only by
// posting jobs, and results return through futures.
class CatalogDatabase::Worker : public QThread {
public:
    using Job = std::function<void(sqlite3 *)>;

    // Waits without a time limit. The loop in run() leaves only when the queue is empty, so jobs
    // still queued are carried out first, including those that they queue themselves.
    ~Worker() override
    {
        post([](sqlite3 *) {});
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_wake.notify_one();
        wait();
    }

    void post(Job job)
    {
        {
            std::lock_guard lock(m_mutex);
            m_jobs.push_back(std::move(job));
        }
        m_wake.notify_one();
    }

    template <typename T, typename Fn>
    QFuture<T> submit(Fn fn)
    {
        // std::function needs a copyable callable and QPromise can only be moved, so the job holds
        // the promise through a shared pointer.
        auto promise = std::make_shared<QPromise<T>>();
        QFuture<T> future = promise->future();
        promise->start();
        post([promise, fn = std::move(fn)](sqlite3 *db) mutable {
            try {
                if constexpr (std::is_void_v<T>) {
                    fn(db);
                } else {
                    promise->addResult(fn(db));
                }
            } catch (...) {
                // An exception must not leave the job, as nothing in run() catches it; it is
                // stored in the future and rethrown where the caller awaits.
                promise->setException(std::current_exception());
            }
            promise->finish();
        });
        return future;
    }

    // Lets the jobs queued so far run (and those they queue, which find no connection once
    // it is closed), then ends the thread.
    void stop()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_wake.notify_one();
    }

    sqlite3 *db = nullptr; // touched only on the worker thread

protected:
    void run() override
    {
        for (;;) {
            Job job;
            {
                std::unique_lock lock(m_mutex);
                // The condition is tested under the lock, so a job posted before the wait begins
                // is not missed and a spurious wake-up goes back to waiting.
                m_wake.wait(lock, [this] { return m_stopping || !m_jobs.empty(); });
                // An empty queue after the wait means that stopping was requested; while jobs
                // remain, the request is put off.
                if (m_jobs.empty())
                    break;
                job = std::move(m_jobs.front());
                m_jobs.pop_front();
            }
            // Runs with the mutex released, so a job may post another one, as commitInTurns()
            // does. The pointer is read afresh for each job, which is how a job sees a connection
            // opened or closed by an earlier one.
            job(db);
        }
        // Covers a worker ended without close(), or one whose close job did not run.
        if (db)
            sqlite3_close_v2(db);
        db = nullptr;
    }

private:
    // Guards both the queue and the stop flag.
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Job> m_jobs;
    bool m_stopping = false;
};

// Defined here, where Worker is a complete type, as unique_ptr needs for deletion. m_worker is the
// last member declared and so the first destroyed: the queue drains while the counters that jobs
// reach through a raw `this` still exist.
CatalogDatabase::~CatalogDatabase() = default;

QCoro::Task<std::shared_ptr<CatalogDatabase>> CatalogDatabase::open(QString path, int version, Callback onConfigure,
                                                                    CreateCallback onCreate)
{
    // The constructor is private, so std::make_shared could not call it.
    std::shared_ptr<CatalogDatabase> database(new CatalogDatabase());
    database->m_path = path;
    database->m_worker = std::make_unique<Worker>();
    database->m_worker->setObjectName(QStringLiteral("catalog-database"));
    database->m_worker->start();

    Worker *worker = database->m_worker.get();
    const std::string file = QFile::encodeName(path).toStdString();
    makePrivateFolder(QFileInfo(path).absolutePath());
    // Built as a named future first: GCC 12 destroys lambda temporaries inside a co_await
    // expression twice.
    QFuture<void> opened = worker->submit<void>([worker, file](sqlite3 *) {
        // The account table holds passwords: the file (and so its -wal and -shm, which SQLite
        // creates with the database's mode) is readable by the user only.
        const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        // The mode passed to open() takes effect only on a file it creates, so the fchmod() below
        // covers one that already existed. SQLite accepts the resulting empty file as a new
        // database.
        if (fd < 0)
            throw DatabaseError("cannot create " + file + ": " + std::strerror(errno));
        ::fchmod(fd, 0600);
        ::close(fd);
        // Companions left by an earlier run keep their own mode: narrow it as well.
        for (const char *suffix : {"-wal", "-shm", "-journal"})
            ::chmod((file + suffix).c_str(), 0600);
        sqlite3 *db = nullptr;
        // Only this worker thread ever touches the connection, so SQLite need not lock it
        // around every call (a column read of a large page paid a mutex pair each).
        const int rc = sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                                       nullptr);
        if (rc != SQLITE_OK) {
            // A failed open usually still returns a handle, which holds the message and must be
            // closed; the text is copied before that.
            const std::string message = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
            sqlite3_close_v2(db);
            throw DatabaseError("cannot open " + file + ": " + message, rc);
        }
        sqlite3_extended_result_codes(db, 1);
        // A file that proves damaged on its way in is closed as it lies: the checkpoint a close
        // runs would otherwise rewrite it and delete its -wal.
        sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        // Set last, so a failure above leaves the pointer null.
        worker->db = db;
    });
    co_await opened;

    if (onConfigure)
        co_await onConfigure(*database);
    const DbRows rows = co_await database->query("PRAGMA user_version");
    const std::int64_t current = rows.empty() ? 0 : rows.front().begin()->get<std::int64_t>();
    // The version is written only after onCreate has finished. If onCreate throws, user_version
    // stays 0 and the next open calls it again, so it must cope with what it left behind. A file
    // with any other version is returned as it is, even if the number differs from `version`.
    if (current == 0 && onCreate) {
        co_await onCreate(*database, version);
        co_await database->execute("PRAGMA user_version = " + std::to_string(version));
    }
    co_return database;
}

QCoro::Task<void> CatalogDatabase::allowCheckpointOnClose()
{
    co_await withConnection([](sqlite3 *db) { sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr); });
}

QCoro::Task<void> CatalogDatabase::checkpoint()
{
    co_await withConnection([](sqlite3 *db) {
        int logFrames = 0;
        int checkpointed = 0;
        const int rc = sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_TRUNCATE, &logFrames, &checkpointed);
        // Busy means that another connection holds the log; the frames stay there for a later
        // checkpoint, so this is not reported as an error.
        if (rc != SQLITE_OK && rc != SQLITE_BUSY)
            throw DatabaseError(std::string("the write-ahead log cannot be written into the database: ")
                                    + sqlite3_errmsg(db),
                                rc);
    });
}

QCoro::Task<DbRows> CatalogDatabase::query(std::string sql, DbParams params)
{
    QFuture<DbRows> future = m_worker->submit<DbRows>([sql = std::move(sql), params = std::move(params)](sqlite3 *db) {
        if (!db)
            throw DatabaseError("database is not open");
        // The statement is finalised when this job returns, so no read stays open between jobs.
        Statement statement(db, sql);
        statement.bind(params);
        DbRows rows;
        statement.run(&rows);
        return rows;
    });
    co_return co_await future;
}

QCoro::Task<int> CatalogDatabase::execute(std::string sql, DbParams params)
{
    QFuture<int> future = m_worker->submit<int>([sql = std::move(sql), params = std::move(params)](sqlite3 *db) {
        if (!db)
            throw DatabaseError("database is not open");
        // Text without parameters may hold several statements, while text with parameters must be
        // a single one.
        if (params.empty()) {
            execAll(db, sql);
        } else {
            Statement statement(db, sql);
            statement.bind(params);
            statement.run(nullptr);
        }
        // SQLite keeps this count from the latest INSERT, UPDATE or DELETE, so after a statement
        // such as CREATE TABLE it still shows the earlier figure.
        return sqlite3_changes(db);
    });
    co_return co_await future;
}

QCoro::Task<qint64> CatalogDatabase::insert(StoreTable table, DbRow row, ConflictRule conflict)
{
    std::string sql = insertStatement(table, row, conflict);
    QFuture<qint64> future = m_worker->submit<qint64>([sql = std::move(sql), params = rowValues(row)](sqlite3 *db) {
        if (!db)
            throw DatabaseError("database is not open");
        Statement statement(db, sql);
        statement.bind(params);
        statement.run(nullptr);
        // Read within the same job, so no other insert can come between. If ConflictRule::Ignore
        // skipped the row, this is still the rowid of an earlier insert on the connection, or 0
        // when there was none.
        return qint64(sqlite3_last_insert_rowid(db));
    });
    co_return co_await future;
}

QCoro::Task<int> CatalogDatabase::update(StoreTable table, DbRow row, std::string where, DbParams whereArgs,
                                         ConflictRule conflict)
{
    std::string sql = updateStatement(table, row, where, conflict);
    DbParams params = rowValues(row);
    for (auto &arg : whereArgs)
        params.push_back(std::move(arg));
    co_return co_await execute(std::move(sql), std::move(params));
}

// The whole batch is one job, so other calls see it complete or not at all. With three operations
// of which the second breaks a constraint, the other two are stored and the result is 1.
QCoro::Task<int> CatalogDatabase::commit(DbBatch batch)
{
    QFuture<int> future = m_worker->submit<int>([this, batch = std::move(batch)](sqlite3 *db) {
        if (!db)
            throw DatabaseError("database is not open");
        execAll(db, "BEGIN");
        int failed = 0;
        std::unordered_map<std::string, std::unique_ptr<Statement>> prepared;
        for (const DbBatch::Op &op : batch.ops()) {
            try {
                // Keyed by the full text, so a thousand rows with the same columns are parsed
                // once. If preparing throws, the entry stays null and the next operation with that
                // text tries again.
                auto &statement = prepared[op.sql];
                if (!statement)
                    statement = std::make_unique<Statement>(db, op.sql);
                statement->bind(op.params);
                statement->run(nullptr);
            } catch (const DatabaseError &error) {
                // A failing row (e.g. an item whose category is not stored) is skipped; a
                // store that cannot take more (a full disk) ends the batch.
                if (error.storeFailed()) {
                    // The result is ignored because SQLite may already have rolled back by itself
                    // after such an error. Operations that had succeeded in this batch are lost
                    // with it.
                    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
                    throw;
                }
                ++failed;
            }
        }
        // Finalises the statements before COMMIT, including one whose run ended in an exception.
        prepared.clear();
        try {
            execAll(db, "COMMIT");
        } catch (...) {
            // A failed COMMIT, for instance on a busy database, can leave the transaction open,
            // and the next BEGIN on this connection would then fail.
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
            throw;
        }
        ++m_batches;
        return failed;
    });
    co_return co_await future;
}

// Each turn is one job with one transaction. `fill` runs between BEGIN and COMMIT and must not
// issue either; its return value is acted on only after the commit succeeds.
QCoro::Task<void> CatalogDatabase::commitInTurns(std::function<bool(sqlite3 *)> fill)
{
    auto promise = std::make_shared<QPromise<void>>();
    QFuture<void> future = promise->future();
    promise->start();
    Worker *worker = m_worker.get();
    // The turn re-queues itself; it holds its own function through a shared pointer.
    auto turn = std::make_shared<std::function<void(sqlite3 *)>>();
    // A shared pointer captured by the function would make it own itself and never be freed. The
    // queued job holds a strong reference, so the lock below succeeds while a turn runs.
    std::weak_ptr<std::function<void(sqlite3 *)>> self = turn;
    *turn = [this, worker, promise, fill = std::move(fill), self](sqlite3 *db) {
        bool more = false;
        try {
            if (!db)
                throw DatabaseError("database is not open");
            // The program is ending: the write stops between two transactions.
            if (m_closing)
                throw DatabaseError("the write was stopped: the database is closing", SQLITE_INTERRUPT);
            execAll(db, "BEGIN");
            try {
                more = fill(db);
                execAll(db, "COMMIT");
            } catch (...) {
                sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
                throw;
            }
            ++m_batches;
        } catch (...) {
            // Turns committed earlier stay in the database; an exception undoes only the current
            // one.
            promise->setException(std::current_exception());
            promise->finish();
            return;
        }
        if (!more) {
            promise->finish();
            return;
        }
        // Posting puts the next turn at the back of the queue, behind calls that arrived during
        // this one.
        if (auto next = self.lock())
            worker->post([next](sqlite3 *connection) { (*next)(connection); });
    };
    worker->post([turn](sqlite3 *connection) { (*turn)(connection); });
    co_await future;
}

QCoro::Task<void> CatalogDatabase::withConnection(std::function<void(sqlite3 *)> work)
{
    QFuture<void> future = m_worker->submit<void>([work = std::move(work)](sqlite3 *db) {
        if (!db)
            throw DatabaseError("database is not open");
        // A transaction opened by `work` must also be ended by it, since a later job's BEGIN fails
        // inside an open one.
        work(db);
    });
    co_await future;
}

bool CatalogDatabase::close(std::chrono::milliseconds limit)
{
    // Set before the close job is queued, so a turn that starts from now on ends its run instead
    // of starting another transaction.
    m_closing = true;
    const std::string path = QFile::encodeName(m_path).toStdString();
    m_worker->post([worker = m_worker.get(), path](sqlite3 *db) {
        if (!db)
            return;
        int logFrames = 0;
        int checkpointed = 0;
        const int rc = sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_TRUNCATE, &logFrames, &checkpointed);
        // Nobody awaits this job, so a failed checkpoint is logged and the connection is closed
        // all the same.
        if (rc != SQLITE_OK)
            qCWarning(lcCatalog).nospace() << "the write-ahead log of " << path.c_str()
                                        << " could not be written into the database file (" << sqlite3_errmsg(db)
                                        << "): it is kept for the next start";
        // A statement still prepared (a bulk write stopped half-way) ends the connection
        // once it is finalised, on this thread, before the worker ends.
        sqlite3_close_v2(db);
        worker->db = nullptr;
    });
    // Must follow the post above: an idle worker told to stop first could leave its loop before
    // the close job arrived.
    m_worker->stop();
    // Blocks the calling thread. After a false result the worker is still running, and destroying
    // this object waits for it without a limit.
    return m_worker->wait(QDeadlineTimer(limit));
}

} // namespace tarnovelle
