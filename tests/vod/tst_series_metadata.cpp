/*
 * Checks how series metadata is fetched, parsed and merged into a panel series. The fetch tests
 * register a series on a MetadataFixture, await fetchSeriesMetadata, and then look both at the
 * details it returns and at the requests the fixture recorded. The parse and merge tests skip the
 * network and hand literal values straight to parseTmdbSeriesDetails and mergeSeriesMetadata.
 * Global state is reset before each test, and the fixtures are locals, so recorded requests and
 * served answers don't leak from one test into the next.
 */
#include "support/global_state.h"
#include "support/test_registry.h"

#include "support/await_task.h"
#include "support/metadata_fixture.h"
#include "vod/metadata_client.h"
#include "vod/series_metadata.h"

#include "vod/vod_test_support.h"

#include <QTest>

using namespace tarnovelle;
using testsupport::awaitTask;
using testsupport::MetadataFixture;
using json = nlohmann::ordered_json;

namespace {

// Counts from 1 with the end included, so 3 gives 1, 2, 3, while 0 gives an empty list.
std::vector<qint64> seasonRange(int count)
{
    std::vector<qint64> seasons;
    for (int s = 1; s <= count; ++s)
        seasons.push_back(s);
    return seasons;
}

// The season parts of a details request, in order.
QStringList seasonParts(const testsupport::RecordedRequest &request)
{
    // A request without this parameter ends up as an empty list: splitting the empty value gives
    // one empty part, which the filter below removes.
    QStringList parts = request.query.queryItemValue(QStringLiteral("append_to_response")).split(QLatin1Char(','));
    // Drops the parts that aren't seasons, such as credits and videos, and leaves the rest in the
    // order they were sent.
    parts.removeIf([](const QString &part) { return !part.startsWith(QLatin1String("season/")); });
    return parts;
}

// Both ends are included: 17 to 20 gives four parts, and 33 to 33 gives one.
QStringList seasonPartRange(int from, int to)
{
    QStringList parts;
    for (int s = from; s <= to; ++s)
        parts.append(QStringLiteral("season/%1").arg(s));
    return parts;
}

// Builds an episode as the panel would give it, with title, plot and image left unset so that a
// test can see what the merge fills in.
EpisodePtr panelEpisode(std::optional<qint64> season, std::optional<qint64> number)
{
    auto episode = std::make_shared<Episode>();
    episode->season = season;
    episode->episodeNumber = number;
    episode->url = QStringLiteral("http://panel/ep.mkv");
    // The stream gets a name of its own, with 0 standing in for an absent number. It differs from
    // the metadata titles, so a rename by the merge is visible.
    episode->stream = std::make_shared<EpisodeStream>(QStringLiteral("L1"), QStringLiteral("Episode %1").arg(number.value_or(0)),
                                                      episode->url);
    return episode;
}

} // namespace

class SeriesMetadataTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // QTest calls a slot of this name before each test function, and before each row of a
    // data-driven one. Under another name it would run as a test of its own and reset nothing.
    void init() { testsupport::resetGlobalState(); }

    // QTest pairs this with the test of the same name without the suffix. The rows cover a
    // part-filled second request (20), one exactly full request (16), and two full requests with a
    // single season left over (33).
    void asksSixteenSeasonsPerRequest_data()
    {
        QTest::addColumn<int>("seasonCount");
        // One inner list for each expected request, holding its season parts in order. Name and
        // type must match the QFETCH in the test.
        QTest::addColumn<QList<QStringList>>("batches");
        QTest::newRow("20 seasons") << 20 << QList<QStringList>{seasonPartRange(1, 16), seasonPartRange(17, 20)};
        QTest::newRow("16 seasons") << 16 << QList<QStringList>{seasonPartRange(1, 16)};
        QTest::newRow("33 seasons") << 33
                                    << QList<QStringList>{seasonPartRange(1, 16), seasonPartRange(17, 32),
                                                          seasonPartRange(33, 33)};
    }
    void asksSixteenSeasonsPerRequest()
    {
        QFETCH(int, seasonCount);
        QFETCH(QList<QStringList>, batches);
        MetadataFixture fixture;
        std::map<int, json> seasons;
        // Two episodes for each season, which the index arithmetic further down relies on.
        for (int s = 1; s <= seasonCount; ++s)
            seasons[s] = MetadataFixture::season(s, 2);
        fixture.addSeries(MetadataFixture::seriesDetails(1399, QStringLiteral("Sea House")), seasons);

        const TmdbSeriesDetails details
            = awaitTask(fetchSeriesMetadata(QStringLiteral("en"), seasonRange(seasonCount), QStringLiteral("Sea House"), 1399));
        const auto requests = fixture.requestsTo(QStringLiteral("/3/tv/1399"));
        // QCOMPARE leaves the test on failure, so the loop below can't index past the recorded
        // requests.
        QCOMPARE(requests.size(), batches.size());
        for (int i = 0; i < batches.size(); ++i) {
            QCOMPARE(seasonParts(requests.at(i)), batches.at(i));
            // The later batches must ask for credits and videos too, not just the first one.
            QVERIFY(requests.at(i).query.queryItemValue(QStringLiteral("append_to_response")).startsWith("credits,videos,"));
        }
        QCOMPARE(int(details.episodes.size()), seasonCount * 2);
        // Checks the order across batches. With two episodes a season, season s starts at index (s
        // - 1) * 2, so season 17, the first of the second batch, is expected at index 32.
        for (int s = 1; s <= seasonCount; ++s)
            QCOMPARE(details.episodes.at(std::size_t(s - 1) * 2).season, s);
        QCOMPARE(opt(details.originalName), QStringLiteral("Sea House"));
        QCOMPARE(opt(details.genres), QStringLiteral("Drama, Mystery"));
        QCOMPARE(opt(details.actors), QStringLiteral("Gil Actor, Hal Actor"));
        QCOMPARE(opt(details.directors), QStringLiteral("Ivy Director"));
        QCOMPARE(opt(details.trailer), QStringLiteral("https://www.youtube.com/watch?v=series_trailer"));
        // The expected link is built on the fixture server's address, so image links have to
        // follow the same base as the requests.
        QCOMPARE(opt(details.backdrop), fixture.server().baseUrl() + "/t/p/w1280/backdrop.png");
        QCOMPARE(details.rating, 7.6);
        // The id was passed in, so no search is needed to find the series.
        QCOMPARE(fixture.requestsTo(QStringLiteral("/3/search/tv")).size(), 0);
    }

    // A failed batch costs its own seasons and nothing more. With 20 seasons the batches are 1 to
    // 16 and 17 to 20, and each one is failed in turn.
    void failedBatchIsSkipped()
    {
        MetadataFixture fixture;
        std::map<int, json> seasons;
        // One episode a season, so the episode count below equals the number of seasons that
        // arrived.
        for (int s = 1; s <= 20; ++s)
            seasons[s] = MetadataFixture::season(s, 1);
        fixture.addSeries(MetadataFixture::seriesDetails(1399, QStringLiteral("Sea House")), seasons);
        // Any season of a batch can name it: 18 lies in 17 to 20, so the second request fails and
        // seasons 1 to 16 remain.
        fixture.failSeasonBatch(18);
        const TmdbSeriesDetails details
            = awaitTask(fetchSeriesMetadata(QStringLiteral("en"), seasonRange(20), QStringLiteral("Sea House"), 1399));
        // The failed request is recorded as well, so a count of two also shows that it wasn't
        // repeated.
        QCOMPARE(fixture.requestsTo(QStringLiteral("/3/tv/1399")).size(), 2);
        QCOMPARE(int(details.episodes.size()), 16);
        QCOMPARE(details.episodes.back().season, 16);

        // When the first batch fails, the second one's answer is the merged one.
        MetadataFixture other;
        other.addSeries(MetadataFixture::seriesDetails(7, QStringLiteral("Other")), seasons);
        // Season 2 lies in the first batch, which leaves the four seasons 17 to 20. The name must
        // then come from the second answer.
        other.failSeasonBatch(2);
        const TmdbSeriesDetails second
            = awaitTask(fetchSeriesMetadata(QStringLiteral("en"), seasonRange(20), QStringLiteral("Other"), 7));
        QCOMPARE(int(second.episodes.size()), 4);
        QCOMPARE(opt(second.originalName), QStringLiteral("Other"));
    }

    // Without an id the series is looked up by title first, and the hit's id leads to the details.
    // The year in brackets and the trailing quality tag must be cut from the title before it is
    // sent.
    void searchesWithoutId()
    {
        MetadataFixture fixture;
        fixture.addSeries(MetadataFixture::seriesDetails(1399, QStringLiteral("Sea House")),
                          {{1, MetadataFixture::season(1, 3)}});
        const TmdbSeriesDetails details
            = awaitTask(fetchSeriesMetadata(std::nullopt, {1}, QStringLiteral("Sea House (2019) fhd"), std::nullopt));
        QCOMPARE(int(details.episodes.size()), 3);
        const auto searches = fixture.requestsTo(QStringLiteral("/3/search/tv"));
        QCOMPARE(searches.size(), 1);
        // Fully decoded, the value compares as plain text however the request encoded the space.
        QCOMPARE(searches.first().query.queryItemValue(QStringLiteral("query"), QUrl::FullyDecoded),
                 QStringLiteral("Sea House"));
    }

    // Walks through the cases that end in empty details, and checks how far each one gets before
    // it stops.
    void emptyResults()
    {
        MetadataFixture fixture;
        fixture.addSeries(MetadataFixture::seriesDetails(1399, QStringLiteral("Sea House")), {});

        // No seasons: the search is asked, the details are not.
        TmdbSeriesDetails details = awaitTask(fetchSeriesMetadata(QStringLiteral("en"), {}, QStringLiteral("Sea House"), std::nullopt));
        QCOMPARE(fixture.requestsTo(QStringLiteral("/3/search/tv")).size(), 1);
        QCOMPARE(fixture.requestsTo(QStringLiteral("/3/tv/1399")).size(), 0);
        // The search did find the series, yet the name stays unset: it is taken from the details
        // answer, not from the search hit.
        QCOMPARE(details.originalName, std::nullopt);
        QVERIFY(details.episodes.empty());

        // No hit, no details.
        details = awaitTask(fetchSeriesMetadata(QStringLiteral("en"), {1}, QStringLiteral("Unknown"), std::nullopt));
        QCOMPARE(details.originalName, std::nullopt);

        // The empty key and the empty title make no request at all.
        fixture.server().clearRequests();
        // The id alone isn't enough: with an empty title the fetch stops before its first request.
        details = awaitTask(fetchSeriesMetadata(QStringLiteral("en"), {1}, QString(), 1399));
        QCOMPARE(fixture.requestCount(), 0);
        MetadataFixture keyless{QString()};
        details = awaitTask(fetchSeriesMetadata(QStringLiteral("en"), {1}, QStringLiteral("Sea House"), 1399));
        QCOMPARE(keyless.requestCount(), 0);
        QCOMPARE(details.originalName, std::nullopt);
    }

    // A member that is null, empty or of the wrong type leaves its field unset, and its neighbours
    // are still read.
    void readsOddMembersAsAbsent()
    {
        MetadataFixture fixture;
        const json answer = json::parse(
            R"({"name":"S","genres":null,"vote_average":"7","overview":"","credits":{"cast":null,)"
            R"("crew":[{"name":"D","job":"Director"}]},"season/1":{"episodes":[{"name":"","episode_number":"3",)"
            R"("season_number":1,"runtime":null,"still_path":"","vote_average":7.5,"air_date":""},5]},)"
            R"("season/2":{"episodes":null},"season/3":[1]})");
        TmdbSeriesDetails details;
        parseTmdbSeriesDetails(details, answer);
        QCOMPARE(details.genres, std::nullopt);
        // A number sent as text isn't converted, so "7" counts as absent. The episode number "3"
        // below goes the same way.
        QCOMPARE(details.rating, std::nullopt);
        QCOMPARE(details.overview, std::nullopt);
        QCOMPARE(details.actors, std::nullopt);
        // The null cast sits in the same credits object as this crew list and must not stop it
        // from being read.
        QCOMPARE(opt(details.directors), QStringLiteral("D"));
        // One episode is left: the 5 beside it isn't an object, season 2 has a null list, and
        // season 3 is an array where an object belongs.
        QCOMPARE(int(details.episodes.size()), 1);
        const TmdbEpisode &episode = details.episodes.front();
        QCOMPARE(episode.title, std::nullopt);
        QCOMPARE(episode.episodeNumber, std::nullopt);
        QCOMPARE(episode.season, 1);
        QCOMPARE(episode.durationMinutes, std::nullopt);
        QCOMPARE(episode.image, std::nullopt);
        // Still on the metadata's own scale; the halving happens in the merge.
        QCOMPARE(episode.rating, 7.5);
        QCOMPARE(opt(episode.airDate), QString());   // kept as it stands
    }

    // The merge writes to both sides. Series fields are settled in details, where the panel's
    // value wins and the metadata fills the gaps; episode fields are filled in on the panel's own
    // Episode objects.
    void mergesSeriesAndEpisodes()
    {
        MetadataFixture fixture;
        TmdbSeriesDetails details;
        details.backdrop = "meta backdrop";
        details.firstAirDate = "2019-03-01";
        details.genres = "Mystery";
        details.overview = "meta overview";
        details.rating = 7.6;
        details.actors = "Meta Actor";
        details.directors = "Meta Director";
        details.trailer = "https://www.youtube.com/watch?v=meta";
        details.originalName = "Original";
        TmdbEpisode first;
        first.season = 1;
        first.episodeNumber = 1;
        first.title = "Meta One";
        first.plot = "Meta plot one";
        first.image = "meta still";
        first.airDate = "2019-03-01";
        first.rating = 8;
        first.durationMinutes = 41;
        // A copy, so the second episode shares season, plot and rating with the first. That is why
        // "Meta plot one" is expected on it later.
        TmdbEpisode second = first;
        second.episodeNumber = 2;
        second.title = "Meta Two";
        second.image.reset();
        TmdbEpisode neither;
        neither.title = "Meta Unnumbered";
        details.episodes = {first, second, neither};

        auto series = std::make_shared<Series>(QStringLiteral("L1"), 3, QStringLiteral("Sea House"), std::nullopt, 1,
                                               std::nullopt);
        series->genres = "Drama, Crime";
        series->overview = "";   // empty counts as absent
        series->backdropPath = "panel backdrop";
        series->director = "Panel Director";
        series->youtubeTrailer = "panelKey";
        series->rating = 0;
        auto info = emptySeriesInfo();
        EpisodePtr one = panelEpisode(1, 1);
        one->plot = "Panel plot";
        EpisodePtr two = panelEpisode(1, 2);
        EpisodePtr unnumbered = panelEpisode(std::nullopt, std::nullopt);
        EpisodePtr unknown = panelEpisode(9, 9);
        // The list holds the same shared pointers as the locals, so the checks below see what the
        // merge wrote into the episodes.
        info->episodes = {one, two, unnumbered, unknown};
        series->seriesInfo = info;

        mergeSeriesMetadata(details, *series);
        QCOMPARE(opt(details.genres), QStringLiteral("Drama, Crime"));
        QCOMPARE(opt(details.overview), QStringLiteral("meta overview"));
        QCOMPARE(opt(details.backdrop), QStringLiteral("panel backdrop"));
        QCOMPARE(opt(details.firstAirDate), QStringLiteral("2019-03-01"));
        QCOMPARE(opt(details.directors), QStringLiteral("Panel Director"));
        QCOMPARE(opt(details.actors), QStringLiteral("Meta Actor"));
        // The panel gives a bare key, which the merge turns into a full watch link.
        QCOMPARE(opt(details.trailer), QStringLiteral("https://www.youtube.com/watch?v=panelKey"));
        QCOMPARE(details.rating, 0.0);   // the series' own, even 0
        QCOMPARE(opt(details.originalName), QStringLiteral("Original"));

        QCOMPARE(opt(one->title), QStringLiteral("Meta One"));
        // The title also replaces the stream's name, not just the episode's own field.
        QCOMPARE(one->stream->name, QStringLiteral("Meta One"));
        QCOMPARE(opt(one->plot), QStringLiteral("Panel plot"));
        QCOMPARE(opt(one->image), QStringLiteral("meta still"));
        // Episode ratings are halved on the way in: 8 becomes 4.0.
        QCOMPARE(one->rating, 4.0);
        QCOMPARE(one->durationMinutes, 41);
        QCOMPARE(opt(two->plot), QStringLiteral("Meta plot one"));
        QCOMPARE(opt(two->image), QStringLiteral("panel backdrop"));   // no still: the series' backdrop
        // Season and number are absent on both sides, and two absent values count as a match.
        QCOMPARE(opt(unnumbered->title), QStringLiteral("Meta Unnumbered"));
        QCOMPARE(unknown->title, std::nullopt);
        // No metadata episode has season 9, number 9, so this one keeps the name it was built
        // with.
        QCOMPARE(unknown->stream->name, QStringLiteral("Episode 9"));

        // A panel trailer that fails the link rule counts as absent.
        TmdbSeriesDetails again;
        again.trailer = "https://www.youtube.com/watch?v=meta";
        series->youtubeTrailer = "javascript:alert(1)";
        // The same series is merged a second time, into details that hold a trailer and no
        // episodes.
        mergeSeriesMetadata(again, *series);
        QCOMPARE(opt(again.trailer), QStringLiteral("https://www.youtube.com/watch?v=meta"));
    }
};

// The class carries Q_OBJECT inside a .cpp file, so moc's output has to be included below, after
// the class definition.
TARNOVELLE_TEST(SeriesMetadataTest)
#include "tst_series_metadata.moc"
