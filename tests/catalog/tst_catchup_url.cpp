/*
 * Checks how a channel's stream address and a past programme become a catch-up address, and how a
 * catch-up start time is written as text. Each table row supplies an account state, archive
 * length, clock shift, stream address and programme; the test builds the records from them and
 * compares what buildCatchupUrl returns. The rows fall into three outcomes: an empty string for an
 * unusable account, the address unchanged when no catch-up form applies, and a rewritten timeshift
 * address otherwise. A fake clock fixes both the current time and the local zone, so the results
 * do not depend on the machine.
 */
#include "support/test_registry.h"

#include "catalog/catchup_url.h"
#include "support/fake_clock.h"

#include <QTest>

using namespace tarnovelle;

class CatchupUrlTest : public QObject {
    Q_OBJECT
private:
    static QTimeZone berlin() { return QTimeZone("Europe/Berlin"); }

private Q_SLOTS:
    // Qt Test runs this slot first to fill the table for buildsAddress. The values in a row are
    // matched to the columns by position, so a new column has to be added at the same place in
    // each row and fetched by the same name below.
    void buildsAddress_data()
    {
        QTest::addColumn<bool>("usable");
        QTest::addColumn<int>("archiveDays");
        QTest::addColumn<int>("timeShift");
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("start");      // local Berlin time; empty: no programme
        QTest::addColumn<int>("lengthSecs");
        QTest::addColumn<QString>("expected");

        const QString live = QStringLiteral("http://panel.example:8080/live/jo/pw/1234.ts");
        const QString evening = QStringLiteral("2024-03-05 20:00:00");
        // The rewritten path is base, timeshift, user, password, length in minutes, start and
        // stream number. Here 5400 seconds give 90, and the evening start gives 2024-03-05:20:00.
        const QString shifted = QStringLiteral("http://panel.example:8080/timeshift/jo/pw/90/2024-03-05:20:00/1234.ts");

        QTest::newRow("account not usable") << false << 7 << 0 << live << evening << 5400 << QString();
        QTest::newRow("account not usable, live") << false << 7 << 0 << live << QString() << 0 << QString();
        // Without a programme the address is handed back untouched and is not even parsed, which
        // is why text that is no address serves as input.
        QTest::newRow("no programme") << true << 7 << 0 << QStringLiteral("not an address") << QString() << 0
                                      << QStringLiteral("not an address");
        QTest::newRow("no archive") << true << 0 << 0 << live << evening << 5400 << live;
        QTest::newRow("negative archive") << true << -1 << 0 << live << evening << 5400 << live;
        QTest::newRow("live form with .ts") << true << 7 << 0 << live << evening << 5400 << shifted;
        // The shift is subtracted: 20:00 with a shift of 2 asks the panel for 18:00.
        QTest::newRow("panel clock two hours ahead")
            << true << 7 << 2 << live << evening << 5400
            << QStringLiteral("http://panel.example:8080/timeshift/jo/pw/90/2024-03-05:18:00/1234.ts");
        QTest::newRow("without /live/ and extension") << true << 7 << 0 << QStringLiteral("http://panel.example:8080/jo/pw/1234")
                                                      << evening << 5400 << shifted;
        QTest::newRow("live form with .m3u8") << true << 7 << 0 << QStringLiteral("http://panel.example:8080/live/jo/pw/1234.m3u8")
                                              << evening << 5400 << shifted;
        // The host holds ".ts" inside "cdn.tsn". Cutting the extension anywhere but at the end of
        // the address would damage the host name.
        QTest::newRow("host containing .ts")
            << true << 7 << 0 << QStringLiteral("http://cdn.tsn.example/live/jo/pw/1234.ts") << evening << 5400
            << QStringLiteral("http://cdn.tsn.example/timeshift/jo/pw/90/2024-03-05:20:00/1234.ts");
        // The folder with the playlist extension belongs to the base and must survive; just the
        // last three parts are read as user, password and stream number.
        QTest::newRow("folder containing .m3u8")
            << true << 7 << 0 << QStringLiteral("http://h.example/hls.m3u8/jo/pw/1234") << evening << 5400
            << QStringLiteral("http://h.example/hls.m3u8/timeshift/jo/pw/90/2024-03-05:20:00/1234.ts");
        QTest::newRow("last part not a number") << true << 7 << 0 << QStringLiteral("http://h.example/jo/pw/news.ts")
                                                << evening << 5400 << QStringLiteral("http://h.example/jo/pw/news.ts");
        QTest::newRow("two parts") << true << 7 << 0 << QStringLiteral("jo/1234") << evening << 5400
                                   << QStringLiteral("jo/1234");
        // Three parts are the minimum. Nothing is left for the base, so the result starts with a
        // slash.
        QTest::newRow("three parts: empty base") << true << 7 << 0 << QStringLiteral("jo/pw/1234") << evening << 5400
                                                 << QStringLiteral("/timeshift/jo/pw/90/2024-03-05:20:00/1234.ts");
        // Length is cut down to whole minutes, so 59 seconds give 0, and the 30 seconds of the
        // start are dropped.
        QTest::newRow("59 seconds, 09:05") << true << 7 << 0 << live << QStringLiteral("2024-03-05 09:05:30") << 59
                                           << QStringLiteral("http://panel.example:8080/timeshift/jo/pw/0/2024-03-05:09:05/1234.ts");
        // 31 March 2024 02:00 CET became 03:00 CEST: lengths and shifts count real time.
        QTest::newRow("across the clock change") << true << 7 << 0 << live << QStringLiteral("2024-03-31 01:30:00") << 3600
                                                 << QStringLiteral("http://panel.example:8080/timeshift/jo/pw/60/2024-03-31:01:30/1234.ts");
        // 03:30 CEST is 01:30 UTC; two real hours earlier is 23:30 UTC, which Berlin's clocks
        // showed as 00:30 CET. Subtracting on the wall clock would give 01:30 instead.
        QTest::newRow("shift back over the clock change")
            << true << 7 << 2 << live << QStringLiteral("2024-03-31 03:30:00") << 1800
            << QStringLiteral("http://panel.example:8080/timeshift/jo/pw/30/2024-03-31:00:30/1234.ts");
    }
    void buildsAddress()
    {
        QFETCH(bool, usable);
        QFETCH(int, archiveDays);
        QFETCH(int, timeShift);
        QFETCH(QString, url);
        QFETCH(QString, start);
        QFETCH(int, lengthSecs);
        QFETCH(QString, expected);

        // The clock object has to live until the end of the test, because the local zone used for
        // the address comes from it. The rows dated 31 March lie after this moment and still
        // expect an address, so a start in the future does not stop the rewriting.
        testsupport::FakeClock clock(QDateTime(QDate(2024, 3, 6), QTime(12, 0), berlin()), berlin());
        Account account = initAccount(QStringLiteral("list"));
        account.status = usable ? AccountStatus::OK : AccountStatus::EXPIRED;
        account.timeShift = timeShift;
        Channel channel;
        channel.url = url;
        channel.tv_archive_duration = archiveDays;
        if (start.isEmpty()) {
            QCOMPARE(buildCatchupUrl(channel, account), expected);
            return;
        }
        EpgProgramme programme;
        programme.id = QStringLiteral("ch.de");
        programme.start = QDateTime::fromString(start, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        // setTimeZone keeps the wall time just parsed and reads it as Berlin time. The stop is
        // added afterwards in real seconds, so 01:30 plus 3600 on 31 March ends at 03:30 and still
        // counts as 60 minutes.
        programme.start.setTimeZone(berlin());
        programme.stop = programme.start.addSecs(lengthSecs);
        QCOMPARE(buildCatchupUrl(channel, account, &programme), expected);
    }

    void formatsStartInLocalTime()
    {
        // With UTC as the local zone the expected text equals the input, which leaves the year as
        // the point of interest: 987 is written with three digits and no leading zero.
        testsupport::FakeClock clock(QDateTime::currentDateTimeUtc(), QTimeZone::utc());
        const qint64 early = QDateTime(QDate(987, 1, 2), QTime(3, 4, 5), QTimeZone::utc()).toMSecsSinceEpoch();
        QCOMPARE(formatCatchupStart(early), QStringLiteral("987-01-02 03:04:05"));
        // Changing the zone of the running clock must take effect at once. 22:59:09 UTC in July is
        // two hours later in Berlin, so the date moves on to 2 July.
        clock.setTimeZone(berlin());
        const qint64 summer = QDateTime(QDate(2024, 7, 1), QTime(22, 59, 9), QTimeZone::utc()).toMSecsSinceEpoch();
        QCOMPARE(formatCatchupStart(summer), QStringLiteral("2024-07-02 00:59:09"));
    }
};

TARNOVELLE_TEST(CatchupUrlTest)
#include "tst_catchup_url.moc"
