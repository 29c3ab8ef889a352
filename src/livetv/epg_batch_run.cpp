#include "livetv/epg_batch_run.h"

#include <QCoroTimer>
#include <QElapsedTimer>
#include <QTimer>
#include <QPointer>
#include <QSet>

#include "catalog/catalog_store_interface.h"
#include "catalog/epg_fetch.h"
#include "catalog/epg_store.h"
#include "catalog/epg_timeline.h"
#include "core/app_hooks.h"
#include "livetv/logging.h"

#include <algorithm>
#include <limits>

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

EpgBatchPlan::EpgBatchPlan(const std::vector<ChannelPtr> &channels, Sizes sizes) : m_sizes(sizes)
{
    m_rowId.reserve(channels.size());
    for (size_t row = 0; row < channels.size(); ++row) {
        const ChannelPtr &channel = channels[row];
        if (!channel || channel->epg_channel_id.isEmpty()) {
            m_rowId.push_back(-1);
            continue;
        }
        auto found = m_idIndex.constFind(channel->epg_channel_id);
        if (found == m_idIndex.constEnd()) {
            found = m_idIndex.insert(channel->epg_channel_id, int(m_ids.size()));
            m_ids.append(channel->epg_channel_id);
        }
        m_rowId.push_back(*found);
    }
    m_state.assign(size_t(m_ids.size()), State::NotAsked);
    m_storeRead.assign(size_t(m_ids.size()), false);
}

bool EpgBatchPlan::setView(int firstRow, int lastRow)
{
    const int rows = int(m_rowId.size());
    const int first = std::clamp(std::min(firstRow, lastRow), 0, std::max(0, rows - 1));
    const int last = std::clamp(std::max(firstRow, lastRow), first, std::max(0, rows - 1));
    if (first == m_viewFirst && last == m_viewLast)
        return false;
    m_viewFirst = first;
    m_viewLast = last;
    return true;
}

void EpgBatchPlan::setPinned(const QStringList &ids)
{
    m_pinned.clear();
    for (const QString &id : ids) {
        const auto found = m_idIndex.constFind(id);
        if (found != m_idIndex.constEnd())
            m_pinned.push_back(*found);
    }
}

bool EpgBatchPlan::offer(int idIndex, bool nearView, QStringList &batch)
{
    if (idIndex < 0)
        return true;
    State &state = m_state[size_t(idIndex)];
    // Near the view a dropped channel is read back; farther away only what was never asked.
    if (state == State::NotAsked || (nearView && state == State::Dropped)) {
        state = State::Asked;
        batch.append(m_ids[idIndex]);
    }
    return batch.size() < m_sizes.batch;
}

std::optional<QStringList> EpgBatchPlan::next()
{
    QStringList batch;
    if (!m_firstTaken) {
        m_firstTaken = true;
        for (int i = 0; i < std::min<int>(m_sizes.first, int(m_ids.size())); ++i)
            offer(i, true, batch);
        return batch;
    }
    const int rows = int(m_rowId.size());
    if (rows == 0)
        return std::nullopt;
    // The rows in view and the pinned channels first.
    for (int row = m_viewFirst; row <= m_viewLast; ++row)
        if (!offer(m_rowId[size_t(row)], true, batch))
            return batch;
    for (int id : m_pinned)
        if (!offer(id, true, batch))
            return batch;
    // Then outwards from the view, below and above in turn: within the kept rows the channels
    // without programmes, beyond them those never asked.
    for (int distance = 1;; ++distance) {
        const int below = m_viewLast + distance;
        const int above = m_viewFirst - distance;
        if (below >= rows && above < 0)
            break;
        const bool near = distance <= m_sizes.keptAround;
        if (below < rows && !offer(m_rowId[size_t(below)], near, batch))
            return batch;
        if (above >= 0 && !offer(m_rowId[size_t(above)], near, batch))
            return batch;
    }
    if (batch.isEmpty())
        return std::nullopt;
    return batch;
}

