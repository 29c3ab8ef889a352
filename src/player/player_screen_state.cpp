/*
 * Runs one playback page, from reading the route's arguments to saving how far the viewer got.
 * firstFrame fills m_item and hands the stream to the host; from then on the host's reports drive
 * the position, error and play state that the view reads. Key seeks gather in m_pendingPosition
 * and go out after a short pause, and while m_seeking is set reports do not move the position
 * shown. Playback ends through finishPlayback, playNextEpisode or saveAtExit, and m_finished and
 * m_replaced keep these from acting again once one of them has.
 */
#include "player/player_screen_state.h"

#include "player/logging.h"
#include "player/player_menus.h"
#include "shell/navigator.h"
#include "shell/route_arguments.h"
#include "views/option_menu_controller.h"

#include <QCoreApplication>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace tarnovelle {

using namespace std::chrono_literals;

namespace {

qint64 wholeSeconds(TimeSpan span)
{
    // TimeSpan counts microseconds here, and the division drops the rest: 1,999,999 gives 1.
    return span.count() / 1'000'000;
}

// A "tmdbTitle" argument: a text, or nothing (null, absent, empty or of another kind).
std::optional<QString> textArgument(const QVariantMap &arguments, const QString &key)
{
    const QVariant value = arguments.value(key);
    // The type is checked before toString, which would otherwise turn a number such as 42 into the
    // text "42".
    if (!value.isValid() || value.isNull() || value.metaType() != QMetaType::fromType<QString>())
        return std::nullopt;
    const QString text = value.toString();
    return text.isEmpty() ? std::nullopt : std::optional(text);
}

// The item to play of a movie page: a movie, or any other catalogue item.
CatalogItemPtr streamArgument(const QVariantMap &arguments)
{
    // The lookups are tried in turn because the same key may hold any of three pointer types. One
    // that answers with a null pointer also ends the search, and firstFrame then leaves the page.
    if (auto movie = routeArgument<MoviePtr>(arguments, QStringLiteral("stream")))
        return *movie;
    if (auto item = routeArgument<CatalogItemPtr>(arguments, QStringLiteral("stream")))
        return *item;
    if (auto channel = routeArgument<ChannelPtr>(arguments, QStringLiteral("stream")))
        return *channel;
    return nullptr;
}

} // namespace

// The menus are reached through replaceable functions; the page's show methods do nothing when the
// matching one is empty.
PlayerScreenServices defaultPlayerScreenServices()
{
    PlayerScreenServices services;
    services.showTrackMenu = [](TrackCommand select, QString kind, TrackOptions options) {
        tarnovelle::showTrackMenu(std::move(select), kind, options);
    };
    services.showResizeMenu = [](std::function<void(VideoAspectRatio)> apply) {
        tarnovelle::showResizeMenu(std::move(apply));
    };
    return services;
}

// The bar's constructor takes the host, so m_host has to stay declared before m_bar: members are
// initialised in the order of their declaration.
PlayerScreenState::PlayerScreenState(const ScreenContext &context, PlayerScreenServices services, QObject *parent)
    : ScreenState(context, parent), m_arguments(context.page ? context.page->arguments() : QVariantMap()),
      m_services(std::move(services)), m_host(new PlayerHost(this)), m_bar(new PlayerBar(m_host, this))
{
    connect(m_host, &PlayerHost::stateReported, this, &PlayerScreenState::onPlayerState);

    m_hideTimer.setSingleShot(true);
    // Each showControls starts these 3 s anew. A key seek is over after 900 + 1000 ms, inside that
    // time; a slider drag can outlast it, and its release shows the controls and restarts the
    // timer.
    m_hideTimer.setInterval(3000);
    connect(&m_hideTimer, &QTimer::timeout, this, [this] {
        // A failed stream's error and its Retry stay until the viewer acts.
        if (!m_seeking && !m_error)
            hideControls();
    });
    m_seekTimer.setSingleShot(true);
    // Each further key seek restarts this wait, so a burst of presses sends one seek. Three
    // presses of 30 s from 60 s reach the host as a single seek to 150 s.
    m_seekTimer.setInterval(900);
    connect(&m_seekTimer, &QTimer::timeout, this, [this] {
        qCInfo(lcPlayer) << "seek to" << wholeSeconds(m_pendingPosition) << "s";
        m_host->seekTo(m_pendingPosition);
        m_settleTimer.start();
    });
    m_settleTimer.setSingleShot(true);
    // Reports are kept off the position for one second after the seek is sent, so that one still
    // carrying the old place cannot pull the slider back.
    m_settleTimer.setInterval(1000);
    connect(&m_settleTimer, &QTimer::timeout, this, [this] {
        m_seeking = false;
        // A paused player sends no further report: the time shown is where the seek went.
        setPosition(m_pendingPosition);
    });

    m_playPause.setDuration(150);
    m_playPause.setStartValue(0.0);
    m_playPause.setEndValue(1.0);
    connect(&m_playPause, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_playPauseProgress = value.toDouble();
        Q_EMIT playPauseProgressChanged();
    });

    // Leaving by closing the window or quitting must not lose the viewer's place.
    connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, &PlayerScreenState::saveAtExit);
}

