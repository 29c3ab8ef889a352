#include "catalog/epg_fetch.h"

#include "catalog/api_client.h"
#include "catalog/catalog_store_interface.h"
#include "catalog/epg_store.h"
#include "catalog/epg_timeline.h"
#include "catalog/logging.h"
#include "core/app_hooks.h"
#include "core/clock.h"
#include "core/run_in_background.h"

#include <utility>

namespace tarnovelle {

namespace {

constexpr std::chrono::milliseconds epgRequestTimeout = std::chrono::seconds(30);
std::chrono::milliseconds epgTimeoutOverride{0};

// The programmes a timeline holds, by channel and start. A channel's starts are read from the
// timeline's own channel index the first time one of its programmes comes by, so a batch costs
// the channels it brings, not every programme the timeline has gathered.
class HeldProgrammes {
public:
    explicit HeldProgrammes(const EpgTimeline &timeline) : m_timeline(timeline) {}

    // True when the timeline did not hold it yet; it counts as held from now on.
    bool take(const EpgProgramme &programme)
    {
        auto starts = m_starts.find(programme.id);
        if (starts == m_starts.end()) {
            QSet<qint64> known;
            for (const EpgChannelIndex::Entry &entry : channelProgrammePositions(m_timeline, programme.id))
                known.insert(entry.startMs);
            starts = m_starts.insert(programme.id, std::move(known));
        }
        const qint64 startMs = programme.start.toMSecsSinceEpoch();
        if (starts->contains(startMs))
            return false;
        starts->insert(startMs);
        return true;
    }

private:
    const EpgTimeline &m_timeline;
    QHash<QString, QSet<qint64>> m_starts;
};

// Appends the programmes the timeline does not hold yet. A timeline holds many programmes of
// each channel: they share their channel's id text with `ids`, and a programme that starts
// where the one before it stopped shares that time, so neither is held twice.
void appendNew(EpgTimeline &timeline, HeldProgrammes &held, EpgProgrammeList programmes, const QSet<QString> &ids)
{
    std::optional<size_t> previous;
    for (EpgProgramme &programme : programmes) {
        if (!held.take(programme))
            continue;
        if (const auto id = ids.constFind(programme.id); id != ids.constEnd())
            programme.id = *id;
        if (previous) {
            const EpgProgramme &before = timeline.programmes[*previous];
            if (before.id == programme.id && before.stop.toMSecsSinceEpoch() == programme.start.toMSecsSinceEpoch()
                && before.stop.timeSpec() == programme.start.timeSpec())
                programme.start = before.stop;
        }
        previous = timeline.programmes.size();
        timeline.programmes.push_back(std::move(programme));
    }
}

QCoro::Task<void> storeInBackground(CatalogStore &store, EpgProgrammeList programmes)
{
    try {
        co_await store.saveEpgProgrammes(std::move(programmes));
    } catch (const std::exception &e) {
        qCWarning(lcCatalog) << "EPG programmes not stored:" << e.what();
    }
}

} // namespace

QDateTime epgDayEnd(const QDateTime &from)
{
    return localMidnight(from).addDays(1);
}

void setEpgRequestTimeoutForTests(std::chrono::milliseconds timeout)
{
    epgTimeoutOverride = timeout;
}

bool addEpgProgrammes(EpgTimeline &timeline, EpgProgrammeList programmes, const QStringList &ids)
{
    const size_t before = timeline.programmes.size();
    HeldProgrammes held(timeline);
    appendNew(timeline, held, std::move(programmes), QSet<QString>(ids.begin(), ids.end()));
    timeline.count = int(timeline.programmes.size());
    return timeline.programmes.size() != before;
}

QCoro::Task<std::shared_ptr<EpgTimeline>> fetchEpg(CatalogStore &store, std::shared_ptr<EpgTimeline> timeline, Account account,
                                                   QStringList ids, std::optional<QDateTime> day)
{
    QCoro::Task<EpgBatchResult> batch =
        fetchEpgBatch(store, std::move(timeline), std::move(account), std::move(ids), day, RequestOwner());
    EpgBatchResult result = co_await std::move(batch);
    // A caller of its own: the panel's message is shown as every failed answer's is.
    if (result.hasPanelMessage())
        showMessage(MessageOptions{.title = result.messageTitle, .message = result.messageText});
    co_return result.timeline;
}

QCoro::Task<EpgBatchResult> fetchEpgBatch(CatalogStore &store, std::shared_ptr<EpgTimeline> timeline, Account account,
                                          QStringList ids, std::optional<QDateTime> day, RequestOwner owner,
                                          EpgStoredShown storedShown)
{
    const QDateTime from = day ? *day : localMidnight(Clock::instance().now());
    // What the caller was last told of: the timeline is given back only when it grew since.
    size_t remembered = timeline->programmes.size();
    // Taken before the first wait: the download may outlive its caller's hold on the store.
    const std::shared_ptr<QSet<QString>> noEpgIds = store.noEpgChannelIds();

    QStringList wanted;
    QSet<QString> seen;
    for (const QString &id : std::as_const(ids)) {
        if (isNonEmptyText(id) && !seen.contains(id)) {
            seen.insert(id);
            wanted.append(id);
        }
    }
    if (wanted.isEmpty())
        co_return EpgBatchResult{};

    HeldProgrammes held(*timeline);
    // The day's programmes: those that overlap it, also of a day other than today.
    EpgProgrammeList stored = co_await store.queryEpgProgrammes(wanted, from, epgDayEnd(from));
    const size_t beforeStored = timeline->programmes.size();
    appendNew(*timeline, held, std::move(stored), seen);
    const bool storedAdded = timeline->programmes.size() != beforeStored;

    const QDateTime midnight = localMidnight(from);
    QStringList missing;
    for (const QString &id : std::as_const(wanted)) {
        if (needsEpgDownload(*timeline, id, midnight, *noEpgIds))
            missing.append(id);
    }
    if (missing.isEmpty())
        co_return EpgBatchResult{timeline, true};
    // What the store has shows now: the panel's answer may be long in coming (its turn waits
    // behind other requests, and a hung panel takes its whole time-out).
    if (storedAdded && storedShown) {
        timeline->count = int(timeline->programmes.size());
        remembered = timeline->programmes.size();
        storedShown(timeline, wanted);
    }

    nlohmann::ordered_json parameters = nlohmann::ordered_json::object();
    parameters["action"] = "get_epg_tn";
    nlohmann::ordered_json epgIds = nlohmann::ordered_json::array();
    for (const QString &id : std::as_const(missing))
        epgIds.push_back(id.toStdString());
    parameters["epg_ids"] = std::move(epgIds);
    parameters["date"] = double(midnight.toMSecsSinceEpoch()) / 1000.0;
    // A screen's EPG is background work that gives way to the viewer's own requests.
    owner.kind = RequestKind::GivesWay;
    const std::chrono::milliseconds timeout = epgTimeoutOverride > std::chrono::milliseconds(0) ? epgTimeoutOverride
                                                                                                 : epgRequestTimeout;
    owner.keepsServerMessage = true;
    QCoro::Task<ApiResponse> request = callPlayerApi(std::move(parameters), account, false, timeout, {}, std::move(owner));
    const ApiResponse response = co_await std::move(request);
    EpgBatchResult result;
    result.answered = response.statusCode == 200;
    // A batch that gave way to another request did not fail: the panel was not asked.
    result.gaveWay = response.gaveWay;
    if (!response.gaveWay)
        result.panelStatus = response.statusCode;
    result.messageTitle = response.shownTitle;
    result.messageText = response.shownText;

    if (response.statusCode == 200 && response.body) {
        // Named, not a temporary inside the co_await: GCC 12 destroys such temporaries twice.
        auto parse = [body = *response.body] { return parseEpgAnswer(body.toUtf8()); };
        QCoro::Task<EpgProgrammeList> parsing = runInBackground(std::move(parse));
        EpgProgrammeList fetched = co_await std::move(parsing);
        if (!fetched.empty()) {
            EpgProgrammeList toStore = fetched;
            appendNew(*timeline, held, std::move(fetched), seen);
            for (const QString &id : std::as_const(missing)) {
                if (hasNoProgrammeForDay(*timeline, id, midnight))
                    noEpgIds->insert(id);
            }
            storeInBackground(store, std::move(toStore));
        }
    }

    timeline->count = int(timeline->programmes.size());
    if (timeline->programmes.size() != remembered)
        result.timeline = timeline;
    co_return result;
}

} // namespace tarnovelle