void EpgBatchPlan::answered(const QStringList &ids, const EpgTimeline &timeline, bool panelAnswered)
{
    ++m_answered;
    for (const QString &id : ids) {
        const auto found = m_idIndex.constFind(id);
        if (found == m_idIndex.constEnd())
            continue;
        State &state = m_state[size_t(*found)];
        if (state != State::Asked)
            continue;
        const bool held = !channelProgrammePositions(timeline, id).empty();
        state = held ? State::Held : panelAnswered ? State::Done : State::NotAsked;
        m_held += held ? 1 : 0;
    }
}

void EpgBatchPlan::markKept(std::vector<bool> &kept) const
{
    const int rows = int(m_rowId.size());
    const int from = std::max(0, m_viewFirst - m_sizes.keptAround);
    const int to = std::min(rows - 1, m_viewLast + m_sizes.keptAround);
    for (int row = from; row <= to; ++row)
        if (m_rowId[size_t(row)] >= 0)
            kept[size_t(m_rowId[size_t(row)])] = true;
    for (int id : m_pinned)
        kept[size_t(id)] = true;
}

std::shared_ptr<EpgTimeline> EpgBatchPlan::pruned(const EpgTimeline &timeline)
{
    std::vector<bool> kept(m_state.size(), false);
    markKept(kept);
    bool dropsAny = false;
    for (size_t i = 0; i < m_state.size() && !dropsAny; ++i)
        dropsAny = m_state[i] == State::Held && !kept[i];
    if (!dropsAny)
        return nullptr;
    auto smaller = std::make_shared<EpgTimeline>();
    smaller->channelEpgId = timeline.channelEpgId;
    smaller->shift = timeline.shift;
    // Programmes of channels this plan does not know are not its to drop.
    auto keeps = [&](const EpgProgramme &programme) {
        const auto found = m_idIndex.constFind(programme.id);
        return found == m_idIndex.constEnd() || kept[size_t(*found)];
    };
    // As many places as programmes stay: the list only grows by batches from here.
    smaller->programmes.reserve(size_t(std::count_if(timeline.programmes.begin(), timeline.programmes.end(), keeps)));
    for (const EpgProgramme &programme : timeline.programmes)
        if (keeps(programme))
            smaller->programmes.push_back(programme);
    for (size_t i = 0; i < m_state.size(); ++i) {
        if (m_state[i] == State::Held && !kept[i]) {
            m_state[i] = State::Dropped;
            --m_held;
        }
    }
    smaller->count = int(smaller->programmes.size());
    return smaller;
}

bool EpgBatchPlan::settled(const QString &id) const
{
    const auto found = m_idIndex.constFind(id);
    if (found == m_idIndex.constEnd())
        return false;
    const State state = m_state[size_t(*found)];
    return state == State::Held || state == State::Done;
}

void EpgBatchPlan::takeDropped(int idIndex, QStringList &ids)
{
    if (idIndex < 0 || m_state[size_t(idIndex)] != State::Dropped)
        return;
    m_state[size_t(idIndex)] = State::Asked;
    ids.append(m_ids[idIndex]);
}

QStringList EpgBatchPlan::takeDroppedInView()
{
    QStringList ids;
    if (m_rowId.empty())
        return ids;
    for (int row = m_viewFirst; row <= m_viewLast; ++row)
        takeDropped(m_rowId[size_t(row)], ids);
    for (int id : m_pinned)
        takeDropped(id, ids);
    return ids;
}

void EpgBatchPlan::readBack(const QStringList &ids, const EpgTimeline &timeline)
{
    for (const QString &id : ids) {
        const auto found = m_idIndex.constFind(id);
        if (found == m_idIndex.constEnd() || m_state[size_t(*found)] != State::Asked)
            continue;
        const bool held = !channelProgrammePositions(timeline, id).empty();
        m_state[size_t(*found)] = held ? State::Held : State::Dropped;
        m_held += held ? 1 : 0;
    }
}

QStringList EpgBatchPlan::takeUnreadInView()
{
    QStringList ids;
    // The first batch reads its own channels from the store and shows them before it asks the
    // panel: those are not read twice.
    if (!m_firstTaken)
        return ids;
    auto take = [&](int idIndex) {
        if (idIndex < 0 || m_storeRead[size_t(idIndex)] || m_state[size_t(idIndex)] != State::NotAsked)
            return;
        m_storeRead[size_t(idIndex)] = true;
        ids.append(m_ids[idIndex]);
    };
    if (m_rowId.empty())
        return ids;
    for (int row = m_viewFirst; row <= m_viewLast; ++row)
        take(m_rowId[size_t(row)]);
    for (int id : m_pinned)
        take(id);
    return ids;
}

