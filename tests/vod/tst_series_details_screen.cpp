#include "support/global_state.h"
#include "support/test_registry.h"

#include "core/app_config.h"
#include "player/external_player.h"
#include "shell/desktop_applications.h"
#include "support/recording_program.h"
#include "views/option_menu_controller.h"
#include "vod/series_page_fixture.h"
#include "vod/vod_test_support.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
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

// Environment variables set for a while, restored afterwards.
struct EnvironmentFor {
    explicit EnvironmentFor(QList<QPair<const char *, QString>> values)
    {
        for (const auto &[name, value] : values) {
            saved.append({name, qgetenv(name)});
            qputenv(name, value.toUtf8());
        }
    }
    ~EnvironmentFor()
    {
        for (const auto &[name, value] : saved)
            value.isNull() ? qunsetenv(name) : qputenv(name, value);
    }
    QList<QPair<const char *, QByteArray>> saved;
};

// What an outside player was given: the playlist file, never the address on its command line.
QString handedProblem(const testsupport::RecordingProgram &player, const QStringList &leading, const QString &folder,
                      const QString &address)
{
    const QStringList arguments = player.waitForArguments();
    if (arguments.join(QLatin1Char(' ')).contains(QStringLiteral("s3cret")))
        return QStringLiteral("the password is on the command line: ") + arguments.join(QLatin1Char(' '));
    if (arguments.mid(0, arguments.size() - 1) != leading)
        return QStringLiteral("arguments: ") + arguments.join(QLatin1Char(' '));
    const QString playlist = arguments.last();
    if (QFileInfo(playlist).absolutePath() != folder || !playlist.endsWith(QStringLiteral(".m3u")))
        return QStringLiteral("the playlist is not in %1: %2").arg(folder, playlist);
    const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther |
                                      QFile::WriteOther | QFile::ExeOther;
    if (QFile::permissions(folder) & others)
        return QStringLiteral("others may enter the folder");
    if (player.givenFileMode() != QLatin1String("600"))
        return QStringLiteral("the playlist's mode is ") + player.givenFileMode();
    if (player.givenFile() != QStringLiteral("#EXTM3U\n") + address + QLatin1Char('\n'))
        return QStringLiteral("the playlist holds ") + player.givenFile();
    // Removed once the player has ended.
    if (!QTest::qWaitFor([&] { return !QFile::exists(playlist); }, 10000))
        return QStringLiteral("the playlist stays after the player ended");
    return {};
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
        QCOMPARE(page.wakeLock.calls, QList<bool>{false});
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
        QCOMPARE(page.back(), BackAnswer::MayClose);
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
        QCOMPARE(page.state->focusRow(), SeriesDetailsScreenState::FocusRow::Seasons);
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
        QCOMPARE(page.state->focusRow(), SeriesDetailsScreenState::FocusRow::Episodes);
        QVERIFY(page.state->episodeList()->focused());
        QVERIFY(page.state->episodeList()->index(0).data(EpisodeListState::HighlightedRole).toBool());
        // Down and up walk the column of episodes; the last one holds.
        page.press(KeySlot::Down);
        QCOMPARE(page.state->episodeList()->focusedIndex(), 1);
        page.press(KeySlot::Down);
        page.press(KeySlot::Down);
        QCOMPARE(page.state->episodeList()->focusedIndex(), 2);
        QCOMPARE(page.state->focusRow(), SeriesDetailsScreenState::FocusRow::Episodes);
        QVERIFY(!page.state->episodeList()->index(0).data(EpisodeListState::HighlightedRole).toBool());
        page.press(KeySlot::Up);
        QCOMPARE(page.state->episodeList()->focusedIndex(), 1);
        QCOMPARE(page.state->focusRow(), SeriesDetailsScreenState::FocusRow::Episodes);
        // Left and right still step through them.
        page.press(KeySlot::Right);
        QCOMPARE(page.state->episodeList()->focusedIndex(), 2);
        page.press(KeySlot::Left);
        page.press(KeySlot::Left);
        QCOMPARE(page.state->episodeList()->focusedIndex(), 0);
        QCOMPARE(page.state->focusRow(), SeriesDetailsScreenState::FocusRow::Episodes);

        // Up from the first episode reaches the season chooser.
        page.press(KeySlot::Up);
        QCOMPARE(page.state->focusRow(), SeriesDetailsScreenState::FocusRow::Seasons);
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

        QCOMPARE(page.back(), BackAnswer::MayClose);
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

    // The configured command first, else the desktop's player for the stream's type. Neither
    // gets the address, which holds the password, on its command line: its last argument is a
    // playlist file that only the user can read, in the user's runtime folder, holding the
    // address and removed once the player has ended. Only when neither starts is nothing
    // configured.
    void externalPlayerStarts()
    {
        QTemporaryDir runtime;   // the owner's alone, as a runtime folder is
        EnvironmentFor environment({{"XDG_RUNTIME_DIR", runtime.path()}});
        const QString folder = runtime.filePath(QStringLiteral("tarnovelle-player"));
        const QString address = QStringLiteral("http://127.0.0.1:1/series/viewer/s3cret/1002.mkv");
        json answer = panelSeriesAnswer({{"1", 3}, {"2", 2}});
        answer["episodes"]["1"][1]["direct_source"] = address.toStdString();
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
            SeriesPage page(answer);
            testsupport::RecordingProgram configured;
            AppConfig::instance().externalPlayer = "\"" + configured.path() + "\" --fs --title \"Sea House\"";
            openSecondEpisode(page);
            const QString problem = handedProblem(configured, {"--fs", "--title", "Sea House"}, folder, address);
            QVERIFY2(problem.isEmpty(), qPrintable(problem));
            QVERIFY(page.hooks.messages.isEmpty());
            QCOMPARE(page.state->selectedEpisode(), page.series->seriesInfo->episodes[1]);
        }
        {
            SeriesPage page(answer);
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
            const QString problem = handedProblem(desktopPlayer, {"--play"}, folder, address);
            QVERIFY2(problem.isEmpty(), qPrintable(problem));
            QCOMPARE(asked, QStringList{"video/x-matroska"});
            QVERIFY(page.hooks.messages.isEmpty());
            // Nothing is left behind once the players have ended.
            QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList());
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
        QTemporaryDir runtime;
        EnvironmentFor environment({{"XDG_RUNTIME_DIR", runtime.path()}});
        testsupport::RecordingProgram program;
        AppConfig::instance().externalPlayer = "\"" + program.path() + "\"";
        QCOMPARE(startExternalPlayer(address), starts);
        if (starts) {
            QCOMPARE(program.waitForArguments().size(), 1);
            QCOMPARE(program.givenFile(), QString::fromUtf8("#EXTM3U\n" + QUrl(address).toEncoded() + "\n"));
        }
    }

    // A runtime folder that others may enter is not used: the playlist goes to a folder of the
    // program's own in its cache folder, made for the user alone. The playlists a former run
    // left behind are removed, and nothing else.
    void playlistFolderAndLeftOvers()
    {
        QTemporaryDir runtime;
        QTemporaryDir cache;
        QVERIFY(QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                          QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther |
                                                          QFile::ExeOther));
        EnvironmentFor environment({{"XDG_RUNTIME_DIR", runtime.path()}, {"XDG_CACHE_HOME", cache.path()}});
        const QString folder = QDir(QStandardPaths::writableLocation(QStandardPaths::CacheLocation))
                                   .filePath(QStringLiteral("external-player"));
        QVERIFY(folder.startsWith(cache.path()));
        testsupport::RecordingProgram program;
        AppConfig::instance().externalPlayer = "\"" + program.path() + "\"";
        const QString address = QStringLiteral("http://127.0.0.1:1/movie/viewer/s3cret/5.mp4");
        QVERIFY(startExternalPlayer(address));
        const QString problem = handedProblem(program, {}, folder, address);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        QVERIFY(!QFileInfo::exists(runtime.filePath(QStringLiteral("tarnovelle-player"))));

        // A player still running when this program ended, in either folder.
        QVERIFY(QDir().mkpath(runtime.filePath(QStringLiteral("tarnovelle-player"))));
        QVERIFY(QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        const QStringList leftOvers{runtime.filePath(QStringLiteral("tarnovelle-player/stream-a1B2c3.m3u")),
                                    folder + QStringLiteral("/stream-x9Y8z7.m3u")};
        const QString other = folder + QStringLiteral("/notes.txt");
        for (const QString &path : leftOvers + QStringList{other}) {
            QFile file(path);
            QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
        }
        removeExternalPlayerPlaylists();
        for (const QString &path : leftOvers)
            QVERIFY2(!QFile::exists(path), qPrintable(path));
        QVERIFY(QFile::exists(other));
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
