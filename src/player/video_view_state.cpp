/*
 * Runs one video view around the player it owns: opens a stream, turns the player's signals into
 * state reports and track lists, and computes the properties that show the chosen picture mode.
 * The constructor only stores things; start() makes the connections and opens the address, and
 * dispose() cuts the player's connections and leaves m_player null. The viewer's track choices are
 * kept while the same address is opened again, and given to the new media only once it has loaded
 * and lists its tracks.
 */
#include "player/video_view_state.h"

#include "player/logging.h"
#include "player/wake_lock.h"

#include <QGuiApplication>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace tarnovelle {

namespace {

// Track id that switches a kind of track off; publishTrackLists also compares titles with it.
const QString offTrack = QStringLiteral("no");

bool hasTrack(const QList<MediaTrack> &tracks, const QString &id)
{
    return std::any_of(tracks.begin(), tracks.end(), [&id](const MediaTrack &track) { return track.id == id; });
}

TrackOptions toOptions(const QList<MediaTrack> &tracks)
{
    TrackOptions options;
    for (const MediaTrack &track : tracks)
        options.append(TrackOption{track.id, track.title, track.language});
    return options;
}

} // namespace

// The fixed ratios force a display ratio and keep the whole picture visible, so 21:9 gives 7/3,
// about 2.33. The other modes leave the stream's ratio alone and differ only in fit; AUTO is the
// default-made mode, with no ratio and Contain.
PictureMode pictureModeFor(VideoAspectRatio mode)
{
    switch (mode) {
    case VideoAspectRatio::AUTO:
        return {};
    case VideoAspectRatio::R_1_1:
        return {1.0, VideoFit::Contain};
    case VideoAspectRatio::R_4_3:
        return {4.0 / 3.0, VideoFit::Contain};
    case VideoAspectRatio::R_16_9:
        return {16.0 / 9.0, VideoFit::Contain};
    case VideoAspectRatio::R_21_9:
        return {7.0 / 3.0, VideoFit::Contain};
    case VideoAspectRatio::COVER:
        return {std::nullopt, VideoFit::Cover};
    case VideoAspectRatio::FILL:
        return {std::nullopt, VideoFit::Fill};
    case VideoAspectRatio::FIT_HEIGHT:
        return {std::nullopt, VideoFit::FitHeight};
    case VideoAspectRatio::FIT_WIDTH:
        return {std::nullopt, VideoFit::FitWidth};
    }
    // The switch has no default label so that the compiler can warn of an enumerator left out; a
    // value outside the enum ends here and acts like AUTO.
    return {};
}

PictureProperties pictureProperties(const PictureMode &mode, QSizeF surface, QSizeF video)
{
    PictureProperties picture;
    picture.aspectOverride = mode.aspectRatio;
    switch (mode.fit) {
    case VideoFit::Contain:
        break;
    case VideoFit::Cover:
        picture.panscan = 1.0;
        break;
    case VideoFit::Fill:
        picture.keepAspect = false;
        break;
    case VideoFit::FitHeight:
    case VideoFit::FitWidth: {
        // Until both sizes are known the zoom keeps its default, which also avoids a division by
        // zero.
        if (surface.isEmpty() || video.isEmpty())
            break;
        // The zoom is a base-2 logarithm relative to the contained size. A 2000x1000 video on a
        // 1000x1000 surface has scales 0.5 and 1.0 and is contained at 0.5: FitHeight gives
        // log2(1.0 / 0.5) = 1, twice the size, and FitWidth gives log2(1) = 0. As contain is the
        // smaller scale, the zoom is never negative.
        const double widthScale = surface.width() / video.width();
        const double heightScale = surface.height() / video.height();
        const double contain = std::min(widthScale, heightScale);
        const double wanted = mode.fit == VideoFit::FitHeight ? heightScale : widthScale;
        // Contained frames already fill one side; the zoom enlarges them to fill the other.
        picture.zoom = std::log2(wanted / contain);
        break;
    }
    }
    return picture;
}

SubtitleStyle subtitleStyle(const Settings &settings)
{
    SubtitleStyle style;
    // The factor turns a percentage into an 8-bit alpha and int() cuts the fraction, so 50 gives
    // 127.5 and then 127. The clamp matters because QColor becomes invalid when a component is
    // outside 0 to 255.
    const int alpha = std::clamp(int(settings.subtitleBackgroundOpacity * 2.55), 0, 255);
    style.backgroundColour = QColor(0, 0, 0, alpha);
    // 43.2 is the size at a scale of 100; a scale of 150 gives 64.8.
    style.fontSize = settings.subtitleTextSizeScale / 100.0 * 43.2;
    return style;
}

