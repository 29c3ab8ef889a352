/*
 * Checks the three ways a programme record is read and the one way it is written. A whole panel
 * answer goes through a parser that skips elements it cannot use but rejects the entire body if it
 * is not valid JSON; a single parsed element goes through a reader that throws instead. Database
 * rows are written and read back with a known loss: times keep whole seconds, and the two display
 * flags are not stored. The difference between an absent value and an empty one matters
 * throughout, so many checks compare whole optionals.
 */
#include "support/test_registry.h"

#include "catalog/account.h"
#include "catalog/epg_programme.h"
#include "support/fake_clock.h"

#include <QFile>
#include <QTest>

using namespace tarnovelle;

class EpgProgrammeTest : public QObject {
    Q_OBJECT
private:
    // TARNOVELLE_TEST_DATA has to expand to a string literal, as it is joined with the file name
    // at compile time. If the file cannot be opened the result is empty, and the size check in the
    // first test then fails.
    static QByteArray answer()
    {
        QFile file(QStringLiteral(TARNOVELLE_TEST_DATA "/epg_answer.json"));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private Q_SLOTS:
    void parsesAnswerSkippingUnreadableElements()
    {
        // The zone of this clock is what the parsed times must carry, as checked further down; the
        // moment it shows plays no part in the expected values.
        const testsupport::FakeClock clock(QDateTime::currentDateTimeUtc(), QTimeZone("Europe/Berlin"));
        const EpgProgrammeList programmes = parseEpgAnswer(answer());
        QCOMPARE(programmes.size(), size_t(3));

        const EpgProgramme &news = programmes[0];
        QCOMPARE(news.id, QStringLiteral("news.de"));
        QCOMPARE(news.title, QStringLiteral("Morning News"));
        QCOMPARE(news.description, std::optional<QString>(QStringLiteral("Headlines \"live\"")));
        QCOMPARE(news.start.toSecsSinceEpoch(), qint64(1709625600));
        QCOMPARE(news.start.timeZone(), QTimeZone("Europe/Berlin"));
        QCOMPARE(news.stop.toSecsSinceEpoch(), qint64(1709629200));
        QCOMPARE(news.actors, std::optional<QStringList>(QStringList{QStringLiteral("Ann"), QStringLiteral("Bo")}));
        // An empty list in the answer stays an empty list, whereas producers is not set at all.
        // Code that tests these fields must not treat the two as the same.
        QCOMPARE(news.directors, std::optional<QStringList>(QStringList()));
        QVERIFY(!news.producers);
        QCOMPARE(news.season, std::optional<qint64>(2));
        QCOMPARE(news.episode, std::optional<qint64>(5));
        QCOMPARE(news.categories, std::optional<QStringList>(QStringList{QStringLiteral("News")}));
        QVERIFY(!news.dummy && !news.catchupAvailable);

        QCOMPARE(programmes[1].title, QStringLiteral("Weather"));
        QVERIFY(!programmes[1].description);
        QVERIFY(!programmes[1].season);
        QCOMPARE(programmes[2].title, QStringLiteral("Match \u00e9"));
    }

    // A body that is no JSON gives nothing, wherever the damage lies: in a member no programme
    // uses, in one it reads, in an element that is skipped anyway, or after the list.
    void unusableBodiesGiveNothing_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("object") << QByteArray("{\"id\":\"a\"}");
        QTest::newRow("text") << QByteArray("Service unavailable");
        QTest::newRow("cut off") << answer().left(300);
        QTest::newRow("empty array") << QByteArray("[]");
        // The closing brace is left off on purpose, so that more members can be appended before
        // the element is closed. With nothing appended, element("") yields a valid list of two
        // programmes.
        const QByteArray good = R"({"id":"ch1","title":"T","start":1700000000,"stop":1700001800)";
        // The damaged element comes before a good one, which must not be taken either.
        const auto element = [&](const char *members) { return "[" + good + members + "}," + good + "}]"; };
        QTest::newRow("unknown member: tru") << element(R"(,"x":tru)");
        QTest::newRow("unknown member: colon in a list") << element(R"(,"x":[1:2])");
        QTest::newRow("unknown member: no colon") << element(R"(,"x":{"a" 1})");
        QTest::newRow("unknown member: nul") << element(R"(,"x":nul)");
        // JSON forbids leading zeros in numbers, even in a member no programme field is read from.
        QTest::newRow("unknown member: leading zero") << element(R"(,"x":01)");
        QTest::newRow("season: leading zero") << element(R"(,"season":01)");
        // A number reader that stops at the first character it does not know would take 1 here and
        // miss the damage.
        QTest::newRow("season: 1x2") << element(R"(,"season":1x2)");
        QTest::newRow("season: lone minus") << element(R"(,"season":-)");
        QTest::newRow("episode: 1.5x") << element(R"(,"episode":1.5x)");
        QTest::newRow("title: tru") << R"([{"id":"ch1","title":tru,"start":1700000000,"stop":1700001800},)" + good + "}]";
        QTest::newRow("actors: broken item") << element(R"(,"actors":["a",nul])");
        // The first item is no string, which already makes the list unusable as actors, yet the
        // rest must still be checked for valid syntax.
        QTest::newRow("actors: broken after an item of another kind") << element(R"(,"actors":[3,tru])");
        // The season is text instead of a number. Giving up on the element at that point must not
        // skip the syntax check of what follows.
        QTest::newRow("after a member of another kind") << "[" + good + R"(,"season":"2","x":tru},)" + good + "}]";
        QTest::newRow("element of another kind, broken") << "[tru," + good + "}]";
        QTest::newRow("text after the list") << element("") + " x";
        // JSON allows just space, tab, line feed and carriage return between tokens. Form feed and
        // vertical tab, which C's isspace accepts, make the body invalid.
        QTest::newRow("form feed after the list") << element("") + "\f";
        QTest::newRow("vertical tab after the list") << element("") + "\v";
    }
    void unusableBodiesGiveNothing()
    {
        QFETCH(QByteArray, body);
        QVERIFY(parseEpgAnswer(body).empty());
    }