PlayerScreenState::~PlayerScreenState()
{
    // The timers and the animation call back into this object, so they are silenced before its
    // members are torn down.
    m_hideTimer.stop();
    m_seekTimer.stop();
    m_settleTimer.stop();
    m_playPause.stop();
}

QString PlayerScreenState::title() const
{
    return m_item.stream ? m_item.stream->name : QString();
}

qint64 PlayerScreenState::positionMs() const
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(m_position).count();
}

qint64 PlayerScreenState::durationMs() const
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(m_duration).count();
}

// Reads the arguments, works out the resume point and starts the stream. Each path that leaves
// early returns with m_started still false, so the keys and saveAtExit find nothing to act on.
void PlayerScreenState::firstFrame()
{
    if (m_started)
        return;
    const QVariantMap &arguments = m_arguments;
    const auto leave = [this] { leavePage(); };
    const std::optional<PlaylistPtr> playlist = routeArgument<PlaylistPtr>(arguments, QStringLiteral("playlist"));
    if (!playlist || !*playlist) {
        leave();
        return;
    }
    m_item.playlist = *playlist;
    const std::optional<EpisodePtr> episode = routeArgument<EpisodePtr>(arguments, QStringLiteral("episode"));
    if (auto category = routeArgument<CategoryPtr>(arguments, QStringLiteral("continueToWatch")))
        m_item.continueToWatch = *category;
    m_item.tmdbTitle = textArgument(arguments, QStringLiteral("tmdbTitle"));

    // An episode decides the kind of playback: with one, the stream comes from the episode and
    // "stream" is not read; without one, "stream" must give the item.
    if (episode && *episode) {
        m_item.episode = *episode;
        if (auto series = routeArgument<SeriesPtr>(arguments, QStringLiteral("series")))
            m_item.series = *series;
        m_item.stream = m_item.episode->stream;
        if (!m_item.stream) {
            leave();
            return;
        }
        // Only the episode the series records as the last one watched resumes; the others start.
        const SeriesPtr &series = m_item.series;
        if (series && m_item.episode->season == series->lastSeasonWatched
            && m_item.episode->episodeNumber == series->lastEpisodeWatched)
            m_resumeFraction = series->continueToWatch;
    } else {
        m_item.stream = streamArgument(arguments);
        if (!m_item.stream) {
            leave();
            return;
        }
        m_resumeFraction = m_item.stream->continueToWatch;
    }
    // Only a fraction above 0 and up to 0.9 resumes: 0.4 is kept, while 0.95 counts as nearly
    // watched and starts from the beginning. The test is negated as a whole so that NaN, which
    // fails every comparison, also becomes 0.
    if (!(m_resumeFraction > 0 && m_resumeFraction <= 0.9))
        m_resumeFraction = 0;
    m_resumePending = m_resumeFraction > 0;
    // Shows the resume point before the first report arrives: 0.4 puts the slider at 40.
    setShownPercent(m_resumeFraction * 100);

    buildEpisodeTitle();
    // Needs the label that buildEpisodeTitle has just set or cleared.
    m_bar->setNextEpisode(m_nextEpisodeLabel.has_value());
    runPlayPause(true);
    showControls();
    // Only an account whose status is OK gets the item's address; for any other status the host is
    // given an empty one.
    m_host->setStreamAddress(m_item.playlist->account.status == AccountStatus::OK ? m_item.stream->url : QString());
    // Made this late because it takes m_item, which is complete only now.
    m_subtitles = new SubtitleChoice(m_host, m_item, this);
    connect(m_subtitles, &SubtitleChoice::applied, this, [this] { setSubtitlePanelVisible(false); });
    // Set before the signals, so that whatever reads the properties in answer to them finds a
    // started page.
    m_started = true;
    Q_EMIT titleChanged();
    Q_EMIT nextEpisodeLabelChanged();
    Q_EMIT subtitlePanelChanged();
    Q_EMIT startedChanged();
}

