/*
 * Keeps one video view while a stream address is set and turns a screen's commands into calls on
 * that view and its player. The first address creates the view, connects its signals and starts
 * it; a later one goes to the same view, and clearing the address disposes of it. Commands do
 * nothing without a player. Reports and track lists come back through the view's signals, to
 * stateReported and the three track models.
 */
#include "player/player_host.h"

#include "player/full_screen.h"
#include "player/logging.h"

#include <algorithm>
#include <cmath>

namespace tarnovelle {

namespace {

const QString offTrack = QStringLiteral("no");
// One cue of one millisecond: selecting it leaves a subtitle track selected that shows nothing.
const QString disabledSubtitle = QStringLiteral("1\n00:00:00,000 --> 00:00:00,001\ndisabled");

// Settings are saved without waiting; a failed write is logged and the change stays in memory.
void startSaveSettings()
{
    try {
        saveSettings();
    } catch (const std::exception &error) {
        qCWarning(lcPlayer) << "settings not saved:" << error.what();
    }
}

QCoro::Task<> nothingToDo()
{
    co_return;
}

} // namespace

PlayerHost::PlayerHost(QObject *parent)
    : QObject(parent),
      m_audioTracks(new TrackListModel(this)),
      m_subtitleTracks(new TrackListModel(this)),
      m_videoTracks(new TrackListModel(this))
{
}

PlayerHost::~PlayerHost()
{
    // If a view is still there, viewChanged is emitted even now, with view() already null.
    removeView();
}

void PlayerHost::setStreamAddress(const std::optional<QString> &address)
{
    const bool had = m_address.has_value();
    m_address = address;
    if (!address) {
        if (had || m_view)
            removeView();
        return;
    }
    if (m_view) {
        m_view->updateStreamAddress(address);
        return;
    }
    m_view = new VideoViewState(mediaPlayerFactory()(), address, this);
    // Connected before the view starts, so that a report or track list sent during the start is
    // not missed.
    connect(m_view, &VideoViewState::stateReported, this, &PlayerHost::forwardPlayerState);
    connect(m_view, &VideoViewState::tracksPublished, this,
            [this](TrackKind kind, const TrackOptions &options) { tracksOf(kind)->setOptions(options); });
    m_view->start();
    Q_EMIT viewChanged();
}

void PlayerHost::removeView()
{
    if (!m_view)
        return;
    // The member is cleared before the view is disposed of, so code that reaches back into the
    // host meanwhile finds no player, and listeners to viewChanged already read null.
    VideoViewState *view = m_view;
    m_view = nullptr;
    // The player goes now; the state object after the views that draw it have let go.
    view->dispose();
    view->deleteLater();
    Q_EMIT viewChanged();
}

void PlayerHost::forwardPlayerState(PlayerStateReport report)
{
    // A live stream without a duration can report an infinite percentage, which becomes 100 here.
    report.percent = std::clamp(report.percent, 0.0, 100.0);
    Q_EMIT stateReported(report);
}

MediaPlayer *PlayerHost::player() const
{
    return m_view ? m_view->playerForCommands() : nullptr;
}

TrackListModel *PlayerHost::tracksOf(TrackKind kind) const
{
    switch (kind) {
    case TrackKind::Audio: return m_audioTracks;
    case TrackKind::Video: return m_videoTracks;
    case TrackKind::Subtitle: break;
    }
    return m_subtitleTracks;
}

void PlayerHost::playOrPause()
{
    // The local hides the method of the same name from its own initialiser on, hence the explicit
    // this.
    MediaPlayer *player = this->player();
    if (!player)
        return;
    const MediaPlayerState &state = player->state();
    if (state.buffering)
        return;
    if (state.completed) {
        m_view->playAgainFromStart();
    } else {
        player->playOrPause();
    }
}

void PlayerHost::restart()
{
    MediaPlayer *player = this->player();
    if (!player || m_view->reopenFailedStream())
        return;
    player->seek(TimeSpan(0));
    player->play();
}

void PlayerHost::stopAndPlay()
{
    if (player())
        m_view->playAgainFromStart();
}

// The asynchronous commands touch the host only before the player's work is awaited, so the
// host may go while they run.
QCoro::Task<> PlayerHost::setSubtitleText(std::optional<QString> text)
{
    MediaPlayer *player = this->player();
    if (!player)
        co_return;
    if (!text)
        co_await m_view->chooseTrack(TrackKind::Subtitle, offTrack);
    else
        co_await m_view->chooseSubtitleText(*text, QStringLiteral("custom"));
}

QCoro::Task<> PlayerHost::selectSubtitleTrack(QString id)
{
    MediaPlayer *player = this->player();
    if (!player)
        co_return;
    // The wish is stored before the track is looked up, so it is kept even when the id matches no
    // current track.
    globalSettings().useSubtitle = id != offTrack;
    startSaveSettings();
    // Switching off from the menu loads the one-cue text instead of choosing the "no" track, which
    // is what setSubtitleText does when it gets no text.
    if (id == offTrack) {
        co_await m_view->chooseSubtitleText(disabledSubtitle, offTrack);
        co_return;
    }
    co_await selectTrackById(TrackKind::Subtitle, std::move(id));
}

QCoro::Task<> PlayerHost::selectTrackById(TrackKind kind, QString id)
{
    MediaPlayer *player = this->player();
    if (!player)
        co_return;
    // The list belongs to the player's state and may change while the task is suspended, so
    // neither it nor the iterator may be used after the co_await.
    const QList<MediaTrack> &tracks = player->state().tracks.of(kind);
    const auto track = std::find_if(tracks.begin(), tracks.end(), [&id](const MediaTrack &t) { return t.id == id; });
    if (track == tracks.end())
        co_return;  // not among the current tracks: nothing changes
    co_await m_view->chooseTrack(kind, track->id);
}

QCoro::Task<> PlayerHost::setAudioTrack(QString id)
{
    return selectTrackById(TrackKind::Audio, std::move(id));
}

QCoro::Task<> PlayerHost::setVideoTrack(QString id)
{
    return selectTrackById(TrackKind::Video, std::move(id));
}

TrackCommand PlayerHost::trackCommand(TrackKind kind)
{
    // The lambda is not a coroutine itself: it only passes a task on, so no suspended frame relies
    // on its captures if the lambda is destroyed first.
    return [self = QPointer<PlayerHost>(this), kind](QString id) -> QCoro::Task<> {
        if (!self)
            return nothingToDo();
        if (kind == TrackKind::Subtitle)
            return self->selectSubtitleTrack(std::move(id));
        return self->selectTrackById(kind, std::move(id));
    };
}

void PlayerHost::setFullScreen(bool full)
{
    // The qualified name reaches the free function; the bare one would find this method and call
    // it again without end.
    if (player())
        tarnovelle::setFullScreen(full);
}

void PlayerHost::seekTo(TimeSpan position)
{
    if (MediaPlayer *player = this->player())
        player->seek(position);
}

void PlayerHost::seekToPercent(double percent)
{
    MediaPlayer *player = this->player();
    if (!player)
        return;
    // The duration is cut to whole seconds first, and the target again below: 90.5 s at 33 percent
    // gives 90 * 33 / 100 = 29.7, so 29 s. The finite test comes before the cast, as converting
    // NaN or infinity to an integer is undefined.
    const double seconds = double(player->state().duration.count() / 1'000'000) * percent;
    if (!std::isfinite(seconds))
        return;
    player->seek(std::chrono::seconds(qint64(seconds / 100.0)));
}

void PlayerHost::setVolume(double volume)
{
    MediaPlayer *player = this->player();
    // Without a player the settings stay as they are too, so a volume set then is not remembered.
    if (!player)
        return;
    player->setVolume(volume);
    globalSettings().volume = volume;
    startSaveSettings();
}

void PlayerHost::setAspectRatio(VideoAspectRatio mode)
{
    if (player())
        m_view->applyAspectRatio(mode);
}

} // namespace tarnovelle
