#pragma once

#include "catalog/catalog_item.h"
#include "catalog/epg_programme.h"

#include <QDate>
#include <QTimeZone>

#include <memory>
#include <vector>

namespace testsupport {

// Channels "Channel 1" ... with EPG ids "ch1.example" ..., a logo address that is never
// fetched, and every third channel with a two-day archive.
inline std::vector<tarnovelle::ChannelPtr> sampleGuideChannels(int count, qint64 categoryId = 5)
{
    std::vector<tarnovelle::ChannelPtr> channels;
    for (int i = 1; i <= count; ++i) {
        auto c = std::make_shared<tarnovelle::Channel>();
        c->list_id = QStringLiteral("L1");
        c->stream_id = i;
        c->num = i;
        c->name = QStringLiteral("Channel %1").arg(i);
        c->url = QStringLiteral("http://127.0.0.1:1/live/%1.ts").arg(i);
        c->epg_channel_id = QStringLiteral("ch%1.example").arg(i);
        c->category_id = categoryId;
        c->tv_archive_duration = i % 3 == 1 ? 2 : 0;
        channels.push_back(std::move(c));
    }
    return channels;
}

// A whole day of programmes for one channel, of 15 to 120 minutes, varying with the channel,
// from the day before's 23:00 to the next day's 01:00 or so.
inline tarnovelle::EpgProgrammeList sampleGuideDay(const QString &epgId, int channelNumber, const QDate &day,
                                                   const QTimeZone &zone)
{
    static const int lengths[] = {30, 60, 45, 15, 90, 30, 120, 40, 25, 60, 35, 75};
    tarnovelle::EpgProgrammeList list;
    QDateTime t(day.addDays(-1), QTime(23, 0), zone);
    const QDateTime end(day.addDays(1), QTime(1, 0), zone);
    int k = channelNumber;
    while (t < end) {
        const int minutes = lengths[k++ % 12];
        tarnovelle::EpgProgramme p;
        p.id = epgId;
        p.title = QStringLiteral("Programme %1 on %2").arg(k).arg(channelNumber);
        if (k % 4 == 0)
            p.sub_title = QStringLiteral("Part %1").arg(k % 7 + 1);
        p.description = QStringLiteral("What happens in programme %1, told in one line.").arg(k);
        p.start = t;
        p.stop = t.addSecs(qint64(minutes) * 60);
        list.push_back(p);
        t = p.stop;
    }
    return list;
}

} // namespace testsupport
