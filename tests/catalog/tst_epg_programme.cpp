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
    static QByteArray answer()
    {
        QFile file(QStringLiteral(TARNOVELLE_TEST_DATA "/epg_answer.json"));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private Q_SLOTS:
    void parsesAnswerSkippingUnreadableElements()
    {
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

    void unusableBodiesGiveNothing_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("object") << QByteArray("{\"id\":\"a\"}");
        QTest::newRow("text") << QByteArray("Service unavailable");
        QTest::newRow("cut off") << answer().left(300);
        QTest::newRow("empty array") << QByteArray("[]");
    }
    void unusableBodiesGiveNothing()
    {
        QFETCH(QByteArray, body);
        QVERIFY(parseEpgAnswer(body).empty());
    }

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
        p.start = QDateTime::fromMSecsSinceEpoch(1709625600999);
        p.stop = QDateTime::fromMSecsSinceEpoch(1709629200000);
        p.actors = QStringList{QStringLiteral("Ann"), QStringLiteral("B \"o\"")};
        p.episode = 3;
        p.dummy = true;
        const RecordMap row = epgProgrammeToRow(p);
        QCOMPARE(row.size(), size_t(16));
        QCOMPARE(row["start"].get<qint64>(), qint64(1709625600));
        QCOMPARE(row["actors"].get<std::string>(), std::string("[\"Ann\",\"B \\\"o\\\"\"]"));
        QVERIFY(row["description"].is_null());
        QVERIFY(row["categories"].is_null());
        QVERIFY(!row.contains("dummy"));

        const EpgProgramme back = epgProgrammeFromRow(row);
        QCOMPARE(back.description, std::optional<QString>(QString()));
        QCOMPARE(back.actors, p.actors);
        QVERIFY(!back.categories);
        QCOMPARE(back.episode, std::optional<qint64>(3));
        QCOMPARE(back.start.toSecsSinceEpoch(), qint64(1709625600));
        QVERIFY(!back.dummy && !back.catchupAvailable);
    }
};

TARNOVELLE_TEST(EpgProgrammeTest)
#include "tst_epg_programme.moc"