// Finds the episode that follows and words its label. Both results are cleared first, so each
// early return means that no next episode is offered.
void PlayerScreenState::buildEpisodeTitle()
{
    m_nextEpisode = nullptr;
    m_nextEpisodeLabel.reset();
    const EpisodePtr &episode = m_item.episode;
    if (!episode || !m_item.series || !m_item.series->seriesInfo)
        return;
    const SeriesInfo &info = *m_item.series->seriesInfo;
    if (!episode->season || !episode->episodeNumber)
        return;
    // Compares pointers, so only the same episode object matches, not an equal copy. Without a
    // match the index is -1 and the following entry is the first of the list. playNextEpisode
    // searches by the same rule, and the two must stay in step or the label would name another
    // episode than the one that opens.
    const auto found = std::find(info.episodes.begin(), info.episodes.end(), episode);
    const qsizetype index = found == info.episodes.end() ? -1 : qsizetype(found - info.episodes.begin());
    const qsizetype followingIndex = index + 1;
    const EpisodePtr following =
        followingIndex < qsizetype(info.episodes.size()) ? info.episodes[std::size_t(followingIndex)] : nullptr;
    const std::vector<EpisodePtr> season = episodesOfSeason(info, *episode->season);
    if (!following || season.empty() || !season.back()->episodeNumber)
        return;
    const qint64 number = *episode->episodeNumber;
    const auto numberText = [](const std::optional<qint64> &n) { return n ? QString::number(*n) : QString(); };
    // The season's last entry marks its end. If that is number 10, episode 9 gets "Episode 10 - "
    // and the title. Episode 10 gets "Season 2 - " and the title when its season is 1 and the list
    // of seasons holds 2; otherwise there is no next episode.
    if (number < *season.back()->episodeNumber) {
        m_nextEpisode = following;
        QString label = QStringLiteral("Episode ") + numberText(following->episodeNumber);
        if (following->title)
            label += QStringLiteral(" - ") + *following->title;
        m_nextEpisodeLabel = label;
    } else if (std::find(info.seasons.begin(), info.seasons.end(), *episode->season + 1) != info.seasons.end()) {
        m_nextEpisode = following;
        m_nextEpisodeLabel = following->title
            ? QStringLiteral("Season ") + numberText(following->season) + QStringLiteral(" - ") + *following->title
            : QStringLiteral("Episode ") + numberText(following->episodeNumber);
    }
}

void PlayerScreenState::leavePage()
{
    // Only the top page leaves: a late timer must not close the page above it.
    Navigator *nav = navigator();
    if (nav && page() && nav->currentPage() == page())
        nav->pop();
}

// Volume and completion are handled at once; the rest of a report waits for the next turn of the
// event loop.
void PlayerScreenState::onPlayerState(const PlayerStateReport &report)
{
    if (m_volume != report.volume) {
        m_volume = report.volume;
        Q_EMIT volumeChanged();
    }
    if (report.completed) {
        // Completion may be reported again while the page is on its way out; it must not save or
        // move on twice.
        if (m_finished || m_replaced)
            return;
        if (m_nextEpisode)
            playNextEpisode();
        else
            finishPlayback();
        return;
    }
    // The report is copied because the reference may not outlive this call. With this object as
    // the context, Qt drops the call if the page is destroyed first.
    QTimer::singleShot(0, this, [this, report] { applyReport(report); });
}

