/*
 * Decides where the guide's focus goes, without moving it: the functions only compute an index, a
 * day change or an hour to scroll to, and the caller applies it. Within a row the decisions
 * compare programme times with the anchor, the time the guide is scrolled to. The programmes are
 * expected in order of start, since the first and last stand for the day's ends and the search for
 * a near start stops early.
 */
#include "livetv/guide_focus.h"

#include "core/clock.h"
#include "views/key_receiver.h"

#include <algorithm>
#include <cstdlib>

namespace tarnovelle {

namespace {

int localHour(const QDateTime &time)
{
    return time.toTimeZone(Clock::instance().timeZone()).time().hour();
}

} // namespace

qint64 wholeMinutesBetween(const QDateTime &from, const QDateTime &to)
{
    return (to.toMSecsSinceEpoch() - from.toMSecsSinceEpoch()) / 60000;
}

int guideHourOf(const QDateTime &time, const QDateTime &dayStart)
{
    // A programme running since 23:30 the evening before counts from the day start, so it gives
    // hour 0.
    return localHour(std::max(time, dayStart));
}

GuideFocusChoice chooseRowFocus(const EpgProgrammeList &programmes, GuideDayDirection direction,
                                const QDateTime &dayStart, const QDateTime &anchor,
                                const std::optional<EpgProgramme> &lastEvent)
{
    GuideFocusChoice choice;
    if (programmes.empty())
        return choice;
    if (direction == GuideDayDirection::Later) {
        choice.index = 0;
        choice.scrollHour = guideHourOf(programmes.front().start, dayStart);
        return choice;
    }
    if (direction == GuideDayDirection::Earlier) {
        choice.index = int(programmes.size()) - 1;
        choice.scrollHour = guideHourOf(programmes.back().start, dayStart);
        return choice;
    }

    std::vector<int> candidates;
    for (int i = 0; i < int(programmes.size()); ++i) {
        // Whole minutes are compared: with the anchor at 14:00, a stop at 14:10:59 is still 10 and
        // drops out, while 14:11 stays.
        if (wholeMinutesBetween(anchor, programmes[size_t(i)].stop) > 10)
            candidates.push_back(i);
    }
    if (candidates.empty())
        return choice;

    int chosen = -1;
    if (lastEvent) {
        // Stays this large until a start within ten minutes is found, so earlier programmes don't
        // end the scan. After that the first one farther away does: for 20:00 and starts at 19:55,
        // 20:03 and 20:30, the deltas 5, 3 and 30 choose 20:03.
        qint64 best = 10000;
        const int anchorHour = localHour(anchor);
        for (int i : candidates) {
            const EpgProgramme &c = programmes[size_t(i)];
            if (localHour(c.start) <= anchorHour + 1 && c.start == lastEvent->start) {
                chosen = i;
                break;
            }
            const qint64 delta = std::llabs(wholeMinutesBetween(lastEvent->start, c.start));
            if (delta > best)
                break;
            if (delta < 10) {
                chosen = i;
                best = delta;
            }
        }
    }
    choice.index = chosen >= 0 ? chosen : candidates.front();
    return choice;
}

GuideStep previousGuideStep(const EpgProgrammeList &programmes, int focused, const QDateTime &dayStart,
                            const QDateTime &anchor)
{
    GuideStep step;
    // The first programme, no focus (-1) and an empty row all lead to the previous day.
    if (focused < 1 || focused > int(programmes.size())) {
        step.dayOffset = -1;
        return step;
    }
    step.index = focused - 1;
    const EpgProgramme &p = programmes[size_t(step.index)];
    // Scrolls only when little or nothing of the programme lies after the anchor: at 14:00, a stop
    // at 14:09 scrolls and one at 14:10 doesn't.
    if (wholeMinutesBetween(anchor, p.stop) < 10)
        step.scrollHour = guideHourOf(p.start, dayStart);
    return step;
}

GuideStep nextGuideStep(const EpgProgrammeList &programmes, int focused, const QDateTime &dayStart,
                        const QDateTime &anchor)
{
    GuideStep step;
    // Any negative focus counts as -1, so the step lands on the first programme.
    const int next = std::max(focused, -1) + 1;
    if (next >= int(programmes.size())) {
        step.dayOffset = 1;
        return step;
    }
    step.index = next;
    const int hour = guideHourOf(programmes[size_t(next)].start, dayStart);
    // With the anchor at 14:00, a start at 14:30 needs no scroll and one at 15:00 scrolls to 15.
    if (localHour(anchor) < hour)
        step.scrollHour = hour;
    return step;
}

int guideRowAfterMove(int current, int rowCount, int step, bool down)
{
    if (rowCount <= 0)
        return -1;
    // The row may be left over from a longer list: row 9 of 5 counts as row 4.
    current = std::clamp(current, 0, rowCount - 1);
    if (down) {
        if (current + 1 < rowCount)
            return current + 1;
        return isSinglePress(step) ? 0 : current;
    }
    if (current > 0)
        return current - 1;
    return isSinglePress(step) ? rowCount - 1 : current;
}

} // namespace tarnovelle