VideoViewState::VideoViewState(std::unique_ptr<MediaPlayer> player, std::optional<QString> streamAddress,
                               QObject *parent)
    : QObject(parent),
      m_player(std::move(player)),
      m_address(std::move(streamAddress)),
      m_keepAwake(wakeLockFactory()())
{
}

void VideoViewState::start()
{
    // Subtitles stay off until publishTrackLists or the viewer selects one.
    m_player->selectTrack(TrackKind::Subtitle, offTrack);
    connect(m_player.get(), &MediaPlayer::subtitleTextChanged, this, [this](const QString &text) {
        m_subtitleText = text;
        Q_EMIT subtitleTextChanged();
    });
    connect(m_player.get(), &MediaPlayer::videoSizeChanged, this, &VideoViewState::applyPicture);
    // The surface keeps the screen awake while the player plays.
    connect(m_player.get(), &MediaPlayer::playingChanged, this, [this](bool playing) {
        if (m_keepAwake)
            m_keepAwake->setEnabled(playing);
    });
    // Going to the background pauses playback; coming back does not resume it.
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        // dispose() disconnects the player's signals but not this one, which comes from the
        // application, so it can still arrive when m_player is null.
        if (m_player && (state == Qt::ApplicationHidden || state == Qt::ApplicationSuspended))
            m_player->pause();
    });

    // The reports are subscribed before the stream opens: a stream that fails at once (an
    // address answered 404) must still reach its owner as an error, not leave a spinner.
    listenPlayerStreams();
    connect(m_player.get(), &MediaPlayer::errorOccurred, this, [this] { m_failed = true; });
    if (m_address && !m_address->isEmpty()) {
        // Set without a signal. Later reports are compared with this value, so the first one that
        // says buffering has ended emits bufferingShownChanged.
        m_bufferingShown = true;
        m_player->open(*m_address);
        connect(m_player.get(), &MediaPlayer::tracksChanged, this,
                [this](const MediaTracks &tracks) { publishTrackLists(this, tracks); });
        connect(m_player.get(), &MediaPlayer::mediaLoaded, this, [this] { chooseAgainWhenLoaded(true); });
        // Set nowhere else: a view that did not open a stream here keeps playerForCommands() null
        // and ignores playAgainFromStart().
        m_commandsBound = true;
        m_player->setVolume(globalSettings().volume);
    } else if (m_address) {
        // Nothing to open: the owner shows the player's error instead of a black picture.
        QTimer::singleShot(0, this, [this] {
            Event e;
            e.error = true;
            reportPlayerState(e);
        });
    }
}

VideoViewState::~VideoViewState()
{
    dispose();
}

// Can be called more than once: the destructor calls it again, and the null player ends that
// second run.
void VideoViewState::dispose()
{
    if (!m_player)
        return;
    // Cleared first, so that a suspended publishTrackLists and late reports see that the view has
    // ended.
    m_shown = false;
    if (m_keepAwake)
        m_keepAwake->setEnabled(false);
    disconnect(m_player.get(), nullptr, this, nullptr);
    // Let the surface drop the player before it goes.
    std::unique_ptr<MediaPlayer> player = std::move(m_player);
    // m_player is already null here, so whoever reads the property in response gets no player,
    // while the object itself lives on until the reset below.
    Q_EMIT playerChanged();
    player.reset();
}

