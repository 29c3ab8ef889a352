/*
 * Checks the panel's side of the movie details in three stages: parsing a get_movie_info answer
 * into a PanelMovieInfo, merging that record into the metadata's, and fetching it over the
 * network. The cases share one full sample answer and one sample movie, which they patch or
 * replace to reach the edge cases. The fetch also updates the release date of the movie passed to
 * it, so those cases check the record returned and the movie itself.
 */
#include "support/test_registry.h"

#include "core/app_config.h"
#include "support/await_task.h"
#include "support/metadata_fixture.h"
#include "support/panel_fixture.h"
#include "vod/panel_movie_info.h"

#include "vod/vod_test_support.h"

#include <QTest>

using namespace tarnovelle;
using testsupport::awaitTask;
using testsupport::jsonResponse;
using testsupport::MetadataFixture;
using testsupport::PanelFixture;
using json = nlohmann::ordered_json;

namespace {

// A complete answer with some awkward values built in: the rating is text with spaces around it,
// the description is empty beside a filled plot, and the backdrop is a list. Several tests depend
// on these exact values.
json panelInfo()
{
    return json{{"info",
                 {{"movie_image", "http://panel/poster.jpg"},
                  {"youtube_trailer", "panelKey_1"},
                  {"releaseDate", "2014-11-07"},
                  {"age", "12"},
                  {"director", "Panel Director"},
                  {"actors", "Panel Actor"},
                  {"cast", "Panel Cast"},
                  {"description", ""},
                  {"plot", "The panel's plot."},
                  {"country", "UK"},
                  {"genre", "Drama"},
                  {"backdrop_path", json::array({"http://panel/back.jpg"})},
                  {"rating", " 7.5 "},
                  {"status", "Released on panel"},
                  {"runtime", 170},
                  {"tmdb_id", 157336},
                  {"name", "Interstellar"}}},
                {"movie_data", {{"stream_id", 5}}}};
}

MoviePtr sampleMovie()
{
    auto movie = std::make_shared<Movie>(QStringLiteral("L1"), 5, QStringLiteral("Interstellar"),
                                         QStringLiteral("http://panel/movie/5.mkv"), std::nullopt, 1, std::nullopt);
    // Differs from any date the panel sends, so a test can tell a date left alone from one
    // overwritten or cleared.
    movie->releaseDate = QStringLiteral("stored date");
    return movie;
}

} // namespace

