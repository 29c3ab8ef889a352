#include "catalog/epg_store.h"

#include "catalog/account.h"
#include "catalog/sqlite_catalog_store.h"
#include "core/clock.h"

#include <sqlite3.h>

#include <algorithm>

namespace tarnovelle {

namespace {

constexpr qsizetype sliceSize = 100;
constexpr qint64 epgKeepSeconds = 5 * 24 * 3600;

} // namespace

QDateTime localMidnight(const QDateTime &moment)
{
    const QTimeZone zone = Clock::instance().timeZone();
    return moment.toTimeZone(zone).date().startOfDay(zone);
}

namespace {

// Replaces the row with the same (id, start), writing nothing when the stored row is already
// equal: a guide downloaded again mostly brings the programmes it brought before.
std::string epgUpsertStatement(const DbRow &row)
{
    std::string sets;
    std::string stored;
    std::string incoming;
    for (const auto &[key, value] : row.items()) {
        if (key == "id" || key == "start")
            continue;
        const std::string name = "\"" + key + "\"";
        sets += (sets.empty() ? "" : ", ") + name + " = excluded." + name;
        stored += (stored.empty() ? "" : ", ") + name;
        incoming += (incoming.empty() ? "" : ", ") + std::string("excluded.") + name;
    }
    return insertStatement(StoreTable::Epg, row, ConflictRule::None) + " ON CONFLICT (id, start) DO UPDATE SET " + sets
        + " WHERE (" + stored + ") IS NOT (" + incoming + ")";
}

void bindRow(sqlite3_stmt *statement, const DbRow &row)
{
    int index = 1;
    for (const auto &[key, value] : row.items()) {
        if (value.is_number_integer())
            sqlite3_bind_int64(statement, index, value.get<std::int64_t>());
        else if (value.is_number_float())
            sqlite3_bind_double(statement, index, value.get<double>());
        else if (value.is_string()) {
            const std::string &text = value.get_ref<const std::string &>();
            sqlite3_bind_text(statement, index, text.data(), int(text.size()), SQLITE_TRANSIENT);
        } else
            sqlite3_bind_null(statement, index);
        ++index;
    }
}

struct EpgWriteRun {
    EpgProgrammeList programmes;
    std::size_t next = 0;
    sqlite3_stmt *statement = nullptr;
    ~EpgWriteRun() { sqlite3_finalize(statement); }
};

} // namespace

// Batches of 100 rows, built and committed on the database thread with one prepared statement.
QCoro::Task<void> SqliteCatalogStore::saveEpgProgrammes(EpgProgrammeList programmes)
{
    if (programmes.empty())
        co_return;
    // Held for the whole operation, so that work started in the background never outlives the
    // connection it runs on.
    const std::shared_ptr<CatalogDatabase> db = connection();
    auto run = std::make_shared<EpgWriteRun>();
    run->programmes = std::move(programmes);
    std::function<bool(sqlite3 *)> fill = [run](sqlite3 *connection) {
        if (!run->statement) {
            const std::string sql = epgUpsertStatement(epgProgrammeToRow(run->programmes.front()));
            if (sqlite3_prepare_v3(connection, sql.c_str(), int(sql.size()), SQLITE_PREPARE_PERSISTENT,
                                   &run->statement, nullptr)
                != SQLITE_OK)
                throw DatabaseError(std::string("prepare failed: ") + sqlite3_errmsg(connection));
        }
        const std::size_t end = std::min(run->programmes.size(), run->next + std::size_t(sliceSize));
        for (; run->next < end; ++run->next) {
            // A row that fails is skipped, as in any batch.
            sqlite3_reset(run->statement);
            bindRow(run->statement, epgProgrammeToRow(run->programmes[run->next]));
            sqlite3_step(run->statement);
            sqlite3_reset(run->statement);
        }
        return run->next < run->programmes.size();
    };
    co_await db->commitInTurns(std::move(fill));
}

QCoro::Task<EpgProgrammeList> SqliteCatalogStore::queryEpgProgrammes(QStringList ids, QDateTime from,
                                                                     std::optional<QDateTime> to)
{
    EpgProgrammeList programmes;
    if (ids.isEmpty())
        co_return programmes;
    const std::shared_ptr<CatalogDatabase> db = connection();
    const QDateTime upper = to ? *to : localMidnight(Clock::instance().now()).addDays(1);
    const qint64 fromSecs = secondsSinceEpoch(from);
    const qint64 toSecs = secondsSinceEpoch(upper);
    for (qsizetype first = 0; first < ids.size(); first += sliceSize) {
        const QStringList slice = ids.mid(first, sliceSize);
        std::string sql = "SELECT * FROM epg WHERE \n      id IN (";
        DbParams params;
        for (qsizetype i = 0; i < slice.size(); ++i) {
            sql += i ? ",?" : "?";
            params.push_back(dbText(slice.at(i)));
        }
        // A programme belongs to every day it overlaps: one that began before `from` and is
        // still running (over midnight) is part of the day that `from` starts.
        sql += ")\n      AND stop > ? AND START <= ?\n      ";
        params.push_back(fromSecs);
        params.push_back(toSecs);
        const DbRows rows = co_await db->query(std::move(sql), std::move(params));
        for (const DbRow &row : rows)
            programmes.push_back(epgProgrammeFromRow(row));
    }
    co_return programmes;
}

QCoro::Task<void> SqliteCatalogStore::purgeOldEpg()
{
    std::string sql = "DELETE FROM epg WHERE start < ?";
    DbParams params{Clock::instance().nowSecs() - epgKeepSeconds};
    const std::shared_ptr<CatalogDatabase> db = connection();
    co_await db->execute(std::move(sql), std::move(params));
}

} // namespace tarnovelle
