#pragma once

#include "catalog/catalog_item.h"
#include "catalog/epg_programme.h"

#include <QCoroTask>
#include <QObject>
#include <QStringList>

#include "livetv/wait_list.h"

#include <functional>
#include <memory>
#include <vector>

namespace tarnovelle {

// The channels' EPG ids, each once, in the order of their first channel, without empty ones.
QStringList distinctEpgIds(const std::vector<ChannelPtr> &channels);

// The ids cut into download batches: the first `firstSize` ids, then `batchSize` at a time.
std::vector<QStringList> planEpgBatches(const QStringList &ids, int firstSize = 10, int batchSize = 90);

// Runs one screen's batched EPG download. A screen that changes what it shows (another
// category, another day) or goes away starts a new run or stops: the old run then sends no
// further batch and its late answer is dropped. Since the panel takes one request at a time and
// refuses any other, a new run's first request waits until the old run's request in flight has
// ended instead of being refused.
class EpgBatchRunner : public QObject {
    Q_OBJECT
public:
    using Fetch = std::function<QCoro::Task<std::shared_ptr<EpgTimeline>>(QStringList ids)>;
    // Called for every batch of the current run, in order, with its index and what the fetch
    // gave (null when nothing changed or nothing arrived).
    using BatchDone = std::function<void(int batch, std::shared_ptr<EpgTimeline> result)>;

    struct Pauses {
        int afterFirstMs = 0;   // before the second batch
        int betweenMs = 3000;   // after every later batch, the last one included
    };

    explicit EpgBatchRunner(QObject *parent = nullptr);
    ~EpgBatchRunner() override;

    // Ends the current run and runs these batches; completes when this run has ended (its last
    // pause over, or ended by a newer run or stop()).
    QCoro::Task<void> run(std::vector<QStringList> batches, Fetch fetch, BatchDone done, Pauses pauses);
    // Ends the current run before its next batch.
    void stop() { ++m_generation; }

    bool requestInFlight() const { return m_inFlight; }
    quint64 generation() const { return m_generation; }

Q_SIGNALS:
    void requestEnded();

private:
    quint64 m_generation = 0;
    bool m_inFlight = false;
    WaitList m_requestWaiters{this};
};

} // namespace tarnovelle
