#pragma once

#include "catalog/catalog_item.h"
#include "catalog/epg_fetch.h"
#include "catalog/epg_programme.h"

#include <QCoroTask>
#include <QElapsedTimer>
#include <QObject>
#include <QHash>
#include <QStringList>

#include "livetv/wait_list.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tarnovelle {

class CatalogStore;

// The channels' EPG ids, each once, in the order of their first channel, without empty ones.
QStringList distinctEpgIds(const std::vector<ChannelPtr> &channels);

// The ids cut into download batches: the first `firstSize` ids, then `batchSize` at a time.
std::vector<QStringList> planEpgBatches(const QStringList &ids, int firstSize = 10, int batchSize = 90);

// Which channels of a category (or of a guide day) a batch run asks for, and whose programmes
// the screen keeps. The first batch is the category's first ids; every later one takes the
// channels in view still without programmes first, then those around them, nearest first, then
// the channels not asked yet, nearest first. Each id goes to the panel once in a run. Only the
// programmes of the channels within `keptAround` rows of the view (and of the pinned ones, the
// selected and the playing channel) are kept: after each batch the others are dropped, and read
// back from the store when their rows come near the view again. So what a screen holds depends
// on what it shows, not on the size of the category.
class EpgBatchPlan {
public:
    struct Sizes {
        int first = 10;
        int batch = 90;
        int keptAround = 300;   // rows on either side of the view
    };

    EpgBatchPlan(const std::vector<ChannelPtr> &channels, Sizes sizes);
    EpgBatchPlan(const std::vector<ChannelPtr> &channels, int first, int batch, int keptAround)
        : EpgBatchPlan(channels, Sizes{first, batch, keptAround})
    {
    }

    // The rows in view, first to last; true when that moved.
    bool setView(int firstRow, int lastRow);
    // Channels kept and asked for as if in view.
    void setPinned(const QStringList &ids);
    // The next batch: the first one always (it may be empty); none when nothing is left to ask
    // for until the view moves.
    std::optional<QStringList> next();
    // A batch has ended: its ids the timeline now holds count as held; the others count as done
    // when the panel answered the batch, else they are to be asked again (the panel was busy,
    // failed, or the request was never sent).
    void answered(const QStringList &ids, const EpgTimeline &timeline, bool panelAnswered = true);
    // The timeline without the programmes of the held channels far from the view, whose ids then
    // count as dropped; null when nothing is to be dropped.
    std::shared_ptr<EpgTimeline> pruned(const EpgTimeline &timeline);
    // Whether the id's programmes are held (or were asked for and none came).
    bool settled(const QString &id) const;
    // The channels in view and the pinned ones whose programmes were dropped: the store has
    // them, so they are read back at once rather than in the next batch. They count as asked
    // until readBack.
    QStringList takeDroppedInView();
    // What the store gave for them: the ids the timeline now holds count as held, the others
    // as dropped again, for a batch to ask.
    void readBack(const QStringList &ids, const EpgTimeline &timeline);
    // The channels in view and the pinned ones not asked yet whose stored programmes have not
    // been read in this plan: the store's are drawn at once, whatever the panel is doing. They
    // stay to be asked until storeRead. None before the first batch is taken.
    QStringList takeUnreadInView();
    // Of those, the ones the store had the day for (`complete`) count as held; the others wait
    // for a batch to ask the panel.
    void storeRead(const QStringList &complete);

    int idCount() const { return int(m_ids.size()); }
    int heldCount() const { return m_held; }
    // Batches answered so far, the first one included.
    int batchesAnswered() const { return m_answered; }
    int viewFirst() const { return m_viewFirst; }
    int viewLast() const { return m_viewLast; }
    const Sizes &sizes() const { return m_sizes; }

private:
    enum class State : quint8 { NotAsked, Asked, Held, Done, Dropped };
    void takeDropped(int idIndex, QStringList &ids);
    // Appends the id (its place in m_ids) when its state lets it in; false once the batch is
    // full.
    bool offer(int idIndex, bool nearView, QStringList &batch);
    void markKept(std::vector<bool> &kept) const;

    Sizes m_sizes;
    QStringList m_ids;                 // each id once, in the order of its first channel
    std::vector<int> m_rowId;          // per row, its id's place in m_ids (-1: none)
    QHash<QString, int> m_idIndex;
    std::vector<State> m_state;
    std::vector<bool> m_storeRead;     // per id: its stored programmes were read while not asked
    std::vector<int> m_pinned;
    int m_viewFirst = 0;
    int m_viewLast = 0;
    int m_held = 0;
    int m_answered = 0;
    bool m_firstTaken = false;
};

// Reads the programmes of the channels now in view that the screen does not hold (dropped ones,
// EpgBatchPlan::takeDroppedInView, and ones not asked yet, takeUnreadInView) from the store from
// `from` on, asking the panel nothing. `timeline` gives the screen's timeline once they have
// been read (null when the screen or its plan is gone); `added` is told their ids once the
// timeline holds them.
QCoro::Task<void> readBackInView(std::shared_ptr<EpgBatchPlan> plan, CatalogStore &store, QDateTime from,
                                 std::function<std::shared_ptr<EpgTimeline>()> timeline,
                                 std::function<void(const QStringList &)> added);

