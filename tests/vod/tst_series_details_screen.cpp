/*
 * Drives the series details page through a SeriesPage fixture, with a panel, a metadata service,
 * navigation and a key receiver it can inspect, and checks what the page's state shows after each
 * step. Most page tests build the fixture, change its records or answers, call load(), press keys
 * and then compare focus, texts, messages and stored marks. The second half covers handing a
 * stream to an outside player: startExternalPlayer is reached through the episode menu or called
 * directly, and RecordingProgram reports the arguments and file it received. These tests share
 * process-wide state (AppConfig, applicationLookup, environment variables), so the order in which
 * it is set up and restored matters.
 */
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
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QSignalSpy>
#include <QTest>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

using namespace tarnovelle;
using namespace vodtest;

namespace {

// Builds an episode as the panel might list it. A number left out gives the stream text "Episode
// 0", and minutes left out leave the duration unset rather than zero. Each episode gets the same
// stream id, so tests tell episodes apart by their pointers.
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
    // Names are kept as bare pointers until the destructor runs, so pass string literals. Name
    // each variable once: restoring goes front to back, and a repeated name would end up with the
    // first of its new values instead of the one it had before.
    explicit EnvironmentFor(QList<QPair<const char *, QString>> values)
    {
        for (const auto &[name, value] : values) {
            // The old value must be read before qputenv overwrites it. A variable that was not set
            // is saved as a null byte array.
            saved.append({name, qgetenv(name)});
            qputenv(name, value.toUtf8());
        }
    }
    ~EnvironmentFor()
    {
        // Null and empty differ here: a variable that did not exist is removed again, while one
        // that existed with an empty value gets its empty value back.
        for (const auto &[name, value] : saved)
            value.isNull() ? qunsetenv(name) : qputenv(name, value);
    }
    QList<QPair<const char *, QByteArray>> saved;
};

// What an outside player was given: the playlist file, never the address on its command line.
QString handedProblem(const testsupport::RecordingProgram &player, const QStringList &leading, const QString &folder,
                      const QString &address)
{
    // Returns a description of the first mismatch, or an empty string when everything holds. A
    // QVERIFY in here would only leave this helper, so the caller does the verifying and the test
    // stops there.
    const QStringList arguments = player.waitForArguments();
    if (arguments.join(QLatin1Char(' ')).contains(QStringLiteral("s3cret")))
        return QStringLiteral("the password is on the command line: ") + arguments.join(QLatin1Char(' '));
    // Everything before the last argument must match the configured words exactly. For a player
    // set up with --fs --title "Sea House", that is three words followed by the playlist path.
    if (arguments.mid(0, arguments.size() - 1) != leading)
        return QStringLiteral("arguments: ") + arguments.join(QLatin1Char(' '));
    const QString playlist = arguments.last();
    // The playlist must lie directly in the expected folder. A subfolder of it fails this
    // comparison too.
    if (QFileInfo(playlist).absolutePath() != folder || !playlist.endsWith(QStringLiteral(".m3u")))
        return QStringLiteral("the playlist is not in %1: %2").arg(folder, playlist);
    const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther |
                                      QFile::WriteOther | QFile::ExeOther;
    // One bit for the group or for others is enough to fail, whether it allows reading, writing or
    // entering.
    if (QFile::permissions(folder) & others)
        return QStringLiteral("others may enter the folder");
    // The mode and the content come from what the player recorded about the file it was given, so
    // they show the file as the player met it.
    if (player.givenFileMode() != QLatin1String("600"))
        return QStringLiteral("the playlist's mode is ") + player.givenFileMode();
    // The comparison is exact: the header line, the address and one closing newline, with no title
    // line in between.
    if (player.givenFile() != QStringLiteral("#EXTM3U\n") + address + QLatin1Char('\n'))
        return QStringLiteral("the playlist holds ") + player.givenFile();
    // Kept while the program runs, whatever the player does; removed when it ends.
    if (!QFile::exists(playlist))
        return QStringLiteral("the playlist went before the program ended");
    // Stands for the end of the program's run. Callers can rely on the playlist being gone once
    // this helper returns without a problem, and must not need the file afterwards.
    removeThisRunsExternalPlayerPlaylists();
    if (QFile::exists(playlist))
        return QStringLiteral("the playlist stays after the program ended");
    return {};
}

