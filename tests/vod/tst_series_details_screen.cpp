#include "support/global_state.h"
#include "support/test_registry.h"

#include "core/app_config.h"
#include "player/external_player.h"
#include "shell/desktop_applications.h"
#include "support/recording_program.h"
#include "views/option_menu_controller.h"
#include "vod/series_page_fixture.h"
#include "vod/vod_test_support.h"

#include <QTest>

using namespace tarnovelle;
using namespace vodtest;

namespace {

EpisodePtr episode(std::optional<qint64> season, std::optional<qint64> number, std::optional<qint64> minutes = std::nullopt)
{
    auto e = std::make_shared<Episode>();
    e->season = season;
    e->episodeNumber = number;
    e->durationMinutes = minutes;
    e->stream = std::make_shared<EpisodeStream>(QStringLiteral("L1"), QStringLiteral("Episode %1").arg(number.value_or(0)),
                                                QString());
    return e;
}

} // namespace

class SeriesDetailsScreenTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { testsupport::resetGlobalState(); }

    void episodeTexts()
    {
        QCOMPARE(episodeDurationText(*episode(1, 1)), QString());
        QCOMPARE(episodeDurationText(*episode(1, 1, 0)), QString());
        QCOMPARE(episodeDurationText(*episode(1, 1, 45)), QStringLiteral("45:00"));
        QCOMPARE(episodeDurationText(*episode(1, 1, 60)), QStringLiteral("1:00:00"));
        QCOMPARE(episodeDurationText(*episode(1, 1, 125)), QStringLiteral("2:05:00"));

        // A season key whose episodes report another season counts none of them.
        SeriesInfo info;
        info.seasons = {1, 3};
        info.episodes = {episode(1, 1), episode(1, 2), episode(2, 1)};
        QCOMPARE(seasonEntryText(info, 1), QStringLiteral("Season 1 (2 episodes)"));
        QCOMPARE(seasonEntryText(info, 3), QStringLiteral("Season 3 (0 episodes)"));

        EpisodePtr untitled = episode(1, 4);
        QCOMPARE(episodeMenuTitle(*untitled), QStringLiteral("S1E4 Episode 4"));
        untitled->title = QStringLiteral("The Well");
        QCOMPARE(episodeMenuTitle(*untitled), QStringLiteral("S1E4 The Well"));
    }

    void findsTheEpisodeToPlay()
    {
        SeriesInfo info;
        info.episodes = {episode(1, 1), episode(1, 2), episode(2, 1)};
        QCOMPARE(findLastWatchedEpisode(info, -1, -1), info.episodes[0]);
        QCOMPARE(findLastWatchedEpisode(info, 1, 2), info.episodes[2]);
        // A recorded episode the panel no longer lists plays the first one.
        QCOMPARE(findLastWatchedEpisode(info, 9, 1), info.episodes[0]);
        QCOMPARE(findLastWatchedEpisode(SeriesInfo{}, 1, 1), nullptr);
    }

    void loadsEpisodesAndMetadata()
    {
        SeriesPage page;
        page.open();
        QCOMPARE(page.wakeCalls, QList<bool>{false});
        QCOMPARE(page.focus(), QStringLiteral("-4,-4"));
        QVERIFY(!page.state->bodyShown());
        QVERIFY(page.load());
        QVERIFY(page.state->hasEpisodes());
        QCOMPARE(page.state->selectedSeason(), 1);
        QCOMPARE(page.state->seasonEntries(),
                 (QStringList{"Season 1 (3 episodes)", "Season 2 (2 episodes)"}));
        QCOMPARE(page.state->episodeList()->count(), 3);
        QCOMPARE(page.state->title(), QStringLiteral("Sea House"));
        QCOMPARE(page.state->genres(), QStringLiteral("DRAMA • CRIME"));   // the series' own
        QCOMPARE(page.state->infoLine(), QStringLiteral("Sea House  • 2019-03-01"));
        QCOMPARE(page.state->ratingLabel(), QStringLiteral("8.5 / 10"));   // 4.25
        QCOMPARE(page.state->directors(), QStringLiteral("Ivy Director"));
        QVERIFY(page.state->hasTrailer());
        QCOMPARE(page.state->favouriteColumn(), 3);
        QCOMPARE(page.state->episodeLabel(), QStringLiteral("1"));
        QVERIFY(page.state->creditsShown());

        // The panel's episodes got what they lacked from the metadata service.
        const EpisodePtr first = page.series->seriesInfo->episodes.front();
        QCOMPARE(opt(first->title), QStringLiteral("Chapter 1"));
        QCOMPARE(opt(first->plot), QStringLiteral("Season 1, chapter 1."));
        QCOMPARE(first->rating, 4.25);   // the panel's 8.5 halved
        QCOMPARE(opt(first->image), page.metadata.server().baseUrl() + "/t/p/w300/still.png");

        const QModelIndex row = page.state->episodeList()->index(0);
        QCOMPARE(row.data(EpisodeListState::TitleRole).toString(), QStringLiteral("Chapter 1"));
        QCOMPARE(row.data(EpisodeListState::DurationRole).toString(), QStringLiteral("41:00"));
        QVERIFY(!row.data(EpisodeListState::LastRole).toBool());
        QVERIFY(page.state->episodeList()->index(2).data(EpisodeListState::LastRole).toBool());
        QCOMPARE(page.hooks.messages.size(), 0);
        QVERIFY(page.recording.categoryLoads.isEmpty());
    }

    // The metadata service hangs: the panel's seasons and episodes are shown as soon as they
    // come, and leaving the page ends the metadata request.
    void episodesShowWhileTheMetadataHangs()
    {
        SeriesPage page;
        page.metadata.stall(QStringLiteral("/3/search/tv"));
        page.open();
        page.state->firstFrameDrawn();
        QTRY_VERIFY_WITH_TIMEOUT(page.state->bodyShown(), 10000);
        QVERIFY(page.state->hasEpisodes());
        QCOMPARE(page.state->episodeList()->count(), 3);
        QCOMPARE(page.state->title(), QStringLiteral("Sea House"));
        QTRY_COMPARE(page.metadata.requestsTo(QStringLiteral("/3/search/tv")).size(), 1);
        QVERIFY(!page.state->metadataDone());
        QCOMPARE(page.hooks.messages.size(), 0);
        QVERIFY(page.press(KeySlot::Back));
        QCOMPARE(page.nav.depth(), 1);
        page.state.reset();
        QTRY_COMPARE_WITH_TIMEOUT(page.metadata.server().openConnections(), 0, 10000);
    }

    // A failed get_series_info: the panel's own message when its answer carries one, else
    // "No episode available for selected TV series".
    void aFailedAnswerShowsThePanelsMessage_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("shown");
        QTest::newRow("the panel's message") << QByteArray(R"({"title":"Maintenance","body":"Back at noon"})")
                                             << QStringLiteral("Back at noon");
        QTest::newRow("no message") << QByteArray("busy")
                                    << QStringLiteral("No episode available for selected TV series");
    }
    void aFailedAnswerShowsThePanelsMessage()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, shown);
        SeriesPage page;
        page.panel.panel().onAction(QStringLiteral("get_series_info"), testsupport::textResponse(body, 503));
        QVERIFY(page.load());
        QCOMPARE(page.hooks.messages.size(), 1);
        QCOMPARE(opt(page.hooks.messages.first().message), shown);
        QVERIFY(!page.state->hasEpisodes());
        QVERIFY(!page.series->seriesInfo);   // a failure is not kept
    }

    void noEpisodes()
    {
        SeriesPage page(json{{"episodes", json::object()}});
        QVERIFY(page.load());
        QCOMPARE(page.hooks.messages.size(), 1);
        QCOMPARE(opt(page.hooks.messages.first().message), QStringLiteral("No episode available for selected TV series"));
        QCOMPARE(page.hooks.messages.first().dismissLabel, QStringLiteral("Okay"));
        QCOMPARE(page.focus(), QStringLiteral("-1,0"));
        QVERIFY(!page.state->hasEpisodes());
        QCOMPARE(page.state->title(), QStringLiteral("Sea House"));
        // Keys reach nothing but the back button.
        page.press(KeySlot::Down);
        QCOMPARE(page.focus(), QStringLiteral("-1,0"));
        page.press(KeySlot::Select);
        QCOMPARE(page.nav.depth(), 1);
    }

    void keyPathReachesEveryControl()
    {
        SeriesPage page;
        QVERIFY(page.load());
        // The play button has the focus as soon as the episodes are known, before any key.
        QCOMPARE(page.focus(), QStringLiteral("0,0"));
        page.press(KeySlot::Right);
        QCOMPARE(page.focus(), QStringLiteral("0,2"));
        page.press(KeySlot::Right);
        QCOMPARE(page.focus(), QStringLiteral("0,3"));
        page.press(KeySlot::Right);
        QCOMPARE(page.focus(), QStringLiteral("0,3"));
        page.press(KeySlot::Down);
        QCOMPARE(page.state->focusRow(), int(SeriesDetailsScreenState::seasonRow));
        QVERIFY(!page.state->creditsShown());
        page.press(KeySlot::Right);
        QCOMPARE(page.state->selectedSeason(), 2);
        QCOMPARE(page.state->episodeList()->count(), 2);
        page.press(KeySlot::Right);
        QCOMPARE(page.state->selectedSeason(), 2);
        page.press(KeySlot::Left);
        QCOMPARE(page.state->selectedSeason(), 1);

        // Select on the chooser opens the seasons as a menu.
        page.press(KeySlot::Select);
        QVERIFY(OptionMenuController::instance().isOpen());
        QCOMPARE(OptionMenuController::instance().labels().mid(0, 2),
                 (QStringList{"Season 1 (3 episodes)", "Season 2 (2 episodes)"}));
        OptionMenuController::instance().tapEntry(1);
        QCOMPARE(page.state->selectedSeason(), 2);
        page.press(KeySlot::Left);

        page.press(KeySlot::Down);
        QCOMPARE(page.state->focusRow(), int(SeriesDetailsScreenState::episodeRow));
        QVERIFY(page.state->episodeList()->focused());
        QVERIFY(page.state->episodeList()->index(0).data(EpisodeListState::HighlightedRole).toBool());
        // Down and up walk the column of episodes; the last one holds.
        page.press(KeySlot::Down);
        QCOMPARE(page.state->episodeList()->focusedIndex(), 1);
        page.press(KeySlot::Down);
        page.press(KeySlot::Down);
        QCOMPARE(page.state->episodeList()->focusedIndex(), 2);
        QCOMPARE(page.state->focusRow(), int(SeriesDetailsScreenState::episodeRow));
        QVERIFY(!page.state->episodeList()->index(0).data(EpisodeListState::HighlightedRole).toBool());
        page.press(KeySlot::Up);
        QCOMPARE(page.state->episodeList()->focusedIndex(), 1);
        QCOMPARE(page.state->focusRow(), int(SeriesDetailsScreenState::episodeRow));
        // Left and right still step through them.
        page.press(KeySlot::Right);
        QCOMPARE(page.state->episodeList()->focusedIndex(), 2);
        page.press(KeySlot::Left);
        page.press(KeySlot::Left);
        QCOMPARE(page.state->episodeList()->focusedIndex(), 0);
        QCOMPARE(page.state->focusRow(), int(SeriesDetailsScreenState::episodeRow));

        // Up from the first episode reaches the season chooser.
        page.press(KeySlot::Up);
        QCOMPARE(page.state->focusRow(), int(SeriesDetailsScreenState::seasonRow));
        QVERIFY(!page.state->episodeList()->focused());
        page.press(KeySlot::Up);
        QCOMPARE(page.focus(), QStringLiteral("0,0"));
        page.press(KeySlot::Up);
        QCOMPARE(page.focus(), QStringLiteral("-1,0"));
        page.press(KeySlot::Down);
        QCOMPARE(page.focus(), QStringLiteral("0,0"));

        // Trailer and Favorite by keys.
        page.press(KeySlot::Right);
        page.press(KeySlot::Select);
        QCOMPARE(page.links, QStringList{"https://www.youtube.com/watch?v=series_trailer"});
        page.press(KeySlot::Right);
        page.press(KeySlot::Select);
        QVERIFY(page.series->favorite);
        QCOMPARE(page.favourites->counter, 1);
        page.press(KeySlot::Select);
        QVERIFY(!page.series->favorite);
        QCOMPARE(page.favourites->counter, 0);
        QCOMPARE(page.changes, 2);

        QVERIFY(page.press(KeySlot::Back));
        QCOMPARE(page.nav.depth(), 1);
    }

    void playsAndComesBack()
    {
        SeriesPage page;
        QVERIFY(page.load());
        page.press(KeySlot::Select);
        QCOMPARE(page.nav.depth(), 3);
        tarnovelle::Page *player = page.nav.currentPage();
        QCOMPARE(player->routeName(), QStringLiteral("/series/play"));
        const QVariantMap arguments = player->arguments();
        QCOMPARE(routeArgument<EpisodePtr>(arguments, "episode").value_or(nullptr),
                 page.series->seriesInfo->episodes.front());
        QCOMPARE(routeArgument<SeriesPtr>(arguments, "series").value_or(nullptr), page.series);
        QCOMPARE(routeArgument<CategoryPtr>(arguments, "continueToWatch").value_or(nullptr), page.watching);
        QCOMPARE(arguments.value("tmdbTitle").toString(), QStringLiteral("Sea House"));

        // The player watched season 2, episode 2, and closes.
        page.keys.setReceiver(nullptr);
        page.series->lastSeasonWatched = 2;
        page.series->lastEpisodeWatched = 2;
        page.nav.pop();
        QVERIFY(page.keys.receiver() == page.state.get());
        QCOMPARE(page.state->title(), QStringLiteral("Chapter 2"));
        QCOMPARE(page.state->infoLine(), QStringLiteral("Sea House  • S2 E2  • 2019-03-02"));
        QCOMPARE(page.state->overview(), QStringLiteral("Season 2, chapter 2."));
        QCOMPARE(page.state->ratingLabel(), QStringLiteral("8.5 / 10"));
    }

    void recordedEpisodeTheAnswerLacks()
    {
        SeriesPage page;
        page.series->lastSeasonWatched = 1;
        page.series->lastEpisodeWatched = 9;
        QVERIFY(page.load());
        QCOMPARE(page.series->lastEpisodeWatched, 9);
        page.press(KeySlot::Select);
        QCOMPARE(page.nav.depth(), 3);
        QCOMPARE(routeArgument<EpisodePtr>(page.nav.currentPage()->arguments(), "episode").value_or(nullptr),
                 page.series->seriesInfo->episodes.front());
    }

    void externalPlayerEntry()
    {
        SeriesPage page;
        QVERIFY(page.load());
        page.press(KeySlot::Down);
        page.press(KeySlot::Down);
        page.press(KeySlot::Right);
        page.press(KeySlot::LongSelect);
        QVERIFY(OptionMenuController::instance().isOpen());
        QCOMPARE(OptionMenuController::instance().title(), QStringLiteral("S1E2 Chapter 2"));
        QCOMPARE(OptionMenuController::instance().labels().mid(0, 2),
                 (QStringList{"Play", "Open with external player"}));
        OptionMenuController::instance().tapEntry(1);
        QTRY_COMPARE(page.recording.watchMarks, QStringList{R"({"s":1,"e":2,"w":1e-06})"});
        QCOMPARE(page.watching->counter, 1);   // the route's category counts the new mark
        QCOMPARE(page.nav.depth(), 2);
        // The episode is chosen once its mark is stored.
        QTRY_COMPARE(page.state->selectedEpisode(), page.series->seriesInfo->episodes[1]);
        QCOMPARE(page.state->title(), QStringLiteral("Chapter 2"));
        QCOMPARE(page.hooks.messages.size(), 1);
        QCOMPARE(opt(page.hooks.messages.first().message), QStringLiteral("No external player is configured."));
    }

    // The configured command first, else the desktop's player for the stream's type; the
    // address is the last argument. Only when neither starts is nothing configured.
    void externalPlayerStarts()
    {
        const QString address = QStringLiteral("http://127.0.0.1:1/ep1_2.mkv");
        auto openSecondEpisode = [](SeriesPage &page) {
            QVERIFY(page.load());
            page.press(KeySlot::Down);
            page.press(KeySlot::Down);
            page.press(KeySlot::Right);
            page.press(KeySlot::LongSelect);
            OptionMenuController::instance().tapEntry(1);
            QTRY_COMPARE(page.recording.watchMarks.size(), 1);
        };
        {
            SeriesPage page;
            testsupport::RecordingProgram configured;
            AppConfig::instance().externalPlayer = "\"" + configured.path() + "\" --fs --title \"Sea House\"";
            openSecondEpisode(page);
            QCOMPARE(configured.waitForArguments(), (QStringList{"--fs", "--title", "Sea House", address}));
            QVERIFY(page.hooks.messages.isEmpty());
            QCOMPARE(page.state->selectedEpisode(), page.series->seriesInfo->episodes[1]);
        }
        {
            SeriesPage page;
            testsupport::RecordingProgram desktopPlayer;
            AppConfig::instance().externalPlayer = QStringLiteral("/nonexistent/player");
            QStringList asked;
            applicationLookup() = [&](const QString &type) -> std::optional<DesktopApplication> {
                asked << type;
                DesktopApplication application;
                application.exec = {desktopPlayer.path(), QStringLiteral("--play"), QStringLiteral("%U")};
                return application;
            };
            openSecondEpisode(page);
            QCOMPARE(desktopPlayer.waitForArguments(), (QStringList{"--play", address}));
            QCOMPARE(asked, QStringList{"video/x-matroska"});
            QVERIFY(page.hooks.messages.isEmpty());
        }
        {
            // An account that may not play gives no address: nothing is started.
            SeriesPage page;
            testsupport::RecordingProgram configured;
            AppConfig::instance().externalPlayer = "\"" + configured.path() + "\"";
            page.playlist->account.status = AccountStatus::EXPIRED;
            openSecondEpisode(page);
            QTRY_COMPARE(page.hooks.messages.size(), 1);
            QCOMPARE(opt(page.hooks.messages.first().message), QStringLiteral("No external player is configured."));
            QTest::qWait(200);   // does not happen: no player is started
            QVERIFY(!configured.started());
        }
    }

    void outsidePlayerAddresses_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("starts");
        QTest::newRow("http") << "http://127.0.0.1:1/s/1.ts" << true;
        QTest::newRow("https") << "https://127.0.0.1:1/s/1.mp4" << true;
        QTest::newRow("rtsp") << "rtsp://127.0.0.1:1/live" << true;
        QTest::newRow("rtmp") << "rtmp://127.0.0.1:1/app/live" << true;
        QTest::newRow("file") << "file:///etc/passwd" << false;
        QTest::newRow("option-like") << "--help" << false;
        QTest::newRow("no host") << "http:///x.mkv" << false;
        QTest::newRow("empty") << "" << false;
    }
    void outsidePlayerAddresses()
    {
        QFETCH(QString, address);
        QFETCH(bool, starts);
        testsupport::RecordingProgram program;
        AppConfig::instance().externalPlayer = "\"" + program.path() + "\"";
        QCOMPARE(startExternalPlayer(address), starts);
        if (starts)
            QCOMPARE(program.waitForArguments(), QStringList{address});
    }

    void streamTypes()
    {
        QCOMPARE(streamVideoTypes("http://127.0.0.1/series/u/p/3.mkv"), QStringList{"video/x-matroska"});
        QCOMPARE(streamVideoTypes("http://127.0.0.1/movie/u/p/3.mp4").value(0), QStringLiteral("video/mp4"));
        QCOMPARE(streamVideoTypes("http://127.0.0.1/live/u/p/3.ts").value(0), QStringLiteral("video/mp2t"));
        QVERIFY(streamVideoTypes("http://127.0.0.1/hls/u/p/3/index.m3u8").contains("application/vnd.apple.mpegurl"));
        QCOMPARE(streamVideoTypes("http://127.0.0.1/u/p/3"), QStringList{});
        QCOMPARE(streamVideoTypes("http://127.0.0.1/poster.png"), QStringList{});
    }

    void externalPlayerSetting()
    {
        SeriesPage page;
        globalSettings().externalPlayerVods = true;
        QVERIFY(page.load());
        QVERIFY(page.state->externalPlayerVods());
        page.press(KeySlot::Select);
        QTRY_COMPARE(page.recording.watchMarks.size(), 1);
        QCOMPARE(page.nav.depth(), 2);
        QTRY_COMPARE(page.state->selectedEpisode(), page.series->seriesInfo->episodes[0]);
    }

    void pseudoCategoriesFromTheWholeList()
    {
        SeriesPage page(panelSeriesAnswer({{"1", 1}}), false);
        page.playlist->preferences.s.hc = {kFavouritesCategoryId, kContinueWatchingCategoryId};   // hidden, still found
        QVERIFY(page.load());
        QCOMPARE(page.recording.categoryLoads, QStringList{"TV series"});
        QVERIFY(page.pseudoCategoriesFromTheWholeList(ContentType::series));
    }

    void withoutMetadataOrRating()
    {
        SeriesPage page(panelSeriesAnswer({{"1", 2}}, true));
        page.metadata.fail(QStringLiteral("/3/search/tv"));
        page.series->rating = 0;
        page.series->overview = QStringLiteral("The panel's overview.");
        QVERIFY(page.load());
        QCOMPARE(page.state->ratingLabel(), QString());
        QCOMPARE(page.state->overview(), QStringLiteral("The panel's overview."));
        QVERIFY(!page.state->hasTrailer());
        QCOMPARE(page.state->favouriteColumn(), 2);
        QCOMPARE(page.state->infoLine(), QStringLiteral("Sea House  • "));
        const QModelIndex row = page.state->episodeList()->index(0);
        QCOMPARE(row.data(EpisodeListState::TitleRole).toString(), QStringLiteral("Episode 1"));
        QCOMPARE(row.data(EpisodeListState::PlotRole).toString(), QStringLiteral("Panel plot 1.1"));
    }

    void leavesWithoutItsRecords()
    {
        SeriesPage page;
        page.arguments.remove("stream");
        QVERIFY(page.load());
        QCOMPARE(page.nav.depth(), 1);

        SeriesPage empty;
        empty.arguments.clear();
        empty.open();
        empty.state->firstFrameDrawn();
        QTest::qWait(50);   // does not happen: the page does not close
        QCOMPARE(empty.nav.depth(), 2);
        QVERIFY(!empty.state->bodyShown());
    }
};

TARNOVELLE_TEST(SeriesDetailsScreenTest)
#include "tst_series_details_screen.moc"