void PlayerScreenState::applyReport(const PlayerStateReport &report)
{
    // A stream that fails before it has a duration must still show its error and the retry.
    // The error stands until the stream buffers or plays again (a retry, a play from the
    // start): the failed player's later reports (the stored volume applied, its position) do
    // not take it back.
    const bool error = report.errorSeen || (m_error && !report.buffering && !report.playing);
    if (m_error != error) {
        m_error = error;
        Q_EMIT errorShownChanged();
        // The error shows in the bar, over a black picture: the bar comes back to show it.
        if (m_error && !m_controlsVisible)
            showControls();
        // The hide waits while an error shows: once it has gone the controls hide in their time.
        if (!m_error && m_controlsVisible && !m_hideTimer.isActive())
            m_hideTimer.start();
        updatePauseSign();
    }
    m_bar->setErrorShown(m_error);
    const qint64 durationSeconds = wholeSeconds(report.duration);
    // Until the length is known to be at least a whole second, the resume seek, position and play
    // state all wait.
    if (durationSeconds < 1)
        return;
    // The resume seek needs a known length, so it goes out with the first report that has one, and
    // only once. The flag is set even with nothing to resume, since the pause sign waits for it.
    if (!m_resumed) {
        if (m_resumeFraction > 0)
            m_host->seekToPercent(m_resumeFraction * 100);
        m_resumed = true;
    }
    setDuration(report.duration);
    if (!m_seeking) {
        setPosition(report.position);
        // Keeps the base for key seeks at the playing position, so that the next press counts from
        // there.
        m_pendingPosition = report.position;
        setShownPercent(report.percent);
        // The resume point holds until a report shows playback got there.
        const qint64 target = qint64(double(durationSeconds) * m_resumeFraction);
        // For 3600 s and a fraction of 0.4 the target is 1440, and 1439 already counts as arrived.
        // The second of slack allows for positions cut to whole seconds.
        if (m_resumePending && wholeSeconds(report.position) >= target - 1)
            m_resumePending = false;
        // Said once: playback has moved on from where it opened, so there is a place to keep.
        if (!m_positionLogged && report.playing && wholeSeconds(report.position) >= 1) {
            m_positionLogged = true;
            qCInfo(lcPlayer) << "playback position" << wholeSeconds(report.position) << "s";
        }
    }
    if (report.playing != m_playing) {
        m_playing = report.playing;
        qCInfo(lcPlayer) << "playback" << (m_playing ? "playing" : "paused");
        updatePauseSign();
    }
    // Runs for each report that gets this far; runPlayPause returns at once when the animation is
    // already there or on its way.
    runPlayPause(report.playing);
}

void PlayerScreenState::setPosition(TimeSpan position)
{
    if (position == m_position)
        return;
    m_position = position;
    Q_EMIT positionChanged();
}

void PlayerScreenState::setDuration(TimeSpan duration)
{
    if (duration == m_duration)
        return;
    m_duration = duration;
    Q_EMIT durationChanged();
}

void PlayerScreenState::setShownPercent(double percent)
{
    if (percent == m_shownPercent)
        return;
    m_shownPercent = percent;
    Q_EMIT shownPercentChanged();
}

// Runs the icon's animation towards 1 for playing or 0 for paused. Turned round in mid-run, it
// goes back from where it is: at 0.6 it falls from 0.6 instead of jumping to 1 first. Started from
// rest, a backward run begins at the end value.
void PlayerScreenState::runPlayPause(bool forward)
{
    const auto direction = forward ? QAbstractAnimation::Forward : QAbstractAnimation::Backward;
    if (m_playPause.direction() == direction && (m_playPause.state() == QAbstractAnimation::Running
                                                 || m_playPauseProgress == (forward ? 1.0 : 0.0)))
        return;
    m_playPause.setDirection(direction);
    if (m_playPause.state() != QAbstractAnimation::Running)
        m_playPause.start();
}

void PlayerScreenState::setControlsVisible(bool visible)
{
    if (m_controlsVisible == visible)
        return;
    m_controlsVisible = visible;
    Q_EMIT controlsVisibleChanged();
    updatePauseSign();
}

// Worked out from several fields, so code that changes the controls' visibility, the play state or
// the error has to call it again.
void PlayerScreenState::updatePauseSign()
{
    // Playing is known from the first report with a duration; a failed stream shows its error.
    const bool shown = !m_controlsVisible && m_resumed && !m_playing && !m_error;
    if (shown == m_pauseSignShown)
        return;
    m_pauseSignShown = shown;
    Q_EMIT pauseSignShownChanged();
}

void PlayerScreenState::showControls()
{
    setControlsVisible(true);
    // The controls now show for this: a volume key sets its level again after it.
    m_bar->setVolumeShown(false);
    // Starting a running timer restarts it, so each call gives the controls their full time again,
    // even when they already show.
    m_hideTimer.start();
}

void PlayerScreenState::hideControls()
{
    m_hideTimer.stop();
    setControlsVisible(false);
    // Leaving the bar also forgets the pressed button, which select waits for.
    m_bar->leave();
    m_bar->setVolumeShown(false);
}

void PlayerScreenState::setSubtitlePanelVisible(bool visible)
{
    if (m_subtitlePanelVisible == visible)
        return;
    m_subtitlePanelVisible = visible;
    qCInfo(lcPlayer) << (visible ? "subtitle panel shown" : "subtitle panel hidden");
    // Closing the panel ends its search, whose text would otherwise arrive unasked.
    if (!visible && subtitlePanel())
        subtitlePanel()->abandonSearch();
    Q_EMIT subtitlePanelVisibleChanged();
}