// A coroutine whose caller does not wait for it, so the view may be gone when it resumes. It is
// therefore static, holds the view through a QPointer and takes the tracks by value; the pointer
// is tested again after an emit or an await, since a slot may delete the view.
QCoro::Task<> VideoViewState::publishTrackLists(QPointer<VideoViewState> self, MediaTracks tracks)
{
    if (!self || !self->m_shown)
        co_return;
    QList<MediaTrack> subtitles;
    bool customSelected = false;
    for (const MediaTrack &track : tracks.subtitle) {
        const bool custom = track.title == QStringLiteral("custom");
        customSelected = customSelected || (custom && track.selected);
        // Leaves out texts added under the title "custom", the "auto" entry, and entries titled
        // "no" under another id. The entry whose id is "no" stays, as the viewer's way to turn
        // subtitles off.
        if (custom || track.id == QLatin1String("auto") || (track.title == offTrack && track.id != offTrack))
            continue;
        subtitles.append(track);
    }
    Q_EMIT self->tracksPublished(TrackKind::Subtitle, toOptions(subtitles));
    if (!self)
        co_return;

    self->chooseAgainWhenLoaded(false);

    // A subtitle the viewer has just loaded, or chose on this stream before, is not replaced.
    const bool viewerChose = self->m_choices.subtitleTrack || self->m_choices.subtitleText;
    if (globalSettings().useSubtitle && !customSelected && !viewerChose) {
        // Takes the first real track: ids "no", "2", "3" select "2". With no real track, "no"
        // itself is selected.
        QString wanted = offTrack;
        for (const MediaTrack &track : subtitles) {
            if (track.id != offTrack) {
                wanted = track.id;
                break;
            }
        }
        co_await self->m_player->selectTrack(TrackKind::Subtitle, wanted);
        if (!self || !self->m_shown)
            co_return;
    }

    // Unlike the subtitle list, the audio and video lists offer no off entry.
    const auto withoutPseudo = [](const QList<MediaTrack> &list) {
        QList<MediaTrack> out;
        for (const MediaTrack &track : list) {
            if (track.id != QLatin1String("auto") && track.id != offTrack)
                out.append(track);
        }
        return out;
    };
    Q_EMIT self->tracksPublished(TrackKind::Audio, toOptions(withoutPseudo(tracks.audio)));
    if (!self)
        co_return;
    Q_EMIT self->tracksPublished(TrackKind::Video, toOptions(withoutPseudo(tracks.video)));
}

void VideoViewState::firstFrameDrawn()
{
    if (m_firstFrameSeen || !m_shown)
        return;
    m_firstFrameSeen = true;
    applyAspectRatio(globalSettings().videoAspectRatio);
}

void VideoViewState::listenPlayerStreams()
{
    // Without an address nothing is connected; the flag keeps a second call from connecting twice
    // and doubling each report.
    if (!m_address || m_listening)
        return;
    m_listening = true;
    MediaPlayer *player = m_player.get();
    connect(player, &MediaPlayer::playingChanged, this, [this](bool v) { reportPlayerState({.playing = v}); });
    connect(player, &MediaPlayer::completedChanged, this, [this](bool v) { reportPlayerState({.completed = v}); });
    connect(player, &MediaPlayer::positionChanged, this, [this](TimeSpan v) { reportPlayerState({.position = v}); });
    connect(player, &MediaPlayer::volumeChanged, this, [this](double v) { reportPlayerState({.volume = v}); });
    connect(player, &MediaPlayer::bufferingChanged, this, [this](bool v) { reportPlayerState({.buffering = v}); });
    connect(player, &MediaPlayer::errorOccurred, this, [this](const QString &) { reportPlayerState({.error = true}); });
}

// Builds a full report from one change: the value carried by the event wins, the rest is read from
// the player's state. An event with only playing set thus reports the state's position and volume.
// errorSeen is true only in the report of the error itself.
void VideoViewState::reportPlayerState(const Event &event)
{
    if (!m_shown || !m_player)
        return;
    const MediaPlayerState &state = m_player->state();
    PlayerStateReport report;
    report.position = event.position.value_or(state.position);
    report.duration = state.duration;
    report.buffering = event.buffering.value_or(state.buffering);
    report.playing = event.playing.value_or(state.playing);
    report.completed = event.completed.value_or(state.completed);
    report.errorSeen = event.error;
    report.fullScreen = false;
    report.volume = event.volume.value_or(state.volume);
    // Updated before stateReported, so that its receivers already read the new flag.
    if (report.buffering != m_bufferingShown) {
        m_bufferingShown = report.buffering;
        Q_EMIT bufferingShownChanged();
    }
    report.percent = reportPercent(report.position, report.duration);
    Q_EMIT stateReported(report);
}

void VideoViewState::applyAspectRatio(VideoAspectRatio mode)
{
    m_mode = pictureModeFor(mode);
    applyPicture();
    // rebuilt is the notify signal of the subtitle style properties, so the QML view also reads
    // those from the settings again.
    rebuild();
}

bool VideoViewState::reopenFailedStream()
{
    // An error alone is not enough: a player that still holds media is left as it is. Clearing
    // m_failed below makes a repeated call answer false until another error comes.
    if (!m_player || !m_failed || m_player->state().hasMedia || !m_address || m_address->isEmpty())
        return false;
    m_failed = false;
    m_bufferingShown = true;
    Q_EMIT bufferingShownChanged();
    openStream(*m_address, true);
    return true;
}

