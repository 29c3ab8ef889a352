/*
 * Runs the controls laid over the live picture: which channel and programme they show, when they
 * hide, and what keys and pointer do. Session changes arrive in follow, which adopts the session's
 * channel, rebuilds that channel's timeline and brings the details and the banner up to date. Key
 * presses move the shown channel at once, but the stream is asked to switch only when the channel
 * timer runs out. The programme index points into the current timeline and changes through
 * announce, which tells the banner, the details and the listeners together. Open details take over
 * left, right and select, and block channel moves and the controls.
 */
#include "livetv/live_channel_overlay_state.h"

#include "catalog/epg_timeline.h"
#include "catalog/playlist_preference_ops.h"
#include "catalog/store_queries.h"
#include "livetv/logging.h"
#include "player/player_menus.h"
#include "views/option_menu_controller.h"

#include <QPointer>

namespace tarnovelle {

namespace {

// Decides whether a rebuilt timeline may keep the programme index. Stop time, title and the dummy
// mark are compared besides the programme's own equality, and lists of different length are never
// the same.
bool sameDay(const EpgProgrammeList &a, const EpgProgrammeList &b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const EpgProgramme &x, const EpgProgramme &y) {
        return x == y && x.stop == y.stop && x.title == y.title && x.dummy == y.dummy;
    });
}

// Gives the first match by the programme's own equality, or -1; callers must handle -1 before
// using it as an index.
int indexOf(const EpgProgrammeList &programmes, const EpgProgramme &programme)
{
    for (size_t i = 0; i < programmes.size(); ++i)
        if (programmes[i] == programme)
            return int(i);
    return -1;
}

} // namespace

LiveChannelOverlayState::LiveChannelOverlayState(CatalogStore &store, const LiveSession &session,
                                                 QPointer<PlayerHost> player, QObject *parent)
    : QObject(parent), m_store(store), m_session(session), m_player(std::move(player)), m_banner(session)
{
    connect(&session, &LiveSession::fullScreenChanged, this, &LiveChannelOverlayState::fullScreenChanged);
    connect(&session, &LiveSession::windowFullScreenChanged, this, &LiveChannelOverlayState::windowFullScreenChanged);
    connect(&session, &LiveSession::volumeChanged, this, &LiveChannelOverlayState::volumeChanged);
    // Both signals can change the programmes without moving the selected position, so they ask for
    // a rebuild outright.
    for (auto changed : {&LiveSession::channelsChanged, &LiveSession::categoryTimelineChanged})
        connect(&session, changed, this, [this] { follow(Change::Programmes); });
    connect(&session, &LiveSession::selectedChannelChanged, this, [this] { follow(Change::Other); });
    connect(&session, &LiveSession::fullScreenChanged, this, [this] { follow(Change::FullScreen); });
    connect(&session, &LiveSession::playingProgrammeChanged, this, [this] { follow(Change::Replay); });
    for (QTimer *timer : {&m_hideTimer, &m_channelTimer}) {
        timer->setSingleShot(true);
        timer->setTimerType(Qt::PreciseTimer);
    }
    m_hideTimer.setInterval(hideDelayMs);
    m_channelTimer.setInterval(channelSwitchDelayMs);
    connect(&m_hideTimer, &QTimer::timeout, this, &LiveChannelOverlayState::hideOverlayControls);
    connect(&m_channelTimer, &QTimer::timeout, this, [this] {
        // Copied first, because a listener may start another switch and overwrite the pending
        // position during the signal.
        const int position = m_pendingPosition;
        qCInfo(lcLiveTv) << "live overlay: switching to channel index" << position;
        Q_EMIT channelIndexChosen(position);
    });
    connect(&m_details, &ProgrammeDetailsState::playRequested, this, [this] {
        if (const EpgProgramme *programme = programmeAtIndex())
            Q_EMIT playProgrammeRequested(*programme);
    });
    connect(&m_details, &ProgrammeDetailsState::closeRequested, this, [this] { setDetailsOpen(false); });
    connect(&m_banner, &ChannelBannerState::fullScreenRequested, this, &LiveChannelOverlayState::fullScreenRequested);
    connect(&m_banner, &ChannelBannerState::menuRequested, this, &LiveChannelOverlayState::openMenu);
    connect(&m_banner, &ChannelBannerState::volumeChosen, this, &LiveChannelOverlayState::chooseVolume);
    // A programme step restarts the hide timer, the banner's own arrows' steps too.
    connect(&m_banner, &ChannelBannerState::programmeStepped, this, [this] {
        if (m_controlsShown)
            restartHideTimer();
    });
}

