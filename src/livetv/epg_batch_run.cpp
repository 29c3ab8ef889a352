#include "livetv/epg_batch_run.h"

#include <QCoroTimer>
#include <QTimer>
#include <QPointer>
#include <QSet>

#include <chrono>

namespace tarnovelle {

QStringList distinctEpgIds(const std::vector<ChannelPtr> &channels)
{
    QStringList ids;
    QSet<QString> seen;
    for (const ChannelPtr &channel : channels) {
        if (!channel || channel->epg_channel_id.isEmpty() || seen.contains(channel->epg_channel_id))
            continue;
        seen.insert(channel->epg_channel_id);
        ids.append(channel->epg_channel_id);
    }
    return ids;
}

std::vector<QStringList> planEpgBatches(const QStringList &ids, int firstSize, int batchSize)
{
    std::vector<QStringList> batches;
    batches.push_back(ids.mid(0, firstSize));
    for (qsizetype i = firstSize; i < ids.size(); i += batchSize)
        batches.push_back(ids.mid(i, batchSize));
    return batches;
}

EpgBatchRunner::EpgBatchRunner(QObject *parent) : QObject(parent) {}

EpgBatchRunner::~EpgBatchRunner()
{
    stop();
}

QCoro::Task<void> EpgBatchRunner::run(std::vector<QStringList> batches, Fetch fetch, BatchDone done, Pauses pauses)
{
    const quint64 generation = ++m_generation;
    QPointer<EpgBatchRunner> self(this);
    auto current = [&] { return self && m_generation == generation; };

    for (size_t i = 0; i < batches.size(); ++i) {
        // The previous run's request still holds the panel: wait for its end rather than be
        // refused.
        while (current() && m_inFlight)
            co_await m_requestWaiters.wait();
        if (!current())
            co_return;

        m_inFlight = true;
        QCoro::Task<std::shared_ptr<EpgTimeline>> request = fetch(batches[i]);
        std::shared_ptr<EpgTimeline> result = co_await std::move(request);
        if (!self)
            co_return;
        m_inFlight = false;
        m_requestWaiters.resumeAll();
        Q_EMIT requestEnded();
        if (!current())
            co_return;
        if (done)
            done(int(i), result);
        if (!current())
            co_return;

        const int pause = i == 0 ? pauses.afterFirstMs : pauses.betweenMs;
        if (pause > 0 && (i > 0 || batches.size() > 1)) {
            // A precise timer: a coarse one may end a 3-second pause 150 ms early.
            QTimer timer;
            timer.setTimerType(Qt::PreciseTimer);
            timer.setSingleShot(true);
            timer.start(pause);
            co_await timer;
        }
        if (!current())
            co_return;
    }
}

} // namespace tarnovelle