void VideoViewState::playAgainFromStart()
{
    if (!m_player || !m_commandsBound || !m_address || m_address->isEmpty())
        return;
    // A play right after the stop would find nothing to play: the address is opened anew, as
    // a rebuild with it does once the player holds no media.
    m_player->stop();
    m_failed = false;
    if (!m_bufferingShown) {
        m_bufferingShown = true;
        Q_EMIT bufferingShownChanged();
    }
    openStream(*m_address, true);
}

void VideoViewState::openStream(const QString &address, bool again)
{
    // Set before open(), so that signals of the new media find the right stage. Another address
    // forgets the choices, because track ids of one stream mean nothing on the next.
    m_chooseAgain = again ? ChooseAgain::OnLoad : ChooseAgain::No;
    if (!again)
        m_choices = {};
    m_player->open(address);
}

// Not a coroutine itself: the choice is recorded at once, before the player answers and even if it
// refuses. A subtitle track and a subtitle text replace each other, so at most one of them is
// given again.
QCoro::Task<bool> VideoViewState::chooseTrack(TrackKind kind, QString id)
{
    switch (kind) {
    case TrackKind::Audio:
        m_choices.audio = id;
        break;
    case TrackKind::Video:
        m_choices.video = id;
        break;
    case TrackKind::Subtitle:
        m_choices.subtitleTrack = id;
        m_choices.subtitleText.reset();
        break;
    }
    return m_player->selectTrack(kind, std::move(id));
}

QCoro::Task<bool> VideoViewState::chooseSubtitleText(QString text, QString title)
{
    // Copies both strings, which are moved into the player's call below.
    m_choices.subtitleText = std::pair(text, title);
    m_choices.subtitleTrack.reset();
    return m_player->addSubtitle(std::move(text), std::move(title));
}

// Called with true when media has loaded and with false when track lists change. OnLoad ignores
// lists until the load; if the stream's tracks are still missing then, OnTracks lets the next list
// change finish the work.
void VideoViewState::chooseAgainWhenLoaded(bool loaded)
{
    if (m_chooseAgain == ChooseAgain::No || (m_chooseAgain == ChooseAgain::OnLoad && !loaded))
        return;
    // The lists seen when the media has loaded may still be the empty ones of the stop.
    const MediaTracks &tracks = m_player->state().tracks;
    if (!tracks.hasStreamTracks()) {
        m_chooseAgain = ChooseAgain::OnTracks;
        return;
    }
    // Cleared before the requests, so that track changes they cause do not start them again. A
    // chosen id missing from the new lists is skipped; a subtitle text needs no such check, as it
    // is kept here.
    m_chooseAgain = ChooseAgain::No;
    // Each request goes to the player now; none waits for the one before.
    if (m_choices.audio && hasTrack(tracks.audio, *m_choices.audio))
        m_player->selectTrack(TrackKind::Audio, *m_choices.audio);
    if (m_choices.video && hasTrack(tracks.video, *m_choices.video))
        m_player->selectTrack(TrackKind::Video, *m_choices.video);
    if (m_choices.subtitleText)
        m_player->addSubtitle(m_choices.subtitleText->first, m_choices.subtitleText->second);
    else if (m_choices.subtitleTrack && hasTrack(tracks.subtitle, *m_choices.subtitleTrack))
        m_player->selectTrack(TrackKind::Subtitle, *m_choices.subtitleTrack);
}

void VideoViewState::setSurfaceSize(double width, double height)
{
    const QSizeF size(width, height);
    if (size == m_surface)
        return;
    m_surface = size;
    applyPicture();
}

// Runs on a change of mode, surface size or video size, since the zoom depends on all three.
void VideoViewState::applyPicture()
{
    if (!m_player)
        return;
    m_player->setPicture(pictureProperties(m_mode, m_surface, QSizeF(m_player->state().videoSize)));
}

void VideoViewState::updateStreamAddress(const std::optional<QString> &address)
{
    if (!address || !m_player)
        return;
    // The old address decides what happens: the same one with media loaded is left playing, the
    // same one without media is opened again with the choices kept, and a different one starts
    // with none.
    const std::optional<QString> old = std::exchange(m_address, address);
    if (m_player->state().hasMedia && address == old)
        return;
    m_failed = false;
    openStream(*address, address == old);
}

} // namespace tarnovelle