LiveChannelOverlayState::~LiveChannelOverlayState()
{
    // No timeout may arrive once teardown has begun, and the banner is ended while the session it
    // was built on is still referenced.
    m_hideTimer.stop();
    m_channelTimer.stop();
    m_banner.end();
}

QCoro::Task<bool> LiveChannelOverlayState::keyUp(int)
{
    moveChannel(-1);
    co_return true;
}

QCoro::Task<bool> LiveChannelOverlayState::keyDown(int)
{
    moveChannel(1);
    co_return true;
}

QCoro::Task<bool> LiveChannelOverlayState::keyLeft(int)
{
    stepProgramme(-1);
    co_return true;
}

QCoro::Task<bool> LiveChannelOverlayState::keyRight(int)
{
    stepProgramme(1);
    co_return true;
}

QCoro::Task<bool> LiveChannelOverlayState::keySelect()
{
    select();
    co_return true;
}

QCoro::Task<bool> LiveChannelOverlayState::keyLongSelect()
{
    // The controls go first, so the menu does not open over them; without a valid position there
    // is no channel and no menu opens.
    hideOverlayControls();
    showLiveOptionMenu(shownChannel());
    co_return true;
}

QCoro::Task<BackAnswer> LiveChannelOverlayState::keyBack()
{
    // The answer is Stay in each case: leaving full screen is asked for by signal inside back, not
    // by the caller going back.
    back();
    co_return BackAnswer::Stay;
}

void LiveChannelOverlayState::follow(Change change)
{
    // A run of up and down presses keeps its own place until the stream follows it.
    bool rebuild = change == Change::Programmes;
    // With the session on 3 and two presses down, the position is 5 while the timer runs, and a
    // change reported meanwhile does not pull it back to 3. Once the session selects 5 the two
    // agree and nothing is rebuilt here.
    if (!m_channelTimer.isActive() && m_session.selectedPosition() != m_position) {
        m_position = m_session.selectedPosition();
        Q_EMIT channelPositionChanged();
        rebuild = true;
    }
    const std::optional<EpgProgramme> &replayed = m_session.playingProgramme();
    if (rebuild && positionValid()) {
        // Copied because buildTimeline replaces the list. If the day turns out the same, the index
        // stays on the programme the user had stepped to.
        const EpgProgrammeList before = m_timeline.programmes;
        buildTimeline();
        // New programmes (another channel, or its EPG arrived): the index goes to the one on now.
        if (!sameDay(before, m_timeline.programmes)) {
            // A replayed programme found in the new day wins over the one on air; -1 means that it
            // belongs to another channel's day or that nothing is replayed.
            const int playing = replayed ? indexOf(m_timeline.programmes, *replayed) : -1;
            if (playing >= 0)
                announce(playing);
            else
                selectCurrentProgramme();
        }
    }
    // Entering full screen shows the controls even if nothing was pressed. The programme is
    // selected again afterwards, because showOverlayControls does that only when the controls were
    // hidden.
    if (change == Change::FullScreen && fullScreen() && positionValid()) {
        buildTimeline();
        showOverlayControls();
        selectCurrentProgramme();
        m_controlsForKeys = true;
    }
    if (change == Change::FullScreen && !fullScreen())
        setDetailsOpen(false);
    if (change == Change::Replay) {
        // A replayed programme that is not in the timeline gives -1, which is raised to 0, the
        // day's first programme.
        if (replayed)
            announce(std::max(0, indexOf(m_timeline.programmes, *replayed)));
        else
            selectCurrentProgramme();   // the replay gave way to the live channel
    }
    // The details and the banner are refreshed on every change, whatever its kind. The three shown
    // states below are compared with their last values, so their signals go out only on a real
    // change.
    refreshDetails();
    updateBanner();
    if (bannerShown() != m_bannerShown) {
        m_bannerShown = bannerShown();
        Q_EMIT bannerShownChanged();
    }
    if (stripShown() != m_stripShown) {
        m_stripShown = stripShown();
        Q_EMIT stripShownChanged();
    }
    if (detailsPanelShown() != m_detailsPanelShown) {
        m_detailsPanelShown = detailsPanelShown();
        Q_EMIT detailsPanelShownChanged();
    }
}

