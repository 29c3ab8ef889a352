/*
 * Checks how a panel's answer about a series becomes seasons and episodes, and what a fetch leaves
 * behind on the series. The parsing cases hand text or JSON straight to the parser with a made-up
 * account, from which episode addresses are built. The fetch cases point that account at a local
 * fixture server and use its request count to tell a cached answer from a new request. A
 * successful fetch also settles the last watched season and episode and moves the saved progress
 * to the matching stream.
 */
#include "support/test_registry.h"

#include "catalog/series_info.h"
#include "support/await_task.h"
#include "support/fixture_server.h"

#include <QTest>

using namespace tarnovelle;
using testsupport::awaitTask;
using testsupport::FixtureServer;
using json = nlohmann::ordered_json;

namespace {

// The default address serves only to build episode addresses; cases that fetch pass the fixture
// server's own.
Account panelAccount(const QString &dns = QStringLiteral("http://127.0.0.1:9"))
{
    Account account = initAccount(QStringLiteral("L1"));
    account.dns = dns;
    account.username = QStringLiteral("jo");
    // Holds a slash and a question mark on purpose: left unescaped in a path, they would split the
    // segment or start a query.
    account.password = QStringLiteral("p/w?");
    account.tarnovelle = false;
    account.status = AccountStatus::OK;
    return account;
}

// Sets no season, so callers add one where it matters. The id is a text, "101" for number 1, and
// repeats when two seasons use the same numbers.
json episodeJson(qint64 number, const char *title = nullptr)
{
    json e{{"id", std::to_string(100 + number)}, {"episode_num", number}, {"container_extension", "mkv"},
           {"direct_source", "http://cdn.example/" + std::to_string(number) + ".mkv"}};
    if (title)
        e["title"] = title;
    return e;
}

// "seasons | episode count | first url | ..." compact summary of an info.
QString summary(const SeriesInfo &info)
{
    // The result lists the season numbers, a bar, then season x episode for each record, as in
    // "1,2|1x1,2x1". A missing number prints as "-", and an info with nothing in it gives just
    // "|".
    QStringList seasons;
    for (qint64 s : info.seasons)
        seasons << QString::number(s);
    QStringList episodes;
    for (const EpisodePtr &e : info.episodes)
        episodes << QStringLiteral("%1x%2").arg(e->season ? QString::number(*e->season) : QStringLiteral("-"),
                                                e->episodeNumber ? QString::number(*e->episodeNumber) : QStringLiteral("-"));
    return seasons.join(QLatin1Char(',')) + QLatin1Char('|') + episodes.join(QLatin1Char(','));
}

} // namespace