// Runs one screen's batched EPG download. A screen that changes what it shows (another
// category, another day) or goes away starts a new run or stops: the old run then sends no
// further batch, a batch of it still waiting for the panel's turn is not sent (see isCurrent),
// and its late answer is dropped. The panel client queues the requests of every run and of the
// catalogue refresh, so a batch waits its turn rather than being refused.
//
// A panel that fails (an error status, no answer, a time-out) is asked less and less often:
// after a failed batch the next one waits 3 s, then twice as long after every further failure
// (6, 12, 24 ... s), at most 5 minutes, until a batch is answered. The wait counts from the
// failed batch's end and spans the screen's runs (another category or day asks its first batch
// at once, and waits again after a failure). The panel's own message in a failed answer is
// shown once while the failures last: again only after a batch was answered, or by a screen
// opened anew (a runner of its own).
class EpgBatchRunner : public QObject {
    Q_OBJECT
public:
    using Fetch = std::function<QCoro::Task<EpgBatchResult>(QStringList ids)>;
    // Called for every batch of the current run, in order, with its index and what the fetch
    // gave (its timeline null when nothing changed or nothing arrived).
    using BatchDone = std::function<void(int batch, EpgBatchResult result)>;

    // A pause runs from a batch's request to the next one's: batches 3 s apart start 3 s
    // apart (or as soon as the one before has ended, when its answer took longer), so a channel
    // that comes into view while a batch is on its way waits no longer than one pause for its
    // own.
    struct Pauses {
        int afterFirstMs = 0;   // before the second batch
        int betweenMs = 3000;   // after every later batch, the last one included
    };

    // The wait before the next batch after `failures` failed batches in a row.
    static constexpr int firstBackoffMs = 3000;
    static constexpr int longestBackoffMs = 5 * 60 * 1000;
    static int backoffMs(int failures);

    explicit EpgBatchRunner(QObject *parent = nullptr);
    ~EpgBatchRunner() override;

    // What a planned run asks for next: none when nothing is to be asked for now.
    using NextBatch = std::function<std::optional<QStringList>()>;
    using PlannedDone = std::function<void(const QStringList &ids, EpgBatchResult result)>;

    // Ends the current run and runs these batches, the first one at once; completes when this
    // run has ended (its last pause over, or ended by a newer run or stop()).
    QCoro::Task<void> run(std::vector<QStringList> batches, Fetch fetch, BatchDone done, Pauses pauses);
    // Ends the current run and runs the batches `next` gives, with the pauses after each; while
    // `next` has none the run waits for wake(). It ends only by a newer run or stop(). Its first
    // batch goes at once, or, when it goes on with what an earlier run began (`goesOn`), after
    // the wait that run's failures have left.
    QCoro::Task<void> runPlanned(NextBatch next, Fetch fetch, PlannedDone done, Pauses pauses, bool goesOn = false);
    // What the planned run asks for may have changed (the view moved): a run waiting for work
    // looks again.
    void wake() { m_wakeWaiters.resumeAll(); }
    // Ends the current run before its next batch, also one waiting out a pause.
    void stop()
    {
        ++m_generation;
        // A run waiting for work or in a pause sees its end at once (it does nothing more).
        m_wakeWaiters.resumeNow();
        m_pauseWaiters.resumeNow();
    }

    bool requestInFlight() const { return m_requests > 0; }
    // Whether the run of this generation is still the current one: a fetch asks it when the
    // panel's turn comes, and a batch of a run that has ended is not sent.
    bool isCurrent(quint64 generation) const { return m_generation == generation; }
    // Failed batches in a row (none since the last answered one).
    int failuresInARow() const { return m_failures; }

    // Every run's pauses become this long (a benchmark runs a thousand batches in minutes);
    // a negative value gives them their own length again.
    static void setPauseOverrideMs(int ms) { s_pauseOverrideMs = ms; }
    // The back-off starts at `firstMs` and stops growing at `longestMs` (tests); negative
    // values give it its own curve again.
    static void setBackoffOverride(int firstMs, int longestMs)
    {
        s_backoffFirstMs = firstMs;
        s_backoffLongestMs = longestMs;
    }
    quint64 generation() const { return m_generation; }

Q_SIGNALS:
    // A batch's request is made (it may then wait for the panel's turn), with its ids.
    void requestStarted(const QStringList &ids);
    void requestEnded();
    // The batch's answer has been taken: the screen shows what it brought.
    void batchTaken();

private:
    QCoro::Task<void> runBatches(NextBatch next, Fetch fetch, PlannedDone done, Pauses pauses, bool endWhenIdle,
                                 bool firstAtOnce);
    // Waits this long, or until stop() or a newer run.
    QCoro::Task<void> pause(qint64 ms);
    // What is left of the wait after the last failure.
    qint64 backoffLeftMs() const;
    // A batch of the current run has ended: the failures in a row, and the panel's message.
    void judge(const EpgBatchResult &result);

    static inline int s_pauseOverrideMs = -1;
    static inline int s_backoffFirstMs = -1;
    static inline int s_backoffLongestMs = -1;
    quint64 m_generation = 0;
    int m_requests = 0;   // of every run, sent or waiting for the panel's turn
    int m_failures = 0;
    QElapsedTimer m_sinceFailure;
    bool m_messageTold = false;
    WaitList m_wakeWaiters{this};
    WaitList m_pauseWaiters{this};
};

} // namespace tarnovelle