ChannelPtr LiveChannelOverlayState::shownChannel() const
{
    return positionValid() ? m_session.channels()[size_t(m_position)] : nullptr;
}

// The pointer leads into the timeline's list and is valid only until the next buildTimeline, so
// callers use it at once or copy the programme.
const EpgProgramme *LiveChannelOverlayState::programmeAtIndex() const
{
    if (m_programmeIndex < 0 || m_programmeIndex >= int(m_timeline.programmes.size()))
        return nullptr;
    return &m_timeline.programmes[size_t(m_programmeIndex)];
}

void LiveChannelOverlayState::buildTimeline()
{
    const ChannelPtr channel = shownChannel();
    // Without a valid position the previous timeline stays as it was.
    if (!channel)
        return;
    ChannelTimelineOptions options;
    options.account = m_session.playlist() ? &m_session.playlist()->account : nullptr;
    m_timeline = buildChannelTimeline(*m_session.categoryTimeline(), true, channel->epg_channel_id, channel->shift, options);
}

void LiveChannelOverlayState::announce(int index)
{
    // The index is stored before anyone is told, since refreshDetails and listeners read the
    // programme through it.
    m_programmeIndex = index;
    m_banner.followAnnouncement(index);
    refreshDetails();
    Q_EMIT programmeIndexAnnounced(index);
}

void LiveChannelOverlayState::selectCurrentProgramme()
{
    // A replayed programme keeps the index on its own channel's day; another channel shows
    // the programme on air.
    if (m_session.playingProgramme() && indexOf(m_timeline.programmes, *m_session.playingProgramme()) >= 0)
        return;
    announce(findCurrentProgramme(m_timeline).first);
}

void LiveChannelOverlayState::showOverlayControls()
{
    // Open details keep the controls away, so pointer moves cannot bring them up over the panel.
    if (m_detailsOpen)
        return;
    // Only the change from hidden to shown returns to the current programme. When the controls are
    // already up, just the timer restarts, and a programme the user stepped to stays selected.
    if (!m_controlsShown) {
        setControlsShown(true);
        selectCurrentProgramme();
        updateBanner();
    }
    restartHideTimer();
}

void LiveChannelOverlayState::restartHideTimer()
{
    // One timer, started again: the controls hide 4 s after the last reason to show them.
    m_hideTimer.start();
    m_controlsForKeys = true;
}

// Serves as the hide timer's timeout too. Stopping the timer matters for the other callers, whose
// hide would otherwise be followed by a late second one.
void LiveChannelOverlayState::hideOverlayControls()
{
    m_hideTimer.stop();
    setControlsShown(false);
    m_controlsForKeys = false;
    updateBanner();
}

void LiveChannelOverlayState::setControlsShown(bool shown)
{
    if (shown == m_controlsShown)
        return;
    m_controlsShown = shown;
    qCInfo(lcLiveTv) << (shown ? "live overlay: controls shown" : "live overlay: controls hidden");
    Q_EMIT controlsShownChanged();
}

void LiveChannelOverlayState::setDetailsOpen(bool open)
{
    if (open == m_detailsOpen)
        return;
    m_detailsOpen = open;
    if (open)
        qCInfo(lcLiveTv) << "live overlay: details of programme" << m_programmeIndex;
    // The panel's contents are refreshed before the signal, so a view that opens on it finds the
    // right programme.
    refreshDetails();
    Q_EMIT detailsOpenChanged();
}

