/*
 * Turns programme times into display text and a progress fraction, taking the current time and
 * zone from the shared Clock and the 12-hour choice from the settings.
 */
#include "catalog/programme_time.h"

#include "core/clock.h"
#include "catalog/settings.h"

#include <QLocale>

#include <algorithm>

namespace tarnovelle {

QString formatEpgTime(const std::optional<QDateTime> &dateTime)
{
    const QDateTime local = (dateTime ? *dateTime : Clock::instance().now()).toTimeZone(Clock::instance().timeZone());
    if (globalSettings().amPm) {
        // A fixed English locale keeps the AM/PM markers the same whatever the user's language.
        static const QLocale english(QLocale::English, QLocale::UnitedStates);
        return english.toString(local.time(), QStringLiteral("h:mm AP"));
    }
    return QLocale().toString(local.time(), QStringLiteral("HH:mm"));
}

QString formatProgrammeStart(const EpgProgramme &programme) { return formatEpgTime(programme.start); }

QString formatProgrammeEnd(const EpgProgramme &programme) { return formatEpgTime(programme.stop); }

QString formatProgrammePeriod(const EpgProgramme &programme)
{
    return formatProgrammeStart(programme) + QStringLiteral(" - ") + formatProgrammeEnd(programme);
}

double programmeProgress(const EpgProgramme &programme)
{
    const qint64 now = Clock::instance().now().toMSecsSinceEpoch();
    const qint64 start = programme.start.toMSecsSinceEpoch();
    const qint64 stop = programme.stop.toMSecsSinceEpoch();
    // An empty or reversed span would divide by zero or a negative length, so progress jumps from
    // 0 to 1 at the stop time.
    if (stop <= start)
        return now >= stop ? 1.0 : 0.0;
    const double progress = double(now - start) / double(stop - start);
    // From 21:00 to 22:30, 21:45 gives 45/90 = 0.5; times outside the span are held at 0 or 1.
    return std::clamp(progress, 0.0, 1.0);
}

} // namespace tarnovelle