    // Holds the two readers together: the same first element must give the same actors. Elements 1
    // and 3 make the single-element reader throw RecordReadError, so its callers have to be ready
    // for that.
    void panelJsonMatchesFastParser()
    {
        const auto all = nlohmann::ordered_json::parse(answer().toStdString());
        const EpgProgramme first = epgProgrammeFromPanelJson(all[0]);
        QCOMPARE(first.actors, parseEpgAnswer(answer())[0].actors);
        QCOMPARE(first.release_date, std::optional<QString>(QStringLiteral("2024")));
        QVERIFY_THROWS_EXCEPTION(RecordReadError, epgProgrammeFromPanelJson(all[1]));
        QVERIFY_THROWS_EXCEPTION(RecordReadError, epgProgrammeFromPanelJson(all[3]));
    }

    void rowRoundTrip()
    {
        EpgProgramme p;
        p.id = QStringLiteral("news.de");
        p.title = QStringLiteral("Film");
        // The 999 milliseconds are there to be lost: the row stores whole seconds, rounded down to
        // 1709625600 and not up to the next one.
        p.start = QDateTime::fromMSecsSinceEpoch(1709625600999);
        p.stop = QDateTime::fromMSecsSinceEpoch(1709629200000);
        p.actors = QStringList{QStringLiteral("Ann"), QStringLiteral("B \"o\"")};
        p.episode = 3;
        p.dummy = true;
        const RecordMap row = epgProgrammeToRow(p);
        QCOMPARE(row.size(), size_t(16));
        QCOMPARE(row["start"].get<qint64>(), qint64(1709625600));
        // Lists are stored as JSON text in one column, so a quotation mark inside a name has to be
        // escaped to survive the way back.
        QCOMPARE(row["actors"].get<std::string>(), std::string("[\"Ann\",\"B \\\"o\\\"\"]"));
        QVERIFY(row["description"].is_null());
        QVERIFY(row["categories"].is_null());
        QVERIFY(!row.contains("dummy"));

        const EpgProgramme back = epgProgrammeFromRow(row);
        // The description was never set and is null in the row, but it comes back as a set, empty
        // string. A null list such as categories comes back unset.
        QCOMPARE(back.description, std::optional<QString>(QString()));
        QCOMPARE(back.actors, p.actors);
        QVERIFY(!back.categories);
        QCOMPARE(back.episode, std::optional<qint64>(3));
        QCOMPARE(back.start.toSecsSinceEpoch(), qint64(1709625600));
        // The placeholder flag was true before writing. It has no column, so a programme read from
        // a row starts with both flags off.
        QVERIFY(!back.dummy && !back.catchupAvailable);
    }
};

TARNOVELLE_TEST(EpgProgrammeTest)
#include "tst_epg_programme.moc"
