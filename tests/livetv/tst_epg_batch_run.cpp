#include "support/test_registry.h"

#include "catalog/epg_fetch.h"
#include "catalog/epg_store.h"
#include "catalog/epg_timeline.h"
#include "livetv/epg_batch_run.h"
#include "livetv/quick_epg_retries.h"
#include "support/await_task.h"
#include "support/fake_clock.h"
#include "support/fixture_server.h"
#include "support/hook_recorder.h"
#include "support/temp_store.h"

#include <QElapsedTimer>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

using namespace tarnovelle;
using testsupport::FixtureServer;
using json = nlohmann::ordered_json;

namespace {

QStringList idsNamed(const QString &prefix, int count)
{
    QStringList ids;
    for (int i = 0; i < count; ++i)
        ids << prefix + QString::number(i);
    return ids;
}

ChannelPtr channelWithEpg(const QString &epgId)
{
    auto c = std::make_shared<Channel>();
    c->epg_channel_id = epgId;
    return c;
}

QStringList requestedIds(const testsupport::RecordedRequest &request)
{
    QStringList ids;
    for (const auto &id : request.json["epg_ids"])
        ids << QString::fromStdString(id.get<std::string>());
    return ids;
}

} // namespace

class EpgBatchRunTest : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<testsupport::FakeClock> m_clock;
    std::unique_ptr<testsupport::TempStore> m_store;
    std::unique_ptr<FixtureServer> m_panel;
    Account m_account;
    QList<QPair<qint64, QStringList>> m_arrivals;   // ms since the run began, ids asked
    QElapsedTimer m_elapsed;
    int m_delayMs = 0;

    // The panel answers each request, after the delay, with one programme per asked id.
    void answerEveryId()
    {
        m_panel->onAction(QStringLiteral("get_epg_tn"), [this](const testsupport::RecordedRequest &request) {
            const QStringList ids = requestedIds(request);
            m_arrivals.append({m_elapsed.elapsed(), ids});
            const qint64 start = QDateTime(QDate(2026, 3, 10), QTime(12, 0), QTimeZone::utc()).toSecsSinceEpoch();
            json list = json::array();
            for (const QString &id : ids)
                list.push_back(json{{"id", id.toStdString()}, {"title", "Show"}, {"start", start}, {"stop", start + 1800}});
            testsupport::ScriptedResponse response = testsupport::jsonResponse(list);
            response.delayMs = m_delayMs;
            return response;
        });
    }

    EpgBatchRunner::Fetch fetchInto(std::shared_ptr<EpgTimeline> timeline)
    {
        return [this, timeline](QStringList ids) {
            return fetchEpgBatch(m_store->store(), timeline, m_account, std::move(ids), std::nullopt, {});
        };
    }

