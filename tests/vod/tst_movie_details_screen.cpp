/*
 * Drives the movie details page against scripted panel and metadata servers and checks what it
 * shows, which requests it sends and how it answers keys. Apart from the rating table, the cases
 * build a MoviePage, whose first drawn frame starts the lookups: the panel's movie info goes first
 * and the metadata search follows it. The results are then read from the page state, while the
 * fixture's recorders hold the side effects. Leaving takes two steps in the cases with hanging
 * requests: back() pops the page, and destroying the state ends what it still had running.
 */
#include "support/test_registry.h"

#include "catalog/api_client.h"
#include "catalog/epg_fetch.h"
#include "catalog/epg_timeline.h"
#include "vod/movie_page_fixture.h"
#include "vod/vod_test_support.h"
#include "support/hook_recorder.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

using namespace tarnovelle;
using testsupport::awaitTask;
using testsupport::jsonResponse;
using testsupport::MetadataFixture;
using testsupport::PanelFixture;
using json = nlohmann::ordered_json;

using namespace vodtest;


// Qt Test runs the private slots as separate cases and feeds ratings() from ratings_data(). Cases
// share no members; the ones that open a page make their own MoviePage, so scripted answers and
// request counts start afresh.
class MovieDetailsScreenTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void ratings_data()
    {
        QTest::addColumn<double>("catalogue");
        QTest::addColumn<double>("voteAverage");   // -1: none
        QTest::addColumn<double>("rating");
        QTest::addColumn<QString>("text");
        QTest::newRow("catalogue 3.75") << 3.75 << 9.0 << 3.75 << "7.5 / 10";
        QTest::newRow("catalogue 4") << 4.0 << -1.0 << 4.0 << "8.0 / 10";
        QTest::newRow("vote average") << 0.0 << 6.4 << 3.2 << "6.4 / 10";
        QTest::newRow("neither") << 0.0 << -1.0 << 0.0 << "";
    }
    void ratings()
    {
        QFETCH(double, catalogue);
        QFETCH(double, voteAverage);
        QFETCH(double, rating);
        QFETCH(QString, text);
        // A table column holds a plain double, so a negative number stands for "no vote average"
        // and becomes an empty optional here. A catalogue rating above zero wins: 3.75 is kept
        // although the vote average is 9.0. With a catalogue rating of 0, the ten-point 6.4 is
        // halved to 3.2.
        const double shown = detailsRating(catalogue, voteAverage < 0 ? std::nullopt : std::optional(voteAverage));
        QCOMPARE(shown, rating);
        // The rating is on a five-point scale and the text doubles it, so 3.2 reads "6.4 / 10".
        // Zero means there is no rating; ratingText is not asked then, and the expected text is
        // empty.
        QCOMPARE(shown > 0 ? ratingText(shown) : QString(), text);
        QCOMPARE(genresLine(QStringLiteral("Drama, Science Fiction")), QStringLiteral("DRAMA • SCIENCE FICTION"));
    }

    void loadsAndMergesBothLookups()
    {
        MoviePage page;
        // Creating the page already makes one wake lock call, with false, before a frame is drawn
        // or a lookup starts.
        QCOMPARE(page.wakeLock.calls, QList<bool>{false});
        QVERIFY(!page.state->loaded());
        QVERIFY(page.load());
        QCOMPARE(page.state->title(), QStringLiteral("Interstellar"));
        QCOMPARE(page.state->genres(), QStringLiteral("ADVENTURE • DRAMA • SCIENCE FICTION"));
        QCOMPARE(page.state->releaseDate(), QStringLiteral("2014-11-05"));   // the metadata's
        QCOMPARE(page.state->runtime(), QStringLiteral("170 min"));           // the panel's
        QCOMPARE(page.state->directors(), QStringLiteral("Panel Director"));
        // The cast comes from the panel alone, while the actors on the next line are the
        // metadata's. The two are separate fields, and neither fills in for the other.
        QCOMPARE(page.state->cast(), QStringLiteral("Panel Cast"));
        QCOMPARE(page.state->actors(), QStringLiteral("Ann Lead, Ben Second, Di Third"));
        QCOMPARE(page.state->ratingLabel(), QStringLiteral("8.4 / 10"));
        QCOMPARE(page.state->backdrop(), page.metadata.server().baseUrl() + "/t/p/w1280/backdrop.png");
        QVERIFY(page.state->hasTrailer());
        // The page and the movie record hold different dates on purpose: the page shows the
        // metadata's 2014-11-05, while the panel lookup writes its own 2014-11-07 into the shared
        // record.
        QCOMPARE(opt(page.movie->releaseDate), QStringLiteral("2014-11-07"));
        QTRY_VERIFY(page.state->shown());
        // Each lookup once per opening.
        QCOMPARE(page.panel.panel().requestCount(QStringLiteral("get_movie_info")), 1);
        QCOMPARE(page.metadata.requestsTo(QStringLiteral("/3/movie/157336")).size(), 1);
        // The route arguments already carried the pseudo-categories, so no category list was
        // loaded. pseudoCategoriesFromTheWholeList covers the opening that has to load it.
        QVERIFY(page.recording.categoryLoads.isEmpty());
    }

    // A panel answer that is not JSON counts as no panel details at all. The page still finishes
    // loading, and the fields the panel normally wins fall back: the runtime is 169 min instead of
    // 170 min. The cast has no metadata source, so it stays empty.
    void failedPanelKeepsMetadata()
    {
        MoviePage page;
        page.panel.panel().onAction(QStringLiteral("get_movie_info"), testsupport::textResponse("<html>"));
        QVERIFY(page.load());
        QCOMPARE(page.state->directors(), QStringLiteral("Ed Director"));
        QCOMPARE(page.state->runtime(), QStringLiteral("169 min"));
        QCOMPARE(page.state->cast(), QString());
    }

    // With the search failing, the page still loads but takes only some fields from the panel: its
    // directors and trailer appear, while genres, date and rating stay empty.
    void noMetadataKeepsPanel()
    {
        MoviePage page;
        page.metadata.fail(QStringLiteral("/3/search/movie"));
        QVERIFY(page.load());
        QCOMPARE(page.state->directors(), QStringLiteral("Panel Director"));
        QCOMPARE(page.state->genres(), QString());
        QCOMPARE(page.state->releaseDate(), QString());   // no facts line without the metadata's date
        QCOMPARE(page.state->ratingLabel(), QString());
        QVERIFY(page.state->hasTrailer());                 // the panel's
    }

    // The metadata service hangs: the panel's details are shown as soon as they come, and
    // leaving the page ends its metadata request.
    void thePanelShowsWhileTheMetadataHangs()
    {
        const QString search = QStringLiteral("/3/search/movie");
        MoviePage page;
        page.metadata.stall(search);
        page.state->firstFrameDrawn();
        QTRY_VERIFY_WITH_TIMEOUT(page.state->hasDetails(), 10000);
        QCOMPARE(page.state->directors(), QStringLiteral("Panel Director"));
        QCOMPARE(page.state->runtime(), QStringLiteral("170 min"));
        QCOMPARE(page.state->genres(), QString());
        QVERIFY(page.state->hasTrailer());
        // The count is polled because the search goes out only after the panel's answer, so it may
        // not have reached the server when the details first appear.
        QTRY_COMPARE(page.metadata.requestsTo(search).size(), 1);
        // Showing details and finishing the lookups are separate states: hasDetails() is already
        // true here while the metadata request is still open.
        QVERIFY(!page.state->lookupsDone());
        QCOMPARE(page.back(), BackAnswer::MayClose);
        QCOMPARE(page.nav.depth(), 1);
        // back() has only popped the page. Destroying the state is what drops the hanging request,
        // seen on the server as its open connections falling to 0.
        page.state.reset();
        QTRY_COMPARE_WITH_TIMEOUT(page.metadata.server().openConnections(), 0, 10000);
    }

    // Eight pages opened and left while the metadata service hangs leave no request behind
    // (the client opens six connections to one server): the ninth page's lookup goes out and
    // is answered at once.
    void leftPagesLeaveNoRequestBehind()
    {
        const QString search = QStringLiteral("/3/search/movie");
        MoviePage page;
        page.metadata.stall(search);
        for (int i = 1; i <= 8; ++i) {
            if (i > 1)
                page.reopen();
            page.state->firstFrameDrawn();
            // The count runs over all the openings, so round i waits for the i-th search. If
            // abandoned requests kept their connections, six of them would use up the client's
            // limit and the seventh search would never arrive, failing this wait.
            QTRY_COMPARE_WITH_TIMEOUT(page.metadata.requestsTo(search).size(), i, 10000);
        }
        // The server must answer again before the ninth page opens, because load() waits for a
        // complete page. The total is then the eight abandoned searches plus this one, 9.
        page.metadata.unstall(search);
        page.reopen();
        QVERIFY(page.load());
        QCOMPARE(page.metadata.requestsTo(search).size(), 9);
        QCOMPARE(page.state->genres(), QStringLiteral("ADVENTURE • DRAMA • SCIENCE FICTION"));
        QTRY_COMPARE_WITH_TIMEOUT(page.metadata.server().openConnections(), 0, 10000);
    }

    // The panel's movie info hangs under "Loading...": Back leaves the page and abandons it.
    void backAbandonsAHungMovieInfo()
    {
        // Declared before the page so that it is destroyed after it; overlay changes made while
        // the page is torn down still find the recorder alive.
        testsupport::HookRecorder hooks;
        MoviePage page;
        testsupport::ScriptedResponse stalled;
        stalled.stall = true;
        page.panel.panel().onAction(QStringLiteral("get_movie_info"), stalled);
        page.state->firstFrameDrawn();
        QTRY_VERIFY_WITH_TIMEOUT(page.panel.panel().requestCount(QStringLiteral("get_movie_info")) == 1, 10000);
        QVERIFY(hooks.overlayVisible());
        // The overlay alone would not prove that Back can work. This checks that the running wait
        // is one that may be abandoned, which is why the page answers MayClose instead of holding
        // the viewer.
        QVERIFY(abandonableWaitRunning());
        QCOMPARE(page.back(), BackAnswer::MayClose);
        QCOMPARE(page.nav.depth(), 1);
        page.state.reset();
        QTRY_VERIFY_WITH_TIMEOUT(!hooks.overlayVisible(), 10000);
        QVERIFY(!abandonableWaitRunning());
        // An abandoned request must also free the API's in-flight mark, or later calls would find
        // it still set.
        QVERIFY(!apiRequestInFlight());
        QTRY_COMPARE_WITH_TIMEOUT(page.panel.panel().openConnections(), 0, 10000);
        QCOMPARE(page.metadata.requestCount(), 0);   // the page never went on to its metadata
    }

    // The movie's info goes ahead of background work: live TV's batch hanging on the panel gives
    // way to it at once, and a refresh list not yet begun waits behind it. Left while it waits
    // behind a list that is downloading (which may finish first), it is never sent.
    void theMovieInfoGoesAheadOfBackgroundWork()
    {
        testsupport::HookRecorder hooks;
        MoviePage page;
        testsupport::FixtureServer &panel = page.panel.panel();
        testsupport::ScriptedResponse stalled;
        stalled.stall = true;
        panel.onAction(QStringLiteral("get_epg_tn"), stalled);
        panel.onAction(QStringLiteral("get_vod_streams"), jsonResponse(json::array()));
        auto liveTv = std::make_unique<QObject>();
        // The owner object has to outlive the batch. Destroying it would end the request for
        // another reason, and the gaveWay check below would no longer show that the movie's info
        // pushed it aside.
        QCoro::Task<EpgBatchResult> batch =
            fetchEpgBatch(page.tempStore.store(), std::make_shared<EpgTimeline>(), page.playlist->account,
                          {QStringLiteral("e1")}, std::nullopt, RequestOwner(liveTv.get()));
        QTRY_COMPARE_WITH_TIMEOUT(panel.requestCount(QStringLiteral("get_epg_tn")), 1, 5000);
        // Called while the batch is still hanging, so this list cannot begin yet. It is asked
        // before the movie's info and must still be sent after it.
        QCoro::Task<ApiResponse> list =
            callPlayerApi(json{{"action", "get_vod_streams"}}, page.playlist->account, false, 20);
        QElapsedTimer waited;
        waited.start();
        page.state->firstFrameDrawn();
        QTRY_VERIFY_WITH_TIMEOUT(page.state->hasDetails(), 5000);
        QVERIFY2(waited.elapsed() < 5000, QByteArray::number(waited.elapsed()));
        QStringList actions;
        for (const testsupport::RecordedRequest &request : panel.requests())
            actions << QString::fromStdString(request.json.value("action", ""));
        // Order seen by the panel: the hanging batch, then the movie's info. The list was called
        // second but is not among the first two, so it was overtaken.
        QCOMPARE(actions.mid(0, 2), (QStringList{"get_epg_tn", "get_movie_info"}));
        // The batch ends with gaveWay set instead of failing, the list still gets its 200, and no
        // message is shown to the viewer for the interruption.
        QVERIFY(awaitTask(std::move(batch)).gaveWay);
        QCOMPARE(awaitTask(std::move(list)).statusCode, 200);
        QVERIFY(hooks.messages.isEmpty());

        // Second part: this answer is held until release("list"), so the download is known to be
        // under way when the page reopens. Unlike the stalled batch, it is not pushed aside.
        testsupport::ScriptedResponse held = jsonResponse(json::array());
        held.holdUntil = QStringLiteral("list");
        panel.onAction(QStringLiteral("get_live_streams"), held);
        list = callPlayerApi(json{{"action", "get_live_streams"}}, page.playlist->account, false, 20);
        QTRY_COMPARE_WITH_TIMEOUT(panel.heldCount(QStringLiteral("list")), 1, 5000);
        page.reopen();
        page.state->firstFrameDrawn();
        QVERIFY(hooks.overlayVisible());
        QVERIFY(abandonableWaitRunning());
        QCOMPARE(page.back(), BackAnswer::MayClose);
        page.state.reset();
        QTRY_VERIFY_WITH_TIMEOUT(!hooks.overlayVisible(), 5000);
        panel.release(QStringLiteral("list"));
        QCOMPARE(awaitTask(std::move(list)).statusCode, 200);
        // The one request is from the first opening. The second opening was left while still
        // waiting, so releasing the list must not let its movie info out afterwards.
        QCOMPARE(panel.requestCount(QStringLiteral("get_movie_info")), 1);
        QVERIFY(!apiRequestInFlight());
    }

    // Focus reads "row,column". Row -1 is the back button; in row 0, Play is column 0, the trailer
    // 2 and the favourite 3 when there is a trailer. Column 1 is not a stop, so Right goes from 0
    // straight to 2.
    void keysWithTrailer()
    {
        MoviePage page;
        QVERIFY(page.load());
        QCOMPARE(page.focus(), QStringLiteral("0,0"));
        // A focus move notifies the focus column only, and a move against the edge nothing.
        QSignalSpy columnChanged(page.state.get(), &MovieDetailsScreenState::focusColumnChanged);
        QSignalSpy rowChanged(page.state.get(), &MovieDetailsScreenState::focusRowChanged);
        QSignalSpy titleChanged(page.state.get(), &MovieDetailsScreenState::titleChanged);
        QSignalSpy fractionChanged(page.state.get(), &MovieDetailsScreenState::watchedFractionChanged);
        page.press(KeySlot::Right);
        QCOMPARE(page.focus(), QStringLiteral("0,2"));
        page.press(KeySlot::Right);
        QCOMPARE(page.focus(), QStringLiteral("0,3"));
        page.press(KeySlot::Right);
        QCOMPARE(page.focus(), QStringLiteral("0,3"));
        // Three presses but two signals: 0 to 2 and 2 to 3 are moves, while the third press meets
        // the edge and leaves column 3 as it was.
        QCOMPARE(columnChanged.count(), 2);
        QCOMPARE(rowChanged.count() + titleChanged.count() + fractionChanged.count(), 0);
        page.press(KeySlot::Up);
        QCOMPARE(page.focus(), QStringLiteral("-1,0"));
        page.press(KeySlot::Right);
        QCOMPARE(page.focus(), QStringLiteral("-1,0"));
        page.press(KeySlot::Down);
        QCOMPARE(page.focus(), QStringLiteral("0,0"));   // Play, not the button left before
        page.press(KeySlot::Left);
        QCOMPARE(page.focus(), QStringLiteral("0,0"));

        // Trailer opens the checked link; Favorite toggles and reports the change.
        page.press(KeySlot::Right);
        page.press(KeySlot::Select);
        QCOMPARE(page.links, QStringList{"https://www.youtube.com/watch?v=panelTrailer"});
        page.press(KeySlot::Right);
        page.press(KeySlot::LongSelect);
        QVERIFY(page.movie->favorite);
        QVERIFY(page.state->favourite());
        // A write is recorded as the movie's id and the new flag, so adding gives "5 1" and
        // removing "5 0". The counter follows the flag from 1 back to 0.
        QCOMPARE(page.recording.favouriteWrites, QStringList{"5 1"});
        QCOMPARE(page.favourites->counter, 1);
        QCOMPARE(page.changes, 1);
        page.press(KeySlot::Select);
        QVERIFY(!page.movie->favorite);
        QCOMPARE(page.favourites->counter, 0);
        QCOMPARE(page.recording.favouriteWrites, (QStringList{"5 1", "5 0"}));

        // Back on the back button leaves the page.
        page.press(KeySlot::Up);
        page.press(KeySlot::Select);
        QCOMPARE(page.nav.depth(), 1);
    }

    // A trailer from either source is enough for the button, so both have to lack one: the panel's
    // info is empty and the metadata loses its videos. The favourite button then moves from column
    // 3 to column 2, and Right stops there.
    void keysWithoutTrailer()
    {
        MoviePage page;
        page.panel.panel().onAction(QStringLiteral("get_movie_info"), jsonResponse(json{{"info", json::object()}}));
        json details = MetadataFixture::movieDetails(157336, QStringLiteral("Interstellar"));
        details.erase("videos");
        page.metadata.addMovie(details);
        QVERIFY(page.load());
        QVERIFY(!page.state->hasTrailer());
        page.press(KeySlot::Right);
        QCOMPARE(page.focus(), QStringLiteral("0,2"));
        QCOMPARE(page.state->favouriteColumn(), 2);
        page.press(KeySlot::Right);
        QCOMPARE(page.focus(), QStringLiteral("0,2"));
        page.press(KeySlot::Select);
        QVERIFY(page.movie->favorite);
        QVERIFY(page.links.isEmpty());
    }

    void playPushesThePlayer()
    {
        MoviePage page;
        QVERIFY(page.load());
        page.press(KeySlot::Select);
        // The details page sits at depth 2, so pushing the player makes 3.
        QCOMPARE(page.nav.depth(), 3);
        tarnovelle::Page *player = page.nav.currentPage();
        QCOMPARE(player->routeName(), QStringLiteral("/movie/play"));
        const QVariantMap arguments = player->arguments();
        // These compare shared pointers, so the player must receive the very same records and not
        // equal copies. That is what lets the page see the progress the player writes into the
        // movie.
        QCOMPARE(routeArgument<MoviePtr>(arguments, "stream").value_or(nullptr), page.movie);
        QCOMPARE(routeArgument<PlaylistPtr>(arguments, "playlist").value_or(nullptr), page.playlist);
        QCOMPARE(routeArgument<CategoryPtr>(arguments, "continueToWatch").value_or(nullptr), page.watching);
        QCOMPARE(arguments.value("tmdbTitle").toString(), QStringLiteral("Interstellar"));

        // The player takes the keys; closing it gives them back and shows the new fraction.
        page.keys.setReceiver(nullptr);
        // The player's progress is written into the shared movie before the pop, because the page
        // rereads the fraction when it is shown again.
        page.movie->continueToWatch = 0.35;
        QSignalSpy changed(page.state.get(), &MovieDetailsScreenState::watchedFractionChanged);
        page.nav.pop();
        QVERIFY(page.keys.receiver() == page.state.get());
        QVERIFY(changed.count() >= 1);
        QCOMPARE(page.state->watchedFraction(), 0.35);
    }

    // Route arguments without them: the pseudo-categories come from the whole list, which
    // keeps them while the viewer hides them.
    void pseudoCategoriesFromTheWholeList()
    {
        MoviePage page(QVariantMap{}, false);
        page.nav.pop();
        // Both pseudo-categories are hidden before the page is pushed. A lookup among the visible
        // categories would miss them, so finding them shows that the unfiltered list was used.
        page.playlist->preferences.m.hc = {kFavouritesCategoryId, kContinueWatchingCategoryId};
        auto arguments = QVariantMap{{"stream", routeValue(page.movie)}, {"playlist", routeValue(page.playlist)}};
        page.nav.push(QStringLiteral("/movie/info"), arguments);
        page.startState();
        QVERIFY(page.load());
        QCOMPARE(page.recording.categoryLoads, QStringList{"movies"});
        QVERIFY(page.pseudoCategoriesFromTheWholeList(ContentType::vods));
    }

    void leavesWithoutItsRecords()
    {
        // A playlist argument that is present but empty makes the page close itself after the
        // first frame, taking the depth from 2 to 1. Having no arguments at all, below, is treated
        // differently.
        MoviePage page(QVariantMap{{"playlist", QVariant()}}, true);
        page.state->firstFrameDrawn();
        QTRY_COMPARE(page.nav.depth(), 1);

        // Without arguments nothing happens and the page stays.
        MoviePage empty(QVariantMap{}, false);
        empty.state->firstFrameDrawn();
        // Waiting runs the event loop, so a close that had been queued would take effect before
        // the depth is checked.
        QTest::qWait(50);   // does not happen: the page does not close
        QCOMPARE(empty.nav.depth(), 2);
        QVERIFY(!empty.state->loaded());
        QCOMPARE(empty.back(), BackAnswer::MayClose);
        QCOMPARE(empty.nav.depth(), 1);   // back leaves the page
    }
};

TARNOVELLE_TEST(MovieDetailsScreenTest)
#include "tst_movie_details_screen.moc"
