#pragma once

#include "catalog/epg_programme.h"

#include <QDateTime>

namespace tarnovelle {

// The guide measures time in units: an hour is 300 units and a unit is 1.35 logical pixels.
inline constexpr double guideUnitPx = 1.35;
inline constexpr double guideHourUnits = 300.0;
// Space left between neighbouring programme cells, taken from each cell's width.
inline constexpr double guideCellGapUnits = 5.0;
// Cells narrower than this are not drawn.
inline constexpr double guideMinCellUnits = 10.0;

// The selected day as the guide holds it: the local date at 00:00:00.001.
QDateTime guideDayStart(const QDate &date);
// The local midnight that ends the day of `dayStart`.
QDateTime guideNextMidnight(const QDateTime &dayStart);

// Units from the day's start to the programme's start (or 0 when it began earlier).
double programmeOffset(const QDateTime &start, const QDateTime &dayStart);
double programmeOffset(const EpgProgramme &programme, const QDateTime &dayStart);
// The programme's length within the day in units, less the gap; clipped at the next midnight.
// May be negative for a programme that lies wholly outside the day.
double programmeWidth(const EpgProgramme &programme, const QDateTime &dayStart);

// The length of the day in units: 7,200 for an ordinary day, 6,900 or 7,500 on the day the
// clocks change.
double guideDayUnits(const QDateTime &dayStart);
// The number of hour labels of the day (24, or 23 or 25 on a clock-change day).
int guideHourCount(const QDateTime &dayStart);

// Whether a cell at this left offset and width (both units) is drawn on a day of `dayUnits`.
bool isGuideCellDrawn(double leftUnits, double widthUnits, double dayUnits);

} // namespace tarnovelle
