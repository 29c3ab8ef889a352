#pragma once

#include "catalog/settings.h"
#include "player/player_types.h"
#include "player/track_list_model.h"
#include "player/video_view_state.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace tarnovelle {

// The one way a screen plays a stream, and the one object it drives playback through. The
// screen's state makes a PlayerHost and sets the stream address; the host keeps a video view
// (and with it a player) exactly while an address is set. Its commands act on that view's
// player and do nothing while there is none, or when the view was made with an empty address;
// every change of the player comes as stateReported, with the percent limited to 0..100; the
// track lists the player announces are the three models. Its QML view, PlayerHostView, draws
// the video or a black 16:9 box.
//
// A screen embeds one like this:
//     // state (C++)
//     m_player = new PlayerHost(this);
//     connect(m_player, &PlayerHost::stateReported, this, &MyScreen::onPlayerState);
//     m_player->setStreamAddress(channel.url);      // std::nullopt stops and removes the player
//     m_player->playOrPause();
//     // view (QML), with the state exposing the host as a property:
//     PlayerHostView { host: state.playerHost; overlay: Component { MyControls {} } }
//     Text { text: state.playerHost.audioTracks.count }
class PlayerHost : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the screen's state")
    Q_PROPERTY(tarnovelle::VideoViewState *view READ view NOTIFY viewChanged)
    Q_PROPERTY(bool hasStreamAddress READ hasStreamAddress NOTIFY viewChanged)
    Q_PROPERTY(tarnovelle::TrackListModel *audioTracks READ audioTracks CONSTANT)
    Q_PROPERTY(tarnovelle::TrackListModel *subtitleTracks READ subtitleTracks CONSTANT)
    Q_PROPERTY(tarnovelle::TrackListModel *videoTracks READ videoTracks CONSTANT)

public:
    explicit PlayerHost(QObject *parent = nullptr);
    ~PlayerHost() override;

    // Missing: nothing to play (the view and its player go). Present, also empty: a view.
    void setStreamAddress(const std::optional<QString> &address);
    const std::optional<QString> &streamAddress() const { return m_address; }
    bool hasStreamAddress() const { return m_address.has_value(); }
    VideoViewState *view() const { return m_view; }

    // The player's commands. The asynchronous ones complete once the player has applied them.
    // Nothing while buffering; after the media completed, as stopAndPlay; else toggle.
    void playOrPause();
    // From the start; a stream that failed to load is opened again.
    void restart();
    // Stops the player and opens the same address again, which plays it from its start.
    void stopAndPlay();
    // The text (SubRip) as the subtitle track; none switches subtitles off.
    QCoro::Task<> setSubtitleText(std::optional<QString> text);
    // Remembers whether subtitles are wanted, then selects the track; "no" shows none.
    QCoro::Task<> selectSubtitleTrack(QString id);
    void setFullScreen(bool full);
    void seekTo(TimeSpan position);
    // That share of the duration, in whole seconds.
    void seekToPercent(double percent);
    // Also stored as the settings' volume.
    void setVolume(double volume);
    QCoro::Task<> setAudioTrack(QString id);
    QCoro::Task<> setVideoTrack(QString id);
    void setAspectRatio(VideoAspectRatio mode);
    // The selection of one kind of track as a menu's choice; once the host is gone it does nothing.
    TrackCommand trackCommand(TrackKind kind);

    TrackListModel *audioTracks() const { return m_audioTracks; }
    TrackListModel *subtitleTracks() const { return m_subtitleTracks; }
    TrackListModel *videoTracks() const { return m_videoTracks; }

    // What the host does with each report of its view.
    void forwardPlayerState(PlayerStateReport report);

Q_SIGNALS:
    void viewChanged();
    void stateReported(const tarnovelle::PlayerStateReport &report);

private:
    void removeView();
    // The player the commands act on, if any.
    MediaPlayer *player() const;
    TrackListModel *tracksOf(TrackKind kind) const;
    QCoro::Task<> selectTrackById(TrackKind kind, QString id);

    std::optional<QString> m_address;
    QPointer<VideoViewState> m_view;
    TrackListModel *m_audioTracks = nullptr;
    TrackListModel *m_subtitleTracks = nullptr;
    TrackListModel *m_videoTracks = nullptr;
};

} // namespace tarnovelle