void LiveChannelOverlayState::setPlayFocused(bool focused)
{
    if (focused == m_playFocused)
        return;
    m_playFocused = focused;
    refreshDetails();
    Q_EMIT playFocusedChanged();
}

void LiveChannelOverlayState::refreshDetails()
{
    // While the panel is not shown it gets no programme, so a closed panel holds no stale one.
    const EpgProgramme *programme = m_detailsOpen && detailsPanelShown() ? programmeAtIndex() : nullptr;
    // With no valid position of its own the overlay falls back to the channel the session has
    // selected.
    m_details.show(shownChannel() ? shownChannel() : m_session.selectedChannel(),
                   programme ? std::optional<EpgProgramme>(*programme) : std::nullopt,
                   m_playFocused ? ProgrammeDetailsState::Button::Play : ProgrammeDetailsState::Button::Close);
}

void LiveChannelOverlayState::updateBanner()
{
    // Hiding ends the banner, so the next showing goes through start again and not through update.
    if (!bannerShown()) {
        if (m_banner.started())
            m_banner.end();
        return;
    }
    // A banner that came while the channel's day was empty starts over once it has programmes.
    if (!m_banner.started() || (!m_banner.following() && !m_timeline.programmes.empty()))
        m_banner.start(m_controlsShown, m_programmeIndex, shownChannel(), m_timeline.programmes);
    else
        m_banner.update(m_controlsShown, m_programmeIndex, shownChannel(), m_timeline.programmes);
}

void LiveChannelOverlayState::scheduleChannelSwitch(int position)
{
    m_pendingPosition = position;
    // Each press restarts the single timer, so a quick run of presses gives one switch, to the
    // last position.
    m_channelTimer.start();
}

void LiveChannelOverlayState::moveChannel(int delta)
{
    if (m_detailsOpen)
        return;
    const int count = int(m_session.channels().size());
    // The position may be -1 when no channel is selected: down then goes to 0 and up does nothing.
    const bool canMove = delta < 0 ? m_position >= 0 : m_position < count - 1;
    if (canMove) {
        // At position 0, up gives -1, which is clamped back to 0, so only the controls appear. The
        // inner max keeps the upper bound from falling below the lower one when the list is empty.
        const int next = std::clamp(m_position + delta, 0, std::max(0, count - 1));
        if (next != m_position) {
            // The timer must run before the position changes: follow takes the session's position
            // whenever the timer is idle, and would undo the press if the signal below led to it.
            scheduleChannelSwitch(next);
            m_position = next;
            Q_EMIT channelPositionChanged();
            buildTimeline();
            selectCurrentProgramme();
            refreshDetails();
            updateBanner();
        }
    }
    // Reached even at either end of the list, so a press that cannot move still shows the controls
    // or keeps them up.
    showOverlayControls();
}

void LiveChannelOverlayState::stepProgramme(int delta)
{
    if (m_detailsOpen) {
        // In the details left goes to Play and right to Close; the programme itself stays.
        setPlayFocused(delta < 0);
        return;
    }
    const int count = int(m_timeline.programmes.size());
    const int next = m_programmeIndex + delta;
    // The first press with hidden controls only shows them. With 12 programmes and index 11, right
    // gives 12, which is out of range, so the index stays and only the hide timer restarts.
    if (m_controlsShown && count > 0 && next >= 0 && next < count) {
        announce(next);
        restartHideTimer();
    }
    if (!m_controlsShown)
        showOverlayControls();
    else
        restartHideTimer();
}

