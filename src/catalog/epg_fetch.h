#pragma once

#include "catalog/account.h"
#include "catalog/api_client.h"
#include "catalog/epg_programme.h"
#include "catalog/epg_timeline.h"

#include <QCoroTask>
#include <QSet>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace tarnovelle {

class CatalogStore;

// Fills the timeline with the programmes of these channels from `day` (today's local midnight
// by default): first from the store, then, for the channels still without a programme after
// the day's midnight, from the service ("get_epg_tn"), storing what arrives in the
// background. A programme the timeline already holds (same channel id and start) is not
// added again. Gives the timeline when it changed in size, or when nothing had to be asked;
// else nothing.
QCoro::Task<std::shared_ptr<EpgTimeline>> fetchEpg(CatalogStore &store, std::shared_ptr<EpgTimeline> timeline, Account account,
                                                   QStringList ids, std::optional<QDateTime> day = std::nullopt);

// What one batch of fetchEpgBatch brought: the timeline as fetchEpg gives it, and whether the
// channels it had to ask the panel for were answered. A batch the panel did not answer (no
// answer, an error status, or not sent because it was no longer wanted) leaves its channels to
// be asked again.
struct EpgBatchResult {
    std::shared_ptr<EpgTimeline> timeline;
    bool answered = true;
    // Not answered because the batch gave way, queued or on the wire, to a request that went
    // first (the viewer's, or any other once the panel's EPG went unanswered): nothing failed,
    // and the channels are to be asked again without counting it as a failure.
    bool gaveWay = false;
    // The panel's status for the batch's request; none when the store had every channel, or
    // when the batch gave way.
    std::optional<int> panelStatus;
    // The panel's own message in a failed answer ({"title", "body"}), not shown: background
    // work that fails again and again says it once (its caller decides).
    std::optional<QString> messageTitle;
    std::optional<QString> messageText;

    bool panelFailed() const { return panelStatus && *panelStatus != 200; }
    bool hasPanelMessage() const { return messageTitle || messageText; }
};

// Told, before the panel is asked, that the store's programmes of these channels are in the
// timeline: the screen draws them without waiting for the panel's answer.
using EpgStoredShown = std::function<void(const std::shared_ptr<EpgTimeline> &timeline, const QStringList &ids)>;

// fetchEpg for a screen's batch: `owner` decides, once the panel's turn comes, whether the
// request is still wanted; its object (the screen's state) ends the batch with it, queued or on
// the wire. The batch gives way to the viewer's requests (RequestKind::GivesWay).
// The panel's message in a failed answer is handed back, not shown.
QCoro::Task<EpgBatchResult> fetchEpgBatch(CatalogStore &store, std::shared_ptr<EpgTimeline> timeline, Account account,
                                          QStringList ids, std::optional<QDateTime> day, RequestOwner owner,
                                          EpgStoredShown storedShown = {});

// The end of the day that `from` lies in (the next local midnight): a day's stored programmes
// are read up to it, for today as for any other day of the guide.
QDateTime epgDayEnd(const QDateTime &from);

// EPG requests time out after this long rather than 30 s (zero: 30 s again), for tests.
void setEpgRequestTimeoutForTests(std::chrono::milliseconds timeout);

// Adds to the timeline the programmes of these channels it does not hold yet (same channel id
// and start), sharing their id text and times as fetchEpg does; true when any was added.
// For programmes read from the store without asking the service.
bool addEpgProgrammes(EpgTimeline &timeline, EpgProgrammeList programmes, const QStringList &ids);

} // namespace tarnovelle
