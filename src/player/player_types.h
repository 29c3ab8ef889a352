#pragma once

#include "player/media_player.h"

#include <QCoroTask>
#include <QList>
#include <QMetaType>
#include <QString>

#include <chrono>
#include <functional>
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

// Selects a track by its id; completes once the player has applied it (a track menu's choice).
using TrackCommand = std::function<QCoro::Task<>(QString id)>;

// Everything the player tells the screen that plays after a change of the player, in this order.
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

} // namespace tarnovelle

Q_DECLARE_METATYPE(tarnovelle::TrackOption)
Q_DECLARE_METATYPE(tarnovelle::PlayerStateReport)
