/*
 * Checks how an Account is created, written to JSON and read back, and which rows the reader
 * refuses with RecordFormatError. Most reading tests start from minimalRow and change or remove a
 * key, so a failure points at that key. Where a slot has a twin ending in _data, Qt Test runs it
 * once for each row the twin adds. The last test covers the conversions between seconds and
 * date-times that the stored times depend on.
 */
#include "support/test_registry.h"

#include "catalog/account.h"
#include "support/fake_clock.h"

#include <QTest>

using namespace tarnovelle;
using json = nlohmann::ordered_json;

namespace {

// Holds no optional key such as dns, expiry or color, and it must stay acceptable to
// accountFromJson: the rejection tests would otherwise pass for the wrong reason.
json minimalRow()
{
    return json{{"list_id", "L1"},   {"username", "jo"}, {"password", "pw"},
                {"timeShift", 2},    {"maxConnections", 3}, {"status", 0},
                {"lastUpdate", 1700000000}};
}

} // namespace

class AccountTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initAccountDefaults()
    {
        // Created before the account, because lastUpdate is compared with this clock's time
        // although initAccount is not handed the clock.
        testsupport::FakeClock clock;
        const Account account = initAccount(QStringLiteral("L1"));
        QCOMPARE(account.status, AccountStatus::NOT_FOUND);
        QCOMPARE(account.timeShift, 0);
        QCOMPARE(account.maxConnections, 1);
        QVERIFY(!account.allowCustomization);
        QCOMPARE(account.lastUpdate, clock.now());
        const json map = accountToJson(account);
        QVERIFY(map["expiry"].is_null());
        QVERIFY(map["lastChecked"].is_null());
        QCOMPARE(map["tarnovelle"].get<int>(), 0);   // unset is written as 0
        // Unset fields are written as null rather than left out, so they count here. A new field
        // in the written form changes this number.
        QCOMPARE(map.size(), size_t(18));
        // The ordered JSON type keeps keys in the order they were inserted, so the first and last
        // key pin the order of writing.
        QCOMPARE(QString::fromStdString(map.begin().key()), QStringLiteral("list_id"));
        QCOMPARE(QString::fromStdString((--map.end()).key()), QStringLiteral("lastUpdate"));
    }

    // The values differ from the defaults of initAccount, so a field dropped on either way shows
    // up as a difference. The times are whole seconds, since anything finer would be lost in the
    // stored form.
    void roundTripsEveryField()
    {
        testsupport::FakeClock clock;
        Account account = initAccount(QStringLiteral("L1"));
        account.dns = QStringLiteral("http://panel:8080");
        account.username = QStringLiteral("jo");
        account.password = QStringLiteral("pw");
        account.tarnovelle = true;
        account.expiry = QDateTime::fromSecsSinceEpoch(1800000000, QTimeZone::utc());
        account.lastChecked = QDateTime::fromSecsSinceEpoch(1700000000, QTimeZone::utc());
        account.timeShift = -2;
        account.maxConnections = 4;
        account.message = QStringLiteral("hi");
        account.playlistName = QStringLiteral("Home");
        account.logo = QStringLiteral("http://logo");
        account.dummyEpg = QStringLiteral("No programme");
        account.status = AccountStatus::EXPIRED;
        account.color = QStringLiteral("#aabbcc");
        account.allowCustomization = true;
        account.language = QStringLiteral("de");
        const Account back = accountFromJson(accountToJson(account));
        QCOMPARE(back, account);
        // Comparing the written forms as well catches a difference that the equality of Account
        // might not look at.
        QVERIFY(accountToJson(back) == accountToJson(account));
    }

    // Only the integer 1 sets the flag; 2 does not, and neither null nor a missing key is an
    // error.
    void tarnovelleFlag_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<bool>("expected");
        QTest::newRow("1") << QByteArray("1") << true;
        QTest::newRow("0") << QByteArray("0") << false;
        QTest::newRow("null") << QByteArray("null") << false;
        QTest::newRow("2") << QByteArray("2") << false;
        QTest::newRow("true") << QByteArray("true") << false;   // stored flags are integers
        // An empty value is the mark for leaving the key out, as it could not be parsed as JSON
        // anyway.
        QTest::newRow("missing") << QByteArray() << false;
    }
    void tarnovelleFlag()
    {
        QFETCH(QByteArray, value);
        QFETCH(bool, expected);
        json row = minimalRow();
        // Parsing the bytes keeps the JSON kind, so "true" arrives as a boolean and not as text.
        if (!value.isEmpty())
            row["tarnovelle"] = json::parse(value.toStdString());
        QCOMPARE(accountFromJson(row).isTarnovelle(), expected);
    }

    void status_data()
    {
        QTest::addColumn<QByteArray>("value");
        // The statuses run from 0 to 3, so -1 cannot be mistaken for one.
        QTest::addColumn<int>("expected");   // -1: fails
        QTest::addColumn<QString>("error");
        QTest::newRow("3 disabled") << QByteArray("3") << int(AccountStatus::DISABLED) << QString();
        QTest::newRow("0 ok") << QByteArray("0") << int(AccountStatus::OK) << QString();
        QTest::newRow("4") << QByteArray("4") << -1
                           << QStringLiteral("`4` is not one of the supported values: 0, 1, 2, 3");
        // The number in quotes is text and is not converted; the message shows it with its quotes,
        // as JSON writes it.
        QTest::newRow("text") << QByteArray("\"1\"") << -1
                              << QStringLiteral("`\"1\"` is not one of the supported values: 0, 1, 2, 3");
        QTest::newRow("missing") << QByteArray() << -1
                                 << QStringLiteral("A value must be provided. Supported values: 0, 1, 2, 3");
    }
    void status()
    {
        QFETCH(QByteArray, value);
        QFETCH(int, expected);
        QFETCH(QString, error);
        json row = minimalRow();
        // minimalRow carries status 0, which would make the "missing" case succeed.
        row.erase("status");
        if (!value.isEmpty())
            row["status"] = json::parse(value.toStdString());
        if (expected >= 0) {
            QCOMPARE(int(accountFromJson(row).status), expected);
            return;
        }
        // Caught by hand because the wording of the error is compared, not just its type.
        try {
            accountFromJson(row);
            QFAIL("accepted");
        } catch (const RecordFormatError &e) {
            QCOMPARE(QString::fromUtf8(e.what()), error);
        }
    }

    void rejectsMissingOrWrongKinds_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QByteArray>("value");   // empty: remove the key
        QTest::newRow("no list_id") << "list_id" << QByteArray();
        QTest::newRow("no password") << "password" << QByteArray();
        QTest::newRow("username number") << "username" << QByteArray("5");
        QTest::newRow("timeShift text") << "timeShift" << QByteArray("\"2\"");
        QTest::newRow("maxConnections real") << "maxConnections" << QByteArray("1.5");
        QTest::newRow("no lastUpdate") << "lastUpdate" << QByteArray();
        // dns may be absent or null, but a value of the wrong kind is still refused.
        QTest::newRow("dns number") << "dns" << QByteArray("7");
        // One second beyond the largest value that secondsConversions shows to be accepted,
        // 8640000000000.
        QTest::newRow("expiry out of range") << "expiry" << QByteArray("8640000000001");
    }
    void rejectsMissingOrWrongKinds()
    {
        QFETCH(QString, key);
        QFETCH(QByteArray, value);
        json row = minimalRow();
        if (value.isEmpty())
            row.erase(key.toStdString());
        else
            row[key.toStdString()] = json::parse(value.toStdString());
        // The brackets above add the key when minimalRow lacks it, as with dns and expiry, and
        // replace it otherwise.
        QVERIFY_THROWS_EXCEPTION(RecordFormatError, accountFromJson(row));
    }

    void optionalKeysMayBeMissingOrNull()
    {
        json row = minimalRow();
        row["dns"] = nullptr;
        row["expiry"] = nullptr;
        const Account account = accountFromJson(row);
        QVERIFY(!account.dns);
        QVERIFY(!account.expiry);
        // color is absent from the row while dns and expiry are null: both ways read as unset.
        QVERIFY(!account.color);
        // 2 and 3 come from the row; the defaults of initAccount would be 0 and 1.
        QCOMPARE(account.timeShift, 2);
        QCOMPARE(account.maxConnections, 3);
    }

    void secondsConversions()
    {
        // The zone matters more than the time here: dateTimeFromSeconds is expected to return its
        // result in the clock's zone.
        testsupport::FakeClock clock(QDateTime(QDate(2026, 3, 10), QTime(12, 0), QTimeZone::utc()),
                                     QTimeZone("Europe/Berlin"));
        // The 999 milliseconds are cut off, not rounded up to 1700000001, and so the way back ends
        // in 000.
        const QDateTime withMs = QDateTime::fromMSecsSinceEpoch(1700000000999, QTimeZone::utc());
        QCOMPARE(secondsSinceEpoch(withMs), qint64(1700000000));
        QVERIFY(optionalSecondsSinceEpoch(std::nullopt).is_null());
        const QDateTime back = dateTimeFromSeconds(qint64(1700000000));
        QCOMPARE(back.toMSecsSinceEpoch(), qint64(1700000000000));
        QCOMPARE(back.timeZone(), QTimeZone("Europe/Berlin"));
        // The explicit optional type selects the overload that passes an unset value through
        // instead of failing.
        QVERIFY(!dateTimeFromSeconds(std::optional<qint64>()));
        // The limit itself is still valid, 8640000000000 seconds being 8640000000000000
        // milliseconds; the next line goes one second past it on the negative side.
        QCOMPARE(dateTimeFromSeconds(qint64(8640000000000)).toMSecsSinceEpoch(), qint64(8640000000000000));
        QVERIFY_THROWS_EXCEPTION(RecordFormatError, dateTimeFromSeconds(qint64(-8640000000001)));
    }
};

// The class has Q_OBJECT inside a .cpp file, so the moc output has to be included here, after its
// definition.
TARNOVELLE_TEST(AccountTest)
#include "tst_account.moc"