// The parser cases need no panel server and work on JSON text; the fetch cases at the end start a
// PanelFixture and count or inspect its requests.
class PanelMovieInfoTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void readsPanelInfo()
    {
        MetadataFixture metadata;   // supplies the video site
        PanelMovieInfo record;
        QVERIFY(parsePanelMovieInfo(record, QString::fromStdString(panelInfo().dump())));
        QCOMPARE(opt(record.poster), QStringLiteral("http://panel/poster.jpg"));
        // The panel sends only a video key, and the parser turns it into a full link.
        QCOMPARE(opt(record.trailer), QStringLiteral("https://www.youtube.com/watch?v=panelKey_1"));
        QCOMPARE(opt(record.releaseDate), QStringLiteral("2014-11-07"));
        QCOMPARE(opt(record.directors), QStringLiteral("Panel Director"));
        QCOMPARE(opt(record.actors), QStringLiteral("Panel Actor"));
        QCOMPARE(opt(record.cast), QStringLiteral("Panel Cast"));
        QCOMPARE(opt(record.overview), QStringLiteral("The panel's plot."));   // description empty
        QCOMPARE(opt(record.country), QStringLiteral("UK"));
        QCOMPARE(opt(record.genres), QStringLiteral("Drama"));
        QCOMPARE(opt(record.backdrop), QStringLiteral("http://panel/back.jpg"));
        // The text " 7.5 " is trimmed before it is read as a number.
        QCOMPARE(record.voteAverage, 7.5);
        QCOMPARE(opt(record.status), QStringLiteral("Released on panel"));
        QCOMPARE(record.runtime, 170);
        QCOMPARE(record.id, std::nullopt);   // tmdb_id is read, not kept
    }

    // Each row patches the sample answer and names the one field to look at. Types are taken
    // strictly: a rating must be text and a runtime must be a number, so 7.5 and "170" are both
    // read as absent. A text rating "8" gives 8, and "n/a" gives nothing.
    void readsRatingsAndOddMembers_data()
    {
        QTest::addColumn<QByteArray>("patch");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("expected");
        QTest::newRow("integer rating") << QByteArray(R"({"info":{"rating":"8"}})") << "rating" << "8";
        QTest::newRow("rating no number") << QByteArray(R"({"info":{"rating":"n/a"}})") << "rating" << "<absent>";
        QTest::newRow("rating as number") << QByteArray(R"({"info":{"rating":7.5}})") << "rating" << "<absent>";
        QTest::newRow("description wins") << QByteArray(R"({"info":{"description":"Own"}})") << "overview" << "Own";
        QTest::newRow("empty trailer") << QByteArray(R"({"info":{"youtube_trailer":""}})") << "trailer" << "<absent>";
        QTest::newRow("trailer with odd key") << QByteArray(R"({"info":{"youtube_trailer":"a b"}})") << "trailer"
                                              << "<absent>";
        QTest::newRow("runtime as text") << QByteArray(R"({"info":{"runtime":"170"}})") << "runtime" << "<absent>";
        QTest::newRow("backdrops null") << QByteArray(R"({"info":{"backdrop_path":null}})") << "backdrop" << "<absent>";
        QTest::newRow("backdrops empty") << QByteArray(R"({"info":{"backdrop_path":[]}})") << "backdrop" << "<absent>";
        QTest::newRow("director a number") << QByteArray(R"({"info":{"director":5}})") << "directors" << "<absent>";
        // An odd member costs only itself.
        QTest::newRow("others kept") << QByteArray(R"({"info":{"director":5,"runtime":"x"}})") << "actors"
                                     << "Panel Actor";
    }
    void readsRatingsAndOddMembers()
    {
        QFETCH(QByteArray, patch);
        QFETCH(QString, field);
        QFETCH(QString, expected);
        MetadataFixture metadata;
        json answer = panelInfo();
        // A merge patch replaces only the members it names and leaves the rest of the sample in
        // place. A null in the patch removes the member, so the "backdrops null" row parses an
        // answer without backdrop_path.
        answer.merge_patch(json::parse(patch.toStdString()));
        PanelMovieInfo record;
        QVERIFY(parsePanelMovieInfo(record, QString::fromStdString(answer.dump())));
        // Absent values become "<absent>", as opt() writes them, which keeps a missing field apart
        // from one holding an empty string.
        const QHash<QString, QString> fields{
            {"rating", record.voteAverage ? QString::number(*record.voteAverage) : QStringLiteral("<absent>")},
            {"overview", opt(record.overview)},
            {"trailer", opt(record.trailer)},
            {"runtime", record.runtime ? QString::number(*record.runtime) : QStringLiteral("<absent>")},
            {"backdrop", opt(record.backdrop)},
            {"directors", opt(record.directors)},
            {"actors", opt(record.actors)}};
        QCOMPARE(fields.value(field), expected);
    }

    // Failure means the answer itself is not a JSON object. An object whose info is null or a list
    // still parses, giving no details. The same record goes through the four calls, so the last
    // check shows that none of them wrote to it.
    void readsOddAnswers()
    {
        PanelMovieInfo record;
        QVERIFY(!parsePanelMovieInfo(record, QStringLiteral("[1,2]")));
        QVERIFY(!parsePanelMovieInfo(record, QStringLiteral("<html>")));
        QVERIFY(parsePanelMovieInfo(record, QStringLiteral(R"({"info":null})")));
        QVERIFY(parsePanelMovieInfo(record, QStringLiteral(R"({"info":[]})")));
        QCOMPARE(record, PanelMovieInfo{});
    }

    // The merge does not simply prefer one side. Runtime, directors and cast come from the panel;
    // where both have a backdrop, overview, date, vote, or genres, the metadata's stays, so 8.4 is
    // kept over 3 and "Adventure" over "Drama".
    void mergesFieldByField()
    {
        TmdbMovieDetails metadata;
        metadata.backdrop = "meta backdrop";
        metadata.overview = "meta overview";
        metadata.poster = "meta poster";
        metadata.releaseDate = "meta date";
        metadata.voteAverage = 8.4;
        metadata.id = 1;
        metadata.genres = "Adventure";
        metadata.runtime = 169;
        metadata.status = "meta status";
        metadata.trailer = "meta trailer";
        metadata.directors = "Meta Director";
        metadata.actors = "Meta Actor";
        metadata.country = "meta country";
        metadata.tagline = "meta tagline";
        metadata.originalTitle = "Meta Title";
        metadata.imdbId = "tt1";

        PanelMovieInfo panel;
        panel.backdrop = "panel backdrop";
        panel.overview = "panel overview";
        panel.releaseDate = "panel date";
        panel.voteAverage = 3;
        panel.genres = "Drama";
        panel.runtime = 170;
        panel.directors = "Panel Director";
        panel.cast = "Panel Cast";

        // Copied before the merge, which changes its first argument in place; a copy taken
        // afterwards would already hold the panel's values.
        TmdbMovieDetails expected = metadata;
        expected.runtime = 170;
        expected.directors = "Panel Director";
        expected.cast = "Panel Cast";
        QCOMPARE(mergeMovieMetadata(metadata, panel), expected);

        // The metadata trailer stays when the panel has none; an empty metadata record takes
        // the panel's people only.
        TmdbMovieDetails empty;
        mergeMovieMetadata(empty, panel);
        // The panel has a backdrop and an overview, yet they are not used to fill the gaps in the
        // metadata record.
        QCOMPARE(empty.backdrop, std::nullopt);
        QCOMPARE(empty.overview, std::nullopt);
        QCOMPARE(opt(empty.directors), QStringLiteral("Panel Director"));
        QCOMPARE(empty.trailer, std::nullopt);
    }

    void fetchesFromThePanel()
    {
        MetadataFixture metadata;
        PanelFixture fixture;
        fixture.panel().onAction(QStringLiteral("get_movie_info"), jsonResponse(panelInfo()));
        const Account account = fixture.signedInAccount();
        MoviePtr movie = sampleMovie();
        const PanelMovieInfo info = awaitTask(fetchMovieInfo(movie, account));
        QCOMPARE(opt(info.directors), QStringLiteral("Panel Director"));
        // The fetch writes the panel's date through the shared pointer, replacing "stored date",
        // besides returning the record.
        QCOMPARE(opt(movie->releaseDate), QStringLiteral("2014-11-07"));
        const auto request = fixture.panel().lastRequest(QStringLiteral("get_movie_info"));
        QCOMPARE(request.json["stream_id"].get<qint64>(), 5);
        // The id must travel as a JSON integer; get<qint64>() alone would also accept 5.0.
        QVERIFY(request.json["stream_id"].is_number_integer());

        // An answer without a release date makes the movie's date absent.
        fixture.panel().onAction(QStringLiteral("get_movie_info"), jsonResponse(json{{"info", {{"name", "x"}}}}));
        awaitTask(fetchMovieInfo(movie, account));
        QCOMPARE(movie->releaseDate, std::nullopt);
    }

    // A server error and an unreadable page both give an empty record and leave the stored date
    // alone. This differs from a valid answer without a date, which clears it.
    void failedPanelAnswersChangeNothing()
    {
        PanelFixture fixture;
        const Account account = fixture.signedInAccount();
        MoviePtr movie = sampleMovie();

        fixture.panel().onAction(QStringLiteral("get_movie_info"), jsonResponse(json{{"error", "x"}}, 500));
        QCOMPARE(awaitTask(fetchMovieInfo(movie, account)), PanelMovieInfo{});
        QCOMPARE(opt(movie->releaseDate), QStringLiteral("stored date"));

        fixture.panel().onAction(QStringLiteral("get_movie_info"), testsupport::textResponse("<html>oops</html>"));
        QCOMPARE(awaitTask(fetchMovieInfo(movie, account)), PanelMovieInfo{});
        QCOMPARE(opt(movie->releaseDate), QStringLiteral("stored date"));
    }

    void serviceAccountsAskNothing()
    {
        PanelFixture fixture;
        Account account = fixture.signedInAccount();
        // This flag alone makes the fetch return an empty record without a request. Both servers
        // are counted, so a call sent to the service instead of the panel would be noticed too.
        account.tarnovelle = true;
        MoviePtr movie = sampleMovie();
        QCOMPARE(awaitTask(fetchMovieInfo(movie, account)), PanelMovieInfo{});
        QCOMPARE(fixture.panel().requestCount(QStringLiteral("get_movie_info")), 0);
        QCOMPARE(fixture.service().requestCount(QStringLiteral("get_movie_info")), 0);
        QCOMPARE(opt(movie->releaseDate), QStringLiteral("stored date"));
    }
};

// Registers the class with the test runner. The moc include after it is needed because the
// Q_OBJECT class is defined in this source file and not in a header.
TARNOVELLE_TEST(PanelMovieInfoTest)
#include "tst_panel_movie_info.moc"
