#pragma once

#include "catalog/account.h"
#include "catalog/epg_programme.h"

#include <QDateTime>
#include <QSet>
#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace tarnovelle {

// Programme timelines of one channel and day, made from a timeline that gathers the
// downloaded programmes of many channels. Everything here runs on the interface thread and
// stores nothing; placeholder programmes (dummy true) exist only in the timelines made here.

// A timeline over the programmes, with shift 0 and count = their number. An empty list
// without a channel id gets a fresh empty list.
EpgTimeline initEpgTimeline(EpgProgrammeList programmes, std::optional<QString> channelEpgId = std::nullopt);
int timelineLength(const EpgTimeline &timeline);
// Empties the programme list and sets count to 0.
void clearTimeline(EpgTimeline &timeline);

// The programmes of one channel in `timeline.programmes` (places and times), in list order.
// The timeline keeps this index itself and extends it as programmes are appended, so looking
// up one channel costs its own programmes, not the whole list.
const std::vector<EpgChannelIndex::Entry> &channelProgrammePositions(const EpgTimeline &timeline,
                                                                     const QString &channelEpgId);

// The stretch of local time a channel's day covers, in milliseconds since the epoch: the day
// of `day` moved back by `shiftHours`, from its first millisecond but one to its last.
struct ChannelDayWindow {
    qint64 startMs = 0;
    qint64 endMs = 0;
};
ChannelDayWindow channelDayWindow(const QDateTime &day, qint64 shiftHours);

// The channel's programmes in the window without placeholders, as the timeline's index holds
// them: sorted by start, one entry per start (the first in list order stays). These are the
// programmes buildChannelTimeline copies without `fill`, before it moves them by the shift;
// a caller that needs only a few of them reads them from the timeline by position.
std::vector<EpgChannelIndex::Entry> channelDayEntries(const EpgTimeline &source, const QString &channelEpgId,
                                                      const ChannelDayWindow &window);

// What a caller may add to buildChannelTimeline.
struct ChannelTimelineOptions {
    const Account *account = nullptr;      // supplies the placeholder title `dummyEpg`
    std::optional<QDateTime> day;          // now when absent
    qint64 archiveDays = 0;                // the channel's archive duration in days
};

// The channel's programmes of the day, sorted by start, moved by `shiftHours`, marked as
// catch-up-able within the archive, without two entries of one start; with `fill`, every
// empty stretch of the day is covered by placeholders. The result has shift 0.
EpgTimeline buildChannelTimeline(const EpgTimeline &source, bool fill, const QString &channelEpgId,
                                 qint64 shiftHours, const ChannelTimelineOptions &options = {});

// The first programme in list order running at the clock's now moved back by the timeline's
// shift: (its index, it); (-1, nothing) when none runs.
// `now` is the clock's when not given.
std::pair<int, std::optional<EpgProgramme>> findCurrentProgramme(const EpgTimeline &timeline,
                                                                 const std::optional<QDateTime> &now = std::nullopt);
// start < now < stop, both strict.
bool isProgrammeNow(const EpgProgramme &programme);
// False for an archive of 0 days; else now - archive days < start < now, both strict.
bool isCatchupAvailable(const EpgProgramme &programme, qint64 archiveDays);
// A copy with its times rebuilt as local date-times from their milliseconds, not dummy and
// not catch-up-able.
EpgProgramme copyProgramme(const EpgProgramme &programme);

// The placeholders of a day without programmes: hour by hour from the window start. A day of
// 24 hours gets 24 of them, the last ending one hour after the 23rd; a day of 23 or 25 hours
// (a clock change) gets 23 or 25, the last cut at the window end. The window end defaults to
// the last millisecond but one before the window start's time on the next day.
EpgProgrammeList buildWholeDayPlaceholders(const QDateTime &windowStart, const QString &channelEpgId,
                                           std::optional<QDateTime> windowEnd = std::nullopt);

// The local date-time that begins the next hour after `moment`; always later than it.
QDateTime nextFullHour(const QDateTime &moment);

// Predicates with which fetchEpg decides what to ask for one day (its local midnight).
bool isNonEmptyText(const QString &epgId);
// False for an id in `noEpgIds` (the store's noEpgChannelIds) or an empty id; else true when the
// timeline holds no programme of that id starting after the day's midnight.
bool needsEpgDownload(const EpgTimeline &source, const QString &epgId, const QDateTime &dayMidnight,
                      const QSet<QString> &noEpgIds);
// True when the timeline holds no programme of that id starting after the day's midnight.
bool hasNoProgrammeForDay(const EpgTimeline &source, const QString &epgId, const QDateTime &dayMidnight);

} // namespace tarnovelle