void PlayerScreenState::setFullScreenFlag(bool full)
{
    if (m_fullScreen == full)
        return;
    m_fullScreen = full;
    Q_EMIT fullScreenChanged();
}

// Adds to the pending position, not the one last reported, so that presses made before the seek is
// sent add up. repeatStep comes from a held key and makes the jumps longer.
void PlayerScreenState::seekBySeconds(int seconds, int repeatStep)
{
    m_seeking = true;
    // The viewer's own choice replaces the resume point, so fractionToSave now follows the percent
    // shown.
    m_resumePending = false;
    // Integer halves: steps 1 to 3 give 1, step 4 gives 2 and step 10 gives 5, which turns 30 s
    // into 150 s.
    const qint64 factor = repeatStep <= 1 ? 1 : repeatStep / 2;
    qint64 pending = wholeSeconds(m_pendingPosition) + qint64(seconds) * factor;
    // Kept within the stream: a seek before the start or past the end means nothing.
    const qint64 durationSeconds = wholeSeconds(m_duration);
    // With 100 s in all, 90 + 30 stops at 100. While the length is unknown (0), only the lower
    // limit holds.
    pending = std::max<qint64>(0, durationSeconds > 0 ? std::min(pending, durationSeconds) : pending);
    m_pendingPosition = std::chrono::seconds(pending);
    const double percent = double(pending) * 100.0 / double(durationSeconds);
    // A length of 0 makes the division infinite or NaN; the percent shown then stays as it was.
    if (std::isfinite(percent))
        setShownPercent(std::clamp(percent, 0.0, 100.0));
    applyPendingSeek();
    showControls();
}

void PlayerScreenState::applyPendingSeek()
{
    // An earlier seek may still be settling. Its timer would clear m_seeking before this seek is
    // sent, and the next report would overwrite the pending position.
    m_settleTimer.stop();
    m_seekTimer.start();
}

// Only moves what is shown; the host hears nothing until the release. At 25 on a 200 s stream the
// pending position is 50 s. Without a known length the slider's value cannot become a time, so
// both stay unchanged.
void PlayerScreenState::sliderDragged(double value)
{
    m_seeking = true;
    m_resumePending = false;
    const qint64 durationSeconds = wholeSeconds(m_duration);
    if (durationSeconds >= 1) {
        setShownPercent(std::clamp(value, 0.0, 100.0));
        m_pendingPosition = std::chrono::seconds(qint64(double(durationSeconds) * m_shownPercent / 100.0));
    }
}

void PlayerScreenState::sliderReleased(double value)
{
    m_seeking = false;
    m_resumePending = false;
    showControls();
    // Sent at once and as a percent, without the wait that key seeks have.
    m_host->seekToPercent(std::clamp(value, 0.0, 100.0));
}

void PlayerScreenState::playOrPause()
{
    m_host->playOrPause();
    showControls();
}

void PlayerScreenState::tap()
{
    playOrPause();
}

void PlayerScreenState::stopAndPlay()
{
    showControls();
    // A seek still to be sent would take the new playback away from its start.
    m_seekTimer.stop();
    m_settleTimer.stop();
    m_seeking = false;
    // The next key seek counts from the start as well, even before a new report arrives.
    m_pendingPosition = TimeSpan(0);
    // The viewer chose the start: what is saved follows playback from there.
    m_resumePending = false;
    m_host->stopAndPlay();
}

void PlayerScreenState::restart()
{
    m_host->restart();
}

void PlayerScreenState::showVideoTrackMenu()
{
    showTrackMenu(TrackKind::Video, QStringLiteral("video"), m_host->videoTracks());
}

void PlayerScreenState::showAudioTrackMenu()
{
    showTrackMenu(TrackKind::Audio, QStringLiteral("audio"), m_host->audioTracks());
}

void PlayerScreenState::showTrackMenu(TrackKind kind, const QString &label, const TrackListModel *tracks)
{
    if (!m_services.showTrackMenu)
        return;
    // Remembered so that closeOwnMenu can take the menu away when playback ends.
    m_menuOpened = true;
    m_services.showTrackMenu(m_host->trackCommand(kind), label, tracks->options());
}

void PlayerScreenState::showSubtitlePanel()
{
    // The panel is made visible before it is told to take the focus. It does not exist until
    // firstFrame has made the subtitle choice.
    setSubtitlePanelVisible(true);
    if (subtitlePanel())
        sendKey(subtitlePanel(), KeySlot::Refocus);
}

