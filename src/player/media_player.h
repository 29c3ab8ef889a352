#pragma once

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QSize>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace tarnovelle {

using TimeSpan = std::chrono::microseconds;

enum class TrackKind { Audio, Video, Subtitle };

// One track as the player lists it; every kind starts with the pseudo-tracks "auto" and "no".
struct MediaTrack {
    QString id;
    std::optional<QString> title;
    std::optional<QString> language;
    bool selected = false;

    bool operator==(const MediaTrack &) const = default;
    bool sameTrack(const MediaTrack &other) const
    {
        return id == other.id && title == other.title && language == other.language;
    }
};

struct MediaTracks {
    QList<MediaTrack> audio;
    QList<MediaTrack> video;
    QList<MediaTrack> subtitle;

    // The two pseudo-tracks of each kind, as after a stop.
    static MediaTracks pseudoOnly();
    const QList<MediaTrack> &of(TrackKind kind) const;
    // Same tracks in the same order, whichever is selected.
    bool sameLists(const MediaTracks &other) const;
    // More than the pseudo-tracks: the lists of a media.
    bool hasStreamTracks() const;
};

// How the frame is placed in the surface, in the player's own terms.
struct PictureProperties {
    std::optional<double> aspectOverride;  // none keeps the stream's ratio
    double panscan = 0.0;                  // 1 crops to fill the surface
    bool keepAspect = true;                // false stretches
    double zoom = 0.0;                     // log2 of the extra scale

    bool operator==(const PictureProperties &) const = default;
};

// The player's current state, kept up to date from its property changes.
struct MediaPlayerState {
    TimeSpan position{0};
    TimeSpan duration{0};
    bool playing = false;
    bool completed = false;
    bool buffering = false;
    double volume = 100.0;
    bool hasMedia = false;
    MediaTracks tracks = MediaTracks::pseudoOnly();
    QSize videoSize;  // displayed size of the frame, empty before the first frame
};

// The media player a video view owns. The libmpv player implements it; tests replace it with
// a scripted one. All calls and signals belong to the interface thread.
class MediaPlayer : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~MediaPlayer() override = default;

    virtual const MediaPlayerState &state() const = 0;

    virtual void open(const QString &address) = 0;  // playback starts on open
    virtual void play() = 0;
    virtual void pause() = 0;
    virtual void playOrPause() = 0;
    virtual void stop() = 0;  // ends playback and empties the media list
    virtual void seek(TimeSpan position) = 0;
    virtual void setVolume(double volume) = 0;
    // Complete once the player has applied them; false when it refused.
    virtual QCoro::Task<bool> selectTrack(TrackKind kind, QString id) = 0;
    virtual QCoro::Task<bool> addSubtitle(QString text, QString title) = 0;
    virtual void setPicture(const PictureProperties &picture) = 0;

Q_SIGNALS:
    void playingChanged(bool playing);
    void completedChanged(bool completed);
    void positionChanged(tarnovelle::TimeSpan position);
    void volumeChanged(double volume);
    void bufferingChanged(bool buffering);
    void errorOccurred(const QString &text);
    // The lists changed (a change of the selection alone is not announced here).
    void tracksChanged(const tarnovelle::MediaTracks &tracks);
    void subtitleTextChanged(const QString &text);
    // A media opened has been loaded: its tracks exist and commands now reach it (its track
    // lists may still be on their way).
    void mediaLoaded();
    void videoSizeChanged(QSize size);
};

// Creates the player of each new video view; replaceable so that tests choose the outputs
// (no video and audio devices) or a scripted player.
using MediaPlayerFactory = std::function<std::unique_ptr<MediaPlayer>()>;
MediaPlayerFactory &mediaPlayerFactory();

} // namespace tarnovelle