void LiveChannelOverlayState::select()
{
    if (m_detailsOpen) {
        // Select closes the details with either button; Play additionally asks for the programme
        // first, while the index still points to it.
        if (m_playFocused) {
            if (const EpgProgramme *programme = programmeAtIndex())
                Q_EMIT playProgrammeRequested(*programme);
        }
        setDetailsOpen(false);
        m_controlsForKeys = false;
        return;
    }
    const EpgProgramme *programme = programmeAtIndex();
    const ChannelPtr channel = shownChannel() ? shownChannel() : m_session.selectedChannel();
    // The day's first programme never opens the details this way.
    if (m_controlsShown && m_programmeIndex > 0 && programme && channel
        && isCatchupAvailable(*programme, channel->tv_archive_duration)) {
        // The details take the place of the controls, so the timer is stopped and the controls are
        // hidden along with it.
        m_hideTimer.stop();
        setDetailsOpen(true);
        hideOverlayControls();
        return;
    }
    // With nothing to replay, select just toggles the controls.
    if (!m_controlsShown)
        showOverlayControls();
    else
        hideOverlayControls();
}

void LiveChannelOverlayState::back()
{
    // Back leaves full screen only when nothing is laid over the picture; otherwise one press
    // closes both the details and the controls and stays.
    if (!m_detailsOpen && !m_controlsShown) {
        Q_EMIT fullScreenRequested(false, false);
        return;
    }
    setDetailsOpen(false);
    m_controlsForKeys = false;
    hideOverlayControls();
}

void LiveChannelOverlayState::showLiveOptionMenu(ChannelPtr channel)
{
    if (!channel || !m_session.playlist())
        return;
    qCInfo(lcLiveTv) << "live overlay: option menu for channel" << channel->stream_id;
    // The entries run later, when this object or the player may be gone, so they hold guarded
    // pointers and test them when picked.
    QPointer<LiveChannelOverlayState> self(this);
    QList<MenuAction> entries;
    entries.append(MenuAction{channel->favorite ? QStringLiteral("Remove from") + QStringLiteral(" favorites")
                                                : QStringLiteral("Add to") + QStringLiteral(" favorites"),
                              [self, channel] {
                                  if (self)
                                      self->toggleLiveFavourite(channel);
                              }});
    const QPointer<PlayerHost> player = m_player;
    // Stands in for each track list when there is no player, so the references below stay bound to
    // something for the length of this method.
    const TrackOptions none;
    const TrackOptions &videoTracks = player ? player->videoTracks()->options() : none;
    const TrackOptions &audioTracks = player ? player->audioTracks()->options() : none;
    const TrackOptions &subtitleTracks = player ? player->subtitleTracks()->options() : none;
    auto trackEntry = [&](const QString &kind, const TrackOptions &options, TrackKind trackKind) {
        // The options are copied into the entry, as the references do not outlast this call. The
        // command is fetched from the player only when the entry is picked.
        entries.append(MenuAction{QStringLiteral("Select ") + kind + QStringLiteral(" track"), [player, kind, options, trackKind] {
                                      showTrackMenu(player ? player->trackCommand(trackKind) : TrackCommand(), kind, options);
                                  }});
    };
    // A kind of track gets an entry only from two tracks up, as with one there is nothing to
    // choose.
    if (videoTracks.size() > 1)
        trackEntry(QStringLiteral("video"), videoTracks, TrackKind::Video);
    if (audioTracks.size() > 1)
        trackEntry(QStringLiteral("audio"), audioTracks, TrackKind::Audio);
    if (subtitleTracks.size() > 1)
        trackEntry(QStringLiteral("subtitle"), subtitleTracks, TrackKind::Subtitle);
    entries.append(MenuAction{QStringLiteral("Resize video"), [player] {
                                  showResizeMenu([player](VideoAspectRatio mode) {
                                      if (player)
                                          player->setAspectRatio(mode);
                                  });
                              }});
    if (fullScreen()) {
        entries.append(MenuAction{QStringLiteral("Exit fullscreen"), [self] {
                                      if (!self)
                                          return;
                                      // Back may leave full screen already, which the session shows.
                                      const bool full = self->fullScreen();
                                      // The state is read before this call: if back leaves full
                                      // screen at once, reading it afterwards would give false and
                                      // the request below would enter full screen again. Back may
                                      // also lead to this object's end, hence the second test.
                                      self->back();
                                      if (self)
                                          Q_EMIT self->fullScreenRequested(!full, !full);
                                  }});
    }
    openOptionMenu(std::move(entries), channel->name);
}

