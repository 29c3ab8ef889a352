/*
 * Sends very wide answers from local fixture servers through the program's own fetch, sign-in and
 * subtitle search calls, and checks the value read as well as the time taken. The tests register
 * the answer, start a timer just before the awaited call, and compare the elapsed time with one
 * shared bound. The time therefore covers the request and the transfer along with the reading.
 * Where a test makes a second call, the timer is restarted so that the first isn't counted again.
 */
#include "support/test_registry.h"

#include "player/subtitle_service_fixture.h"

#include "catalog/api_client.h"
#include "catalog/series_info.h"
#include "catalog/sign_in.h"
#include "player/subtitle_search.h"
#include "support/await_task.h"
#include "support/hook_recorder.h"
#include "support/metadata_fixture.h"
#include "support/panel_fixture.h"
#include "support/wide_answers.h"
#include "vod/metadata_client.h"
#include "vod/panel_movie_info.h"
#include "vod/series_metadata.h"

#include <QElapsedTimer>
#include <QTest>

using namespace tarnovelle;
using testsupport::awaitTask;
using testsupport::FixtureServer;
using testsupport::textResponse;

namespace {

// Answers of 100,000 members in one object, about 1 MB. Read in linear time they take a few
// milliseconds; an order-keeping map that scans its keys took 15 s and more. The bound only
// tells the two apart on a busy machine; the reader bench holds the real target.
constexpr int kMembers = 100000;
// Lies between the few milliseconds of a linear read and the 15 s of a scanning one, with room on
// both sides. The type matches QElapsedTimer::elapsed().
constexpr qint64 kBoundMs = 5000;

// Fills in a usable account by hand, pointed at the given server, so the series test needs no
// sign-in first.
Account panelAccount(const QString &dns)
{
    Account account = initAccount(QStringLiteral("L1"));
    account.dns = dns;
    account.username = QStringLiteral("jo");
    account.password = QStringLiteral("pw");
    account.tarnovelle = false;
    account.status = AccountStatus::OK;
    return account;
}

} // namespace

