#pragma once

#include "catalog/epg_programme.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <memory>
#include <vector>

namespace testsupport {

// A programme of `minutes` from `start` on the channel of EPG id `id`.
inline tarnovelle::EpgProgramme programme(const QString &id, const QDateTime &start, int minutes = 30,
                                          const QString &title = QStringLiteral("Show"))
{
    tarnovelle::EpgProgramme p;
    p.id = id;
    p.title = title;
    p.start = start;
    p.stop = start.addSecs(qint64(minutes) * 60);
    return p;
}

// The stream ids of the records, in their order.
template <class T>
QList<qint64> streamIdsOf(const std::vector<std::shared_ptr<T>> &items)
{
    QList<qint64> ids;
    for (const auto &item : items)
        ids << item->stream_id;
    return ids;
}

} // namespace testsupport