void EpgBatchPlan::storeRead(const QStringList &complete)
{
    for (const QString &id : complete) {
        const auto found = m_idIndex.constFind(id);
        // One a batch took meanwhile is settled by its answer.
        if (found == m_idIndex.constEnd() || m_state[size_t(*found)] != State::NotAsked)
            continue;
        m_state[size_t(*found)] = State::Held;
        ++m_held;
    }
}

QCoro::Task<void> readBackInView(std::shared_ptr<EpgBatchPlan> plan, CatalogStore &store, QDateTime from,
                                 std::function<std::shared_ptr<EpgTimeline>()> timeline,
                                 std::function<void(const QStringList &)> added)
{
    const QStringList dropped = plan->takeDroppedInView();
    const QStringList unread = plan->takeUnreadInView();
    const QStringList ids = dropped + unread;
    if (ids.isEmpty())
        co_return;
    EpgProgrammeList stored;
    try {
        stored = co_await store.queryEpgProgrammes(ids, from, epgDayEnd(from));
    } catch (const std::exception &e) {
        qCWarning(lcLiveTv) << "EPG programmes not read back:" << e.what();
    }
    // The timeline as it is now: a batch answered meanwhile may have made a smaller one.
    const std::shared_ptr<EpgTimeline> current = timeline();
    if (!current)
        co_return;
    const bool any = addEpgProgrammes(*current, std::move(stored), ids);
    plan->readBack(dropped, *current);
    // The panel is still asked for a channel whose stored programmes do not reach into the day
    // (as a batch would ask for it).
    const QDateTime midnight = localMidnight(from);
    QStringList complete;
    for (const QString &id : unread)
        if (!hasNoProgrammeForDay(*current, id, midnight))
            complete.append(id);
    plan->storeRead(complete);
    if (any && added)
        added(ids);
}

EpgBatchRunner::EpgBatchRunner(QObject *parent) : QObject(parent) {}

EpgBatchRunner::~EpgBatchRunner()
{
    // A planned run waiting for work ends now, while this object still exists.
    stop();
}

int EpgBatchRunner::backoffMs(int failures)
{
    const int first = s_backoffFirstMs >= 0 ? s_backoffFirstMs : firstBackoffMs;
    const int longest = s_backoffLongestMs >= 0 ? s_backoffLongestMs : longestBackoffMs;
    if (failures <= 0)
        return 0;
    qint64 wait = first;
    for (int i = 1; i < failures && wait < longest; ++i)
        wait *= 2;
    return int(std::min<qint64>(wait, longest));
}

QCoro::Task<void> EpgBatchRunner::run(std::vector<QStringList> batches, Fetch fetch, BatchDone done, Pauses pauses)
{
    auto list = std::make_shared<std::vector<QStringList>>(std::move(batches));
    auto taken = std::make_shared<size_t>(0);
    NextBatch next = [list, taken]() -> std::optional<QStringList> {
        if (*taken >= list->size())
            return std::nullopt;
        return (*list)[(*taken)++];
    };
    // Every batch but the last is followed by another, so its pause counts; the last one's too,
    // unless it was the only one.
    PlannedDone plannedDone = [done, taken](const QStringList &, EpgBatchResult result) {
        if (done)
            done(int(*taken) - 1, std::move(result));
    };
    if (list->size() <= 1)
        pauses = {0, 0};
    return runBatches(std::move(next), std::move(fetch), std::move(plannedDone), pauses, true, true);
}

QCoro::Task<void> EpgBatchRunner::runPlanned(NextBatch next, Fetch fetch, PlannedDone done, Pauses pauses, bool goesOn)
{
    return runBatches(std::move(next), std::move(fetch), std::move(done), pauses, false, !goesOn);
}

