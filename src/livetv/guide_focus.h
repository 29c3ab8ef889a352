#pragma once

#include "catalog/epg_programme.h"

#include <QDateTime>

#include <optional>

namespace tarnovelle {

// How a row came to be focused: by a vertical move or a tap (None), or by a change to the next
// or the previous day made with right on the last or left on the first programme.
enum class GuideDayDirection { None, Later, Earlier };

// The programme a newly focused row puts the focus on, and the hour to scroll to.
struct GuideFocusChoice {
    int index = -1;                  // into the row's programmes; -1 for none
    std::optional<int> scrollHour;   // scroll the guide to this hour of the day
};

// Whole minutes from `from` to `to`, truncated toward zero.
qint64 wholeMinutesBetween(const QDateTime &from, const QDateTime &to);
// The hour of the day of the later of `time` and the day start.
int guideHourOf(const QDateTime &time, const QDateTime &dayStart);

// Without a direction: the programme closest to the programme focused last in another row
// (same start, or within 10 minutes), among those that stop more than 10 minutes after the
// anchor time; else the first of those. A later day focuses the first programme, an earlier
// day the last, each with a scroll to its hour.
GuideFocusChoice chooseRowFocus(const EpgProgrammeList &programmes, GuideDayDirection direction,
                                const QDateTime &dayStart, const QDateTime &anchor,
                                const std::optional<EpgProgramme> &lastEvent);

// One left or right key on the focused row: move to a neighbouring programme (scrolling when
// it lies out of the anchored hour), or change the day at either end.
struct GuideStep {
    int index = -1;                  // the programme focused after the step
    int dayOffset = 0;               // -1 or +1: change the day instead
    std::optional<int> scrollHour;
};
GuideStep previousGuideStep(const EpgProgrammeList &programmes, int focused, const QDateTime &dayStart,
                            const QDateTime &anchor);
GuideStep nextGuideStep(const EpgProgrammeList &programmes, int focused, const QDateTime &dayStart,
                        const QDateTime &anchor);

// Up or down by one row; a single press wraps at the ends, a held key stops there. Returns the
// current row when nothing moves, -1 without rows.
int guideRowAfterMove(int current, int rowCount, int step, bool down);

} // namespace tarnovelle
