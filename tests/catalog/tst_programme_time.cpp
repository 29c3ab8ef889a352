/*
 * Checks clock-time labels, the progress fraction of a programme and the last-opened records
 * against fixed instants in one time zone. The time cases hold a fake clock for their whole body,
 * so "now" and the viewer's zone are known, while the record cases go through the global settings.
 * Those settings and the preferences store outlive a single case, so init() has to put both back
 * before the next one starts.
 */
#include "support/global_state.h"
#include "support/test_registry.h"

#include "catalog/last_opened.h"
#include "catalog/preferences_store.h"
#include "catalog/programme_time.h"
#include "support/fake_clock.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace tarnovelle;
using json = nlohmann::ordered_json;

namespace {

// On the date used here Berlin is one hour ahead of UTC, so 21:05 local is 20:05 UTC.
QTimeZone berlin() { return QTimeZone("Europe/Berlin"); }

// Both times fall on the same day, so stop has to be later than start; a programme running past
// midnight can't be built with this.
EpgProgramme programme(QTime start, QTime stop)
{
    EpgProgramme p;
    p.id = QStringLiteral("ch");
    p.start = QDateTime(QDate(2024, 3, 5), start, berlin());
    p.stop = QDateTime(QDate(2024, 3, 5), stop, berlin());
    return p;
}

} // namespace

// The clock-time labels, the progress of a running programme and the last-opened records.
class ProgrammeTimeTest : public QObject {
    Q_OBJECT
private:
    // One directory serves all cases and goes away with the test object, which is why init()
    // removes the file by name.
    QTemporaryDir m_dir;

private Q_SLOTS:
    // Qt Test calls this before each test function and again before each data row.
    void init()
    {
        // Without the removal, records stored by an earlier row would still be there to read.
        QFile::remove(m_dir.filePath(QStringLiteral("prefs.ini")));
        PreferencesStore::useFile(m_dir.filePath(QStringLiteral("prefs.ini")));
        // Cases set amPm and the last-opened records and never restore them, so they depend on
        // this reset.
        testsupport::resetGlobalState();
    }

    void formatsByTheClockSetting_data()
    {
        QTest::addColumn<bool>("amPm");
        QTest::addColumn<QTime>("time");
        QTest::addColumn<QString>("expected");
        QTest::newRow("24-hour evening") << false << QTime(21, 5) << "21:05";
        QTest::newRow("24-hour morning") << false << QTime(9, 5) << "09:05";
        QTest::newRow("12-hour evening") << true << QTime(21, 5) << "9:05 PM";
        // Hour 0 reads as 12 AM and hour 12 as 12 PM, so neither may come out as 0.
        QTest::newRow("12-hour midnight") << true << QTime(0, 30) << "12:30 AM";
        QTest::newRow("12-hour noon") << true << QTime(12, 0) << "12:00 PM";
    }
    void formatsByTheClockSetting()
    {
        QFETCH(bool, amPm);
        QFETCH(QTime, time);
        QFETCH(QString, expected);
        // Set to the same instant as the argument below, so the call without a time must give the
        // same label.
        testsupport::FakeClock clock(QDateTime(QDate(2024, 3, 5), time, berlin()), berlin());
        globalSettings().amPm = amPm;
        QCOMPARE(formatEpgTime(QDateTime(QDate(2024, 3, 5), time, berlin())), expected);
        // Now when no time is given; a time of another zone is shown in the viewer's.
        QCOMPARE(formatEpgTime(), expected);
        // The evening row passes 20:05 UTC here and still expects 21:05.
        QCOMPARE(formatEpgTime(QDateTime(QDate(2024, 3, 5), time, berlin()).toUTC()), expected);
    }