// A slot ending in _data supplies the rows for the slot of the same name. There is no init() here:
// each case builds its own info, account, series and server, so no case depends on another.
class SeriesInfoTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void readsAnswers_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("expected");
        // Writes the season into each episode, apart from the key the list is filed under, so a
        // row can make the two disagree.
        auto seasonOf = [](qint64 season, std::initializer_list<qint64> numbers) {
            json list = json::array();
            for (qint64 n : numbers) {
                json e = episodeJson(n);
                e["season"] = season;
                list.push_back(e);
            }
            return list;
        };
        QTest::newRow("two seasons in key order")
            << QString::fromStdString(json{{"episodes", {{"1", seasonOf(1, {1, 2, 3})}, {"2", seasonOf(2, {1, 2})}}}}.dump())
            << QStringLiteral("1,2|1x1,1x2,1x3,2x1,2x2");
        // Works because ordered_json keeps insertion order; a sorting JSON type would write "1"
        // first and the row would prove nothing.
        QTest::newRow("keys kept in answer order")
            << QString::fromStdString(json{{"episodes", {{"2", seasonOf(2, {1})}, {"1", seasonOf(1, {1})}}}}.dump())
            << QStringLiteral("2,1|2x1,1x1");
        // The season list comes from the keys and each episode's season from its own record:
        // "extras" counts as 1, while its episode stays 0x1.
        QTest::newRow("a word key is season 1, repeats kept")
            << QString::fromStdString(json{{"episodes", {{"extras", seasonOf(0, {1})}, {"1", seasonOf(1, {1})}}}}.dump())
            << QStringLiteral("1,1|0x1,1x1");
        QTest::newRow("episodes absent") << QStringLiteral(R"({"info": {}})") << QStringLiteral("|");
        QTest::newRow("episodes null") << QStringLiteral(R"({"episodes": null})") << QStringLiteral("|");
        QTest::newRow("episodes an empty list") << QStringLiteral(R"({"episodes": []})") << QStringLiteral("|");
        // Text that can't be parsed ends in the same empty info as an answer without episodes,
        // with no exception reaching the caller.
        QTest::newRow("not JSON") << QStringLiteral("<html>") << QStringLiteral("|");
        QTest::newRow("a list at the top") << QStringLiteral("[1]") << QStringLiteral("|");
        QTest::newRow("nested too deep") << QString(QStringLiteral("[").repeated(600)) << QStringLiteral("|");
        // The object under "1" yields no episodes, but season 1 is still listed.
        QTest::newRow("a season that is not a list keeps its number")
            << QStringLiteral(R"({"episodes": {"1": {"x": 1}, "2": [{"episode_num": 1, "season": 2}]}})")
            << QStringLiteral("1,2|2x1");
        // Kinds panels really send: numbers as texts, null and numeric ratings, a bare element.
        QTest::newRow("odd kinds never cut the list")
            << QStringLiteral(R"({"episodes": {"1": [
                {"episode_num": 1, "season": 1, "info": {"rating": 7}},
                {"episode_num": "2", "season": "1", "info": {"rating": null}},
                {"episode_num": 3, "season": 1, "info": {}},
                7,
                {"episode_num": 4.0, "season": 1, "info": []},
                {"episode_num": "five", "season": 1, "title": 12}]}})")
            << QStringLiteral("1|1x1,1x2,1x3,1x4,1x-");
    }
    void readsAnswers()
    {
        QFETCH(QString, answer);
        QFETCH(QString, expected);
        SeriesInfo info;
        parseSeriesInfo(info, answer.toUtf8(), panelAccount());
        QCOMPARE(summary(info), expected);
        // An episode gets a stream even when its number is missing; other cases here dereference
        // it without a check.
        for (const EpisodePtr &e : info.episodes)
            QVERIFY(e->stream);
    }

    void readsEpisodeFields_data()
    {
        QTest::addColumn<QString>("object");
        QTest::addColumn<QString>("title");       // "" = none
        QTest::addColumn<double>("rating");       // -1 = none
        QTest::addColumn<qint64>("minutes");      // -1 = none
        QTest::addColumn<QString>("streamName");
        // Ratings are halved, 7.4 to 3.7, and seconds are cut to whole minutes: 2759 / 60 is
        // 45.98, so 45.
        QTest::newRow("rating text and duration")
            << R"({"title": "Pilot", "episode_num": 1, "info": {"rating": "7.4", "duration_secs": 2759, "plot": "p"}})"
            << "Pilot" << 3.7 << qint64(45) << "Pilot";
        // The spaces are ignored, so 8 gives 4.0. Without a title the episode's own title stays
        // unset, and only the stream gets a name made from the number.
        QTest::newRow("rating with white space") << R"({"episode_num": 2, "info": {"rating": " 8 "}})" << "" << 4.0
                                                 << qint64(-1) << "Episode 2";
        // An empty text means no rating, which differs from a rating of 0.
        QTest::newRow("empty rating text") << R"({"episode_num": 3, "info": {"rating": ""}})" << "" << -1.0
                                           << qint64(-1) << "Episode 3";
        QTest::newRow("numeric rating halved") << R"({"episode_num": 4, "info": {"rating": 9}})" << "" << 4.5
                                               << qint64(-1) << "Episode 4";
        // Seconds sent as text count as well: 125 / 60 gives 2. An empty title is passed over for
        // the stream's name, just like an absent one.
        QTest::newRow("duration as text") << R"({"title": "", "episode_num": 4, "info": {"duration_secs": "125"}})"
                                          << "" << -1.0 << qint64(2) << "Episode 4";
        QTest::newRow("neither title nor number") << R"({})" << "" << -1.0 << qint64(-1) << "Episode";
    }
    void readsEpisodeFields()
    {
        QFETCH(QString, object);
        QFETCH(QString, title);
        QFETCH(double, rating);
        QFETCH(qint64, minutes);
        QFETCH(QString, streamName);
        Episode episode;
        parseEpisode(episode, json::parse(object.toStdString()), panelAccount());
        // value_or turns an unset field into the marker used in the rows, so this line can't tell
        // an unset title from an empty one.
        QCOMPARE(episode.title.value_or(QString()), title);
        QCOMPARE(episode.rating.value_or(-1.0), rating);
        QCOMPARE(episode.durationMinutes.value_or(-1), minutes);
        QCOMPARE(episode.stream->name, streamName);
        QCOMPARE(episode.stream->list_id, QStringLiteral("L1"));
        // No row carries an id, and the stream id is 0. The list id comes from the account.
        QCOMPARE(episode.stream->stream_id, 0);
        QCOMPARE(episode.stream->continueToWatch, 0.0);
    }

    void buildsTheAddressWithoutADirectSource()
    {
        Episode episode;
        // An empty direct source counts as none, so the address is built from the account. The
        // slash that ends the server address must not be doubled.
        parseEpisode(episode, json{{"direct_source", ""}, {"container_extension", "mkv"}, {"id", "123"}},
                     panelAccount(QStringLiteral("http://127.0.0.1:9/")));
        // The credentials are one segment each, whatever they hold.
        QCOMPARE(episode.url, QStringLiteral("http://127.0.0.1:9/series/jo/p%2Fw%3F/123.mkv"));
        QCOMPARE(episode.stream->url, episode.url);

        // The same Episode is parsed into again and again, so each call has to replace the
        // previous address. A numeric id works like a text one.
        parseEpisode(episode, json{{"container_extension", "mp4"}, {"id", 77}}, panelAccount());
        QCOMPARE(episode.url, QStringLiteral("http://127.0.0.1:9/series/jo/p%2Fw%3F/77.mp4"));
        // The slashes in the id are escaped, so it stays a single segment and can't lead out of
        // the series path.
        parseEpisode(episode, json{{"container_extension", "mkv"}, {"id", "../../x"}}, panelAccount());
        QCOMPARE(episode.url, QStringLiteral("http://127.0.0.1:9/series/jo/p%2Fw%3F/..%2F..%2Fx.mkv"));
        // Nothing to build from: no address rather than a made-up one.
        parseEpisode(episode, json{{"container_extension", "mkv"}}, panelAccount());
        // Also shows that the address from the parse before was cleared, as the object is reused.
        QCOMPARE(episode.url, QString());
        parseEpisode(episode, json{{"id", "5"}}, panelAccount(QString()));
        QCOMPARE(episode.url, QString());
        // A direct source is taken as it stands, even though the id is there too.
        parseEpisode(episode, json{{"direct_source", "http://cdn/a.mkv"}, {"id", "5"}}, panelAccount());
        QCOMPARE(episode.url, QStringLiteral("http://cdn/a.mkv"));
    }

    void episodesOfOneSeason()
    {
        SeriesInfo info;
        parseSeriesInfo(info,
                        QByteArray(R"({"episodes": {"1": [{"season": 1, "episode_num": 1}, {"season": 2, "episode_num": 9}],
                                            "2": [{"season": 2, "episode_num": 1}]}})"),
                        panelAccount());
        // Selects by each episode's own season, not by the key: the second record is filed under
        // "1" but says season 2, so it belongs to the result.
        const auto second = episodesOfSeason(info, 2);
        QCOMPARE(second.size(), std::size_t(2));
        QCOMPARE(second[0], info.episodes[1]);   // the same records, in info order
        QCOMPARE(second[1], info.episodes[2]);
        // A season nobody has gives an empty list, not an error.
        QVERIFY(episodesOfSeason(info, 5).empty());
    }

    void fetchesOnceAndSettlesTheLastWatched_data()
    {
        QTest::addColumn<qint64>("lastSeason");
        QTest::addColumn<qint64>("lastEpisode");
        QTest::addColumn<double>("progress");
        QTest::addColumn<qint64>("expectedSeason");
        QTest::addColumn<qint64>("expectedEpisode");
        QTest::addColumn<int>("resumedIndex");      // episode given the progress, -1 none
        QTest::addColumn<double>("resumed");
        // -1 stands for nothing watched yet; the fetch then settles on season 1, episode 1.
        QTest::newRow("nothing recorded") << qint64(-1) << qint64(-1) << 0.0 << qint64(1) << qint64(1) << -1 << 0.0;
        // Season 3 isn't in the answer, so the position falls back to the start and the 0.5 is
        // given to no episode.
        QTest::newRow("unknown season") << qint64(3) << qint64(2) << 0.5 << qint64(1) << qint64(1) << -1 << 0.0;
        // Index 3 because the episodes run 1x1, 1x2, 2x1, 2x2.
        QTest::newRow("known episode") << qint64(2) << qint64(2) << 0.4 << qint64(2) << qint64(2) << 3 << 0.4;
        // The position is kept but the progress is dropped, so an almost finished episode starts
        // from the beginning. The rows only place the limit somewhere between 0.4 and 0.95.
        QTest::newRow("known, nearly done") << qint64(2) << qint64(2) << 0.95 << qint64(2) << qint64(2) << 3 << 0.0;
    }
    void fetchesOnceAndSettlesTheLastWatched()
    {
        QFETCH(qint64, lastSeason);
        QFETCH(qint64, lastEpisode);
        QFETCH(double, progress);
        QFETCH(qint64, expectedSeason);
        QFETCH(qint64, expectedEpisode);
        QFETCH(int, resumedIndex);
        QFETCH(double, resumed);

        FixtureServer panel;
        json answer{{"episodes", {{"1", {episodeJson(1), episodeJson(2)}}, {"2", {episodeJson(1), episodeJson(2)}}}}};
        // The season has to be in each record, since a recorded position is matched on season and
        // episode together and both seasons hold numbers 1 and 2.
        for (auto &e : answer["episodes"]["1"])
            e["season"] = 1;
        for (auto &e : answer["episodes"]["2"])
            e["season"] = 2;
        // Registered before the fetch, so the first request already finds its answer.
        panel.onAction(QStringLiteral("get_series_info"), testsupport::jsonResponse(answer));

        auto series = std::make_shared<Series>(QStringLiteral("L1"), 42, QStringLiteral("Show"), std::nullopt, 1, std::nullopt);
        series->lastSeasonWatched = lastSeason;
        series->lastEpisodeWatched = lastEpisode;
        series->continueToWatch = progress;
        const Account account = panelAccount(panel.baseUrl());
        const SeriesInfoPtr info = awaitTask(fetchSeriesInfo(series, account));
        QCOMPARE(info->episodes.size(), std::size_t(4));
        // Compares pointers: the info handed back is the very one kept on the series.
        QCOMPARE(series->seriesInfo, info);
        QCOMPARE(series->lastSeasonWatched, expectedSeason);
        QCOMPARE(series->lastEpisodeWatched, expectedEpisode);
        // Looks at all four streams, so progress given to a wrong episode, or to several, fails
        // too.
        for (int i = 0; i < 4; ++i)
            QCOMPARE(info->episodes[i]->stream->continueToWatch, i == resumedIndex ? resumed : 0.0);
        const json request = panel.lastRequest(QStringLiteral("get_series_info")).json;
        // Comparing JSON values checks the kind as well: the series id must be sent as a number,
        // not as "42".
        QVERIFY(request["series_id"] == json(42));
        QVERIFY(request["username"] == json("jo"));

        // A second opening makes no request and hands back the same info.
        QCOMPARE(awaitTask(fetchSeriesInfo(series, account)), info);
        QCOMPARE(panel.requestCount(QStringLiteral("get_series_info")), 1);
    }

    void failedRequestsAreNotCached()
    {
        FixtureServer panel;
        panel.onAction(QStringLiteral("get_series_info"), testsupport::textResponse("busy", 503));
        auto series = std::make_shared<Series>(QStringLiteral("L1"), 7, QStringLiteral("Show"), std::nullopt, 1, std::nullopt);
        const Account account = panelAccount(panel.baseUrl());
        // A failed request still hands back an info, just one without episodes, so the result can
        // be dereferenced.
        QVERIFY(awaitTask(fetchSeriesInfo(series, account))->episodes.empty());
        // Left unset so that the next opening asks the panel again.
        QVERIFY(!series->seriesInfo);
        // The position isn't settled after a failure; it would read 1 if the fallback had run.
        QCOMPARE(series->lastSeasonWatched, -1);

        // An answer without episodes is an answer: cached, so it is not asked again.
        panel.onAction(QStringLiteral("get_series_info"), testsupport::jsonResponse(json{{"episodes", json::array()}}));
        QVERIFY(awaitTask(fetchSeriesInfo(series, account))->episodes.empty());
        // What marks a series as fetched is this pointer being set, not the presence of episodes.
        QVERIFY(series->seriesInfo);
        QVERIFY(awaitTask(fetchSeriesInfo(series, account))->episodes.empty());
        // Three fetches followed the two registrations but only two requests: the failed one and
        // the empty answer. The last fetch was served from the series.
        QCOMPARE(panel.requestCount(QStringLiteral("get_series_info")), 2);
    }
};

TARNOVELLE_TEST(SeriesInfoTest)

#include "tst_series_info.moc"
