#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace tarnovelle {

// True from today's local 00:00 (included) to tomorrow's 00:00 (excluded).
bool isToday(const QDateTime &time);

// The day button's text: the weekday cut to three letters in capitals, then month and day in
// the default locale's order, such as "MON 12/14".
QString formatGuideDay(const QDateTime &time);

// The hour label the now marker's time would cover: today's current hour during its first ten
// minutes, the next hour during its last ten, else -1; -1 on any other day. Counted as labels
// from the day start, so a clock-change day's labels are counted right.
int guideHighlightedHour(const QDateTime &now, const QDateTime &dayStart);

// The "Select day" list: three days back, today, six days ahead; the entry of the selected day
// is marked (the fifth when none is), and each entry's day lies `offsets[i]` days from it.
struct GuideDayOptions {
    QStringList labels;
    QList<int> offsets;
    int marked = 4;
};
GuideDayOptions guideDayOptions(const QDateTime &now, const QDateTime &dayStart);

} // namespace tarnovelle
