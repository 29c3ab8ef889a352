#pragma once

#include "catalog/settings.h"
#include "player/media_player.h"

#include <QCoroTask>
#include <QList>
#include <QMetaType>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace tarnovelle {

// One selectable audio, video or subtitle track as the menus show it; id "no" is "off".
struct TrackOption {
    Q_GADGET
    Q_PROPERTY(QString id MEMBER id)
    Q_PROPERTY(QString label READ label)
public:
    QString id;
    std::optional<QString> title;
    std::optional<QString> language;

    bool operator==(const TrackOption &) const = default;

    // "Track disabled" for "no"; else the title (the id without one) and the language.
    QString label() const;
};
using TrackOptions = QList<TrackOption>;

// Everything the view tells its owner after a change of the player, in this order.
struct PlayerStateReport {
    Q_GADGET
    Q_PROPERTY(qint64 positionMs READ positionMs)
    Q_PROPERTY(qint64 durationMs READ durationMs)
    Q_PROPERTY(double percent MEMBER percent)
    Q_PROPERTY(bool buffering MEMBER buffering)
    Q_PROPERTY(bool playing MEMBER playing)
    Q_PROPERTY(bool completed MEMBER completed)
    Q_PROPERTY(bool errorSeen MEMBER errorSeen)
    Q_PROPERTY(bool fullScreen MEMBER fullScreen)
    Q_PROPERTY(double volume MEMBER volume)
public:
    TimeSpan position{0};
    TimeSpan duration{0};
    double percent = 0.0;
    bool buffering = false;
    bool playing = false;
    bool completed = false;
    bool errorSeen = false;
    bool fullScreen = false;
    double volume = 0.0;

    qint64 positionMs() const { return std::chrono::duration_cast<std::chrono::milliseconds>(position).count(); }
    qint64 durationMs() const { return std::chrono::duration_cast<std::chrono::milliseconds>(duration).count(); }
    bool operator==(const PlayerStateReport &) const = default;
};

// position ÷ duration × 100, both cut to whole seconds first; 0 when both are 0 (the
// quotient of a live stream with no duration is infinite).
double reportPercent(TimeSpan position, TimeSpan duration);

using PlayerStateReceiver = std::function<void(const PlayerStateReport &)>;

// The table a screen that plays shares with its video view. The view fills the twelve
// commands when it starts with an address; the screen fills the three notifications. Every
// slot starts as a no-op, and the asynchronous ones then complete at once. Call a slot
// through the table at the moment it is needed: a copy taken before the view started still
// holds the no-op.
struct PlayerCommands {
    using Command = std::function<void()>;
    using TextCommand = std::function<QCoro::Task<>(std::optional<QString> text)>;
    using TrackCommand = std::function<QCoro::Task<>(QString id)>;
    using TrackNotification = std::function<void(const TrackOptions &options)>;

    Command playOrPause = [] {};
    Command restart = [] {};
    Command stopAndPlay = [] {};
    TextCommand setSubtitleText = noopTextCommand;
    TrackCommand selectSubtitleTrack = noopMapCommand;
    std::function<void(bool full)> setFullScreen = [](bool) {};
    std::function<void(TimeSpan position)> seekTo = [](TimeSpan) {};
    std::function<void(double percent)> seekToPercent = [](double) {};
    std::function<void(double volume)> setVolume = [](double) {};
    TrackNotification onSubtitleTracks = [](const TrackOptions &) {};
    TrackNotification onAudioTracks = [](const TrackOptions &) {};
    TrackNotification onVideoTracks = [](const TrackOptions &) {};
    TrackCommand setAudioTrack = noopMapCommand;
    TrackCommand setVideoTrack = noopMapCommand;
    std::function<void(VideoAspectRatio mode)> setAspectRatio = [](VideoAspectRatio) {};

    static QCoro::Task<> noopTextCommand(std::optional<QString>);
    static QCoro::Task<> noopMapCommand(QString);
};

} // namespace tarnovelle

Q_DECLARE_METATYPE(tarnovelle::TrackOption)
Q_DECLARE_METATYPE(tarnovelle::PlayerStateReport)
