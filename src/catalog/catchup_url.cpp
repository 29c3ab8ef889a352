/*
 * Turns a channel's live address into one that replays a past programme. The Channel overload
 * gathers the values into a CatchupSource; the other takes the live address apart and rebuilds it
 * around the programme's length and start, falling back to the live address when that cannot be
 * done.
 */
#include "catalog/catchup_url.h"

#include "core/clock.h"

#include <QStringList>


namespace tarnovelle {

QString formatCatchupStart(qint64 msSinceEpoch)
{
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(msSinceEpoch, Clock::instance().timeZone());
    const QDate date = local.date();
    const QTime time = local.time();
    auto two = [](int value) { return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0')); };
    return QString::number(date.year()) + QLatin1Char('-') + two(date.month()) + QLatin1Char('-') + two(date.day())
        + QLatin1Char(' ') + two(time.hour()) + QLatin1Char(':') + two(time.minute()) + QLatin1Char(':')
        + two(time.second());
}

QString buildCatchupUrl(const CatchupSource &source, const EpgProgramme *programme)
{
    if (!source.accountUsable)
        return QString();
    if (!programme || source.archiveDays <= 0)
        return source.url;

    // Widened to qint64 before multiplying, so the hours are not turned into milliseconds in int.
    // Only the start is shifted; the length below uses the unshifted times.
    const qint64 shiftedStart = programme->start.toMSecsSinceEpoch() - qint64(source.timeShift) * 3600000;
    // Seconds go and the space becomes a colon: "2024-03-05 18:30:00" ends as "2024-03-05:18:30".
    QStringList datePieces = formatCatchupStart(shiftedStart).split(QLatin1Char(':'));
    datePieces.removeLast();
    const QString dateText = datePieces.join(QLatin1Char(':')).replace(QLatin1Char(' '), QLatin1Char(':'));
    // Whole minutes, rounded down: 45 min 30 s gives 45.
    const qint64 minutes = (programme->stop.toMSecsSinceEpoch() - programme->start.toMSecsSinceEpoch()) / 60000;

    QString path = source.url;
    path.replace(QStringLiteral("/live/"), QStringLiteral("/"));
    // Only an extension that ends the address is dropped: hosts and folders may contain
    // ".ts" or ".m3u8", and ".../<id>.ts" must still yield the id.
    for (const QLatin1String extension : {QLatin1String(".ts"), QLatin1String(".m3u8")}) {
        if (path.endsWith(extension)) {
            path.chop(extension.size());
            break;
        }
    }
    const QStringList parts = path.split(QLatin1Char('/'));

    bool isInteger = false;
    const qint64 streamId = parts.last().toLongLong(&isInteger);
    // The size check also keeps the n - 3 below from going negative.
    if (!isInteger || parts.size() < 3)
        return source.url;

    // Counted from the end, so the host part may hold any number of slashes: ".../live/u/p/42.ts"
    // has become ".../u/p/42", giving user u, password p and id 42.
    const qsizetype n = parts.size();
    const QString base = parts.mid(0, n - 3).join(QLatin1Char('/'));
    const QString &user = parts.at(n - 3);
    const QString &password = parts.at(n - 2);
    return base + QStringLiteral("/timeshift/") + user + QLatin1Char('/') + password + QLatin1Char('/')
        + QString::number(minutes) + QLatin1Char('/') + dateText + QLatin1Char('/') + QString::number(streamId)
        + QStringLiteral(".ts");
}

QString buildCatchupUrl(const Channel &channel, const Account &account, const EpgProgramme *programme)
{
    // Filled by position: the order must follow the fields of CatchupSource.
    const CatchupSource source{channel.url, channel.tv_archive_duration,
                               account.status == AccountStatus::OK, account.timeShift};
    return buildCatchupUrl(source, programme);
}

} // namespace tarnovelle
