#include "catalog/epg_store.h"

#include "catalog/account.h"
#include "catalog/catalog_store.h"
#include "core/clock.h"

#include <algorithm>

namespace tarnovelle {

namespace {

constexpr qsizetype sliceSize = 100;
constexpr qint64 epgKeepSeconds = 5 * 24 * 3600;

// Held for the whole operation, so that work started in the background never outlives the
// connection it runs on.
std::shared_ptr<CatalogDatabase> database()
{
    if (!catalogDatabase)
        throw DatabaseError("the catalogue store is not open");
    return catalogDatabase;
}

} // namespace

QDateTime localMidnight(const QDateTime &moment)
{
    const QTimeZone zone = Clock::instance().timeZone();
    return moment.toTimeZone(zone).date().startOfDay(zone);
}

QCoro::Task<void> defaultSaveEpgProgrammes(EpgProgrammeList programmes)
{
    const std::shared_ptr<CatalogDatabase> db = database();
    for (size_t first = 0; first < programmes.size(); first += sliceSize) {
        const size_t last = std::min(programmes.size(), first + size_t(sliceSize));
        DbBatch batch;
        for (size_t i = first; i < last; ++i)
            batch.insert(StoreTable::Epg, epgProgrammeToRow(programmes[i]), ConflictRule::Replace);
        co_await db->commit(std::move(batch));
    }
}

QCoro::Task<EpgProgrammeList> defaultQueryEpgProgrammes(QStringList ids, QDateTime from, std::optional<QDateTime> to)
{
    EpgProgrammeList programmes;
    if (ids.isEmpty())
        co_return programmes;
    const std::shared_ptr<CatalogDatabase> db = database();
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
        sql += ")\n      AND start >= ? AND START <= ?\n      ";
        params.push_back(fromSecs);
        params.push_back(toSecs);
        const DbRows rows = co_await db->query(std::move(sql), std::move(params));
        for (const DbRow &row : rows)
            programmes.push_back(epgProgrammeFromRow(row));
    }
    co_return programmes;
}

QCoro::Task<void> defaultPurgeOldEpg()
{
    std::string sql = "DELETE FROM epg WHERE start < ?";
    DbParams params{Clock::instance().nowSecs() - epgKeepSeconds};
    const std::shared_ptr<CatalogDatabase> db = database();
    co_await db->execute(std::move(sql), std::move(params));
}

} // namespace tarnovelle
