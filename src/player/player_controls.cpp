/*
 * Turns times and percentages into what the controls bar shows, and works out the volume the mute
 * button sets. Only the volume part keeps state.
 */
#include "player/player_controls.h"

#include <algorithm>
#include <cmath>

namespace tarnovelle {

QString formatPlayerTime(TimeSpan time)
{
    const qint64 micros = time.count();
    const qint64 hours = micros / 3'600'000'000LL;
    const qint64 wholeMinutes = micros / 60'000'000LL;
    const qint64 wholeSeconds = micros / 1'000'000LL;
    // For 3,725 seconds: 1 hour and 62 whole minutes leave 62 - 60 = 2 minutes, and 3725 - 62 * 60
    // = 5 seconds.
    const qint64 minutes = wholeMinutes - hours * 60;
    const qint64 seconds = wholeSeconds - wholeMinutes * 60;
    auto two = [](qint64 value) { return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0')); };
    return two(hours) + QLatin1Char(':') + two(minutes) + QLatin1Char(':') + two(seconds);
}

QString playerTimeLine(TimeSpan position, TimeSpan duration)
{
    return formatPlayerTime(position) + QStringLiteral(" / ") + formatPlayerTime(duration);
}

double seekSliderValue(double percent)
{
    // Clamping would hand a NaN back unchanged; an infinite percentage needs no such test, as it
    // clamps to 100.
    if (std::isnan(percent))
        return 0;
    return std::clamp(percent, 0.0, 100.0);
}

void VolumeControlState::sliderMoved(double value)
{
    m_remembered = value;
}

double VolumeControlState::volumeAfterIconPress(double volume)
{
    if (volume != 0)
        return 0;
    // The volume is 0 here, so this remembers 0, which like a slider left at 0 brings back the
    // default.
    if (!m_remembered)
        m_remembered = volume;
    return *m_remembered > 0 ? *m_remembered : kDefaultUnmuteVolume;
}

QString PlayerControls::timeLine(qint64 positionMs, qint64 durationMs)
{
    using std::chrono::milliseconds;
    return playerTimeLine(std::chrono::duration_cast<TimeSpan>(milliseconds(positionMs)),
                          std::chrono::duration_cast<TimeSpan>(milliseconds(durationMs)));
}

} // namespace tarnovelle
