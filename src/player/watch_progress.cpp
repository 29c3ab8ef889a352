/*
 * Saves where the viewer stopped, in the background: saveWatchProgress chooses what to write and
 * runSave sees the write through without its caller waiting. Running saves are counted, and
 * waitForWatchProgressSaves polls that count. A failure is logged and shown to the viewer, but
 * further ones stay silent until a save succeeds.
 */
#include "player/watch_progress.h"

#include "catalog/catalog_database.h"
#include "catalog/disk_space.h"
#include "catalog/playlist_preference_ops.h"
#include "core/app_hooks.h"
#include "player/logging.h"

#include <QEventLoop>
#include <QTimer>

namespace tarnovelle {

namespace {

// A plain int without locking, so saves have to start and end on one thread.
int &pendingSaves()
{
    static int count = 0;
    return count;
}

// Whether the viewer was told of a save that failed since the last one that went through:
// saves failing one after another (a full disk) are told of once.
bool &failureTold()
{
    static bool told = false;
    return told;
}

// Goes from the most specific cause to the least: a full disk with a known folder, a database that
// reports a full disk, then the error's own text, passed through redact().
void tellProgressNotSaved(const std::exception &error)
{
    if (failureTold())
        return;
    failureTold() = true;
    MessageOptions message;
    message.title = QStringLiteral("The progress could not be saved");
    if (const std::optional<QString> folder = fullDiskFolder(error)) {
        message.message = QStringLiteral("No room is left on the disk that holds %1: where you stopped watching was "
                                         "not saved.\nFree some space on it.")
                              .arg(*folder);
    } else if (const auto *database = dynamic_cast<const DatabaseError *>(&error); database && database->diskFull()) {
        message.message = QStringLiteral("The disk is full: where you stopped watching was not saved.\nFree some space "
                                         "on it.");
    } else {
        message.message = QStringLiteral("Where you stopped watching was not saved: %1")
                              .arg(redact(QString::fromUtf8(error.what())));
    }
    message.dismissLabel = QStringLiteral("Okay");
    showMessage(message);
}

// Callers drop the returned task, so the coroutine keeps what it needs in its own parameters;
// keepAlive holds the playlist whose preferences the save refers to. Exceptions derived from
// std::exception are caught here, as nobody awaits them and the count must still go down.
QCoro::Task<> runSave(QCoro::Task<> save, PlaylistPtr keepAlive)
{
    ++pendingSaves();
    try {
        co_await std::move(save);
        qCInfo(lcPlayer) << "watch progress saved";
        failureTold() = false;
    } catch (const std::exception &error) {
        qCWarning(lcPlayer) << "watch progress not saved:" << error.what();
        tellProgressNotSaved(error);
    }
    --pendingSaves();
    keepAlive.reset();
}

} // namespace

ContentPreferences *PlayedItem::preferences() const
{
    if (!playlist)
        return nullptr;
    // Points into the playlist, so it is valid only while the playlist lives.
    return episode ? static_cast<ContentPreferences *>(&playlist->preferences.s) : &playlist->preferences.m;
}

void saveWatchProgress(CatalogStore &store, const PlayedItem &item, const EpisodePtr &nextEpisode, double fraction)
{
    if (!item.continueToWatch || !item.playlist || !item.stream)
        return;
    if (!item.episode) {
        runSave(recordWatchProgress(store, item.playlist->preferences.m, item.continueToWatch, fraction, item.stream),
                item.playlist);
        return;
    }
    if (!item.series)
        return;
    const Episode &episode = *item.episode;
    RecordMap value;
    // At fraction 0.93 with season 2 episode 1 next, the mark is s 2, e 1 and w 0.000001, just
    // above zero. If the next episode lacks a season or number, the current one is marked instead.
    if (fraction >= 0.9 && nextEpisode && nextEpisode->season && nextEpisode->episodeNumber) {
        value = RecordMap{{"s", *nextEpisode->season}, {"e", *nextEpisode->episodeNumber}, {"w", 0.000001}};
    } else if (episode.season && episode.episodeNumber) {
        // The last episode watched to its end passes its own fraction, which the store drops.
        value = RecordMap{{"s", *episode.season}, {"e", *episode.episodeNumber}, {"w", fraction}};
    } else {
        qCWarning(lcPlayer) << "watch progress not saved: the episode has no season or number";
        return;
    }
    runSave(recordWatchProgress(store, item.playlist->preferences.s, item.continueToWatch, std::move(value), item.series),
            item.playlist);
}

void waitForWatchProgressSaves(std::chrono::milliseconds limit)
{
    if (pendingSaves() <= 0)
        return;
    // The saves need a running event loop to go on. They send no signal when done, so the count is
    // checked every 20 ms; at the deadline the wait ends even if some are unfinished.
    QEventLoop loop;
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&loop] {
        if (pendingSaves() <= 0)
            loop.quit();
    });
    deadline.start(limit);
    poll.start(20);
    loop.exec();
}

} // namespace tarnovelle