void PlayerScreenState::hideSubtitlePanel()
{
    setSubtitlePanelVisible(false);
}

void PlayerScreenState::showResizeMenu()
{
    if (!m_services.showResizeMenu)
        return;
    m_menuOpened = true;
    // The menu may outlive the host, so the callback holds a guarded pointer and does nothing once
    // the host is gone.
    m_services.showResizeMenu([host = QPointer<PlayerHost>(m_host)](VideoAspectRatio mode) {
        if (host)
            host->setAspectRatio(mode);
    });
}

void PlayerScreenState::setVolume(double volume)
{
    // m_volume is not touched here: it changes when the host reports the new level, and
    // volumeChanged goes out then.
    m_host->setVolume(std::clamp(volume, 0.0, 100.0));
    showControls();
}

void PlayerScreenState::toggleFullScreen()
{
    // Both calls work from the flag's old value, so the host has to be told before the flag is
    // turned.
    m_host->setFullScreen(!m_fullScreen);
    setFullScreenFlag(!m_fullScreen);
}

void PlayerScreenState::closeOwnMenu()
{
    // A menu this page opened acts on its playback: it goes when the playback does.
    if (m_menuOpened && OptionMenuController::instance().isOpen())
        OptionMenuController::instance().close();
    m_menuOpened = false;
}

double PlayerScreenState::fractionToSave() const
{
    // Leaving while the stream is still on its way to the resume point would otherwise save an
    // early position, perhaps 0, over the stored place. With 0.4 pending, 0.4 is saved again; once
    // it has been reached, a shown 55 saves 0.55.
    return m_resumePending ? m_resumeFraction : m_shownPercent / 100.0;
}

// Saves, announces the end and closes the page shortly after. The progress is stored before exited
// goes out, so listeners can rely on it, and m_finished is set by then, so a listener that calls
// back in changes nothing.
void PlayerScreenState::finishPlayback()
{
    if (m_finished)
        return;
    saveWatchProgress(fractionToSave());
    m_finished = true;
    closeOwnMenu();
    Q_EMIT exited();
    if (m_fullScreen)
        m_host->setFullScreen(false);
    // If another page has come on top within these 100 ms, leavePage does nothing.
    QTimer::singleShot(100, this, [this] { leavePage(); });
}

void PlayerScreenState::saveAtExit()
{
    // Before the start there is no progress to keep, and a finished page has already saved its
    // own.
    if (!m_started || m_finished || m_replaced)
        return;
    m_finished = true;
    saveWatchProgress(fractionToSave());
}

void PlayerScreenState::saveWatchProgress(double fraction)
{
    // The namespace is needed: inside the class the plain name finds this method instead of the
    // free function.
    tarnovelle::saveWatchProgress(store(), m_item, m_nextEpisode, fraction);
}

// Opens the following episode in place of this page. Without series details, or when this page is
// not the top one, it does nothing.
void PlayerScreenState::playNextEpisode()
{
    Navigator *nav = navigator();
    const SeriesPtr &series = m_item.series;
    if (m_finished || m_replaced || !series || !series->seriesInfo || !nav || !page() || nav->currentPage() != page())
        return;
    const auto &episodes = series->seriesInfo->episodes;
    const auto found = std::find(episodes.begin(), episodes.end(), m_item.episode);
    const auto next = found == episodes.end() ? episodes.begin() : std::next(found);
    if (next == episodes.end())
        return;
    // From here on, completion reports and saveAtExit leave this page alone.
    m_replaced = true;
    closeOwnMenu();
    m_hideTimer.stop();
    // A seek still waiting would otherwise reach the host of a page that is being replaced.
    m_seekTimer.stop();
    // The keys are those firstFrame reads on the new page. The optional ones are added only when
    // this page had them, so they carry on from episode to episode.
    QVariantMap arguments{{QStringLiteral("episode"), QVariant::fromValue(*next)},
                          {QStringLiteral("series"), routeValue(series)},
                          {QStringLiteral("playlist"), routeValue(m_item.playlist)}};
    if (m_item.continueToWatch)
        arguments.insert(QStringLiteral("continueToWatch"), QVariant::fromValue(m_item.continueToWatch));
    if (m_item.tmdbTitle)
        arguments.insert(QStringLiteral("tmdbTitle"), *m_item.tmdbTitle);
    nav->replace(QStringLiteral("/series/play"), arguments);
}

} // namespace tarnovelle
