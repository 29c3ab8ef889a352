/*
 * Runs the online subtitle client against scripted HTTP servers on this machine, one playing the
 * site and one the download address. A search asks for the search page, then the title page of the
 * chosen result, then an archive, and the tests script those answers before they start the client
 * through awaitTask. They compare the text that comes back and also the paths the servers
 * recorded, because a refused value and a failed request both end in no text. The smaller steps,
 * such as reading an archive or finding the page's data element, are also called directly. Servers
 * are locals of the test functions, so no scripted answer or recorded request passes from one data
 * row to the next.
 */
#include "support/test_registry.h"

#include "subtitle_service_fixture.h"

#include "player/subtitle_search.h"
#include "support/await_task.h"
#include "support/hook_recorder.h"

#include <QTest>

using namespace tarnovelle;
using playertest::makeZip;
using playertest::nextDataPage;
using playertest::SubtitleServiceFixture;
using testsupport::awaitTask;
using json = nlohmann::ordered_json;

// Lets json values stand in QTest columns, as the sdId, slug and link columns below do. The macro
// specialises a Qt template, so it has to stay outside the namespaces.
Q_DECLARE_METATYPE(nlohmann::ordered_json)

namespace {

// The é takes two bytes in UTF-8, so comparing with QString::fromUtf8(srt) also fails when an
// entry is decoded byte by byte.
const QByteArray srt = "1\n00:00:01,000 --> 00:00:02,000\nHéllo\n";

// Wraps the subtitles of one kind the way a title page holds them: subs({sub("a.zip")}) gives
// {"subs":[{"link":"a.zip","name":"x"}]}.
json subs(std::initializer_list<json> list)
{
    return json{{"subs", json(list)}};
}

// Season and episode become keys only when given, so a movie's entry lacks them altogether and
// does not carry nulls.
json sub(const char *link, std::optional<qint64> season = {}, std::optional<qint64> episode = {})
{
    json s{{"link", link}, {"name", "x"}};
    if (season)
        s["season"] = *season;
    if (episode)
        s["episode"] = *episode;
    return s;
}

// Leaves out both numbers, which makes the search one for a movie. Mind the order of
// searchSubtitle's arguments: the episode comes first and the season fourth, after the date.
std::optional<QString> searchMovie(const QString &title, std::optional<QString> date = {},
                                   const QString &language = QStringLiteral("English"))
{
    return awaitTask(searchSubtitle(std::nullopt, language, std::move(date), std::nullopt, title));
}

} // namespace