// The outside player's setting as the configuration file gives it, read as the program does.
void configureFromFile(const QTemporaryDir &dir, const QByteArray &externalPlayer)
{
    // The folder belongs to the caller, but the file is read within this function, so nothing
    // depends on it after the return.
    const QString path = dir.filePath(QStringLiteral("tarnovelle.conf"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The setting is pasted in byte for byte, so quotes and backslashes reach the file exactly as
    // the caller wrote them. A caller passing two quote characters produces the line
    // externalPlayer="".
    file.write("# written by the test\n[General]\nplaylistServiceAddress=http://127.0.0.1:1\nexternalPlayer=" +
               externalPlayer + "\nvideoSiteAddress=https://127.0.0.1:1\n");
    // Closing writes out what is still buffered. Loading before this could read a short or empty
    // file.
    file.close();
    // Must stay a named object: it keeps the variable set until the function returns, which covers
    // the load below. A temporary would restore the variable at the end of this statement.
    EnvironmentFor named({{"TARNOVELLE_CONFIG", path}});
    // Only the setting under test: the other values of the file stay with this test.
    AppConfig::instance().externalPlayer = AppConfig::load().externalPlayer;
}

// The state of a process: its letter in /proc ("Z" once it has ended and waits to be reaped),
// empty once it is gone.
QString processState(const QString &pid)
{
    // A process that has been reaped has no entry in /proc, so failing to open the file is the
    // expected answer for "gone", not an error.
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return {};
    const QByteArray text = stat.readAll();
    // The state follows the program name, which stands in parentheses and may itself contain some,
    // hence the search for the last one. In "42 (sh) Z 1" the closing parenthesis is at index 6,
    // and two further on, at 8, is the Z.
    return QString::fromLatin1(text.mid(text.lastIndexOf(')') + 2, 1));
}

} // namespace

// Holds the tests as private slots, which Qt Test calls by itself. A slot whose name ends in _data
// fills the table of rows for the test of the same name, and that test runs once per row.
class SeriesDetailsScreenTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs before each test and each data row, so a setting, an open menu or a changed
    // configuration from one row is not meant to carry over to the next.
    void init() { testsupport::resetGlobalState(); }

    void episodeTexts()
    {
        // An unset duration and a duration of zero both give no text. Below an hour the text is
        // minutes and seconds; from 60 minutes on it gains an hour field and pads the minutes, so
        // 125 minutes is 2 hours and 5 minutes, "2:05:00".
        QCOMPARE(episodeDurationText(*episode(1, 1)), QString());
        QCOMPARE(episodeDurationText(*episode(1, 1, 0)), QString());
        QCOMPARE(episodeDurationText(*episode(1, 1, 45)), QStringLiteral("45:00"));
        QCOMPARE(episodeDurationText(*episode(1, 1, 60)), QStringLiteral("1:00:00"));
        QCOMPARE(episodeDurationText(*episode(1, 1, 125)), QStringLiteral("2:05:00"));

        // A season key whose episodes report another season counts none of them.
        SeriesInfo info;
        info.seasons = {1, 3};
        info.episodes = {episode(1, 1), episode(1, 2), episode(2, 1)};
        // The count comes from the season each episode itself reports. Two of the three report
        // season 1, and the one for season 2 is not counted under either entry.
        QCOMPARE(seasonEntryText(info, 1), QStringLiteral("Season 1 (2 episodes)"));
        QCOMPARE(seasonEntryText(info, 3), QStringLiteral("Season 3 (0 episodes)"));

        EpisodePtr untitled = episode(1, 4);
        // With no title set, the text after S1E4 is the same "Episode 4" the helper gave the
        // stream. Setting a title replaces that part and keeps the prefix.
        QCOMPARE(episodeMenuTitle(*untitled), QStringLiteral("S1E4 Episode 4"));
        untitled->title = QStringLiteral("The Well");
        QCOMPARE(episodeMenuTitle(*untitled), QStringLiteral("S1E4 The Well"));
    }

    void findsTheEpisodeToPlay()
    {
        SeriesInfo info;
        info.episodes = {episode(1, 1), episode(1, 2), episode(2, 1)};
        // The pair -1, -1 means nothing has been recorded yet, so playing begins with the first
        // episode.
        QCOMPARE(findLastWatchedEpisode(info, -1, -1), info.episodes[0]);
        // Despite the function's name, the answer is the episode after the recorded one. With
        // season 1, episode 2 recorded, the next in the list is season 2, episode 1, so the step
        // also crosses from one season to the next.
        QCOMPARE(findLastWatchedEpisode(info, 1, 2), info.episodes[2]);
        // A recorded episode the panel no longer lists plays the first one.
        QCOMPARE(findLastWatchedEpisode(info, 9, 1), info.episodes[0]);
        // Without episodes the result is null, which a caller has to handle before using it.
        QCOMPARE(findLastWatchedEpisode(SeriesInfo{}, 1, 1), nullptr);
    }

    void loadsEpisodesAndMetadata()
    {
        SeriesPage page;
        page.open();
        QCOMPARE(page.wakeLock.calls, QList<bool>{false});
        // The focus reads -4,-4 as long as the page has no body to put it on. Once the episodes
        // are known it is 0,0, as keyPathReachesEveryControl checks.
        QCOMPARE(page.focus(), QStringLiteral("-4,-4"));
        QVERIFY(!page.state->bodyShown());
        QVERIFY(page.load());
        QVERIFY(page.state->hasEpisodes());
        QCOMPARE(page.state->selectedSeason(), 1);
        QCOMPARE(page.state->seasonEntries(),
                 (QStringList{"Season 1 (3 episodes)", "Season 2 (2 episodes)"}));
        // The list holds the episodes of the selected season, 3 here, and not the 5 that both
        // seasons have together.
        QCOMPARE(page.state->episodeList()->count(), 3);
        QCOMPARE(page.state->title(), QStringLiteral("Sea House"));
        QCOMPARE(page.state->genres(), QStringLiteral("DRAMA • CRIME"));   // the series' own
        QCOMPARE(page.state->infoLine(), QStringLiteral("Sea House  • 2019-03-01"));
        // Ratings are held on a scale of five and shown on a scale of ten: 4.25 doubled is 8.5.
        QCOMPARE(page.state->ratingLabel(), QStringLiteral("8.5 / 10"));   // 4.25
        QCOMPARE(page.state->directors(), QStringLiteral("Ivy Director"));
        QVERIFY(page.state->hasTrailer());
        // The favourite button stands in column 3 because the trailer button is present. Without a
        // trailer it moves to column 2, as withoutMetadataOrRating checks.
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
        // Of the three rows, the first is checked not to be the last one and the row at index 2 is
        // checked to be it.
        QVERIFY(page.state->episodeList()->index(2).data(EpisodeListState::LastRole).toBool());
        QCOMPARE(page.hooks.messages.size(), 0);
        // No category list was requested. pseudoCategoriesFromTheWholeList shows the case where
        // the page has to load it.
        QVERIFY(page.recording.categoryLoads.isEmpty());
    }

    // The page opens at its top: the episode list reports its focused episode but asks for no
    // scroll until it has the focus; a season chosen later brings its list to the top.
    void opensAtTheTopUntilTheEpisodesHaveTheFocus()
    {
        SeriesPage page;
        page.open();
        // Both spies must be connected before load(), because a signal sent earlier would not be
        // recorded.
        QSignalSpy scrolls(page.state->episodeList(), &EpisodeListState::scrollRequested);
        QSignalSpy reports(page.state->episodeList(), &EpisodeListState::focusMoved);
        QVERIFY(page.load());
        // Waiting for a focus report first gives the check below its weight: the list has
        // demonstrably been at work and still asked for no scroll.
        QTRY_VERIFY(!reports.isEmpty());
        QCOMPARE(page.state->focusRow(), SeriesDetailsScreenState::FocusRow::Buttons);
        QVERIFY(scrolls.isEmpty());
        // The first Down goes from the buttons to the season chooser, the second from there to the
        // episodes.
        page.press(KeySlot::Down);
        page.press(KeySlot::Down);
        QCOMPARE(page.state->focusRow(), SeriesDetailsScreenState::FocusRow::Episodes);
        QTRY_COMPARE(scrolls.size(), 1);
        // The third argument of the signal differs by cause: 0.03 when the list receives the
        // focus, 0.0 when a newly chosen season brings its list to the top.
        QCOMPARE(scrolls[0][2].toReal(), 0.03);
        // Up returns to the season chooser, where Right picks season 2. The second scroll is
        // therefore requested while the episodes do not have the focus.
        page.press(KeySlot::Up);
        page.press(KeySlot::Right);
        QCOMPARE(page.state->selectedSeason(), 2);
        QTRY_COMPARE(scrolls.size(), 2);
        QCOMPARE(scrolls[1][2].toReal(), 0.0);
    }

    // The metadata service hangs: the panel's seasons and episodes are shown as soon as they
    // come, and leaving the page ends the metadata request.
    void episodesShowWhileTheMetadataHangs()
    {
        SeriesPage page;
        // The stall has to be in place before the page opens, or the search request could be
        // answered before the test looks.
        page.metadata.stall(QStringLiteral("/3/search/tv"));
        page.open();
        // The first frame is what sets the loading off. The test calls it directly and waits for
        // the body by itself, since the metadata part is not going to finish here.
        page.state->firstFrameDrawn();
        QTRY_VERIFY_WITH_TIMEOUT(page.state->bodyShown(), 10000);
        QVERIFY(page.state->hasEpisodes());
        QCOMPARE(page.state->episodeList()->count(), 3);
        QCOMPARE(page.state->title(), QStringLiteral("Sea House"));
        // One request has arrived and metadataDone() is still false, so the body above was shown
        // while the answer was outstanding.
        QTRY_COMPARE(page.metadata.requestsTo(QStringLiteral("/3/search/tv")).size(), 1);
        QVERIFY(!page.state->metadataDone());
        QCOMPARE(page.hooks.messages.size(), 0);
        QCOMPARE(page.back(), BackAnswer::MayClose);
        QCOMPARE(page.nav.depth(), 1);
        // Dropping the state is what must end the hanging request. The server then sees its last
        // open connection go, which takes a moment and is therefore waited for.
        page.state.reset();
        QTRY_COMPARE_WITH_TIMEOUT(page.metadata.server().openConnections(), 0, 10000);
    }

    // A failed get_series_info: the panel's own message when its answer carries one, else
    // "No episode available for selected TV series".
    void aFailedAnswerShowsThePanelsMessage_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("shown");
        // Both rows are answered with status 503. They differ in whether the body is an object
        // that carries a message: plain "busy" is not JSON, so the general text is shown.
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
        // The panel answers successfully but lists nothing. This must end in the same message as a
        // failed request without a text of its own.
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
        // The focus is still on the back button, so Select leaves the page and the depth falls
        // from 2 to 1.
        page.press(KeySlot::Select);
        QCOMPARE(page.nav.depth(), 1);
    }

    void keyPathReachesEveryControl()
    {
        SeriesPage page;
        QVERIFY(page.load());
        // The play button has the focus as soon as the episodes are known, before any key.
        QCOMPARE(page.focus(), QStringLiteral("0,0"));
        // The button row has no stop in column 1: from the play button, Right goes straight to the
        // trailer in column 2 and then to the favourite button in column 3, where it holds.
        page.press(KeySlot::Right);
        QCOMPARE(page.focus(), QStringLiteral("0,2"));
        page.press(KeySlot::Right);
        QCOMPARE(page.focus(), QStringLiteral("0,3"));
        page.press(KeySlot::Right);
        QCOMPARE(page.focus(), QStringLiteral("0,3"));
        // Leaving the buttons downwards also hides the credits.
        page.press(KeySlot::Down);
        QCOMPARE(page.state->focusRow(), SeriesDetailsScreenState::FocusRow::Seasons);
        QVERIFY(!page.state->creditsShown());
        // On the chooser, Right and Left change the season at once, without Select. At the last
        // season another Right changes nothing.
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
        // The comparison covers the first two labels, so the test does not depend on further
        // entries the menu may have.
        QCOMPARE(OptionMenuController::instance().labels().mid(0, 2),
                 (QStringList{"Season 1 (3 episodes)", "Season 2 (2 episodes)"}));
        // Entries count from zero, so this taps the second one, season 2.
        OptionMenuController::instance().tapEntry(1);
        QCOMPARE(page.state->selectedSeason(), 2);
        // Back to season 1. The steps below need its three episodes; with season 2's two, index 2
        // would not exist.
        page.press(KeySlot::Left);

        page.press(KeySlot::Down);
        QCOMPARE(page.state->focusRow(), SeriesDetailsScreenState::FocusRow::Episodes);
        QVERIFY(page.state->episodeList()->focused());
        QVERIFY(page.state->episodeList()->index(0).data(EpisodeListState::HighlightedRole).toBool());
        // Down and up walk the column of episodes; the last one holds.
        page.press(KeySlot::Down);
        QCOMPARE(page.state->episodeList()->focusedIndex(), 1);
        // Two presses from index 1: the first reaches index 2, the second finds no further episode
        // and leaves both the index and the focus row as they are.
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
        // Two steps left from index 2 end at 0. Being on the first episode is what makes the next
        // Up leave the list.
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
        // Select on the favourite button toggles. The flag on the series and the counter of the
        // favourites category must move together in both directions.
        QVERIFY(page.series->favorite);
        QCOMPARE(page.favourites->counter, 1);
        page.press(KeySlot::Select);
        QVERIFY(!page.series->favorite);
        QCOMPARE(page.favourites->counter, 0);
        // Adding and removing count as one change each, so the two presses give two notifications.
        QCOMPARE(page.changes, 2);

        QCOMPARE(page.back(), BackAnswer::MayClose);
        QCOMPARE(page.nav.depth(), 1);
    }

    void playsAndComesBack()
    {
        SeriesPage page;
        QVERIFY(page.load());
        page.press(KeySlot::Select);
        // The start page, the series page and the player make three.
        QCOMPARE(page.nav.depth(), 3);
        tarnovelle::Page *player = page.nav.currentPage();
        QCOMPARE(player->routeName(), QStringLiteral("/series/play"));
        const QVariantMap arguments = player->arguments();
        // Shared pointers compare by identity, so this checks that the player gets the page's own
        // records and not copies. A missing argument becomes null and fails the comparison.
        QCOMPARE(routeArgument<EpisodePtr>(arguments, "episode").value_or(nullptr),
                 page.series->seriesInfo->episodes.front());
        QCOMPARE(routeArgument<SeriesPtr>(arguments, "series").value_or(nullptr), page.series);
        QCOMPARE(routeArgument<CategoryPtr>(arguments, "continueToWatch").value_or(nullptr), page.watching);
        QCOMPARE(arguments.value("tmdbTitle").toString(), QStringLiteral("Sea House"));

        // The player watched season 2, episode 2, and closes.
        page.keys.setReceiver(nullptr);
        // The watched position is written to the series record that page and player share. On
        // return the page reads it from there and shows that episode's title, date and plot.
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
        // The record must be set before load(), which is where the page looks for the episode to
        // start with.
        page.series->lastSeasonWatched = 1;
        page.series->lastEpisodeWatched = 9;
        QVERIFY(page.load());
        // An episode missing from the answer does not reset the record; playing falls back to the
        // first episode instead.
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
        // Down twice reaches the episodes and Right moves to index 1, the second episode. A long
        // press there opens the episode's menu, whose second entry starts the outside player.
        page.press(KeySlot::Down);
        page.press(KeySlot::Down);
        page.press(KeySlot::Right);
        page.press(KeySlot::LongSelect);
        QVERIFY(OptionMenuController::instance().isOpen());
        QCOMPARE(OptionMenuController::instance().title(), QStringLiteral("S1E2 Chapter 2"));
        QCOMPARE(OptionMenuController::instance().labels().mid(0, 2),
                 (QStringList{"Play", "Open with external player"}));
        OptionMenuController::instance().tapEntry(1);
        // Nothing to start it with: the viewer is told so, the episode is chosen, and no mark is
        // stored for what did not play.
        QTRY_COMPARE(page.hooks.messages.size(), 1);
        QCOMPARE(opt(page.hooks.messages.first().message),
                 QStringLiteral("No external player is configured, and the desktop has no application it accepts "
                                "for video/x-matroska videos."));
        QCOMPARE(page.nav.depth(), 2);
        QCOMPARE(page.state->selectedEpisode(), page.series->seriesInfo->episodes[1]);
        QCOMPARE(page.state->title(), QStringLiteral("Chapter 2"));
        // The absence of a mark cannot be waited for as a condition, so the test gives a wrong one
        // 200 ms to appear before it looks.
        QTest::qWait(200);   // does not happen: a mark stored
        QVERIFY(page.recording.watchMarks.isEmpty());
        QCOMPARE(page.watching->counter, 0);
    }

    // The configured command, else the desktop's player for the stream's type. Neither gets
    // the address, which holds the password, on its command line: its last argument is a
    // playlist file that only the user can read, in the user's runtime folder, holding the
    // address and kept until the program ends. The episode is marked as started once a player
    // has started.
    void externalPlayerStarts()
    {
        // Declared before the environment object, so the variable is restored before the folder it
        // names is removed.
        QTemporaryDir runtime;   // the owner's alone, as a runtime folder is
        EnvironmentFor environment({{"XDG_RUNTIME_DIR", runtime.path()}});
        const QString folder = runtime.filePath(QStringLiteral("tarnovelle-player"));
        const QString address = QStringLiteral("http://127.0.0.1:1/series/viewer/s3cret/1002.mkv");
        json answer = panelSeriesAnswer({{"1", 3}, {"2", 2}});
        // Index 1 is the second episode, the one the keys below choose. Its direct_source is the
        // address the player must receive; the ending .mkv is what tells the desktop lookup the
        // video type.
        answer["episodes"]["1"][1]["direct_source"] = address.toStdString();
        // Shared by both blocks. A failing check inside leaves only the lambda and marks the test
        // as failed; the block that called it carries on.
        auto openSecondEpisode = [](SeriesPage &page) {
            QVERIFY(page.load());
            page.press(KeySlot::Down);
            page.press(KeySlot::Down);
            page.press(KeySlot::Right);
            page.press(KeySlot::LongSelect);
            OptionMenuController::instance().tapEntry(1);
            // The mark names season 1 and episode 2, with a w just above zero. Waiting for it also
            // waits for the player's start, since a start that fails stores none.
            QTRY_COMPARE(page.recording.watchMarks, QStringList{R"({"s":1,"e":2,"w":1e-06})"});
            QCOMPARE(page.watching->counter, 1);   // the route's category counts the new mark
        };
        {
            // Each block has its own page, so the second one begins without the mark and the
            // choice made in the first.
            SeriesPage page(answer);
            testsupport::RecordingProgram configured;
            // The program's path is quoted because it could contain a space. The quoted title must
            // arrive as one argument, so three words precede the playlist.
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
            // An empty setting as it is usually written: the desktop's player.
            QTemporaryDir config;
            configureFromFile(config, "\"\"");
            QStringList asked;
            // The lookup captures asked and desktopPlayer by reference, so it must not be called
            // once this block has ended.
            applicationLookup() = [&](const QString &type) -> std::optional<DesktopApplication> {
                asked << type;
                DesktopApplication application;
                // The placeholder %U must be replaced by the playlist. If it were passed on, it
                // would show up among the leading arguments, where --play alone is expected.
                application.exec = {desktopPlayer.path(), QStringLiteral("--play"), QStringLiteral("%U")};
                return application;
            };
            openSecondEpisode(page);
            const QString problem = handedProblem(desktopPlayer, {"--play"}, folder, address);
            QVERIFY2(problem.isEmpty(), qPrintable(problem));
            // The lookup is asked once, for the one type the ending .mkv stands for.
            QCOMPARE(asked, QStringList{"video/x-matroska"});
            QVERIFY(page.hooks.messages.isEmpty());
            // handedProblem has already removed the playlist, so anything found here would be a
            // second file.
            QCOMPARE(QDir(folder).entryList({"stream-*"}, QDir::Files), QStringList());
        }
    }

    // Each way a start fails tells the viewer what failed; none marks the episode as started
    // or leaves a playlist behind.
    void externalPlayerFailures_data()
    {
        // The kind selects the preparation made in the test below, and the failure is the complete
        // text the viewer must see. A new kind needs its preparation there as well as its row
        // here.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("failure");
        const QString off = QStringLiteral("The external player was not started: ");
        QTest::newRow("account expired") << "expired" << off + "the playlist's account has expired.";
        QTest::newRow("account disabled") << "disabled" << off + "the playlist's account is disabled.";
        QTest::newRow("no stream address") << "file address" << off + "the stream's address is not one it can be given.";
        QTest::newRow("no private folder") << "no folder"
                                           << off + "no private folder could be made for the file that hands it the stream.";
        QTest::newRow("setting not a command line")
            << "unclosed quote"
            << "The external player setting (externalPlayer) is not a command line: an argument that holds a space or "
               "one of \" ' \\ > < ~ | & ; $ * ? # ( ) ` is written whole in double quotes, and inside them \" ` $ \\ "
               "each after a backslash.";
        QTest::newRow("configured player does not start") << "missing program"
                                                          << "The external player /nonexistent/player could not be started.";
        QTest::newRow("address tells no type")
            << "no type"
            << "No external player is configured, and the stream's address does not tell which kind of video it is, "
               "so no application of the desktop can be chosen.";
        QTest::newRow("desktop default refused")
            << "refused entry"
            << "No external player is configured, and the desktop has no application it accepts for video/x-matroska videos.";
        QTest::newRow("desktop player does not start")
            << "desktop program missing"
            << "The desktop's player for video/x-matroska videos, Sea Player, could not be started.";
    }
    void externalPlayerFailures()
    {
        QFETCH(QString, kind);
        QFETCH(QString, failure);
        QTemporaryDir runtime;
        QTemporaryDir desktop;
        QList<QPair<const char *, QString>> variables{{"XDG_RUNTIME_DIR", runtime.path()}};
        // This kind replaces the variables instead of adding to them. XDG_CACHE_HOME names an
        // ordinary file, and no folder can be made beneath a file; XDG_RUNTIME_DIR names a folder
        // that does not exist.
        if (kind == QLatin1String("no folder")) {
            // No private runtime folder, and a cache folder that cannot be made.
            QFile blocker(desktop.filePath(QStringLiteral("cache")));
            QVERIFY(blocker.open(QIODevice::WriteOnly));
            variables = {{"XDG_RUNTIME_DIR", desktop.filePath(QStringLiteral("none"))},
                         {"XDG_CACHE_HOME", blocker.fileName()}};
        }
        if (kind == QLatin1String("refused entry")) {
            // The desktop's default for the type runs the address through a shell script.
            variables << QPair<const char *, QString>{"XDG_CONFIG_HOME", desktop.filePath("config")}
                      << QPair<const char *, QString>{"XDG_CONFIG_DIRS", desktop.filePath("etc")}
                      << QPair<const char *, QString>{"XDG_DATA_HOME", desktop.filePath("data")}
                      << QPair<const char *, QString>{"XDG_DATA_DIRS", desktop.filePath("system")};
            QVERIFY(QDir().mkpath(desktop.filePath("data/applications")) && QDir().mkpath(desktop.filePath("config")));
            // The system's MIME database stays in reach: the type is read from it again a few
            // seconds after the data folders changed.
            const QString mime = QStandardPaths::locate(QStandardPaths::GenericDataLocation, QStringLiteral("mime"),
                                                        QStandardPaths::LocateDirectory);
            QVERIFY(!mime.isEmpty() && QFile::link(mime, desktop.filePath("data/mime")));
            QFile entry(desktop.filePath("data/applications/shell-player.desktop"));
            QVERIFY(entry.open(QIODevice::WriteOnly));
            entry.write("[Desktop Entry]\nType=Application\nName=Shell player\nExec=sh -c \"player %u\"\n");
            entry.close();
            QFile list(desktop.filePath("config/mimeapps.list"));
            QVERIFY(list.open(QIODevice::WriteOnly));
            list.write("[Default Applications]\nvideo/x-matroska=shell-player.desktop\n");
            list.close();
            // Puts the program's real lookup to work, so that the refusal comes from reading the
            // desktop files and not from a replacement function.
            applicationLookup() = &defaultApplicationFor;
        }
        // Created after the files are written and the MIME folder is found, and before the page
        // that uses the new values.
        EnvironmentFor environment(variables);
        json answer = panelSeriesAnswer({{"1", 3}});
        // The other kinds keep the address the fixture's answer gives. These two change the second
        // episode's: one to a scheme that is refused, the other to an address without an ending to
        // tell the type by.
        if (kind == QLatin1String("file address"))
            answer["episodes"]["1"][1]["direct_source"] = "file:///srv/ep1_2.mkv";
        if (kind == QLatin1String("no type"))
            answer["episodes"]["1"][1]["direct_source"] = "http://127.0.0.1:1/series/viewer/s3cret/1002";
        SeriesPage page(answer);
        // The account is changed before the page loads. The configured player itself would start,
        // so the refusal can come from the account alone.
        if (kind == QLatin1String("expired"))
            page.playlist->account.status = AccountStatus::EXPIRED;
        if (kind == QLatin1String("disabled"))
            page.playlist->account.status = AccountStatus::DISABLED;
        // Created for every kind, including those that never name it, so that started() can be
        // asked at the end in each case.
        testsupport::RecordingProgram player;
        // The opening quote is never closed, which makes the whole setting unreadable as a command
        // line.
        if (kind == QLatin1String("unclosed quote"))
            AppConfig::instance().externalPlayer = "\"" + player.path() + " --fs";
        else if (kind == QLatin1String("missing program"))
            AppConfig::instance().externalPlayer = QStringLiteral("/nonexistent/player --fs");
        else if (kind != QLatin1String("no type") && kind != QLatin1String("refused entry") &&
                 kind != QLatin1String("desktop program missing"))
            AppConfig::instance().externalPlayer = "\"" + player.path() + "\"";
        if (kind == QLatin1String("desktop program missing")) {
            applicationLookup() = [](const QString &) -> std::optional<DesktopApplication> {
                DesktopApplication application;
                application.name = QStringLiteral("Sea Player");
                // The program does not exist, so the lookup succeeds and the start fails. The
                // message must give the application's name, Sea Player, and not its path.
                application.exec = {QStringLiteral("/nonexistent/sea-player"), QStringLiteral("%U")};
                return application;
            };
        }
        QVERIFY(page.load());
        page.press(KeySlot::Down);
        page.press(KeySlot::Down);
        page.press(KeySlot::Right);
        page.press(KeySlot::LongSelect);
        OptionMenuController::instance().tapEntry(1);
        QTRY_COMPARE(page.hooks.messages.size(), 1);
        QCOMPARE(opt(page.hooks.messages.first().message), failure);
        // Choosing the episode does not depend on the player: it stays selected although the start
        // failed.
        QCOMPARE(page.state->selectedEpisode(), page.series->seriesInfo->episodes[1]);
        QTest::qWait(200);   // does not happen: a player started, a mark stored
        QVERIFY(!player.started());
        QVERIFY(page.recording.watchMarks.isEmpty());
        // A folder that was never made also lists as empty, which fits the kinds refused before
        // any playlist is written.
        QCOMPARE(QDir(runtime.filePath(QStringLiteral("tarnovelle-player"))).entryList({"stream-*"}, QDir::Files),
                 QStringList());
    }

    // The setting as users write it in the configuration file: quoted words with spaces, and
    // commas, semicolons and percent signs that the file's own syntax must not take.
    void externalPlayerSettingFromTheFile_data()
    {
        // The text <player> is replaced by the recording program's path when the row runs. The
        // words are what must come between the program and the playlist, after quotes and escapes
        // are taken off.
        QTest::addColumn<QByteArray>("setting");
        QTest::addColumn<QStringList>("words");
        QTest::newRow("quoted program path") << QByteArray("\"<player>\" --fs") << QStringList{"--fs"};
        QTest::newRow("quoted argument") << QByteArray("\"<player>\" --fs --title \"Sea House\"")
                                         << QStringList{"--fs", "--title", "Sea House"};
        QTest::newRow("comma") << QByteArray("\"<player>\" --vf=scale=1280:720,fps=25")
                               << QStringList{"--vf=scale=1280:720,fps=25"};
        QTest::newRow("semicolon, quoted") << QByteArray("\"<player>\" \"--script-opts=a=1;b=2\" --fs")
                                           << QStringList{"--script-opts=a=1;b=2", "--fs"};
        // In the file this reads "say \"hi\"" "\$HOME". The backslashes are removed, and $HOME
        // arrives as those five characters instead of the variable's value.
        QTest::newRow("escapes inside quotes") << QByteArray("\"<player>\" \"say \\\"hi\\\"\" \"\\$HOME\"")
                                               << QStringList{"say \"hi\"", "$HOME"};
        // Spaces around and between the words produce no empty arguments, an unquoted percent sign
        // stays as it is, and #1 needs its quotes because # is one of the characters that must be
        // quoted.
        QTest::newRow("percent, hash, spaces") << QByteArray("  \"<player>\"   --title=100%  \"#1\"  ")
                                               << QStringList{"--title=100%", "#1"};
    }
    void externalPlayerSettingFromTheFile()
    {
        QFETCH(QByteArray, setting);
        QFETCH(QStringList, words);
        QTemporaryDir runtime;
        EnvironmentFor environment({{"XDG_RUNTIME_DIR", runtime.path()}});
        testsupport::RecordingProgram player;
        QTemporaryDir config;
        configureFromFile(config, setting.replace("<player>", player.path().toUtf8()));
        const QString address = QStringLiteral("http://127.0.0.1:1/series/viewer/s3cret/1002.mkv");
        // Starts the player without a page, so the result depends on the setting and the address
        // alone. On failure the result's own text explains the failed row.
        const ExternalPlayerStart start = startExternalPlayer(address);
        QVERIFY2(start.started(), qPrintable(start.failure));
        const QString problem = handedProblem(player, words, runtime.filePath(QStringLiteral("tarnovelle-player")), address);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
    }

    // A launcher that forks and ends at once, its child reading the playlist only afterwards
    // (as one that hands the file to a player already running does), still finds it.
    void playlistOutlivesAForkingLauncher()
    {
        QTemporaryDir runtime;
        EnvironmentFor environment({{"XDG_RUNTIME_DIR", runtime.path()}});
        QTemporaryDir launcherDir;
        const QString launcher = launcherDir.filePath(QStringLiteral("launcher"));
        {
            QFile script(launcher);
            QVERIFY(script.open(QIODevice::WriteOnly));
            // The background part waits for the file "go" before it reads the playlist, while the
            // launcher writes its process number and ends. Each result is written under a .part
            // name and then renamed, so the test cannot see a half-written file.
            script.write("#!/bin/sh\n"
                         "dir=\"$(dirname \"$0\")\"\n"
                         "( while [ ! -e \"$dir/go\" ]; do sleep 0.05; done\n"
                         "  cat \"$1\" > \"$dir/read.part\" 2> \"$dir/error\"; mv \"$dir/read.part\" \"$dir/read\" ) &\n"
                         "echo $$ > \"$dir/pid.part\"; mv \"$dir/pid.part\" \"$dir/pid\"\n");
            // Closed before it is run: Linux refuses to execute a file that is still open for
            // writing.
            script.close();
            QVERIFY(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        }
        QTemporaryDir config;
        configureFromFile(config, "\"" + launcher.toUtf8() + "\"");
        const QString address = QStringLiteral("http://127.0.0.1:1/movie/viewer/s3cret/5.mp4");
        QVERIFY(startExternalPlayer(address).started());
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(launcherDir.filePath(QStringLiteral("pid"))), 10000);
        QFile pidFile(launcherDir.filePath(QStringLiteral("pid")));
        QVERIFY(pidFile.open(QIODevice::ReadOnly));
        const QString pid = QString::fromLatin1(pidFile.readAll()).trimmed();
        // The launcher has ended (the events of its end have been handled meanwhile).
        QTRY_VERIFY_WITH_TIMEOUT(processState(pid).isEmpty() || processState(pid) == QLatin1String("Z"), 10000);
        // Creating the empty file is the signal to the child. The temporary QFile closes it at
        // once.
        QFile(launcherDir.filePath(QStringLiteral("go"))).open(QIODevice::WriteOnly);
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(launcherDir.filePath(QStringLiteral("read"))), 10000);
        QFile read(launcherDir.filePath(QStringLiteral("read")));
        QVERIFY(read.open(QIODevice::ReadOnly));
        // Full content shows that the child found the playlist after the launcher's end. Had it
        // been removed, the file "read" would exist but be empty.
        QCOMPARE(QString::fromUtf8(read.readAll()), QStringLiteral("#EXTM3U\n") + address + QLatin1Char('\n'));
        const QString folder = runtime.filePath(QStringLiteral("tarnovelle-player"));
        // Still exactly one playlist, although its launcher is gone; the explicit removal below is
        // what ends it.
        QCOMPARE(QDir(folder).entryList({"stream-*"}, QDir::Files).size(), 1);
        removeThisRunsExternalPlayerPlaylists();
        QCOMPARE(QDir(folder).entryList({"stream-*"}, QDir::Files), QStringList());
    }

    void outsidePlayerAddresses_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("starts");
        QTest::newRow("http") << "http://127.0.0.1:1/s/1.ts" << true;
        QTest::newRow("https") << "https://127.0.0.1:1/s/1.mp4" << true;
        QTest::newRow("rtsp") << "rtsp://127.0.0.1:1/live" << true;
        QTest::newRow("rtmp") << "rtmp://127.0.0.1:1/app/live" << true;
        // The rows from here on must be refused: a local file, a word a player could take for an
        // option, an address without a host, and nothing at all.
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
        QCOMPARE(startExternalPlayer(address).started(), starts);
        if (starts) {
            // The setting has no words of its own, so the playlist is the single argument.
            QCOMPARE(program.waitForArguments().size(), 1);
            // The playlist holds the address in its percent-encoded form. For these rows that
            // equals the text given.
            QCOMPARE(program.givenFile(), QString::fromUtf8("#EXTM3U\n" + QUrl(address).toEncoded() + "\n"));
        }
    }

    // A runtime folder that others may enter is not used: the playlist goes to a folder of the
    // program's own in its cache folder, made for the user alone. The playlists a former run
    // left behind are removed when no other run uses their folder, and nothing else: not this
    // run's own, not what a link in the folder's place leads to.
    void playlistFolderAndLeftOvers()
    {
        QTemporaryDir runtime;
        QTemporaryDir cache;
        // Gives the runtime folder mode 755. Others may then enter it, which is what makes the
        // program turn to its cache folder.
        QVERIFY(QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                          QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther |
                                                          QFile::ExeOther));
        EnvironmentFor environment({{"XDG_RUNTIME_DIR", runtime.path()}, {"XDG_CACHE_HOME", cache.path()}});
        // Worked out after the variables are set, because Qt derives the cache location from
        // XDG_CACHE_HOME. The next check makes sure that the files below are created under the
        // temporary folder and not in the user's real cache.
        const QString folder = QDir(QStandardPaths::writableLocation(QStandardPaths::CacheLocation))
                                   .filePath(QStringLiteral("external-player"));
        QVERIFY(folder.startsWith(cache.path()));
        testsupport::RecordingProgram program;
        AppConfig::instance().externalPlayer = "\"" + program.path() + "\"";
        const QString address = QStringLiteral("http://127.0.0.1:1/movie/viewer/s3cret/5.mp4");
        QVERIFY(startExternalPlayer(address).started());
        // This also removes the playlist of the first start, so the cache folder holds none when
        // the leftovers are laid out.
        const QString problem = handedProblem(program, {}, folder, address);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        QVERIFY(!QFileInfo::exists(runtime.filePath(QStringLiteral("tarnovelle-player"))));

        // A player still running when this program ended, in either folder.
        QVERIFY(QDir().mkpath(runtime.filePath(QStringLiteral("tarnovelle-player"))));
        QVERIFY(QFile::setPermissions(runtime.filePath(QStringLiteral("tarnovelle-player")),
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        QVERIFY(QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        // One leftover in each folder, both named like the program's own playlists. The text file
        // beside them matches no such name and has to survive each clean-up.
        const QStringList leftOvers{runtime.filePath(QStringLiteral("tarnovelle-player/stream-a1B2c3.m3u")),
                                    folder + QStringLiteral("/stream-x9Y8z7.m3u")};
        const QString other = folder + QStringLiteral("/notes.txt");
        for (const QString &path : leftOvers + QStringList{other}) {
            QFile file(path);
            QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
        }
        testsupport::RecordingProgram running;
        AppConfig::instance().externalPlayer = "\"" + running.path() + "\"";
        // This start puts the run's own playlist next to the first leftover. The clean-up then has
        // to tell apart two files with the same kind of name.
        QVERIFY(startExternalPlayer(address).started());
        const QString own = running.waitForArguments().value(0);
        QVERIFY(own.startsWith(runtime.path()));

        // Another run of the program is going: it may still hand its playlists to a player.
        {
            // Takes the leftover's path and swaps the file name for runs.lock. It is opened
            // without O_CREAT, so this also shows that the start above left the lock file there.
            const int otherRun = ::open(QFile::encodeName(leftOvers.first()).replace("stream-a1B2c3.m3u", "runs.lock"),
                                        O_RDONLY | O_CLOEXEC);
            QVERIFY(otherRun >= 0);
            const auto release = qScopeGuard([otherRun] { ::close(otherRun); });
            // A flock lock belongs to the opening and not to the process, so this second opening
            // counts as another run even within the test. The shared lock covers the runtime
            // folder alone: its leftover stays, while the one in the cache folder goes.
            QCOMPARE(::flock(otherRun, LOCK_SH), 0);
            removeExternalPlayerPlaylists();
            QVERIFY(QFile::exists(leftOvers.first()));
            QVERIFY(!QFile::exists(leftOvers.last()));
        }
        // The guard has closed the descriptor and with it released the lock, so now the runtime
        // folder's leftover goes too. The run's own playlist stays until the call made for it.
        removeExternalPlayerPlaylists();
        for (const QString &path : leftOvers)
            QVERIFY2(!QFile::exists(path), qPrintable(path));
        QVERIFY(QFile::exists(other));
        QVERIFY(QFile::exists(own));
        removeThisRunsExternalPlayerPlaylists();
        QVERIFY(!QFile::exists(own));

        // The folder is a link to another folder of the user's: nothing is removed through it.
        QTemporaryDir linked;
        QTemporaryDir elsewhere;
        QVERIFY(QFile::link(elsewhere.path(), linked.filePath(QStringLiteral("tarnovelle-player"))));
        // The target is named like a playlist, so if it survives, that is because of the link and
        // not because of its name.
        const QString target = elsewhere.filePath(QStringLiteral("stream-q1W2e3.m3u"));
        QVERIFY(QFile(target).open(QIODevice::WriteOnly));
        // Destroyed before the earlier environment object, so the variables are put back in the
        // reverse order of being set.
        EnvironmentFor linkedRuntime({{"XDG_RUNTIME_DIR", linked.path()}});
        removeExternalPlayerPlaylists();
        QVERIFY(QFile::exists(target));
    }

    void streamTypes()
    {
        // For .mkv the whole list is fixed. For .mp4 and .ts the first entry is checked and for
        // .m3u8 that the type is present, so further types for those endings do no harm.
        QCOMPARE(streamVideoTypes("http://127.0.0.1/series/u/p/3.mkv"), QStringList{"video/x-matroska"});
        QCOMPARE(streamVideoTypes("http://127.0.0.1/movie/u/p/3.mp4").value(0), QStringLiteral("video/mp4"));
        QCOMPARE(streamVideoTypes("http://127.0.0.1/live/u/p/3.ts").value(0), QStringLiteral("video/mp2t"));
        QVERIFY(streamVideoTypes("http://127.0.0.1/hls/u/p/3/index.m3u8").contains("application/vnd.apple.mpegurl"));
        // An address without an ending and one that ends like a picture both give an empty list,
        // which leads to the "does not tell which kind of video" message when no player is
        // configured.
        QCOMPARE(streamVideoTypes("http://127.0.0.1/u/p/3"), QStringList{});
        QCOMPARE(streamVideoTypes("http://127.0.0.1/poster.png"), QStringList{});
    }

    void externalPlayerSetting()
    {
        QTemporaryDir runtime;
        EnvironmentFor environment({{"XDG_RUNTIME_DIR", runtime.path()}});
        testsupport::RecordingProgram player;
        AppConfig::instance().externalPlayer = "\"" + player.path() + "\"";
        SeriesPage page;
        // With this setting on, the play button itself starts the outside player, without the
        // menu. It is set before the page loads.
        globalSettings().externalPlayerVods = true;
        QVERIFY(page.load());
        QVERIFY(page.state->externalPlayerVods());
        page.press(KeySlot::Select);
        QTRY_COMPARE(page.recording.watchMarks.size(), 1);
        // No player page was opened on top: the depth stays at 2, where playsAndComesBack reaches
        // 3.
        QCOMPARE(page.nav.depth(), 2);
        QTRY_COMPARE(page.state->selectedEpisode(), page.series->seriesInfo->episodes[0]);
        QCOMPARE(player.waitForArguments().size(), 1);
    }

    void pseudoCategoriesFromTheWholeList()
    {
        // With false as its second argument the fixture makes the page load the category list
        // itself, which shows as one request for "TV series". With the default there is none, as
        // loadsEpisodesAndMetadata checks.
        SeriesPage page(panelSeriesAnswer({{"1", 1}}), false);
        page.playlist->preferences.s.hc = {kFavouritesCategoryId, kContinueWatchingCategoryId};   // hidden, still found
        QVERIFY(page.load());
        QCOMPARE(page.recording.categoryLoads, QStringList{"TV series"});
        QVERIFY(page.pseudoCategoriesFromTheWholeList(ContentType::series));
    }

    void withoutMetadataOrRating()
    {
        // The metadata search fails here, so whatever the page shows has to come from the panel's
        // records and answer.
        SeriesPage page(panelSeriesAnswer({{"1", 2}}, true));
        page.metadata.fail(QStringLiteral("/3/search/tv"));
        page.series->rating = 0;
        page.series->overview = QStringLiteral("The panel's overview.");
        QVERIFY(page.load());
        // A rating of zero counts as no rating: the label is empty instead of "0 / 10".
        QCOMPARE(page.state->ratingLabel(), QString());
        QCOMPARE(page.state->overview(), QStringLiteral("The panel's overview."));
        QVERIFY(!page.state->hasTrailer());
        QCOMPARE(page.state->favouriteColumn(), 2);
        // The separator stays even though there is no release date to follow it.
        QCOMPARE(page.state->infoLine(), QStringLiteral("Sea House  • "));
        const QModelIndex row = page.state->episodeList()->index(0);
        // Without metadata the title is "Episode 1" instead of "Chapter 1", and the plot is the
        // one from the panel's answer.
        QCOMPARE(row.data(EpisodeListState::TitleRole).toString(), QStringLiteral("Episode 1"));
        QCOMPARE(row.data(EpisodeListState::PlotRole).toString(), QStringLiteral("Panel plot 1.1"));
    }

    void leavesWithoutItsRecords()
    {
        SeriesPage page;
        // Only the series record is missing while the other arguments remain: the page closes
        // itself and the depth falls to 1.
        page.arguments.remove("stream");
        QVERIFY(page.load());
        QCOMPARE(page.nav.depth(), 1);

        SeriesPage empty;
        // With no arguments at all the page stays open but never shows a body. load() is not used
        // because there is no finished page to wait for; the first frame is reported by hand.
        empty.arguments.clear();
        empty.open();
        empty.state->firstFrameDrawn();
        QTest::qWait(50);   // does not happen: the page does not close
        QCOMPARE(empty.nav.depth(), 2);
        QVERIFY(!empty.state->bodyShown());
    }
};

// Registers the class with the test program. The generated moc file is included below it because a
// class with Q_OBJECT that is defined in a .cpp file needs its meta-object code in the same
// translation unit.
TARNOVELLE_TEST(SeriesDetailsScreenTest)
#include "tst_series_details_screen.moc"