    void periodReadsStartToEnd()
    {
        testsupport::FakeClock clock(QDateTime(QDate(2024, 3, 5), QTime(12, 0), berlin()), berlin());
        const EpgProgramme p = programme(QTime(21, 0), QTime(22, 30));
        QCOMPARE(formatProgrammeStart(p), QStringLiteral("21:00"));
        QCOMPARE(formatProgrammeEnd(p), QStringLiteral("22:30"));
        QCOMPARE(formatProgrammePeriod(p), QStringLiteral("21:00 - 22:30"));
        // The setting is read at every call.
        globalSettings().amPm = true;
        QCOMPARE(formatProgrammePeriod(p), QStringLiteral("9:00 PM - 10:30 PM"));
    }

    void progressOfARunningProgramme_data()
    {
        QTest::addColumn<QTime>("now");
        QTest::addColumn<double>("expected");
        QTest::newRow("a quarter") << QTime(10, 15) << 0.25;
        // The result stays within 0 and 1: unclamped, 9:00 would give -1.0 and 11:30 would give
        // 1.5.
        QTest::newRow("before the start") << QTime(9, 0) << 0.0;
        QTest::newRow("after the end") << QTime(11, 30) << 1.0;
        // 360 ms of 3,600,000 ms is 0.0001; counting whole seconds would give 0.
        QTest::newRow("milliseconds count") << QTime(10, 0, 0, 360) << 0.0001;
    }
    void progressOfARunningProgramme()
    {
        QFETCH(QTime, now);
        QFETCH(double, expected);
        testsupport::FakeClock clock(QDateTime(QDate(2024, 3, 5), now, berlin()), berlin());
        QCOMPARE(programmeProgress(programme(QTime(10, 0), QTime(11, 0))), expected);
    }

    void remembersPerSection_data()
    {
        QTest::addColumn<QString>("route");
        QTest::addColumn<QString>("record");   // the settings key that gets the record, or ""
        QTest::newRow("live TV") << "/channel" << "channelLastOpened";
        QTest::newRow("guide shares the live TV record") << "/tv-guide" << "channelLastOpened";
        QTest::newRow("movies") << "/movie" << "movieLastOpened";
        QTest::newRow("series") << "/series" << "seriesLastOpened";
        // A route outside the three sections leaves their records null, yet is still stored as the
        // last mode.
        QTest::newRow("other route") << "/settings" << "";
    }
    void remembersPerSection()
    {
        QFETCH(QString, route);
        QFETCH(QString, record);
        rememberLastOpened(globalSettings(), 7, QStringLiteral("L2"), route, 42);
        // The second call replaces the whole record: with no stream given, the earlier 42 must
        // turn into null.
        rememberLastOpened(globalSettings(), -2, QStringLiteral("L2"), route);

        // Reads the stored text instead of the settings object, which shows that remembering also
        // writes to the store.
        const auto text = PreferencesStore::instance().getString(QStringLiteral("settings"));
        QVERIFY(text);
        const json stored = json::parse(text->toStdString());
        for (const char *key : {"channelLastOpened", "movieLastOpened", "seriesLastOpened"}) {
            // The text comparison fixes the key order too. Since stored is const, operator[] needs
            // each key to exist, so an unused record must be written as null and not left out.
            if (record == QLatin1String(key))
                QCOMPARE(stored[key].dump(), std::string("{\"list_id\":\"L2\",\"category\":-2,\"stream\":null}"));
            else
                QVERIFY2(stored[key].is_null(), key);
        }
        QCOMPARE(stored["lastModeOpened"].get<std::string>(), route.toStdString());
        QCOMPARE(stored["lastPlaylistOpened"].get<std::string>(), std::string("L2"));
    }

    void remembersTheStream()
    {
        rememberLastOpened(globalSettings(), 7, QStringLiteral("L1"), QStringLiteral("/channel"), 42);
        QCOMPARE(globalSettings().channelLastOpened, std::optional<LastOpened>(LastOpened{"L1", 7, 42}));
    }
};

// The moc include after this is needed because the Q_OBJECT class is defined in a .cpp.
TARNOVELLE_TEST(ProgrammeTimeTest)
#include "tst_programme_time.moc"