private Q_SLOTS:
    void init()
    {
        m_clock = std::make_unique<testsupport::FakeClock>(QDateTime(QDate(2026, 3, 10), QTime(12, 0), QTimeZone::utc()));
        m_store = std::make_unique<testsupport::TempStore>();
        m_panel = std::make_unique<FixtureServer>();
        m_account = initAccount(QStringLiteral("L1"));
        m_account.dns = m_panel->baseUrl();
        m_account.username = QStringLiteral("jo");
        m_account.password = QStringLiteral("pw");
        m_account.status = AccountStatus::OK;
        m_arrivals.clear();
        m_delayMs = 0;
        answerEveryId();
        m_elapsed.start();
    }
    void cleanup()
    {
        m_panel.reset();
        m_store.reset();
        m_clock.reset();
    }

    void idsAndBatches_data()
    {
        QTest::addColumn<QStringList>("epgIds");     // one channel each
        QTest::addColumn<QList<int>>("batchSizes");
        QTest::newRow("25 ids") << idsNamed("c", 25) << QList<int>{10, 15};
        QTest::newRow("250 ids") << idsNamed("c", 250) << QList<int>{10, 90, 90, 60};
        QTest::newRow("exactly 100") << idsNamed("c", 100) << QList<int>{10, 90};
        QTest::newRow("shared and empty ids")
            << QStringList{"a", "", "a", "b", "", "c", "b"} << QList<int>{3};
        QTest::newRow("no ids: one empty batch") << QStringList{"", ""} << QList<int>{0};
    }
    void idsAndBatches()
    {
        QFETCH(QStringList, epgIds);
        QFETCH(QList<int>, batchSizes);
        std::vector<ChannelPtr> channels;
        for (const QString &id : epgIds)
            channels.push_back(channelWithEpg(id));
        const QStringList ids = distinctEpgIds(channels);
        QCOMPARE(QSet<QString>(ids.begin(), ids.end()).size(), ids.size());
        QVERIFY(!ids.contains(QString()));
        const std::vector<QStringList> batches = planEpgBatches(ids);
        QList<int> sizes;
        QStringList joined;
        for (const QStringList &b : batches)
            sizes << int(b.size()), joined << b;
        QCOMPARE(sizes, batchSizes);
        QCOMPARE(joined, ids);
    }

    // 10 ids at once, then 90 every 3 s, and the run lasts until the pause after the last.
    void batchesRunOneAfterTheOtherWithPauses()
    {
        EpgBatchRunner runner;
        auto timeline = std::make_shared<EpgTimeline>();
        auto done = std::make_shared<QList<QPair<int, qint64>>>();   // batch, when its answer was taken
        auto ended = std::make_shared<qint64>(-1);
        int withProgrammes = 0;
        auto whenDone = [this, done, &withProgrammes](int batch, EpgBatchResult batchResult) {
            done->append({batch, m_elapsed.elapsed()});
            withProgrammes += batchResult.timeline ? 1 : 0;
        };
        auto runAll = [](EpgBatchRunner &runner, std::vector<QStringList> batches, EpgBatchRunner::Fetch fetch,
                         EpgBatchRunner::BatchDone whenDone, std::shared_ptr<qint64> ended,
                         QElapsedTimer elapsed) -> QCoro::Task<void> {
            const EpgBatchRunner::Pauses pauses{0, 3000};
            QCoro::Task<void> run = runner.run(std::move(batches), std::move(fetch), std::move(whenDone), pauses);
            co_await std::move(run);
            *ended = elapsed.elapsed();
        };
        QCoro::Task<void> running = runAll(runner, planEpgBatches(idsNamed("c", 190)), fetchInto(timeline), whenDone,
                                           ended, m_elapsed);
        QTRY_COMPARE_WITH_TIMEOUT(done->size(), 3, 20000);
        QCOMPARE(done->at(0).first, 0);
        QCOMPARE(done->at(2).first, 2);
        QCOMPARE(withProgrammes, 3);
        auto arrivalOf = [this](const QString &firstId) {
            for (const auto &a : std::as_const(m_arrivals))
                if (a.second.value(0) == firstId)
                    return a;
            return QPair<qint64, QStringList>(-1, {});
        };
        QCOMPARE(arrivalOf("c0").second.size(), 10);
        QCOMPARE(arrivalOf("c10").second.size(), 90);
        QCOMPARE(arrivalOf("c100").second.size(), 90);
        QVERIFY(arrivalOf("c10").first - done->at(0).second < 2500);              // no pause after the first
        QVERIFY2(arrivalOf("c100").first - done->at(1).second >= 2900, "3 s between later batches");
        QCOMPARE(timeline->programmes.size(), size_t(190));
        QCOMPARE(*ended, qint64(-1));
        QTRY_VERIFY_WITH_TIMEOUT(*ended >= 0, 10000);
        QVERIFY2(*ended - done->at(2).second >= 2900, "the pause after the last batch");
    }

    // The pause runs from one request to the next: a panel that takes its time to answer does
    // not stretch the pace, and a channel that comes into view while a batch is on its way
    // waits no longer than one pause for the next.
    void aPauseRunsFromOneRequestToTheNext()
    {
        m_delayMs = 1200;
        EpgBatchRunner runner;
        QSignalSpy started(&runner, &EpgBatchRunner::requestStarted);
        QCoro::Task<void> run =
            runner.run(planEpgBatches(idsNamed("c", 190)), fetchInto(std::make_shared<EpgTimeline>()), {}, {0, 3000});
        QTRY_COMPARE_WITH_TIMEOUT(m_arrivals.size(), 3, 20000);
        const qint64 gap = m_arrivals[2].first - m_arrivals[1].first;
        // 3 s and the 1.2 s answer if the pause ran after the answer.
        QVERIFY2(gap >= 2900 && gap < 3900, QByteArray::number(gap));
        QCOMPARE(started.size(), 3);
        QCOMPARE(started[1][0].toStringList(), m_arrivals[1].second);
    }

    // A newer run (another category or day) ends the old one before its next batch, drops its
    // late answer, and sends its own first batch only once the old request has ended, so the
    // panel does not refuse it.
    void aNewRunEndsTheOldOneAndWaitsForItsRequest()
    {
        m_delayMs = 1500;
        EpgBatchRunner runner;
        auto oldTimeline = std::make_shared<EpgTimeline>();
        auto newTimeline = std::make_shared<EpgTimeline>();
        QList<int> oldDone, newDone;
        size_t newFirstSize = 0;
        auto oldBatch = [&](int batch, EpgBatchResult) { oldDone << batch; };
        auto newBatch = [&](int batch, EpgBatchResult batchResult) {
            newDone << batch;
            if (batch == 0 && batchResult.timeline)
                newFirstSize = batchResult.timeline->programmes.size();
        };
        QCoro::Task<void> oldRun =
            runner.run(planEpgBatches(idsNamed("old", 280)), fetchInto(oldTimeline), oldBatch, {0, 3000});
        // The old run's second request is in flight when the viewer changes category.
        QTRY_VERIFY_WITH_TIMEOUT(m_arrivals.size() == 2, 10000);
        QVERIFY(runner.requestInFlight());
        QCoro::Task<void> newRun =
            runner.run(planEpgBatches(idsNamed("new", 15)), fetchInto(newTimeline), newBatch, {0, 3000});
        QTRY_COMPARE_WITH_TIMEOUT(newDone, (QList<int>{0, 1}), 20000);
        QCOMPARE(newFirstSize, size_t(10));
        QCOMPARE(newTimeline->programmes.size(), size_t(15));
        QCOMPARE(oldDone, QList<int>{0});           // the late answer of batch 1 was dropped
        QCOMPARE(m_arrivals.size(), 4);
        QVERIFY(m_arrivals[2].second.first().startsWith(QStringLiteral("new")));
        QVERIFY(m_arrivals[2].first >= m_arrivals[1].first + m_delayMs - 100);   // waited for the old answer
        // The old run has ended with its dropped answer, so it can send no third batch.
        QVERIFY(oldRun.isReady());
        QCOMPARE(m_arrivals.size(), 4);
        QCOMPARE(oldDone, QList<int>{0});
    }

    // A category far larger than what is shown: batch after batch, while the view walks down
    // it, the timeline holds only the programmes of the channels around the view, every id goes
    // to the panel once, and the channels in view are asked for as soon as the view reaches them.
    void aLargeCategoryHoldsOnlyWhatIsAroundTheView()
    {
        constexpr int channelCount = 3000;
        constexpr int keptAround = 50;
        constexpr int viewRows = 10;
        std::vector<ChannelPtr> channels;
        for (int i = 0; i < channelCount; ++i)
            channels.push_back(channelWithEpg(QStringLiteral("c%1").arg(i)));
        EpgBatchPlan plan(channels, 10, 90, keptAround);
        QCOMPARE(plan.idCount(), channelCount);
        auto timeline = std::make_shared<std::shared_ptr<EpgTimeline>>(std::make_shared<EpgTimeline>());
        EpgBatchRunner::Fetch fetch = [this, timeline](QStringList ids) {
            return fetchEpgBatch(m_store->store(), *timeline, m_account, std::move(ids), std::nullopt, {});
        };
        int batches = 0;
        int viewFirst = 0;
        size_t mostHeld = 0;
        QStringList missedView;   // rows in view when a batch was planned but not asked in it
        auto next = [&]() -> std::optional<QStringList> {
            std::optional<QStringList> ids = plan.next();
            if (batches > 0 && ids) {
                for (int row = viewFirst; row < viewFirst + viewRows; ++row) {
                    const QString id = QStringLiteral("c%1").arg(row);
                    if (!plan.settled(id) && !ids->contains(id))
                        missedView << id;
                }
            }
            return ids;
        };
        auto done = [&](const QStringList &ids, EpgBatchResult batchResult) {
            const std::shared_ptr<EpgTimeline> result = batchResult.timeline;
            if (result)
                *timeline = result;
            plan.answered(ids, **timeline);
            if (std::shared_ptr<EpgTimeline> smaller = plan.pruned(**timeline))
                *timeline = smaller;
            mostHeld = std::max(mostHeld, (*timeline)->programmes.size());
            ++batches;
            // The viewer scrolls on by 70 rows a batch, then back to the top, where the view stays.
            viewFirst = batches >= 30 ? 0 : std::min(channelCount - viewRows, viewFirst + 70);
            plan.setView(viewFirst, viewFirst + viewRows - 1);
        };
        EpgBatchRunner runner;
        QCoro::Task<void> run = runner.runPlanned(next, fetch, done, {0, 0});
        auto askedIds = [this] {
            QSet<QString> asked;
            for (const auto &arrival : std::as_const(m_arrivals))
                asked.unite(QSet<QString>(arrival.second.begin(), arrival.second.end()));
            return asked;
        };
        // Every id asked once, the top rows back: the run then waits for the view to move.
        QTRY_VERIFY_WITH_TIMEOUT(batches > 30 && askedIds().size() == channelCount
                                     && !channelProgrammePositions(**timeline, QStringLiteral("c0")).empty(),
                                 60000);
        runner.stop();
        QTRY_VERIFY_WITH_TIMEOUT(run.isReady(), 10000);

        // One programme per channel here: the view, the kept rows on both sides of it and the
        // batch that came in before the drop.
        const size_t bound = size_t(viewRows + 2 * keptAround + 90);
        QVERIFY2(mostHeld <= bound, QByteArray::number(qulonglong(mostHeld)));
        QVERIFY(plan.heldCount() <= viewRows + 2 * keptAround);
        QVERIFY2(missedView.isEmpty(), qPrintable(missedView.join(u' ')));
        // The panel was asked for each id once; the rows at the top came back from the store.
        int askedTimes = 0;
        for (const auto &arrival : std::as_const(m_arrivals))
            askedTimes += int(arrival.second.size());
        QCOMPARE(askedTimes, channelCount);
    }

    // A batch the panel did not answer (an error, no answer, or refused) leaves its channels to
    // be asked again: they are not taken as channels without programmes.
    void aFailedBatchIsAskedAgain_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::newRow("error status") << "503";
        QTest::newRow("no answer") << "drop";
    }
    void aFailedBatchIsAskedAgain()
    {
        QFETCH(QString, failure);
        EpgBatchRunner::setBackoffOverride(100, 100);
        const auto restore = qScopeGuard([] { EpgBatchRunner::setBackoffOverride(-1, -1); });
        int failuresLeft = 1;
        m_panel->onAction(QStringLiteral("get_epg_tn"), [&](const testsupport::RecordedRequest &request) {
            m_arrivals.append({m_elapsed.elapsed(), requestedIds(request)});
            if (failuresLeft-- > 0) {
                testsupport::ScriptedResponse refused = testsupport::jsonResponse(json::object(), 503);
                refused.drop = failure == QLatin1String("drop");
                return refused;
            }
            const qint64 start = QDateTime(QDate(2026, 3, 10), QTime(12, 0), QTimeZone::utc()).toSecsSinceEpoch();
            json list = json::array();
            for (const QString &id : requestedIds(request))
                list.push_back(json{{"id", id.toStdString()}, {"title", "Show"}, {"start", start}, {"stop", start + 1800}});
            return testsupport::jsonResponse(list);
        });
        std::vector<ChannelPtr> channels;
        for (const QString &id : idsNamed("c", 5))
            channels.push_back(channelWithEpg(id));
        EpgBatchPlan plan(channels, 10, 90, 50);
        plan.setView(0, 4);
        auto timeline = std::make_shared<EpgTimeline>();
        auto next = [&] { return plan.next(); };
        auto done = [&](const QStringList &ids, EpgBatchResult result) {
            if (result.timeline)
                timeline = result.timeline;
            plan.answered(ids, *timeline, result.answered);
        };
        EpgBatchRunner runner;
        QCoro::Task<void> run = runner.runPlanned(next, fetchInto(timeline), done, {0, 0});
        QTRY_VERIFY_WITH_TIMEOUT(plan.heldCount() == 5, 10000);
        for (const QString &id : idsNamed("c", 5))
            QVERIFY(plan.settled(id));
        QCOMPARE(m_arrivals.size(), 2);
        QCOMPARE(m_arrivals[0].second, idsNamed("c", 5));
        QCOMPARE(m_arrivals[1].second, idsNamed("c", 5));
        runner.stop();
        QTRY_VERIFY_WITH_TIMEOUT(run.isReady(), 10000);
    }

    // While another request holds the panel, a run's batch waits its turn; when the screen has
    // moved on by then (a newer run), the old batch is never sent, and the new run's batch takes
    // the panel at once after the request it waited for.
    void aBatchNoLongerWantedIsNotSentWhenItsTurnComes()
    {
        testsupport::ScriptedResponse held = testsupport::jsonResponse(json::array());
        held.holdUntil = QStringLiteral("list");
        m_panel->onAction(QStringLiteral("get_vod_streams"), held);
        QCoro::Task<ApiResponse> list = callPlayerApi(json{{"action", "get_vod_streams"}}, m_account, false, 10);
        QTRY_COMPARE_WITH_TIMEOUT(m_panel->heldCount(QStringLiteral("list")), 1, 5000);

        EpgBatchRunner runner;
        auto fetchWhileCurrent = [this, &runner](std::shared_ptr<EpgTimeline> timeline) -> EpgBatchRunner::Fetch {
            return [this, &runner, timeline](QStringList ids) {
                const quint64 run = runner.generation();
                return fetchEpgBatch(m_store->store(), timeline, m_account, std::move(ids), std::nullopt,
                                     RequestOwner(nullptr, [&runner, run] { return runner.isCurrent(run); }));
            };
        };
        QList<int> oldDone;
        QList<int> newDone;
        QCoro::Task<void> oldRun = runner.run(planEpgBatches(idsNamed("old", 5)), fetchWhileCurrent(std::make_shared<EpgTimeline>()),
                                              [&](int batch, EpgBatchResult) { oldDone << batch; }, {0, 0});
        QVERIFY(runner.requestInFlight());
        QCoro::Task<void> newRun = runner.run(planEpgBatches(idsNamed("new", 5)), fetchWhileCurrent(std::make_shared<EpgTimeline>()),
                                              [&](int batch, EpgBatchResult) { newDone << batch; }, {0, 0});
        QTest::qWait(200);   // both wait: nothing reaches the panel
        QVERIFY(m_arrivals.isEmpty());

        m_panel->release(QStringLiteral("list"));
        QCOMPARE(testsupport::awaitTask(std::move(list)).statusCode, 200);
        QTRY_COMPARE_WITH_TIMEOUT(newDone, QList<int>{0}, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(oldRun.isReady() && newRun.isReady(), 5000);
        QCOMPARE(m_arrivals.size(), 1);
        QCOMPARE(m_arrivals[0].second, idsNamed("new", 5));
        QVERIFY(oldDone.isEmpty());
    }

    void backoffCurve_data()
    {
        QTest::addColumn<int>("failures");
        QTest::addColumn<int>("waitMs");
        QTest::newRow("none") << 0 << 0;
        QTest::newRow("first") << 1 << 3000;
        QTest::newRow("second doubles") << 2 << 6000;
        QTest::newRow("third") << 3 << 12000;
        QTest::newRow("seventh") << 7 << 192000;
        QTest::newRow("eighth reaches five minutes") << 8 << 300000;
        QTest::newRow("for ever five minutes") << 40 << 300000;
    }
    void backoffCurve()
    {
        QFETCH(int, failures);
        QFETCH(int, waitMs);
        QCOMPARE(EpgBatchRunner::backoffMs(failures), waitMs);
    }

    // A panel that fails every EPG batch, as real ones do: with its own message, by closing
    // every connection, or by never answering. The run asks it less and less often (each wait
    // twice the one before, up to the longest), the panel's message opens one box however often
    // it comes, and once a batch is answered the next failure is told again.
    void aFailingPanelIsAskedLessOftenAndToldOnce_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::newRow("its own message") << "message";
        QTest::newRow("closes every connection") << "drop";
        QTest::newRow("never answers") << "stall";
    }
    void aFailingPanelIsAskedLessOftenAndToldOnce()
    {
        QFETCH(QString, failure);
        const livetvtest::QuickEpgRetries quick;
        constexpr int timeoutMs = livetvtest::QuickEpgRetries::timeoutMs;
        testsupport::HookRecorder hooks;
        bool failing = true;
        m_panel->onAction(QStringLiteral("get_epg_tn"), [&](const testsupport::RecordedRequest &request) {
            const QStringList ids = requestedIds(request);
            m_arrivals.append({m_elapsed.elapsed(), ids});
            if (!failing) {
                const qint64 start = QDateTime(QDate(2026, 3, 10), QTime(12, 0), QTimeZone::utc()).toSecsSinceEpoch();
                json list = json::array();
                for (const QString &id : ids)
                    list.push_back(json{{"id", id.toStdString()}, {"title", "Show"}, {"start", start}, {"stop", start + 1800}});
                return testsupport::jsonResponse(list);
            }
            testsupport::ScriptedResponse refused = testsupport::jsonResponse(
                json{{"title", "Service error"}, {"body", "get_epg_tn failed (503)."}}, 503);
            refused.drop = failure == QLatin1String("drop");
            refused.stall = failure == QLatin1String("stall");
            return refused;
        });
        const bool withMessage = failure == QLatin1String("message");
        const int requestMs = failure == QLatin1String("stall") ? timeoutMs : 0;

        auto runOn = [this](EpgBatchRunner &runner, const QString &prefix, std::shared_ptr<EpgBatchPlan> &plan,
                            std::shared_ptr<EpgTimeline> &timeline) {
            std::vector<ChannelPtr> channels;
            for (const QString &id : idsNamed(prefix, 5))
                channels.push_back(channelWithEpg(id));
            plan = std::make_shared<EpgBatchPlan>(channels, 10, 90, 50);
            plan->setView(0, 4);
            timeline = std::make_shared<EpgTimeline>();
            auto next = [plan] { return plan->next(); };
            auto done = [plan, &timeline](const QStringList &ids, EpgBatchResult result) {
                if (result.timeline)
                    timeline = result.timeline;
                plan->answered(ids, *timeline, result.answered);
            };
            auto fetch = [this, &timeline](QStringList ids) {
                return fetchEpgBatch(m_store->store(), timeline, m_account, std::move(ids), std::nullopt, {});
            };
            return runner.runPlanned(next, fetch, done, {0, 0});
        };
        EpgBatchRunner runner;
        // When the batches were made (a connection the panel closes may be tried twice by the
        // network stack, so the panel may see one batch twice).
        QList<QPair<qint64, QStringList>> batches;
        connect(&runner, &EpgBatchRunner::requestStarted, this,
                [&](const QStringList &ids) { batches.append({m_elapsed.elapsed(), ids}); });
        std::shared_ptr<EpgBatchPlan> plan;
        std::shared_ptr<EpgTimeline> timeline;
        QCoro::Task<void> run = runOn(runner, QStringLiteral("c"), plan, timeline);
        QTRY_VERIFY_WITH_TIMEOUT(batches.size() >= 6, 20000);
        for (int i = 1; i < 6; ++i) {
            // The i-th failure in a row is followed by its wait, counted from the failure's end.
            const qint64 gap = batches[i].first - batches[i - 1].first;
            const int wait = livetvtest::QuickEpgRetries::waitAfter(i);
            QVERIFY2(gap >= requestMs + wait - 40, qPrintable(QStringLiteral("gap %1: %2 ms").arg(i).arg(gap)));
            QVERIFY2(gap <= requestMs + wait + 1500, qPrintable(QStringLiteral("gap %1: %2 ms").arg(i).arg(gap)));
        }
        QCOMPARE(batches[5].second, idsNamed("c", 5));   // the same channels, asked again
        QVERIFY(runner.failuresInARow() >= 5);
        QCOMPARE(hooks.messages.size(), withMessage ? 1 : 0);
        if (withMessage) {
            QCOMPARE(hooks.messages[0].title, std::optional<QString>(QStringLiteral("Service error")));
            QCOMPARE(hooks.messages[0].message, std::optional<QString>(QStringLiteral("get_epg_tn failed (503).")));
        }

        // The panel answers again: the channels get their programmes, and a later failure (of
        // the next category) is told again.
        failing = false;
        QTRY_VERIFY_WITH_TIMEOUT(plan->heldCount() == 5, 10000);
        QCOMPARE(runner.failuresInARow(), 0);
        failing = true;
        const int before = int(batches.size());
        std::shared_ptr<EpgBatchPlan> secondPlan;
        std::shared_ptr<EpgTimeline> secondTimeline;
        QCoro::Task<void> second = runOn(runner, QStringLiteral("d"), secondPlan, secondTimeline);
        QTRY_VERIFY_WITH_TIMEOUT(batches.size() >= before + 2, 10000);
        QCOMPARE(hooks.messages.size(), withMessage ? 2 : 0);
        runner.stop();
        QTRY_VERIFY_WITH_TIMEOUT(run.isReady() && second.isReady(), 10000);
    }

    // A screen that goes (or shows something else) ends a run waiting out a long back-off at
    // once: nothing more is asked, and nothing waits minutes for its timer.
    void stoppingEndsABackoffAtOnce()
    {
        EpgBatchRunner::setBackoffOverride(60000, 60000);
        const auto restore = qScopeGuard([] { EpgBatchRunner::setBackoffOverride(-1, -1); });
        m_panel->onAction(QStringLiteral("get_epg_tn"), [&](const testsupport::RecordedRequest &request) {
            m_arrivals.append({m_elapsed.elapsed(), requestedIds(request)});
            return testsupport::textResponse("busy", 503);
        });
        std::vector<ChannelPtr> channels;
        for (const QString &id : idsNamed("c", 3))
            channels.push_back(channelWithEpg(id));
        auto plan = std::make_shared<EpgBatchPlan>(channels, 10, 90, 50);
        auto timeline = std::make_shared<EpgTimeline>();
        EpgBatchRunner runner;
        QCoro::Task<void> run = runner.runPlanned([plan] { return plan->next(); }, fetchInto(timeline),
                                                  [plan, timeline](const QStringList &ids, EpgBatchResult result) {
                                                      plan->answered(ids, *timeline, result.answered);
                                                  },
                                                  {0, 0});
        QTRY_COMPARE_WITH_TIMEOUT(runner.failuresInARow(), 1, 5000);
        QVERIFY(!run.isReady());
        runner.stop();
        QTRY_VERIFY_WITH_TIMEOUT(run.isReady(), 1000);
        QCOMPARE(m_arrivals.size(), 1);
    }

    void stoppingEndsTheRunBeforeItsNextBatch()
    {
        m_delayMs = 500;
        QList<int> done;
        auto whenDone = [&](int batch, EpgBatchResult) { done << batch; };
        QCoro::Task<void> run;
        {
            EpgBatchRunner runner;
            run = runner.run(planEpgBatches(idsNamed("c", 200)), fetchInto(std::make_shared<EpgTimeline>()), whenDone,
                             {0, 3000});
            QTRY_VERIFY_WITH_TIMEOUT(m_arrivals.size() == 1, 10000);
        }   // the screen goes away with the first request in flight
        // The run ends once that request's answer comes, without asking for a second batch.
        QTRY_VERIFY_WITH_TIMEOUT(run.isReady(), 10000);
        QCOMPARE(m_arrivals.size(), 1);
        QVERIFY(done.isEmpty());
    }
};

TARNOVELLE_TEST(EpgBatchRunTest)
#include "tst_epg_batch_run.moc"