qint64 EpgBatchRunner::backoffLeftMs() const
{
    if (m_failures == 0 || !m_sinceFailure.isValid())
        return 0;
    return std::max<qint64>(0, backoffMs(m_failures) - m_sinceFailure.elapsed());
}

QCoro::Task<void> EpgBatchRunner::pause(qint64 ms)
{
    if (ms <= 0)
        co_return;
    // A precise timer: a coarse one may end a 3-second pause 150 ms early.
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    timer.setSingleShot(true);
    // At most the current run waits in a pause: a newer run and stop() end the others first.
    connect(&timer, &QTimer::timeout, this, [this] { m_pauseWaiters.resumeAll(); });
    timer.start(int(std::min<qint64>(ms, std::numeric_limits<int>::max())));
    co_await m_pauseWaiters.wait();
}

void EpgBatchRunner::judge(const EpgBatchResult &result)
{
    if (result.panelStatus == 200) {
        if (m_failures > 0)
            qCInfo(lcLiveTv) << "EPG: the panel answers again after" << m_failures << "failed batches";
        m_failures = 0;
        m_messageTold = false;
        return;
    }
    if (!result.panelFailed())
        return;
    ++m_failures;
    m_sinceFailure.start();
    qCInfo(lcLiveTv) << "EPG: batch failed with status" << *result.panelStatus << "," << m_failures
                     << "in a row; the next batch in" << backoffMs(m_failures) << "ms";
    // The panel's own words, once while its failures last: every re-ask would open the box again.
    if (result.hasPanelMessage() && !m_messageTold) {
        m_messageTold = true;
        showMessage(MessageOptions{.title = result.messageTitle, .message = result.messageText});
    }
}

QCoro::Task<void> EpgBatchRunner::runBatches(NextBatch next, Fetch fetch, PlannedDone done, Pauses pauses,
                                             bool endWhenIdle, bool firstAtOnce)
{
    const quint64 generation = ++m_generation;
    // An older run waiting for work or in a pause ends.
    m_wakeWaiters.resumeNow();
    m_pauseWaiters.resumeNow();
    QPointer<EpgBatchRunner> self(this);
    auto current = [&] { return self && m_generation == generation; };

    for (int i = 0;; ++i) {
        const bool atOnce = i == 0 && firstAtOnce;
        std::optional<QStringList> ids;
        // A fixed list knows its next batch before the wait; a plan is asked after it, so that
        // the batch is what the view shows by then.
        if (endWhenIdle) {
            ids = next();
            if (!ids)
                co_return;
        }
        while (!ids) {
            if (!atOnce) {
                co_await pause(backoffLeftMs());
                if (!current())
                    co_return;
            }
            ids = next();
            if (ids)
                break;
            // Nothing to ask for until the view moves.
            co_await m_wakeWaiters.wait();
            if (!current())
                co_return;
        }
        if (endWhenIdle && !atOnce) {
            co_await pause(backoffLeftMs());
            if (!current())
                co_return;
        }
        // A request of an older run may still be on the wire or waiting for the panel's turn:
        // this one queues behind it in the panel client (the older one, no longer current, is
        // not sent when its turn comes).
        ++m_requests;
        QElapsedTimer sent;
        sent.start();
        Q_EMIT requestStarted(*ids);
        QCoro::Task<EpgBatchResult> request = fetch(*ids);
        EpgBatchResult result = co_await std::move(request);
        if (!self)
            co_return;
        --m_requests;
        Q_EMIT requestEnded();
        if (!current())
            co_return;
        judge(result);
        const bool failed = result.panelFailed();
        if (done)
            done(*ids, std::move(result));
        if (!current())
            co_return;
        Q_EMIT batchTaken();
        // After a failure the back-off, waited before the next batch, takes the pause's place.
        if (failed)
            continue;

        int pauseMs = i == 0 ? pauses.afterFirstMs : pauses.betweenMs;
        if (pauseMs > 0 && s_pauseOverrideMs >= 0)
            pauseMs = s_pauseOverrideMs;
        // Counted from this batch's request: its answer's time is part of the pause.
        co_await pause(qint64(pauseMs) - sent.elapsed());
        if (!current())
            co_return;
    }
}

} // namespace tarnovelle
