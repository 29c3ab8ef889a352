/*
 * Tests the metadata client in three steps: the text rules for titles, languages, addresses and
 * trailer links; the parsers, fed with hand-written JSON; and whole lookups, awaited against the
 * fixture's local server. A movie lookup cleans the title, searches for an id unless one is given,
 * then fetches the details, and the requests the server recorded show which of these steps really
 * ran. Address tests create a fixture too, since addresses are built from the shared AppConfig it
 * fills in. Configuration, timeouts and genre list are global, so init() resets global state
 * before each test.
 */
#include "support/global_state.h"
#include "support/test_registry.h"

#include "core/app_config.h"
#include "core/logging.h"
#include "support/await_task.h"
#include "support/metadata_fixture.h"
#include "vod/metadata_client.h"

#include <QElapsedTimer>
#include <QLocale>
#include "vod/vod_test_support.h"

#include <QTest>

using namespace tarnovelle;
using testsupport::awaitTask;
using testsupport::MetadataFixture;
using json = nlohmann::ordered_json;

class MetadataClientTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls this before each test function and each data row. Without it the genre list
    // loaded by one test would still be there for the next, and the counts of genre requests would
    // be wrong.
    void init() { testsupport::resetGlobalState(); }

    void cleansTitles_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("expected");
        QTest::newRow("year in brackets") << "The Matrix (1999) FHD" << "The Matrix FHD";
        QTest::newRow("year after dash, tags") << "Dune - 2021 hd 1080p" << "Dune";
        QTest::newRow("bracketed note") << "Avatar [4K] (Extended)" << "Avatar [4K]";
        // The letters raw are taken out of the middle of Crawl and a blank is left for them,
        // giving C, blank, l; the year goes as well. This tag needs no word boundary, and stricter
        // matching would change what is searched for.
        QTest::newRow("tags inside words") << "Crawl (2019)" << "C l";
        QTest::newRow("upper-case tags stay") << "Up HD" << "Up HD";
        QTest::newRow("superscript fhd") << QStringLiteral("Up \u1DA0\u02B0\u1D48") << "Up";
        QTest::newRow("frame rate") << "Heat 25 fps" << "Heat";
        // The match runs from the first opening bracket to the last closing one, so the c between
        // the two pairs is lost as well.
        QTest::newRow("first to last bracket") << "A (b) c (d) e" << "A e";
        QTest::newRow("backup tag") << "Alien bkp vip" << "Alien";
        // ECMAScript's \s knows the Unicode spaces that PCRE2's misses.
        QTest::newRow("ideographic spaces collapse")
            << QStringLiteral("Heat\u3000\u3000Returns") << QStringLiteral("Heat Returns");
        QTest::newRow("no-break spaces collapse") << QStringLiteral("Heat\u00A0\u00A0Returns") << "Heat Returns";
        QTest::newRow("blank after year may be a no-break space")
            << QStringLiteral("Heat (1995)\u00A0x") << "Heat x";
        // ECMAScript's "." stops at every line terminator, PCRE2's only at \n.
        QTest::newRow("bracket over a line feed") << "Film (a\nb) x" << "Film (a\nb) x";
        QTest::newRow("bracket over a carriage return") << "Film (a\rb) x" << "Film (a\rb) x";
        QTest::newRow("bracket over a line separator")
            << QStringLiteral("Film (a\u2028b) x") << QStringLiteral("Film (a\u2028b) x");
        // trim() removes U+FEFF and keeps U+0085; QString::trimmed does the opposite.
        QTest::newRow("byte-order mark trimmed") << QStringLiteral("\uFEFFAlien\uFEFF") << "Alien";
        QTest::newRow("next-line kept") << QStringLiteral("Alien\u0085") << QStringLiteral("Alien\u0085");
        // Word boundaries count only ASCII letters as word characters.
        QTest::newRow("tag after a non-ASCII letter") << QStringLiteral("Mädchen ähd") << QStringLiteral("Mädchen ä");
        // An empty result matters to the lookups, which answer an empty title without a request.
        QTest::newRow("empty") << "" << "";
    }
    void cleansTitles()
    {
        QFETCH(QString, title);
        QFETCH(QString, expected);
        QCOMPARE(cleanTitleForLookup(title), expected);
    }

    // A given language is used as it is, even when empty; only an absent one falls back to the
    // system's. A locale named en_US gives en, the part before the first underscore.
    void choosesLanguage()
    {
        QCOMPARE(metadataLanguage(QStringLiteral("fr")), QStringLiteral("fr"));
        QCOMPARE(metadataLanguage(QString()), QString());
        QCOMPARE(metadataLanguage(std::nullopt), QLocale::system().name().section(QLatin1Char('_'), 0, 0));
    }

    void buildsEncodedAddresses()
    {
        // The key holds characters that have a meaning in an address. They have to arrive as
        // escapes: + as %2B, / as %2F, = as %3D and & as %26, so k+y/=&1 becomes k%2By%2F%3D%261.
        // A bare & would end the parameter, and a bare + is commonly read as a blank.
        MetadataFixture fixture(QStringLiteral("k+y/=&1"));
        const QString base = fixture.server().baseUrl();
        QCOMPARE(metadataSearchAddress(ContentType::vods, QStringLiteral("en"), QStringLiteral("Fast & Furious+ 7")),
                 base + "/3/search/movie?api_key=k%2By%2F%3D%261&language=en&query=Fast%20%26%20Furious%2B%207"
                        "&page=1&include_adult=true");
        // É is two bytes in UTF-8, hence %C3%89. An unescaped # would start the fragment, and
        // everything after it, the page number included, would not be sent.
        QCOMPARE(metadataSearchAddress(ContentType::series, QStringLiteral("de"), QStringLiteral("Été#1")),
                 base + "/3/search/tv?api_key=k%2By%2F%3D%261&language=de&query=%C3%89t%C3%A9%231"
                        "&page=1&include_adult=true");
        QCOMPARE(movieDetailsAddress(603, QStringLiteral("en&x=1")),
                 base + "/3/movie/603?language=en%26x%3D1&api_key=k%2By%2F%3D%261&append_to_response=credits,videos");
        QCOMPARE(genreListAddress(QStringLiteral("en")), base + "/3/genre/movie/list?api_key=k%2By%2F%3D%261&language=en");
        QVERIFY(!movieDetailsAddress(-5, QStringLiteral("en")));

        // The key never reaches the console.
        QCOMPARE(redact(*genreListAddress(QStringLiteral("en"))), base + "/3/genre/movie/list?api_key=***&language=en");
    }

    void noAddressWithoutKeyOrWebBase()
    {
        MetadataFixture fixture;
        AppConfig::instance().metadataApiAddress = QStringLiteral("file:///etc");
        QVERIFY(!genreListAddress(QStringLiteral("en")));
        // The good base comes back before the key is cleared, so the second refusal can only be
        // due to the key.
        AppConfig::instance().metadataApiAddress = fixture.server().baseUrl();
        AppConfig::instance().metadataServiceKey.clear();
        QVERIFY(!genreListAddress(QStringLiteral("en")));
    }

    // The input is a bare key or a full watch link. Either way the result is put together anew
    // from the configured site and the key, so nothing else in a link survives: &t=4 is dropped
    // below. The text <absent> stands for a missing result.
    void checksTrailerLinks_data()
    {
        QTest::addColumn<QString>("site");
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("expected");
        const QString site = QStringLiteral("https://www.youtube.com");
        QTest::newRow("key") << site << "dQw4w9WgXcQ" << "https://www.youtube.com/watch?v=dQw4w9WgXcQ";
        QTest::newRow("key with - and _") << site << "a-b_C9" << "https://www.youtube.com/watch?v=a-b_C9";
        QTest::newRow("watch link") << site << "https://www.youtube.com/watch?v=abc123&t=4"
                                    << "https://www.youtube.com/watch?v=abc123";
        QTest::newRow("key with blank") << site << "abc def" << "<absent>";
        QTest::newRow("key with quote") << site << "abc\"onload" << "<absent>";
        // In a PCRE2 pattern $ also matches just before a final newline, so a key check that
        // merely ends in $ would accept this one.
        QTest::newRow("key ending in a newline") << site << "abc\n" << "<absent>";
        // The same newline in escaped form: %0A turns into one when the query is decoded.
        QTest::newRow("link whose key ends in a newline") << site << "https://www.youtube.com/watch?v=abc%0A"
                                                         << "<absent>";
        QTest::newRow("empty key") << site << "" << "<absent>";
        QTest::newRow("link to another host") << site << "https://evil.example/watch?v=abc" << "<absent>";
        QTest::newRow("plain http link") << site << "http://www.youtube.com/watch?v=abc" << "<absent>";
        QTest::newRow("link with a bad key") << site << "https://www.youtube.com/watch?v=a%20b" << "<absent>";
        QTest::newRow("script address") << site << "javascript:alert(1)" << "<absent>";
        // Here it is the configured site that is refused: a good key still gives no link when the
        // site is plain http.
        QTest::newRow("site not https") << "http://www.youtube.com" << "abc" << "<absent>";
        QTest::newRow("no site") << "" << "abc" << "<absent>";
    }
    void checksTrailerLinks()
    {
        QFETCH(QString, site);
        QFETCH(QString, given);
        QFETCH(QString, expected);
        const QString previous = AppConfig::instance().videoSiteAddress;
        AppConfig::instance().videoSiteAddress = site;
        QCOMPARE(opt(trailerWatchLink(given)), expected);
        AppConfig::instance().videoSiteAddress = previous;
    }

    void readsSearchHits()
    {
        MetadataFixture fixture;
        // The parser turns genre ids into names through this list; 9999 below is not in it and is
        // skipped, so [28,9999,80] gives Action and Crime.
        const std::vector<TmdbGenre> genres{{28, "Action"}, {12, "Adventure"}, {35, "Comedy"}, {18, "Drama"},
                                            {80, "Crime"}};
        const QString images = fixture.server().baseUrl();

        const json movie = json::parse(R"({"results":[{"id":603,"overview":"Neo.","backdrop_path":"/b.jpg",)"
            R"("poster_path":"/p.jpg","release_date":"1999-03-30","vote_average":8.2,"genre_ids":[28,9999,80]},)"
            R"({"id":1}]})");
        // Of the two hits the first is taken, so the id is 603 and not 1.
        TmdbSearchResult hit = parseTmdbSearchResult(movie, genres);
        QCOMPARE(hit.id, 603);
        // The answer holds only a path, and the address is made of the image base, a size and that
        // path: w1280 for the backdrop, w780 for the poster.
        QCOMPARE(opt(hit.backdrop), images + "/t/p/w1280/b.jpg");
        QCOMPARE(opt(hit.poster), images + "/t/p/w780/p.jpg");
        QCOMPARE(opt(hit.releaseDate), QStringLiteral("1999-03-30"));
        QCOMPARE(hit.voteAverage, 8.2);
        QCOMPARE(hit.genreNames, QStringList({"Action", "Crime"}));
        QCOMPARE(opt(hit.genres), QStringLiteral("Action, Crime"));

        // Four genre names become three; TV hits carry first_air_date.
        hit = parseTmdbSearchResult(
            json::parse(R"({"results":[{"id":7,"first_air_date":"2008-01-20","genre_ids":[28,12,35,18]}]})"), genres);
        // The ids 28, 12, 35 and 18 all have names, but the list is cut after the third and Drama
        // falls out.
        QCOMPARE(hit.genreNames, QStringList({"Action", "Adventure", "Comedy"}));
        QCOMPARE(opt(hit.releaseDate), QStringLiteral("2008-01-20"));

        // Members of an unexpected kind count as absent; the rest stays.
        hit = parseTmdbSearchResult(json::parse(R"({"results":[{"id":"603","overview":7,"vote_average":"8",)"
            R"("backdrop_path":null,"poster_path":"","release_date":"2000","genre_ids":null}]})"), genres);
        QCOMPARE(hit.id, std::nullopt);
        QCOMPARE(hit.overview, std::nullopt);
        QCOMPARE(hit.voteAverage, std::nullopt);
        QCOMPARE(hit.backdrop, std::nullopt);
        QCOMPARE(hit.poster, std::nullopt);
        QCOMPARE(opt(hit.releaseDate), QStringLiteral("2000"));
        QVERIFY(hit.genreNames.isEmpty());

        // An empty list, a text in place of the list and a hit that is no object each give the
        // empty record. The JSON library throws when a value is read as the wrong kind, so kinds
        // have to be checked before reading.
        QCOMPARE(parseTmdbSearchResult(json::parse(R"({"results":[]})"), genres), TmdbSearchResult{});
        QCOMPARE(parseTmdbSearchResult(json::parse(R"({"results":"none"})"), genres), TmdbSearchResult{});
        QCOMPARE(parseTmdbSearchResult(json::parse(R"({"results":[5]})"), genres), TmdbSearchResult{});
        // A null pointer stands for a hit without genre_ids. With an empty genre list, as in the
        // check after it, no id finds a name.
        QVERIFY(genreNamesForIds(nullptr, genres).isEmpty());
        const json ids = json::array({28});
        QVERIFY(genreNamesForIds(&ids, {}).isEmpty());
    }

    void readsMovieDetails()
    {
        MetadataFixture fixture;
        json answer = MetadataFixture::movieDetails(157336, QStringLiteral("Interstellar"));
        TmdbMovieDetails details = parseTmdbMovieDetails(answer);
        QCOMPARE(details.id, 157336);
        QCOMPARE(opt(details.genres), QStringLiteral("Adventure, Drama, Science Fiction"));
        // Details carry their genres as one joined text; the list of names stays empty here and is
        // filled from the ids of a search hit.
        QVERIFY(details.genreNames.isEmpty());
        QCOMPARE(details.runtime, 169);
        QCOMPARE(opt(details.status), QStringLiteral("Released"));
        // The trailer wins over a teaser listed before it.
        QCOMPARE(opt(details.trailer), QStringLiteral("https://www.youtube.com/watch?v=trail-er_1"));
        QCOMPARE(opt(details.actors), QStringLiteral("Ann Lead, Ben Second, Di Third"));
        QCOMPARE(opt(details.directors), QStringLiteral("Ed Director"));
        QCOMPARE(details.cast, std::nullopt);
        QCOMPARE(opt(details.country), QStringLiteral("United States of America"));
        QCOMPARE(opt(details.productionCompany), QStringLiteral("Far Pictures"));
        QCOMPARE(opt(details.tagline), QStringLiteral("Mankind was born on Earth."));
        QCOMPARE(details.revenue, 677471339);
        QCOMPARE(details.budget, 165000000);
        QCOMPARE(opt(details.originalTitle), QStringLiteral("Interstellar"));
        QCOMPARE(opt(details.imdbId), QStringLiteral("tt0816692"));

        // Only a teaser: its link; neither type: none; a key of other characters: none.
        answer["videos"]["results"] = json::parse(R"([{"type":"Clip","key":"c"},{"type":"Teaser","key":"t1"}])");
        QCOMPARE(opt(parseTmdbMovieDetails(answer).trailer), QStringLiteral("https://www.youtube.com/watch?v=t1"));
        answer["videos"]["results"] = json::parse(R"([{"type":"Clip","key":"c"}])");
        QCOMPARE(parseTmdbMovieDetails(answer).trailer, std::nullopt);
        answer["videos"]["results"] = json::array({{{"type", "Trailer"}, {"key", "x\" y"}}});
        QCOMPARE(parseTmdbMovieDetails(answer).trailer, std::nullopt);

        // Five actors keep three, four keep four.
        json cast = json::array();
        for (const char *name : {"A", "B", "C", "D"})
            cast.push_back({{"name", name}, {"known_for_department", "Acting"}});
        // Four names fit and are all kept, but a fifth cuts the text to three, not to four. Genre
        // names in a search hit differ: there four already become three.
        QCOMPARE(opt(parseTmdbCredits(json{{"cast", cast}}).actors), QStringLiteral("A, B, C, D"));
        cast.push_back({{"name", "E"}, {"known_for_department", "Acting"}});
        QCOMPARE(opt(parseTmdbCredits(json{{"cast", cast}}).actors), QStringLiteral("A, B, C"));
        QCOMPARE(parseTmdbCredits(json{{"cast", cast}}).directors, std::nullopt);

        answer["production_countries"] = json::array();
        QCOMPARE(parseTmdbMovieDetails(answer).country, std::nullopt);

        // Members of an unexpected kind count as absent and the rest is kept.
        answer["runtime"] = "169";
        answer["genres"] = nullptr;
        answer["credits"] = json::array();
        answer["vote_average"] = "8.4";
        answer["budget"] = 1.5;
        answer["production_companies"] = json::array({42});
        // The faults are put in together and parsed once, to show that one bad member does not
        // take the others with it. Runtime and vote average are texts, the budget 1.5 is no whole
        // number and is dropped rather than rounded, credits is an array and the company is a
        // number, while id and overview come through.
        details = parseTmdbMovieDetails(answer);
        QCOMPARE(details.runtime, std::nullopt);
        QCOMPARE(details.genres, std::nullopt);
        QCOMPARE(details.actors, std::nullopt);
        QCOMPARE(details.voteAverage, std::nullopt);
        QCOMPARE(details.budget, std::nullopt);
        QCOMPARE(details.productionCompany, std::nullopt);
        QCOMPARE(details.id, 157336);
        QCOMPARE(opt(details.overview), QStringLiteral("A crew travels far to save what is left of home."));
    }

    void readsGenreList()
    {
        const TmdbGenreList list = parseTmdbGenreList(
            json::parse(R"({"genres":[{"id":28,"name":"Action"},{"id":"x","name":"Bad"},7,{"id":18,"name":"Drama"}]})"));
        // The entry with the id x and the bare 7 are left out; the others keep their order.
        QCOMPARE(list.genres, (std::vector<TmdbGenre>{{28, "Action"}, {18, "Drama"}}));
    }

    void emptyKeyMakesNoRequest()
    {
        MetadataFixture fixture{QString()};
        QCOMPARE(awaitTask(searchMetadata(QStringLiteral("en"), QStringLiteral("Alien"), ContentType::vods)),
                 std::nullopt);
        // The id makes a search needless here, so it is the empty key that stops the details
        // request. This call reports nothing found as an empty record, where searchMetadata()
        // gives nullopt.
        QCOMPARE(awaitTask(fetchMovieMetadata(QStringLiteral("en"), QStringLiteral("Alien"), 348)), TmdbMovieDetails{});
        awaitTask(loadMetadataGenres(QStringLiteral("en")));
        // The list stays unset, which is different from the empty list a failed request leaves
        // behind.
        QVERIFY(!metadataGenreList());
        QCOMPARE(fixture.requestCount(), 0);
    }

    void emptyTitleMakesNoRequest()
    {
        MetadataFixture fixture;
        QCOMPARE(awaitTask(searchMetadata(QStringLiteral("en"), QString(), ContentType::series)), std::nullopt);
        QCOMPARE(awaitTask(fetchMovieMetadata(QStringLiteral("en"), QString(), std::nullopt)), TmdbMovieDetails{});
        QCOMPARE(fixture.requestCount(), 0);
    }

    void fetchesMovieBySearch()
    {
        MetadataFixture fixture;
        fixture.addMovie(MetadataFixture::movieDetails(157336, QStringLiteral("Interstellar")));
        const TmdbMovieDetails details
            = awaitTask(fetchMovieMetadata(QStringLiteral("en"), QStringLiteral("Interstellar (2014) 1080p"), std::nullopt));
        QCOMPARE(details.id, 157336);
        QCOMPARE(opt(details.directors), QStringLiteral("Ed Director"));
        const auto searches = fixture.requestsTo(QStringLiteral("/3/search/movie"));
        QCOMPARE(searches.size(), 1);
        QCOMPARE(searches.first().query.queryItemValue(QStringLiteral("query"), QUrl::FullyDecoded),
                 QStringLiteral("Interstellar"));
        const auto asked = fixture.requestsTo(QStringLiteral("/3/movie/157336"));
        QCOMPARE(asked.size(), 1);
        // Credits and videos come inside the details answer, so people and trailer cost no further
        // requests.
        QCOMPARE(asked.first().query.queryItemValue(QStringLiteral("append_to_response")),
                 QStringLiteral("credits,videos"));
        QCOMPARE(asked.first().query.queryItemValue(QStringLiteral("language")), QStringLiteral("en"));
    }

    void fetchesMovieById()
    {
        MetadataFixture fixture;
        fixture.addMovie(MetadataFixture::movieDetails(11, QStringLiteral("Star Wars")));
        // The title fits no movie in the fixture, so the record can have come only through the id.
        const TmdbMovieDetails details = awaitTask(fetchMovieMetadata(QStringLiteral("en"), QStringLiteral("Other name"), 11));
        QCOMPARE(details.id, 11);
        QCOMPARE(fixture.requestsTo(QStringLiteral("/3/search/movie")).size(), 0);
    }

    void failedLookupsGiveEmptyRecords()
    {
        MetadataFixture fixture;
        fixture.addMovie(MetadataFixture::movieDetails(11, QStringLiteral("Star Wars")));

        // A failed search: no details request.
        fixture.fail(QStringLiteral("/3/search/movie"));
        QCOMPARE(awaitTask(fetchMovieMetadata(QStringLiteral("en"), QStringLiteral("Star Wars"), std::nullopt)),
                 TmdbMovieDetails{});
        QCOMPARE(fixture.requestsTo(QStringLiteral("/3/movie/11")).size(), 0);

        // No hit: no details request either.
        QCOMPARE(awaitTask(fetchMovieMetadata(QStringLiteral("en"), QStringLiteral("Unknown"), std::nullopt)),
                 TmdbMovieDetails{});

        // Details that are no JSON object.
        fixture.server().on("GET", QStringLiteral("/3/movie/12"), testsupport::textResponse("<html>"));
        // An id is given, so the search set to fail above plays no part; the body is not JSON, and
        // the lookup gives an empty record instead of an error.
        QCOMPARE(awaitTask(fetchMovieMetadata(QStringLiteral("en"), QStringLiteral("X"), 12)), TmdbMovieDetails{});
    }

    void stalledAnswerEnds()
    {
        MetadataFixture fixture;
        fixture.addMovie(MetadataFixture::movieDetails(11, QStringLiteral("Star Wars")));
        fixture.stall(QStringLiteral("/3/movie/11"));
        // Has to be shortened before the request starts. The answer is held back, so this 300 ms
        // limit is what ends the wait.
        metadataFetchTimeouts().receive = std::chrono::milliseconds(300);
        QElapsedTimer timer;
        timer.start();
        QCOMPARE(awaitTask(fetchMovieMetadata(QStringLiteral("en"), QStringLiteral("Star Wars"), 11)), TmdbMovieDetails{});
        QVERIFY(timer.elapsed() < 20000);
    }

    void searchesWithGenresLoadedOnce()
    {
        MetadataFixture fixture;
        fixture.addMovie(MetadataFixture::movieDetails(157336, QStringLiteral("Interstellar")));
        json series = MetadataFixture::seriesDetails(1399, QStringLiteral("Sea House"));
        fixture.addSeries(series, {});

        // The first search also loads the genre list, in its own language. The French search after
        // it uses the same list, so the one genre request on record is the one that asked for
        // German.
        auto movie = awaitTask(searchMetadata(QStringLiteral("de"), QStringLiteral("Interstellar hd"), ContentType::vods));
        QVERIFY(movie);
        QCOMPARE(opt(movie->genres), QStringLiteral("Adventure, Drama, Science Fiction"));
        // The TV hit keeps only the names the movie genre list knows (9648 is a TV genre).
        auto tv = awaitTask(searchMetadata(QStringLiteral("fr"), QStringLiteral("Sea House"), ContentType::series));
        QVERIFY(tv);
        QCOMPARE(tv->genreNames, QStringList({"Drama"}));
        QCOMPARE(opt(tv->releaseDate), QStringLiteral("2019-03-01"));

        const auto genreRequests = fixture.requestsTo(QStringLiteral("/3/genre/movie/list"));
        QCOMPARE(genreRequests.size(), 1);
        QCOMPARE(genreRequests.first().query.queryItemValue(QStringLiteral("language")), QStringLiteral("de"));

        // No hit: an empty record, not nothing.
        auto none = awaitTask(searchMetadata(QStringLiteral("en"), QStringLiteral("Nothing"), ContentType::vods));
        // The optional is filled because the search itself worked; nullopt is left for one that
        // failed or was not sent.
        QVERIFY(none);
        QCOMPARE(*none, TmdbSearchResult{});
    }

    void failedGenreListDoesNotStopSearch()
    {
        MetadataFixture fixture;
        fixture.addMovie(MetadataFixture::movieDetails(157336, QStringLiteral("Interstellar")));
        fixture.fail(QStringLiteral("/3/genre/movie/list"));
        auto movie = awaitTask(searchMetadata(QStringLiteral("en"), QStringLiteral("Interstellar"), ContentType::vods));
        QVERIFY(movie);
        QCOMPARE(movie->id, 157336);
        QVERIFY(movie->genreNames.isEmpty());
        // A failed load leaves a list that is there but empty, and that marks it as tried: the
        // second search does not ask for it again, and the count stays at 1.
        QVERIFY(metadataGenreList() && metadataGenreList()->empty());
        awaitTask(searchMetadata(QStringLiteral("en"), QStringLiteral("Interstellar"), ContentType::vods));
        QCOMPARE(fixture.requestsTo(QStringLiteral("/3/genre/movie/list")).size(), 1);

        // A failed search gives nothing.
        fixture.fail(QStringLiteral("/3/search/movie"), 404);
        QCOMPARE(awaitTask(searchMetadata(QStringLiteral("en"), QStringLiteral("Interstellar"), ContentType::vods)),
                 std::nullopt);
    }
};

TARNOVELLE_TEST(MetadataClientTest)
#include "tst_metadata_client.moc"
