/*
 * Converts programme times into positions and widths on the guide's time axis. Lengths come from
 * elapsed time and day ends from the local calendar, so days with a clock change keep their real
 * length.
 */
#include "livetv/guide_geometry.h"

#include "core/clock.h"

#include <algorithm>
#include <cmath>

namespace tarnovelle {

namespace {

constexpr double msPerHour = 3600000.0;

double hoursBetween(const QDateTime &from, const QDateTime &to)
{
    return double(to.toMSecsSinceEpoch() - from.toMSecsSinceEpoch()) / msPerHour;
}

} // namespace

QDateTime guideDayStart(const QDate &date)
{
    // The extra millisecond puts a programme starting at midnight before the day start, so its
    // offset is clamped to 0.
    return date.startOfDay(Clock::instance().timeZone()).addMSecs(1);
}

QDateTime guideNextMidnight(const QDateTime &dayStart)
{
    const QTimeZone zone = Clock::instance().timeZone();
    return dayStart.toTimeZone(zone).date().addDays(1).startOfDay(zone);
}

double programmeOffset(const QDateTime &start, const QDateTime &dayStart)
{
    const QDateTime from = std::max(start, dayStart);
    return std::max(0.0, hoursBetween(dayStart, from) * guideHourUnits);
}

double programmeOffset(const EpgProgramme &programme, const QDateTime &dayStart)
{
    return programmeOffset(programme.start, dayStart);
}

double programmeWidth(const EpgProgramme &programme, const QDateTime &dayStart)
{
    const QDateTime from = std::max(programme.start, dayStart);
    // A programme from 23:00 to 01:00 keeps one hour here: 300 units less the gap of 5 gives 295.
    const QDateTime to = std::min(programme.stop, guideNextMidnight(dayStart));
    return hoursBetween(from, to) * guideHourUnits - guideCellGapUnits;
}

double guideDayUnits(const QDateTime &dayStart)
{
    const QTimeZone zone = Clock::instance().timeZone();
    const QDateTime midnight = dayStart.toTimeZone(zone).date().startOfDay(zone);
    // Rounded so that the day is a whole number of hour labels.
    return std::round(hoursBetween(midnight, guideNextMidnight(dayStart))) * guideHourUnits;
}

int guideHourCount(const QDateTime &dayStart)
{
    return int(std::lround(guideDayUnits(dayStart) / guideHourUnits));
}

bool isGuideCellDrawn(double leftUnits, double widthUnits, double dayUnits)
{
    // The gap is already taken off: two minutes are 10 units, 5 after the gap, and are not drawn.
    // Negative widths drop out here too.
    return widthUnits >= guideMinCellUnits && leftUnits >= 0.0 && leftUnits <= dayUnits;
}

} // namespace tarnovelle