// Every reader of an outside answer reads one whose object has a hundred thousand members
// whole and in time, the member after them included.
class WideAnswersTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void panelSeriesInfo()
    {
        FixtureServer panel;
        panel.onAction(QStringLiteral("get_series_info"), textResponse(testsupport::wideSeriesInfo(kMembers), 200, "application/json"));
        auto series = std::make_shared<Series>(QStringLiteral("L1"), 42, QStringLiteral("Show"), std::nullopt, 1, std::nullopt);
        QElapsedTimer timer;
        timer.start();
        const SeriesInfoPtr info = awaitTask(fetchSeriesInfo(series, panelAccount(panel.baseUrl())));
        // On failure the message shows the milliseconds. The timer is read again for it, so the
        // number can be a little above the one that was compared.
        QVERIFY2(timer.elapsed() < kBoundMs, qPrintable(QString::number(timer.elapsed())));
        QCOMPARE(info->seasons.size(), std::size_t(kMembers));
        // The seasons in the map's order: the last key is season 1.
        QCOMPARE(info->seasons.front(), 2);
        // A sorted list would have 1 at the front. Finding it at the back shows that the order of
        // the keys is kept.
        QCOMPARE(info->seasons.back(), 1);
        QCOMPARE(info->episodes.size(), std::size_t(1));
        QCOMPARE(info->episodes.front()->title, QStringLiteral("Wide"));
    }

    void panelMovieInfo()
    {
        testsupport::PanelFixture fixture;
        fixture.panel().onAction(QStringLiteral("get_movie_info"),
                                 textResponse(testsupport::wideMovieInfo(kMembers), 200, "application/json"));
        auto movie = std::make_shared<Movie>(QStringLiteral("L1"), 5, QStringLiteral("Film"), QString(), std::nullopt, 1,
                                             std::nullopt);
        QElapsedTimer timer;
        timer.start();
        // The account is fetched from the fixture after the timer has started, so that cost counts
        // towards the bound too.
        const PanelMovieInfo info = awaitTask(fetchMovieInfo(movie, fixture.signedInAccount()));
        QVERIFY2(timer.elapsed() < kBoundMs, qPrintable(QString::number(timer.elapsed())));
        QCOMPARE(info.directors, QStringLiteral("Wide"));
    }

    void metadataAnswers()
    {
        testsupport::MetadataFixture fixture;
        // The path carries the id 603 that is passed to the fetch below.
        fixture.server().on("GET", QStringLiteral("/3/movie/603"),
                            textResponse(testsupport::wideMetadataDetails(kMembers), 200, "application/json"));
        QElapsedTimer timer;
        timer.start();
        const TmdbMovieDetails movie = awaitTask(fetchMovieMetadata(QStringLiteral("en"), QStringLiteral("Wide"), 603));
        QVERIFY2(timer.elapsed() < kBoundMs, qPrintable(QString::number(timer.elapsed())));
        QCOMPARE(movie.status, QStringLiteral("Wide"));

        // Seasons 1 to 17 come in two answers, merged member by member.
        fixture.server().on("GET", QStringLiteral("/3/tv/7"), [](const testsupport::RecordedRequest &request) {
            // The comma matters: the second request asks for season/17, which contains "season/1"
            // but not "season/1,". Without it both requests would be taken for the first.
            const bool first = request.query.queryItemValue(QStringLiteral("append_to_response")).contains(QStringLiteral("season/1,"));
            // This body is built while the request is being answered, so unlike the other answers
            // its construction falls inside the measured time, once for each request.
            return textResponse(testsupport::wideSeriesDetails(kMembers, first ? 1 : 17), 200, "application/json");
        });
        std::vector<qint64> seasons;
        // Asks for one season more than a request holds, which forces a second request. The
        // literal 17 in the handler and in the last check assumes the constant is 16 and has to
        // change with it.
        for (qint64 season = 1; season <= kSeasonsPerDetailsRequest + 1; ++season)
            seasons.push_back(season);
        timer.restart();
        const TmdbSeriesDetails series =
            awaitTask(fetchSeriesMetadata(QStringLiteral("en"), seasons, QStringLiteral("Wide"), 7));
        QVERIFY2(timer.elapsed() < kBoundMs, qPrintable(QString::number(timer.elapsed())));
        // Each answer brings one episode, so two of them, from seasons 1 and 17, show that neither
        // answer was lost in the merge.
        QCOMPARE(series.episodes.size(), std::size_t(2));
        QCOMPARE(series.episodes.front().season, 1);
        QCOMPARE(series.episodes.back().season, 17);
    }

    void signInAnswerAndServerMessage()
    {
        testsupport::PanelFixture fixture;
        // The fixture's regular server and user objects are embedded in the wide answer, so the
        // sign-in can succeed as it would with a plain one.
        fixture.answerSignIn(200, testsupport::wideSignInAnswer(kMembers, QByteArray::fromStdString(fixture.serverInfo().dump()),
                                                                QByteArray::fromStdString(fixture.userInfo().dump())));
        testsupport::HookRecorder hooks;
        QElapsedTimer timer;
        timer.start();
        const std::optional<Account> account =
            awaitTask(loginAccount(initAccount(QStringLiteral("L1")), {fixture.username, fixture.password}));
        QVERIFY2(timer.elapsed() < kBoundMs, qPrintable(QString::number(timer.elapsed())));
        // Leaves the test when no account came back, before the next line dereferences it.
        QVERIFY(account);
        QCOMPARE(account->playlistName, QStringLiteral("Fixture playlist"));

        // A failed answer's message is read from as wide a body.
        fixture.answerSignIn(503, testsupport::wideServerMessage(kMembers));
        // Drops what the successful sign-in may have recorded, so the count below belongs to the
        // failed one alone.
        hooks.clear();
        timer.restart();
        QVERIFY(!awaitTask(loginAccount(initAccount(QStringLiteral("L1")), {fixture.username, fixture.password})));
        QVERIFY2(timer.elapsed() < kBoundMs, qPrintable(QString::number(timer.elapsed())));
        // Also guards the call to first() on the next line, which needs a list that isn't empty.
        QCOMPARE(hooks.messages.size(), 1);
        QCOMPARE(hooks.messages.first().title, QStringLiteral("Wide"));
    }

    // The site's pages: wide data in the search page, a hundred thousand release kinds before
    // the one that has the subtitle, and then as many attributes on one element.
    void subtitlePages()
    {
        playertest::SubtitleServiceFixture service;
        // A bare member without enclosing braces, so it isn't valid JSON by itself; the page
        // helpers take it as a piece of a larger page.
        const QByteArray result =
            "\"searchList\":{\"results\":["
            + QByteArray::fromStdString(playertest::SubtitleServiceFixture::result("movie", 2001, 3, "w", "wide").dump())
            + "]}";
        service.site.on("GET", QStringLiteral("/search"),
                        textResponse(testsupport::wideSubtitlePage(kMembers, result), 200, "text/html"));
        // The last two parts of this path are the "w" and "wide" given to the search result above,
        // which is how the search gets from the result to the title page.
        service.site.on("GET", QStringLiteral("/subtitle/w/wide"),
                        textResponse(testsupport::wideSubtitleTitlePage(kMembers, "w.zip"), 200, "text/html"));
        // The end of the chain: the text inside w.srt is what the search must return, so "wide"
        // proves that the search page, title page and archive were all read.
        service.archive(QStringLiteral("/subtitle/w.zip"), playertest::makeZip({{"w.srt", "wide"}}));
        QElapsedTimer timer;
        timer.start();
        // Kept as a lambda because the same search runs twice, against two different search pages.
        const auto search = [] {
            return awaitTask(searchSubtitle(std::nullopt, QStringLiteral("English"), std::nullopt, std::nullopt,
                                            QStringLiteral("Wide")));
        };
        // The search runs inside the comparison, so here the result is checked before the time.
        QCOMPARE(search(), QStringLiteral("wide"));
        QVERIFY2(timer.elapsed() < kBoundMs, qPrintable(QString::number(timer.elapsed())));

        // Replaces the search page only. The title page and the archive stay registered, so the
        // second search goes through the wide title page again.
        service.site.on("GET", QStringLiteral("/search"),
                        textResponse(testsupport::manyAttributesPage(kMembers, result), 200, "text/html"));
        // Restarted after the new page is built, so its construction isn't measured.
        timer.restart();
        QCOMPARE(search(), QStringLiteral("wide"));
        QVERIFY2(timer.elapsed() < kBoundMs, qPrintable(QString::number(timer.elapsed())));
    }
};

TARNOVELLE_TEST(WideAnswersTest)

#include "tst_wide_answers.moc"
