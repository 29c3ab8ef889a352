/*
 * Exercises the programme table through a temporary database: saving, reading a time window,
 * replacing, purging old rows, and finding the local midnight that windows start from. Saves and
 * queries are asynchronous, so the tests wait for each one before looking at the result, either
 * through the store's own query or with direct SQL. Much of the checking is about edges, with
 * programmes placed exactly on a limit and one second beyond it. The fake clock supplies the
 * current time and the zone in which times come back.
 */
#include "support/test_registry.h"

#include "catalog/epg_store.h"
#include "support/fake_clock.h"
#include "support/sample_records.h"
#include "support/temp_store.h"

#include <QTest>

using namespace tarnovelle;
using testsupport::awaitTask;
using testsupport::programme;

class EpgStoreTest : public QObject {
    Q_OBJECT
private:
    static QTimeZone berlin() { return QTimeZone("Europe/Berlin"); }

    // Despite its name this lists the channel id and the start as day and time, for example "a@10
    // 01:00:00". The text uses the zone held by each start, so the comparison relies on the store
    // returning Berlin times.
    static QStringList titles(const EpgProgrammeList &list)
    {
        QStringList out;
        for (const auto &p : list)
            out << p.id + QLatin1Char('@') + p.start.toString(QStringLiteral("dd HH:mm:ss"));
        return out;
    }

private Q_SLOTS:
    void storesAndReadsBackWithinTheWindow()
    {
        // 10 March 2024, 12:00 in Berlin.
        testsupport::FakeClock clock(QDateTime(QDate(2024, 3, 10), QTime(12, 0), berlin()), berlin());
        testsupport::TempStore store;
        // Both limits are taken from the calendar day. No clock change falls on this date, so
        // tomorrow is exactly 24 hours after today.
        const QDateTime today = QDate(2024, 3, 10).startOfDay(berlin());
        const QDateTime tomorrow = today.addDays(1);

        EpgProgramme full = programme(QStringLiteral("a"), today.addSecs(3600));
        full.actors = QStringList{QStringLiteral("Ann"), QStringLiteral("Bo")};
        full.season = 1;
        // Five of the eight rows are expected back. At the lower limit the stop time decides and
        // must lie after it, so the first row drops out and the late one stays. At the upper limit
        // the start decides and may equal it, so midnight tomorrow is included and one second
        // later is not. Channel c is stored but not asked for.
        awaitTask(store.store().saveEpgProgrammes({
            programme(QStringLiteral("a"), today.addSecs(-1800)),   // yesterday, ends exactly at `from`
            programme(QStringLiteral("a"), today.addSecs(-5400), 120, QStringLiteral("Late")),   // 22:30 to 00:30
            programme(QStringLiteral("a"), today),               // exactly at `from`
            full,
            programme(QStringLiteral("a"), tomorrow),            // exactly at the default upper bound
            programme(QStringLiteral("a"), tomorrow.addSecs(1)),
            programme(QStringLiteral("b"), today.addSecs(7200)),
            programme(QStringLiteral("c"), today.addSecs(7200)),
        }));
        QCOMPARE(store.count("epg"), qint64(8));

        const EpgProgrammeList found =
            awaitTask(store.store().queryEpgProgrammes({QStringLiteral("a"), QStringLiteral("b")}, today, std::nullopt));
        // The programme over midnight belongs to the day it runs into.
        QCOMPARE(titles(found), (QStringList{QStringLiteral("a@09 22:30:00"), QStringLiteral("a@10 00:00:00"),
                                             QStringLiteral("a@10 01:00:00"), QStringLiteral("a@11 00:00:00"),
                                             QStringLiteral("b@10 02:00:00")}));
        // Index 2 is the 01:00 programme saved with actors and a season, so this reads the extra
        // fields back through the database.
        const EpgProgramme &back = found[2];
        QCOMPARE(back.actors, full.actors);
        QCOMPARE(back.season, std::optional<qint64>(1));
        QCOMPARE(back.description, std::optional<QString>(QString()));
        QCOMPARE(back.start.timeZone(), berlin());
        QCOMPARE(store.query("SELECT actors FROM epg WHERE id = 'a' AND start = ?", {secondsSinceEpoch(full.start)})
                     .front()["actors"].get<std::string>(),
                 std::string("[\"Ann\",\"Bo\"]"));

        // An explicit upper bound.
        QCOMPARE(awaitTask(store.store().queryEpgProgrammes({QStringLiteral("a")}, today, today.addSecs(3600))).size(), size_t(3));
        // No ids means no rows. The empty list must not turn into a query without a channel
        // condition, which would return the whole window.
        QVERIFY(awaitTask(store.store().queryEpgProgrammes({}, today, std::nullopt)).empty());
    }

