#pragma once

#include "player/media_player.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace tarnovelle {

// The volume the mute button restores when its slider never set one (the player's 0..100 scale).
inline constexpr double kDefaultUnmuteVolume = 80;

// Hours, minutes and seconds, each padded to two digits with ":" between ("01:02:05";
// hours may have more digits, "100:00:00").
QString formatPlayerTime(TimeSpan time);
// Position and duration as the controls bar shows them: "00:01:05 / 01:40:00".
QString playerTimeLine(TimeSpan position, TimeSpan duration);
// The seek slider's value for a shown percentage: 0 for a value that is not a number, else
// the value kept within 0..100 (a step seek may run past either end before it is sent).
double seekSliderValue(double percent);

// The remembered volume of one volume control: set by its slider, read when unmuting.
class VolumeControlState : public QObject {
    Q_OBJECT
    QML_ELEMENT

public:
    using QObject::QObject;

    // The slider set a value: it is the one to restore after muting.
    Q_INVOKABLE void sliderMoved(double value);
    // The volume the mute button sets: 0 when sounding, else the remembered or default one.
    Q_INVOKABLE double volumeAfterIconPress(double volume);

private:
    std::optional<double> m_remembered;
};

// QML singleton `PlayerControls`: the bar's texts and slider value, worked out in C++.
class PlayerControls : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;
    Q_INVOKABLE static QString timeLine(qint64 positionMs, qint64 durationMs);
    Q_INVOKABLE static double sliderValue(double percent) { return seekSliderValue(percent); }
};

} // namespace tarnovelle