// The online subtitle client against the service played on loopback.
class SubtitleSearchTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void moviesMatchTheYearAndTakeTheMostSubtitled()
    {
        SubtitleServiceFixture service;
        // Each rejected result fails for one reason. The 2018 movie (90) and the show (80) have
        // more subtitles than the right answer, so dropping the year or type check would pick
        // them; of the 2019 movies with 5, 12 and 0 subtitles, 12 wins.
        service.searchResults(json::array({
            SubtitleServiceFixture::result("movie", 2018, 90, "sd1", "other-year"),
            SubtitleServiceFixture::result("tv", 2019, 80, "sd2", "a-show"),
            SubtitleServiceFixture::result("movie", 2019, 5, "sd3", "few"),
            SubtitleServiceFixture::result("movie", 2019, 12, "sd4", "mr-robot"),
            SubtitleServiceFixture::result("movie", 2019, 0, "sd5", "none"),
        }));
        // The ordered json type keeps "dvd" first in the page. With plain nlohmann::json the keys
        // would be sorted, "bluray" would come first anyway, and the test would no longer show
        // that the client sets the order.
        service.titlePage(QStringLiteral("/subtitle/sd4/mr-robot"),
                          {{"english", {{"dvd", subs({sub("dvd.zip")})}, {"bluray", subs({sub("br.zip")})}}}});
        service.archive(QStringLiteral("/subtitle/br.zip"), makeZip({{"Mr.Robot.srt", srt}}));

        QCOMPARE(searchMovie(QStringLiteral("Mr. Robot"), QStringLiteral("2019-05-03")), QString::fromUtf8(srt));
        // The dots go, the space is encoded; "bluray" comes before "dvd" whatever the page's order.
        QCOMPARE(service.sitePaths(), QStringList({QStringLiteral("/search?query=Mr%20Robot"),
                                                   QStringLiteral("/subtitle/sd4/mr-robot")}));
        QCOMPARE(service.downloadPaths(), QStringList({QStringLiteral("/subtitle/br.zip")}));
    }

    void episodesNeedTheirSeasonAndNumber()
    {
        SubtitleServiceFixture service;
        // The movie has 99 subtitles against the show's 3, so only the type can lead an episode
        // search to the show.
        service.searchResults(json::array({SubtitleServiceFixture::result("movie", 2015, 99, "m1", "movie"),
                                           SubtitleServiceFixture::result("tv", 2015, 3, "t1", "show")}));
        // For season 2, episode 3, the first entry matches neither number and the second only the
        // season; the one under "web" matches both. The language key is lower case while the
        // search asks for "Farsi/Persian".
        service.titlePage(QStringLiteral("/subtitle/t1/show"),
                          {{"farsi/persian",
                            {{"bluray", subs({sub("s1e2.zip", 1, 2), sub("s2e1.zip", 2, 1)})},
                             // Only kinds beyond the five named ones: found after they were tried.
                             {"web", subs({sub("web-s2e3.zip", 2, 3)})}}}});
        service.archive(QStringLiteral("/subtitle/web-s2e3.zip"), makeZip({{"e.srt", srt}}));
        // This asks for season 2, episode 3. Swapping the two numbers would look for season 3,
        // episode 2, which the page does not have.
        const auto text = awaitTask(searchSubtitle(3, QStringLiteral("Farsi/Persian"), QStringLiteral("2015"), 2,
                                                   QStringLiteral("Show")));
        QCOMPARE(text, QString::fromUtf8(srt));
        QCOMPARE(service.sitePaths().last(), QStringLiteral("/subtitle/t1/show"));

        // No subtitle for that episode in any kind: nothing, and nothing downloaded.
        service.download.clearRequests();
        // Season 2 is on the page but episode 9 is not, so a match on the season alone must not be
        // enough.
        QCOMPARE(awaitTask(searchSubtitle(9, QStringLiteral("Farsi/Persian"), std::nullopt, 2, QStringLiteral("Show"))),
                 std::nullopt);
        QVERIFY(service.downloadPaths().isEmpty());
    }

    void archivesGiveTheirFirstSubRipEntry_data()
    {
        QTest::addColumn<QByteArray>("archive");
        QTest::addColumn<QString>("expected");     // "-" = none
        // Two rules meet here: the text file is passed over although it stands first, and of the
        // two .srt entries the earlier one is taken.
        QTest::newRow(".txt then .srt") << makeZip({{"readme.txt", "read me"}, {"film.srt", srt}, {"b.srt", "2"}})
                                        << QString::fromUtf8(srt);
        // The three bytes EF BB BF are the UTF-8 byte order mark. The text after them must not
        // begin with a hex digit, or C++ would read it as part of the last escape.
        QTest::newRow("a BOM is dropped") << makeZip({{"a.srt", "\xEF\xBB\xBFok"}}) << QStringLiteral("ok");
        QTest::newRow("no .srt entry") << makeZip({{"a.ass", "x"}}) << QStringLiteral("-");
        // C3 opens a two-byte sequence, but 28 is "(" and cannot continue one. The whole entry is
        // refused, not returned with a replacement character.
        QTest::newRow("malformed UTF-8") << makeZip({{"a.srt", "bad \xC3\x28 byte"}}) << QStringLiteral("-");
        // Starts with the signature of a zip entry, so looking at the first four bytes is not
        // enough to accept an archive.
        QTest::newRow("not an archive") << QByteArray("PK\x03\x04 nonsense") << QStringLiteral("-");
        QTest::newRow("empty") << QByteArray() << QStringLiteral("-");
        // One byte over the entry limit. Even stored uncompressed the archive stays well under the
        // 20 MB allowed for a download, so it is the entry's own limit that is tested.
        QTest::newRow("entry above 10 MB") << makeZip({{"huge.srt", QByteArray(kSubtitleEntryMaxBytes + 1, 'a')}})
                                           << QStringLiteral("-");
        // Names are looked at, never used as paths.
        QTest::newRow("a name that climbs") << makeZip({{"../../etc/x.srt", "fine"}}) << QStringLiteral("fine");
    }
    void archivesGiveTheirFirstSubRipEntry()
    {
        QFETCH(QByteArray, archive);
        QFETCH(QString, expected);
        SubtitleServiceFixture service;
        service.archive(QStringLiteral("/subtitle/a.zip"), archive);
        const auto text = awaitTask(downloadSubtitleArchive(service.download.baseUrl() + QStringLiteral("/subtitle/a.zip")));
        // The "-" keeps no text apart from an empty text: an empty QString in the optional would
        // come out as "" and fail the rows that expect none.
        QCOMPARE(text.value_or(QStringLiteral("-")), expected);
    }

    void failedDownloadsAndForeignAddressesGiveNothing()
    {
        SubtitleServiceFixture service;
        service.download.on("GET", QStringLiteral("/subtitle/gone.zip"), testsupport::textResponse("no", 404));
        QCOMPARE(awaitTask(downloadSubtitleArchive(service.download.baseUrl() + QStringLiteral("/subtitle/gone.zip"))),
                 std::nullopt);
        // Over 20 MB: dropped while it arrives.
        service.download.on("GET", QStringLiteral("/subtitle/big.zip"),
                            testsupport::textResponse(QByteArray(kSubtitleArchiveMaxBytes + 1, 'z'), 200, "application/zip"));
        QCOMPARE(awaitTask(downloadSubtitleArchive(service.download.baseUrl() + QStringLiteral("/subtitle/big.zip"))),
                 std::nullopt);
        // The site's server is not the download address.
        service.site.on("GET", QStringLiteral("/subtitle/a.zip"), testsupport::textResponse(makeZip({{"a.srt", "x"}})));
        // The site has a good archive at this path, so the missing text comes from judging the
        // address and not from a failed download.
        QCOMPARE(awaitTask(downloadSubtitleArchive(service.site.baseUrl() + QStringLiteral("/subtitle/a.zip"))),
                 std::nullopt);
        // The refusal comes before any request is sent, hence the site's empty record.
        QVERIFY(service.sitePaths().isEmpty());
    }

    // Every hop of a page or archive request is judged as its first address is: a redirect
    // within the service (absolute or relative) is followed, one to another port or host of
    // this machine is refused and never reaches it.
    void redirectsStayOnTheService_data()
    {
        QTest::addColumn<bool>("archive");   // the archive is redirected, else the search page
        QTest::addColumn<QString>("to");
        QTest::addColumn<bool>("found");
        QTest::newRow("page, same server") << false << "same" << true;
        QTest::newRow("page, relative") << false << "relative" << true;
        QTest::newRow("page, another port") << false << "other port" << false;
        QTest::newRow("page, another host") << false << "other host" << false;
        QTest::newRow("archive, same server") << true << "same" << true;
        QTest::newRow("archive, another port") << true << "other port" << false;
        QTest::newRow("archive, the site's server") << true << "site" << false;
    }
    void redirectsStayOnTheService()
    {
        QFETCH(bool, archive);
        QFETCH(QString, to);
        QFETCH(bool, found);
        SubtitleServiceFixture service;
        // A server outside the service. It exists to be the forbidden target, and its record has
        // to stay empty in all rows.
        testsupport::FixtureServer elsewhere;
        testsupport::FixtureServer &redirecting = archive ? service.download : service.site;
        const QString movedPath = archive ? QStringLiteral("/subtitle/moved.zip") : QStringLiteral("/moved");
        // The absolute address on the same server is the starting value, and "same" leaves it as
        // it is. For "other host" the port stays the redirecting server's own, so the host name
        // alone makes that target foreign.
        QString target = redirecting.baseUrl() + movedPath;
        if (to == QLatin1String("relative"))
            target = movedPath;
        else if (to == QLatin1String("other port"))
            target = elsewhere.baseUrl() + movedPath;
        else if (to == QLatin1String("other host"))
            target = QStringLiteral("http://localhost:%1%2").arg(redirecting.port()).arg(movedPath);
        else if (to == QLatin1String("site"))
            target = service.site.baseUrl() + movedPath;
        testsupport::ScriptedResponse redirect = testsupport::textResponse("", 302);
        redirect.headers = {{"Location", target.toUtf8()}};

        const QByteArray searchPage =
            nextDataPage({{"searchList", {{"results", json::array({SubtitleServiceFixture::result("movie", 2001, 4, "s1", "f")})}}}});
        const QByteArray zip = makeZip({{"a.srt", "ok"}});
        // The possible wrong targets get a usable answer too. If a forbidden redirect were
        // followed, it would yield a text or a recorded request, where an unscripted path might
        // pass for a refusal.
        for (testsupport::FixtureServer *server : {&service.site, &elsewhere}) {
            if (archive)
                server->on("GET", movedPath, testsupport::textResponse(zip, 200, "application/zip"));
            else
                server->on("GET", movedPath, testsupport::textResponse(searchPage, 200, "text/html"));
        }
        // Only the redirected step differs between the two branches; the other steps answer
        // normally, so a missing text can be laid to the redirect.
        if (archive) {
            service.searchResults(json::array({SubtitleServiceFixture::result("movie", 2001, 4, "s1", "f")}));
            service.download.on("GET", QStringLiteral("/subtitle/a.zip"), redirect);
            service.download.on("GET", movedPath, testsupport::textResponse(zip, 200, "application/zip"));
        } else {
            service.site.on("GET", QStringLiteral("/search"), redirect);
            service.archive(QStringLiteral("/subtitle/a.zip"), zip);
        }
        service.titlePage(QStringLiteral("/subtitle/s1/f"), {{"english", {{"bluray", subs({sub("a.zip")})}}}});

        QCOMPARE(searchMovie(QStringLiteral("Film")), found ? std::optional(QStringLiteral("ok")) : std::nullopt);
        QVERIFY(elsewhere.requests().isEmpty());
        // Looks for the moved path in the redirecting server's own record. This also catches the
        // "other host" row, where following the redirect could lead back to the same server under
        // another name.
        QCOMPARE((archive ? service.downloadPaths() : service.sitePaths()).contains(movedPath), found);
        // In this row the check above reads the download server's record, so a request that
        // wandered to the site has to be looked for separately.
        if (to == QLatin1String("site"))
            QCOMPARE(service.sitePaths().size(), 2);   // the search and the title page only
    }

    void hostileValuesAreRefused_data()
    {
        // These columns hold json and not strings because the service's values may come in
        // different types: the rows pass a number, strings and an array.
        QTest::addColumn<json>("sdId");
        QTest::addColumn<json>("slug");
        QTest::addColumn<json>("link");
        QTest::addColumn<QString>("titlePath");      // "" = no title page asked for
        QTest::addColumn<QString>("downloadPath");   // "" = nothing downloaded
        QTest::newRow("plain") << json(2201) << json("a-film") << json("2201-x.zip")
                               << "/subtitle/2201/a-film" << "/subtitle/2201-x.zip";
        // A link may contain folders, whereas a slash in the slug is refused two rows further
        // down.
        QTest::newRow("a link with folders") << json("s1") << json("f") << json("folder/x y.zip")
                                             << "/subtitle/s1/f" << "/subtitle/folder/x y.zip";
        QTest::newRow("slug climbs") << json("s1") << json("../../admin") << json("x.zip") << "" << "";
        QTest::newRow("slug with a slash") << json("s1") << json("a/b") << json("x.zip") << "" << "";
        QTest::newRow("slug names a host") << json("s1") << json("//evil.example") << json("x.zip") << "" << "";
        // An unescaped "?" would end the path and turn the rest into a query, as "#" in the next
        // row would start a fragment.
        QTest::newRow("sd_id with a query") << json("s1?x=1") << json("f") << json("x.zip") << "" << "";
        QTest::newRow("sd_id with a fragment") << json("s1#x") << json("f") << json("x.zip") << "" << "";
        QTest::newRow("sd_id with a backslash") << json("s\\1") << json("f") << json("x.zip") << "" << "";
        QTest::newRow("slug with a control") << json("s1") << json("a\nb") << json("x.zip") << "" << "";
        QTest::newRow("sd_id of another kind") << json::array({1}) << json("f") << json("x.zip") << "" << "";
        QTest::newRow("empty slug") << json("s1") << json("") << json("x.zip") << "" << "";
        // The link is only known once the title page has been read, so for a bad link that page is
        // still requested and just the download is missing.
        QTest::newRow("link climbs") << json("s1") << json("f") << json("../x.zip") << "/subtitle/s1/f" << "";
        // In a relative address two leading slashes introduce a host, so joining this to the base
        // address by the URL rules would leave the service.
        QTest::newRow("link names a host") << json("s1") << json("f") << json("//evil.example/x.zip")
                                           << "/subtitle/s1/f" << "";
        QTest::newRow("link with a scheme") << json("s1") << json("f") << json("http://evil.example/x.zip")
                                            << "/subtitle/s1/f" << "";
    }
    void hostileValuesAreRefused()
    {
        QFETCH(json, sdId);
        QFETCH(json, slug);
        QFETCH(json, link);
        QFETCH(QString, titlePath);
        QFETCH(QString, downloadPath);
        SubtitleServiceFixture service;
        json result = SubtitleServiceFixture::result("movie", 2001, 4, "x", "x");
        result["sd_id"] = sdId;
        result["slug"] = slug;
        service.searchResults(json::array({result}));
        // The link is put in directly because sub() takes a plain C string, while the column holds
        // json.
        const json items{{"english", {{"bluray", subs({json{{"link", link}}})}}}};
        if (!titlePath.isEmpty())
            service.titlePage(titlePath, items);
        if (!downloadPath.isEmpty())
            service.archive(downloadPath, makeZip({{"a.srt", "ok"}}));

        const auto text = searchMovie(QStringLiteral("Film"));
        QCOMPARE(text.has_value(), !downloadPath.isEmpty());
        // The search itself is always sent, which is the 1; a title page adds the second request.
        QCOMPARE(service.sitePaths().size(), titlePath.isEmpty() ? 1 : 2);
        QCOMPARE(service.downloadPaths().size(), downloadPath.isEmpty() ? 0 : 1);
        // Every request stayed on the two loopback servers (a foreign host would not have
        // reached them at all, and a wrong path would be a 404 with no text).
        QCOMPARE(service.site.requests().size() + service.download.requests().size(),
                 1 + !titlePath.isEmpty() + !downloadPath.isEmpty());
    }

    void unusablePagesGiveNothing_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("page");
        const auto results = [](json list) { return nextDataPage({{"searchList", {{"results", list}}}}); };
        // The body is a perfectly usable search page, so the 404 status alone must rule it out.
        QTest::newRow("not found") << 404 << results(json::array({SubtitleServiceFixture::result("movie", 1, 1, "a", "b")}));
        QTest::newRow("no data element") << 200 << QByteArray("<html><body><script>{}</script></body></html>");
        QTest::newRow("data is not JSON") << 200 << QByteArray("<html><script id=\"__NEXT_DATA__\">{nope</script></html>");
        QTest::newRow("no results") << 200 << results(json::array());
        QTest::newRow("results not a list") << 200 << results(json::object());
        // Type, sd_id and slug are all usable here; the count being the text "7" and not a number
        // is what disqualifies the result.
        QTest::newRow("count is text") << 200 << results(json::array({json{{"type", "movie"}, {"subtitles_count", "7"},
                                                                               {"sd_id", "a"}, {"slug", "b"}}}));
        QTest::newRow("a result is not an object") << 200 << results(json::array({3}));
        // The length is given because the data begins with a zero byte, at which a QByteArray made
        // from the bare literal would end, leaving it empty.
        QTest::newRow("not HTML at all") << 200 << QByteArray("\x00\x01\x02", 3);
    }
    void unusablePagesGiveNothing()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, page);
        SubtitleServiceFixture service;
        service.site.on("GET", QStringLiteral("/search"), testsupport::textResponse(page, status, "text/html"));
        // The title page and archive that a lenient reading of "a" and "b" would lead to do exist,
        // so going on regardless would return "ok" and fail the test.
        service.titlePage(QStringLiteral("/subtitle/a/b"), {{"english", {{"bluray", subs({sub("a.zip")})}}}});
        service.archive(QStringLiteral("/subtitle/a.zip"), makeZip({{"a.srt", "ok"}}));
        QCOMPARE(searchMovie(QStringLiteral("Film")), std::nullopt);
        QCOMPARE(service.sitePaths().size(), 1);
    }

    // The page's data element is found by its id wherever it stands, past comments, scripts
    // and attributes that only look like it; a script's text is taken as it stands, another
    // element's text with its tags left out and its character references read.
    void findsTheDataElement_data()
    {
        QTest::addColumn<QByteArray>("page");
        QTest::addColumn<QByteArray>("data");   // empty: none found
        QTest::newRow("script") << QByteArray("<html><body><script id=\"__NEXT_DATA__\" type=\"application/json\">"
                                              "{\"a\":\"<b>\"}</script></body></html>")
                                << QByteArray(R"({"a":"<b>"})");
        // The data-x value contains the very text of an id attribute, so a plain text search would
        // stop there. The real one is upper case and in single quotes, and the end tag differs in
        // case from its start.
        QTest::newRow("upper case, single quotes, other attributes first")
            << QByteArray("<BODY><SCRIPT type=application/json data-x='id=\"__NEXT_DATA__\"' ID='__NEXT_DATA__'>"
                          "[1]</Script>")
            << QByteArray("[1]");
        // The [1] sits in a comment and the [2] in a script's string, so neither is an element.
        // The ">" inside the quoted title must not end that tag, and the wanted id has no quotes
        // at all.
        QTest::newRow("after look-alikes") << QByteArray("<!-- <script id=\"__NEXT_DATA__\">[1]</script> -->"
                                                         "<script>var s = '<p id=\"__NEXT_DATA__\">[2]</p>';</script>"
                                                         "<p title=\"a > b\">x</p><p id=__NEXT_DATA__ >[3]</p>")
                                           << QByteArray("[3]");
        // When an attribute is repeated the first one holds, so the first paragraph's id is
        // "other" and the search moves on to [2].
        QTest::newRow("only the first id counts") << QByteArray("<p id=\"other\" id=\"__NEXT_DATA__\">[1]</p>"
                                                                "<p id=\"__NEXT_DATA__\">[2]</p>")
                                                  << QByteArray("[2]");
        // Step by step: &quot; becomes a quote, the <i> tags and the comment fall away, &#91;
        // becomes "[" and &#x5D; becomes "]", which leaves {"a":[1]}.
        QTest::newRow("element text") << QByteArray("<div id=\"__NEXT_DATA__\">{&quot;a&quot;:<i>&#91;1&#x5D;</i>}"
                                                    "<!-- x --></div>")
                                      << QByteArray(R"({"a":[1]})");
        // Only a complete reference is read. &#x5D; turns into "]", while &#91 and &amp lack their
        // semicolon and &#; has no digits, so these stay as written.
        QTest::newRow("bare ampersands beside references")
            << QByteArray("<div id=\"__NEXT_DATA__\">[\"&& &x &#91 &#x5D; &#; &amp\"]</div>")
            << QByteArray("[\"&& &x &#91 ] &#; &amp\"]");
        QTest::newRow("script without its end tag") << QByteArray("<script id=\"__NEXT_DATA__\">[4]") << QByteArray("[4]");
        QTest::newRow("tag that never ends") << QByteArray("<script id=\"__NEXT_DATA__\"") << QByteArray();
        // The id lacks the two trailing underscores, so a prefix match would be wrong, and "< p>"
        // is not a tag because of its space.
        QTest::newRow("no such element") << QByteArray("<p id=\"__NEXT_DATA\">[1]</p>< p>") << QByteArray();
    }
    void findsTheDataElement()
    {
        QFETCH(QByteArray, page);
        QFETCH(QByteArray, data);
        const json found = nextDataOfPage(page);
        // A discarded value is nlohmann's mark for no valid JSON and differs from a JSON null.
        // Found data is compared as dumps of parsed values, so whitespace does not count but key
        // order does, the type being ordered.
        if (data.isEmpty())
            QVERIFY(found.is_discarded());
        else
            QCOMPARE(found.dump(), json::parse(data.toStdString()).dump());
    }

    void retriesWithTheMetadataTitleAndReports()
    {
        SubtitleServiceFixture service;
        // Answers by the title asked for: "Le Film" gets an empty list and "The Film" one movie,
        // so a text can come only from the second search.
        service.site.on("GET", QStringLiteral("/search"), [](const testsupport::RecordedRequest &request) {
            const bool metadataTitle = request.query.queryItemValue(QStringLiteral("query")) == QStringLiteral("The Film");
            json results = metadataTitle ? json::array({SubtitleServiceFixture::result("movie", 2001, 2, "s", "the-film")})
                                         : json::array();
            return testsupport::textResponse(nextDataPage({{"searchList", {{"results", results}}}}), 200, "text/html");
        });
        service.titlePage(QStringLiteral("/subtitle/s/the-film"), {{"english", {{"hdtv", subs({sub("f.zip")})}}}});
        service.archive(QStringLiteral("/subtitle/f.zip"), makeZip({{"f.srt", "found"}}));

        testsupport::HookRecorder hooks;
        SubtitleSearchInput input{QStringLiteral("Le Film"), std::nullopt, std::nullopt, std::nullopt,
                                  QStringLiteral("The Film")};
        QCOMPARE(awaitTask(findSubtitle(input, QStringLiteral("English"), true)), QStringLiteral("found"));
        // Three requests: the search for "Le Film", the search for "The Film" and the title page.
        QCOMPARE(service.sitePaths().size(), 3);
        // One showing and one hiding of the overlay span both searches, so it does not flicker
        // between the two titles.
        QCOMPARE(hooks.loading.size(), 2);
        QCOMPARE(hooks.loading.first().text, QStringLiteral("Downloading subtitle..."));
        QVERIFY(!hooks.overlayVisible());
        QVERIFY(hooks.messages.isEmpty());

        // Equal titles: one search, and with progress the viewer hears of the failure.
        service.site.clearRequests();
        hooks.clear();
        // With the same title in both places a second search could only repeat the first, so a
        // single request is expected.
        input = {QStringLiteral("Le Film"), std::nullopt, std::nullopt, std::nullopt, QStringLiteral("Le Film")};
        QCOMPARE(awaitTask(findSubtitle(input, QStringLiteral("English"), true)), std::nullopt);
        QCOMPARE(service.sitePaths().size(), 1);
        QVERIFY(!hooks.overlayVisible());
        QCOMPARE(hooks.messages.size(), 1);
        QCOMPARE(hooks.messages.first().message, QStringLiteral("No subtitle found."));

        // Silent: no overlay, no message.
        hooks.clear();
        QCOMPARE(awaitTask(findSubtitle(input, QStringLiteral("English"), false)), std::nullopt);
        QVERIFY(hooks.loading.isEmpty());
        QVERIFY(hooks.messages.isEmpty());
    }

    void yearsAndSegments()
    {
        QCOMPARE(releaseYear(QStringLiteral("2019-05-03")), 2019);
        // Four digits in a row are needed, wherever they stand: "3" and "19" are passed over for
        // 2019, and "19-5-3" below has no such run and gives no year.
        QCOMPARE(releaseYear(QStringLiteral("May 3rd, 19 (2019)")), 2019);
        QCOMPARE(releaseYear(QStringLiteral("19-5-3")), std::nullopt);
        QCOMPARE(releaseYear(std::nullopt), std::nullopt);
        // The percent sign is encoded as well as the space; left bare, it could be read as the
        // start of an escape.
        QCOMPARE(servicePathSegment(json("a b%")), QStringLiteral("a%20b%25"));
        // The second argument allows slashes between parts, but no part may be empty: "a//b" has
        // an empty middle and "/a" an empty start, so both are refused.
        QCOMPARE(servicePathSegment(json("a/b"), true), QStringLiteral("a/b"));
        QCOMPARE(servicePathSegment(json("a//b"), true), std::nullopt);
        QCOMPARE(servicePathSegment(json("/a"), true), std::nullopt);
        // A whole number such as 2201 can serve as an sd_id, but a fraction cannot.
        QCOMPARE(servicePathSegment(json(1.5)), std::nullopt);
    }
};

// The class has Q_OBJECT in a .cpp, so the .moc include has to stay below the class: the generated
// code needs its full definition.
TARNOVELLE_TEST(SubtitleSearchTest)

#include "tst_subtitle_search.moc"
