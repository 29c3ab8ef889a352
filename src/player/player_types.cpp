/*
 * Builds a track's menu text and turns a playback position into a percentage.
 */
#include "player/player_types.h"

#include <cmath>

namespace tarnovelle {

QString TrackOption::label() const
{
    if (id == QLatin1String("no"))
        return QStringLiteral("Track disabled");
    QString text = title.value_or(id);
    if (language)
        text += QStringLiteral(" - Language: ") + *language;
    return text;
}

double reportPercent(TimeSpan position, TimeSpan duration)
{
    // Integer division drops the fraction first: counts of 1,900,000 and 3,900,000 become 1 and 3,
    // so 33.3 percent.
    const double seconds = double(position.count() / 1'000'000);
    const double total = double(duration.count() / 1'000'000);
    const double percent = seconds / total * 100.0;
    return std::isnan(percent) ? 0.0 : percent;
}

} // namespace tarnovelle
