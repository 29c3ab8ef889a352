/*
 * Turns a mixed list of programmes into one channel's guide for a day, and answers what is on now,
 * what can be caught up and whether a download is needed. Lookups by channel go through an index
 * cached inside the timeline, which channelProgrammePositions brings up to date when called.
 * Entries are then cut to a day window and sorted by start, optionally filled with placeholders,
 * shifted by hours and marked for catch-up, and reduced to one per start. Times are compared as
 * milliseconds since the epoch, while day borders come from local time in the clock's zone.
 * Querying a const timeline can write its cache, so threads sharing one need a lock.
 */
#include "catalog/epg_timeline.h"

#include "core/clock.h"

#include <algorithm>

namespace tarnovelle {

namespace {

constexpr qint64 hourMs = 3600 * 1000;
constexpr qint64 minuteMs = 60 * 1000;
// A day without a clock change: 86,400,000 ms less one at each end. buildWholeDayPlaceholders
// tests for exactly this length, so it has to change together with the borders set in
// channelDayWindow and buildChannelTimeline.
constexpr qint64 normalWindowMs = 24 * hourMs - 2;   // 00:00:00.001 to 23:59:59.999

QString noEventTitle() { return QStringLiteral("No event available"); }
QString noEventDescription() { return QStringLiteral("No event available for this channel"); }

qint64 msOf(const QDateTime &dateTime) { return dateTime.toMSecsSinceEpoch(); }

// The local date-time with the day's date and these fields; hours outside 0-23 roll into the
// neighbouring days.
QDateTime localFields(const QDate &date, qint64 hour, int minute, int second, int ms)
{
    // Division truncates toward zero, so a negative hour needs the correction below: hour -2 gives
    // days 0 and h -2, which becomes 22 on the day before. QTime accepts only hours 0 to 23.
    qint64 days = hour / 24;
    qint64 h = hour % 24;
    if (h < 0) {
        h += 24;
        --days;
    }
    return QDateTime(date.addDays(days), QTime(int(h), minute, second, ms), Clock::instance().timeZone());
}

EpgProgramme placeholder(const QString &id, const QString &title, const QString &description, const QDateTime &start,
                         const QDateTime &stop)
{
    EpgProgramme p;
    p.id = id;
    p.title = title;
    p.description = description;
    p.start = start;
    p.stop = stop;
    // The mark by which selectedEntries leaves placeholders out when a timeline holding them is
    // itself used as a source.
    p.dummy = true;
    return p;
}

// Whole minutes from a to b, truncated toward zero.
qint64 minutesBetween(const QDateTime &a, const QDateTime &b) { return (msOf(b) - msOf(a)) / minuteMs; }

bool startsBefore(const EpgProgramme &a, const EpgProgramme &b) { return msOf(a.start) < msOf(b.start); }

bool isSortedByStart(const EpgProgrammeList &list)
{
    return std::is_sorted(list.begin(), list.end(), startsBefore);
}

// The placeholders that fill the gap from p (a stop) to q (the next start).
EpgProgrammeList gapPlaceholders(const QString &id, const QString &accountTitle, QDateTime p, const QDateTime &q)
{
    EpgProgrammeList made;
    // Gaps of up to 10 whole minutes stay open. Overlapping programmes give a negative number of
    // minutes and end here too.
    if (msOf(p) == msOf(q) || minutesBetween(p, q) <= 10)
        return made;
    QDateTime h = nextFullHour(p);
    if (msOf(q) <= msOf(h)) {
        made.push_back(placeholder(id, accountTitle, QString(""), p, q));
        return made;
    }
    // Cuts the gap at full hours. The last piece runs on to q, so that no sliver under 10 minutes
    // is left after a full hour: 10:20 to 13:05 gives 10:20-11:00, 11:00-12:00 and 12:00-13:05,
    // because 13:00 would leave only 5 minutes.
    for (;;) {
        made.push_back(placeholder(id, noEventTitle(), noEventDescription(), p, h));
        const QDateTime h2 = nextFullHour(h);
        if (msOf(h2) > msOf(q) || minutesBetween(h2, q) < 10)
            break;
        p = h;
        h = h2;
    }
    made.push_back(placeholder(id, accountTitle, QString(""), h, q));
    return made;
}

// The channel's entries in the window, sorted by start (stable, so entries of one start keep
// their list order); placeholders only with `withPlaceholders`.
std::vector<EpgChannelIndex::Entry> selectedEntries(const EpgTimeline &source, const QString &channelEpgId,
                                                    const ChannelDayWindow &window, bool withPlaceholders)
{
    std::vector<EpgChannelIndex::Entry> selected;
    const std::vector<EpgChannelIndex::Entry> &entries = channelProgrammePositions(source, channelEpgId);
    selected.reserve(entries.size());
    for (const EpgChannelIndex::Entry &entry : entries) {
        // Keeps whatever overlaps the window, including a programme that began the day before.
        // Both tests are strict, so with a window from 00:00:00.001 a programme that stops at
        // midnight exactly belongs to the previous day.
        if (entry.stopMs > window.startMs && entry.startMs < window.endMs
            && (withPlaceholders || !source.programmes[entry.position].dummy))
            selected.push_back(entry);
    }
    const auto earlier = [](const EpgChannelIndex::Entry &a, const EpgChannelIndex::Entry &b) {
        return a.startMs < b.startMs;
    };
    // Downloads mostly arrive in order already.
    if (!std::is_sorted(selected.begin(), selected.end(), earlier))
        std::stable_sort(selected.begin(), selected.end(), earlier);
    return selected;
}

} // namespace

EpgTimeline initEpgTimeline(EpgProgrammeList programmes, std::optional<QString> channelEpgId)
{
    EpgTimeline timeline;
    if (!programmes.empty() || channelEpgId)
        timeline.programmes = std::move(programmes);
    timeline.channelEpgId = std::move(channelEpgId);
    // Counted from the timeline's own list, since the argument may have been moved from by now.
    timeline.count = int(timeline.programmes.size());
    return timeline;
}

int timelineLength(const EpgTimeline &timeline) { return int(timeline.programmes.size()); }

void clearTimeline(EpgTimeline &timeline)
{
    timeline.programmes.clear();
    timeline.count = 0;
    // The index has to go with the list: if the list were refilled to the same length with the
    // same last entry, the old positions would still pass the staleness check.
    timeline.byChannel = {};
}

// Indexes only the entries added since the last call, then looks the channel up; an unknown
// channel gives a shared empty vector. The reference points into the timeline's cache, so use it
// before the list changes or another call extends the index, as either may move or drop the
// vector.
const std::vector<EpgChannelIndex::Entry> &channelProgrammePositions(const EpgTimeline &timeline,
                                                                     const QString &channelEpgId)
{
    EpgChannelIndex &index = timeline.byChannel;
    const EpgProgrammeList &list = timeline.programmes;
    // Only the size and the last indexed entry's id and start are checked. Changing an earlier
    // entry in place, or any entry's stop, goes unnoticed, which is why the list may only be
    // appended to.
    bool stale = list.size() < index.indexed;
    if (!stale && index.indexed > 0) {
        const EpgProgramme &last = list[index.indexed - 1];
        stale = last.id != index.lastId || msOf(last.start) != index.lastStartMs;
    }
    if (stale)
        index = {};
    if (list.size() > index.indexed) {
        for (size_t i = index.indexed; i < list.size(); ++i) {
            const EpgProgramme &p = list[i];
            index.positions[p.id].push_back({quint32(i), msOf(p.start), msOf(p.stop)});
        }
        index.indexed = list.size();
        index.lastId = list.back().id;
        index.lastStartMs = msOf(list.back().start);
    }
    static const std::vector<EpgChannelIndex::Entry> none;
    const auto found = index.positions.constFind(channelEpgId);
    return found == index.positions.constEnd() ? none : *found;
}

// The result is later than the moment even on a full hour: 10:20 gives 11:00, and 11:00 gives
// 12:00. The loops that step from hour to hour rely on this to move forward.
QDateTime nextFullHour(const QDateTime &moment)
{
    // Back to the hour's start by the local minutes, then on by an exact hour: setting
    // hour + 1 has no hour 24 and, on a clock change, could land on an earlier instant.
    const QTime time = moment.time();
    const qint64 intoHour = time.minute() * minuteMs + time.second() * 1000 + time.msec();
    return moment.addMSecs(hourMs - intoHour);
}

EpgProgrammeList buildWholeDayPlaceholders(const QDateTime &windowStart, const QString &channelEpgId,
                                           std::optional<QDateTime> windowEnd)
{
    const QTimeZone zone = Clock::instance().timeZone();
    const QDateTime start = windowStart.toTimeZone(zone);
    const QDateTime end = windowEnd ? *windowEnd
                                    : QDateTime(start.date().addDays(1), start.time(), zone).addMSecs(-2);
    const qint64 windowMs = msOf(end) - msOf(start);
    const bool clockChange = windowMs != normalWindowMs;
    // Rounded up, so a day of 23 hours less 2 ms gets 23 placeholders and one of 25 hours less 2
    // ms gets 25. An end before the start gives zero or less, and the list stays empty.
    const qint64 count = clockChange ? (windowMs + hourMs - 1) / hourMs : 24;

    EpgProgrammeList made;
    made.reserve(size_t(std::max<qint64>(count, 0)));
    QDateTime from = start;
    // One millisecond past the hour, because the window starts at 00:00:00.001. Each placeholder
    // then lasts exactly an hour and starts where the one before it stops.
    QDateTime to = nextFullHour(start).addMSecs(1);
    for (qint64 i = 0; i < count; ++i) {
        // Only a window of unusual length is clipped to its end; on a normal day the last
        // placeholder stops at 00:00:00.001 of the next day.
        const QDateTime stop = clockChange && msOf(to) > msOf(end) ? end : to;
        made.push_back(placeholder(channelEpgId, noEventTitle(), noEventDescription(), from, stop));
        from = from.addMSecs(hourMs);
        to = to.addMSecs(hourMs);
    }
    return made;
}

// The window is in the source's unshifted times, so the shift is subtracted. With a shift of 2 the
// day runs from 22:00:00.001 the evening before to 21:59:59.999, and adding 2 hours brings it back
// onto the calendar day. buildChannelTimeline computes the same borders and must stay in step.
ChannelDayWindow channelDayWindow(const QDateTime &day, qint64 shiftHours)
{
    const QDate date = day.toTimeZone(Clock::instance().timeZone()).date();
    return {msOf(localFields(date, -shiftHours, 0, 0, 1)), msOf(localFields(date, 23 - shiftHours, 59, 59, 999))};
}

std::vector<EpgChannelIndex::Entry> channelDayEntries(const EpgTimeline &source, const QString &channelEpgId,
                                                      const ChannelDayWindow &window)
{
    std::vector<EpgChannelIndex::Entry> selected = selectedEntries(source, channelEpgId, window, false);
    // One entry per start: the first one in list order stays (the sort above is stable).
    selected.erase(std::unique(selected.begin(), selected.end(),
                               [](const EpgChannelIndex::Entry &a, const EpgChannelIndex::Entry &b) {
                                   return a.startMs == b.startMs;
                               }),
                   selected.end());
    return selected;
}

EpgTimeline buildChannelTimeline(const EpgTimeline &source, bool fill, const QString &channelEpgId,
                                 qint64 shiftHours, const ChannelTimelineOptions &options)
{
    const QDateTime day = (options.day ? *options.day : Clock::instance().now()).toTimeZone(Clock::instance().timeZone());
    const QDateTime windowStart = localFields(day.date(), -shiftHours, 0, 0, 1);
    const QDateTime windowEnd = localFields(day.date(), 23 - shiftHours, 59, 59, 999);
    const qint64 startMs = msOf(windowStart);
    const qint64 endMs = msOf(windowEnd);

    EpgProgrammeList list;
    if (!fill && shiftHours == 0 && options.archiveDays <= 0) {
        // Nothing is added, moved or marked: one entry per start straight away.
        const std::vector<EpgChannelIndex::Entry> entries = channelDayEntries(source, channelEpgId, {startMs, endMs});
        list.reserve(entries.size());
        for (const EpgChannelIndex::Entry &entry : entries)
            list.push_back(source.programmes[entry.position]);
        return initEpgTimeline(std::move(list), channelEpgId);
    }
    // Placeholders already in the source are taken over only when filling; otherwise they are
    // dropped here.
    const std::vector<EpgChannelIndex::Entry> selected = selectedEntries(source, channelEpgId, {startMs, endMs}, fill);
    list.reserve(selected.size());
    for (const EpgChannelIndex::Entry &entry : selected)
        list.push_back(source.programmes[entry.position]);

    if (fill && list.empty()) {
        list = buildWholeDayPlaceholders(windowStart, channelEpgId, windowEnd);
    } else if (fill) {
        const QString accountTitle = options.account && options.account->dummyEpg ? *options.account->dummyEpg
                                                                                  : noEventTitle();
        // Leading placeholder: only up to the first full hour; the rest is a gap like others.
        if (msOf(list.front().start) > startMs) {
            // With a first programme at 03:30 this covers only the time up to 01:00, and the gap
            // loop below fills 01:00 to 03:30. A programme starting before 01:00 ends the
            // placeholder at its own start.
            const QDateTime hour = nextFullHour(windowStart);
            const QDateTime stop = msOf(hour) < msOf(list.front().start) ? hour : list.front().start;
            list.insert(list.begin(), placeholder(channelEpgId, accountTitle, QString(""), windowStart, stop));
        }
        // Trailing placeholders, hour by hour up to the window end.
        if (msOf(list.back().stop) < endMs) {
            QDateTime t = list.back().stop;
            while (msOf(t) < endMs) {
                const QDateTime next = nextFullHour(t);
                // The last full hour is the next midnight, beyond the window, so the final piece
                // stops at the window end: a last stop of 22:15 gives 22:15-23:00 and
                // 23:00-23:59:59.999.
                const QDateTime e = msOf(next) < endMs ? next : windowEnd;
                list.push_back(placeholder(channelEpgId, noEventTitle() + QStringLiteral(" #2"), noEventDescription(),
                                           t, e));
                t = e;
            }
        }
        // Gaps, from the last pair down to the first; the list is sorted again after each.
        const size_t n = list.size();
        // Going down keeps the indexes valid: new entries start at or after the stop of entry i -
        // 1, so they land behind it and the pairs still to come do not move. A list of one entry
        // has no pair and skips the loop.
        for (size_t i = n - 1; i >= 1; --i) {
            EpgProgrammeList made = gapPlaceholders(channelEpgId, accountTitle, list[i - 1].stop, list[i].start);
            if (isSortedByStart(list)) {
                // Inserting after the entries of equal start is what a stable sort of the
                // appended entries gives.
                for (EpgProgramme &p : made) {
                    const auto at = std::upper_bound(list.begin(), list.end(), p, startsBefore);
                    list.insert(at, std::move(p));
                }
            } else {
                for (EpgProgramme &p : made)
                    list.push_back(std::move(p));
                std::stable_sort(list.begin(), list.end(), startsBefore);
            }
        }
    }

    // Shifting comes before marking, because copyProgramme clears catchupAvailable and would wipe
    // the mark. Catch-up is therefore judged by the shifted times.
    if (shiftHours != 0) {
        for (EpgProgramme &entry : list) {
            EpgProgramme moved = copyProgramme(entry);
            moved.start = moved.start.addSecs(shiftHours * 3600);
            moved.stop = moved.stop.addSecs(shiftHours * 3600);
            entry = std::move(moved);
        }
    }
    if (options.archiveDays > 0) {
        for (EpgProgramme &entry : list) {
            if (isCatchupAvailable(entry, options.archiveDays)) {
                EpgProgramme marked = copyProgramme(entry);
                marked.catchupAvailable = true;
                entry = std::move(marked);
            }
        }
    }

    // One entry per start: the first one stays.
    EpgProgrammeList unique;
    unique.reserve(list.size());
    // In a sorted list equal starts are neighbours, so comparing with the last kept entry is
    // enough; otherwise the starts seen so far are kept in a set.
    if (isSortedByStart(list)) {
        for (EpgProgramme &entry : list) {
            if (unique.empty() || msOf(unique.back().start) != msOf(entry.start))
                unique.push_back(std::move(entry));
        }
    } else {
        QSet<qint64> starts;
        for (EpgProgramme &entry : list) {
            const qint64 ms = msOf(entry.start);
            if (!starts.contains(ms)) {
                starts.insert(ms);
                unique.push_back(std::move(entry));
            }
        }
    }
    return initEpgTimeline(std::move(unique), channelEpgId);
}

// Moves the moment back by the timeline's shift instead of moving each programme: with a shift of
// 2, 20:00 looks for what the list has at 18:00. Both bounds are strict, and the first match in
// list order wins. Without a match the index is -1 and the programme is empty.
std::pair<int, std::optional<EpgProgramme>> findCurrentProgramme(const EpgTimeline &timeline,
                                                                 const std::optional<QDateTime> &moment)
{
    const qint64 now = msOf(moment ? *moment : Clock::instance().now()) - qint64(timeline.shift) * hourMs;
    for (size_t i = 0; i < timeline.programmes.size(); ++i) {
        const EpgProgramme &p = timeline.programmes[i];
        if (msOf(p.start) < now && now < msOf(p.stop))
            return {int(i), p};
    }
    return {-1, std::nullopt};
}

// Takes the programme's times as they stand; unlike findCurrentProgramme it applies no shift.
bool isProgrammeNow(const EpgProgramme &programme)
{
    const qint64 now = msOf(Clock::instance().now());
    return msOf(programme.start) < now && now < msOf(programme.stop);
}

// Only the start counts, so a programme still running qualifies. Days are exact 24-hour spans back
// from now: with 3 archive days a start 71 hours ago qualifies and one 72 hours ago does not. A
// negative number of days gives false, as no start fits both bounds.
bool isCatchupAvailable(const EpgProgramme &programme, qint64 archiveDays)
{
    if (archiveDays == 0)
        return false;
    const qint64 now = msOf(Clock::instance().now());
    const qint64 start = msOf(programme.start);
    return now - archiveDays * 24 * hourMs < start && start < now;
}

// Keeps the instants but expresses them in the clock's zone, and clears both timeline flags, so a
// caller sets catchupAvailable after copying.
EpgProgramme copyProgramme(const EpgProgramme &programme)
{
    const QTimeZone zone = Clock::instance().timeZone();
    EpgProgramme copy = programme;
    copy.start = QDateTime::fromMSecsSinceEpoch(msOf(programme.start), zone);
    copy.stop = QDateTime::fromMSecsSinceEpoch(msOf(programme.stop), zone);
    copy.dummy = false;
    copy.catchupAvailable = false;
    return copy;
}

bool isNonEmptyText(const QString &epgId) { return !epgId.isEmpty(); }

// Only starts later than the given midnight count, on that day or any following one; a programme
// starting exactly at midnight does not. A channel without entries gives true.
bool hasNoProgrammeForDay(const EpgTimeline &source, const QString &epgId, const QDateTime &dayMidnight)
{
    const qint64 midnight = msOf(dayMidnight);
    for (const EpgChannelIndex::Entry &entry : channelProgrammePositions(source, epgId)) {
        if (entry.startMs > midnight)
            return false;
    }
    return true;
}

bool needsEpgDownload(const EpgTimeline &source, const QString &epgId, const QDateTime &dayMidnight,
                      const QSet<QString> &noEpgIds)
{
    // Ids listed as having no guide, and empty ids, are turned away before the index is touched,
    // so they do not cause a download however empty the list is.
    if (noEpgIds.contains(epgId) || !isNonEmptyText(epgId))
        return false;
    return hasNoProgrammeForDay(source, epgId, dayMidnight);
}

} // namespace tarnovelle