    // Channel and start together identify a row. The second save has another length and title but
    // the same key, so it must overwrite the first instead of adding a row beside it.
    void sameChannelAndStartReplaces()
    {
        testsupport::FakeClock clock;
        testsupport::TempStore store;
        const QDateTime start = clock.now().addSecs(600);
        awaitTask(store.store().saveEpgProgrammes({programme(QStringLiteral("a"), start, 30, QStringLiteral("Old"))}));
        awaitTask(store.store().saveEpgProgrammes({programme(QStringLiteral("a"), start, 45, QStringLiteral("New"))}));
        const EpgProgrammeList found = awaitTask(store.store().queryEpgProgrammes({QStringLiteral("a")}, start, std::nullopt));
        QCOMPARE(found.size(), size_t(1));
        QCOMPARE(found[0].title, QStringLiteral("New"));
    }

    void manyProgrammesAndIdsInSlices()
    {
        testsupport::FakeClock clock;
        testsupport::TempStore store;
        const QDateTime day = localMidnight(clock.now());
        EpgProgrammeList programmes;
        QStringList ids;
        // Each channel gets one programme i minutes after midnight and one ten hours later. The
        // last starts at 14:09, so all 500 fall inside the day, and the totals reveal a row lost
        // or repeated where the store splits a long list.
        for (int i = 0; i < 250; ++i) {
            ids << QStringLiteral("ch%1").arg(i);
            programmes.push_back(programme(ids.last(), day.addSecs(60 * i)));
            programmes.push_back(programme(ids.last(), day.addSecs(60 * i + 36000)));
        }
        awaitTask(store.store().saveEpgProgrammes(programmes));
        QCOMPARE(store.count("epg"), qint64(500));
        QCOMPARE(awaitTask(store.store().queryEpgProgrammes(ids, day, std::nullopt)).size(), size_t(500));
    }

    void purgeKeepsFiveDays()
    {
        testsupport::FakeClock clock;
        testsupport::TempStore store;
        const QDateTime now = clock.now();
        // Counted in real seconds and not with addDays, which keeps the wall time and could be an
        // hour off when a clock change lies in between.
        const QDateTime fiveDaysAgo = now.addSecs(-5 * 24 * 3600);
        awaitTask(store.store().saveEpgProgrammes({
            programme(QStringLiteral("a"), now.addDays(-6)),
            programme(QStringLiteral("a"), fiveDaysAgo.addSecs(-1)),
            programme(QStringLiteral("a"), fiveDaysAgo),
            programme(QStringLiteral("a"), now.addDays(-4)),
            programme(QStringLiteral("a"), now.addDays(1)),
        }));
        awaitTask(store.store().purgeOldEpg());
        const DbRows rows = store.query("SELECT start FROM epg ORDER BY start");
        QCOMPARE(rows.size(), size_t(3));
        // The oldest row left starts exactly five days ago, so the limit itself is kept while the
        // row one second older is gone, like the one from six days ago.
        QCOMPARE(rows[0]["start"].get<qint64>(), secondsSinceEpoch(fiveDaysAgo));
    }

    void midnightFollowsTheLocalZone()
    {
        // The day of the spring clock change is 23 hours long.
        testsupport::FakeClock clock(QDateTime(QDate(2024, 3, 31), QTime(1, 30), berlin()), berlin());
        const QDateTime midnight = localMidnight(clock.now());
        QCOMPARE(midnight, QDateTime(QDate(2024, 3, 31), QTime(0, 0), berlin()));
        // addDays moves to the next calendar midnight, and just 23 hours of real time lie between
        // the two. Adding 86400 seconds would end at 01:00.
        QCOMPARE(midnight.secsTo(localMidnight(clock.now()).addDays(1)), qint64(23 * 3600));
        // 23:30 UTC on 30 March is already 00:30 on the 31st in Berlin. The moment has to be
        // converted to the local zone before its date is taken.
        QCOMPARE(localMidnight(QDateTime(QDate(2024, 3, 30), QTime(23, 30), QTimeZone::utc())),
                 QDateTime(QDate(2024, 3, 31), QTime(0, 0), berlin()));
    }
};

TARNOVELLE_TEST(EpgStoreTest)
#include "tst_epg_store.moc"