QCoro::Task<void> LiveChannelOverlayState::toggleLiveFavourite(ChannelPtr channel)
{
    // The playlist and the channel are held by this coroutine itself, so both outlast the waits
    // even if the session moves to another playlist.
    const PlaylistPtr playlist = m_session.playlist();
    if (!channel || !playlist)
        co_return;
    QPointer<LiveChannelOverlayState> self(this);
    // The Favorites category from the playlist's whole list: the shown list lacks it once hidden.
    CategoryList categories;
    try {
        QCoro::Task<CategoryList> loading = loadCategoriesOfType(m_store, playlist, false, ContentType::channels);
        categories = co_await std::move(loading);
    } catch (const std::exception &error) {
        qCWarning(lcLiveTv) << "live overlay: channel categories not loaded:" << error.what();
        co_return;
    }
    // The store is reached through this object, so its existence must be confirmed after the wait
    // before going on.
    if (!self)
        co_return;
    CategoryPtr favourites;
    for (const CategoryPtr &category : categories) {
        if (category && category->category_id == kFavouritesCategoryId) {
            favourites = category;
            break;
        }
    }
    if (!favourites) {
        qCWarning(lcLiveTv) << "live overlay: the playlist has no Favorites category, favourite unchanged";
        co_return;
    }
    // Read after the categories have loaded, so it turns round the state the channel has at that
    // moment, not the one when the menu opened.
    const bool flag = !channel->favorite;
    try {
        QCoro::Task<void> setting = setItemFavourite(m_store, playlist->preferences.forType(ContentType::channels),
                                                     favourites, flag, channel);
        co_await std::move(setting);
    } catch (const std::exception &error) {
        qCWarning(lcLiveTv) << "live overlay: favourite not stored:" << error.what();
        co_return;
    }
    qCInfo(lcLiveTv) << "live overlay: channel" << channel->stream_id << (flag ? "added to" : "removed from")
                     << "favorites";
    // By now the favourite is stored, so a missing overlay costs only the signal.
    if (self)
        Q_EMIT self->favouriteChanged(channel);
}

void LiveChannelOverlayState::pointerEntered()
{
    // Entering while the controls are up does not restart the hide timer; only a real move does.
    if (!m_controlsShown)
        showOverlayControls();
}

void LiveChannelOverlayState::pointerMoved(double x, double y)
{
    // A redrawn scene repeats the pointer's place without a move.
    const QPointF place(x, y);
    // Without this test a still pointer would restart the hide timer with each redraw, and the
    // controls would never hide.
    if (m_pointer && *m_pointer == place)
        return;
    m_pointer = place;
    showOverlayControls();
}

void LiveChannelOverlayState::pointerLeft()
{
    // Forgotten so that a pointer coming back at the very same place counts as a move.
    m_pointer.reset();
    hideOverlayControls();
}

void LiveChannelOverlayState::pointerPressed()
{
    if (!m_controlsShown)
        showOverlayControls();
}

void LiveChannelOverlayState::doubleClicked()
{
    // Both arguments turn together: (true, true) from the small view and (false, false) from full
    // screen.
    Q_EMIT fullScreenRequested(!fullScreen(), !fullScreen());
}

void LiveChannelOverlayState::openMenu()
{
    showLiveOptionMenu(shownChannel());
}

void LiveChannelOverlayState::chooseVolume(double volume)
{
    // Only the player is told here; the shown volume follows through the session's own signal.
    if (m_player)
        m_player->setVolume(volume);
}

void LiveChannelOverlayState::tapFullScreen(bool window)
{
    // Unlike a double click, the caller picks the second argument, and it is passed on unchanged
    // when leaving full screen too.
    Q_EMIT fullScreenRequested(!fullScreen(), window);
}

} // namespace tarnovelle
