#include "livetv/guide_grid_state.h"

#include "core/clock.h"
#include "catalog/epg_fetch.h"
#include "catalog/epg_timeline.h"
#include "catalog/programme_time.h"
#include "livetv/guide_channel_row_state.h"
#include "livetv/guide_day.h"
#include "livetv/guide_geometry.h"
#include "livetv/logging.h"
#include "shell/route_arguments.h"
#include "views/option_menu_controller.h"

#include <QCoroTimer>
#include <QPointF>

#include <algorithm>
#include <chrono>

namespace tarnovelle {

namespace {

constexpr int rowScrollMs = 350;
constexpr int epgStartDelayMs = 300;
constexpr int dayChangeReloadDelayMs = 200;
constexpr int firstBatchSize = 10;
constexpr int batchSize = 90;
constexpr int batchPauseMs = 3000;

QEasingCurve guideCurve(bool flipped = false)
{
    // Cubic(0.77, 0.0, 0.175, 1.0); flipped: its value at t is 1 minus its value at 1 - t.
    QEasingCurve curve(QEasingCurve::BezierSpline);
    if (flipped)
        curve.addCubicBezierSegment(QPointF(0.825, 0.0), QPointF(0.23, 1.0), QPointF(1.0, 1.0));
    else
        curve.addCubicBezierSegment(QPointF(0.77, 0.0), QPointF(0.175, 1.0), QPointF(1.0, 1.0));
    return curve;
}

QDateTime atLocal(const QDate &date, int hour, int minute)
{
    return QDateTime(date, QTime(hour, minute), Clock::instance().timeZone());
}

QDate localDate(const QDateTime &time)
{
    return time.toTimeZone(Clock::instance().timeZone()).date();
}

} // namespace

void GuideChannelListModel::setChannels(std::vector<ChannelPtr> channels)
{
    // The rows the view has made show the new channels in place (each row's state follows the
    // grid's channelsChanged): making them again is most of what a category change costs.
    replaceRows(int(m_channels.size()), int(channels.size()), [&] { m_channels = std::move(channels); });
}

int GuideChannelListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_channels.size());
}

QVariant GuideChannelListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= int(m_channels.size()))
        return {};
    if (role == Qt::DisplayRole)
        return m_channels[size_t(index.row())]->name;
    return {};
}

QHash<int, QByteArray> GuideChannelListModel::roleNames() const
{
    return {{Qt::DisplayRole, "name"}};
}

GuideGridState::GuideGridState(CatalogStore &store, QObject *parent)
    : QObject(parent), m_store(store),
      m_guideTimeline(std::make_shared<EpgTimeline>())
{
    const QDateTime dayStart = guideDayStart(localDate(Clock::instance().now()));
    m_dayStart = dayStart;
    m_anchorTime = dayStart;
    m_today = isToday(dayStart);

    m_epgStartTimer.setSingleShot(true);
    m_epgStartTimer.setInterval(epgStartDelayMs);
    connect(&m_epgStartTimer, &QTimer::timeout, this, &GuideGridState::downloadGuideEpgBatches);
    m_minuteTimer.setInterval(60 * 1000);
    connect(&m_minuteTimer, &QTimer::timeout, this, &GuideGridState::tickClock);
    // The offset handed to the cells follows the group once a movement has settled.
    m_offsetRecordTimer.setSingleShot(true);
    m_offsetRecordTimer.setInterval(150);
    connect(&m_offsetRecordTimer, &QTimer::timeout, this, &GuideGridState::recordHorizontalOffset);
    connect(&m_group, &LinkedScrollGroup::offsetChanged, &m_offsetRecordTimer, qOverload<>(&QTimer::start));

    // The details show the focused row's channel with the programme focused last; the guide
    // highlights no button, the keys' select and back close it.
    connect(&m_details, &ProgrammeDetailsState::playRequested, this, &GuideGridState::playDetails);
    connect(&m_details, &ProgrammeDetailsState::closeRequested, this, &GuideGridState::closeDetails);

    restartClock();
}

void GuideGridState::refreshDetails()
{
    if (m_detailsOpen && m_selectedProgramme)
        m_details.show(focusedChannel(), m_selectedProgramme, ProgrammeDetailsState::Button::None);
    else
        m_details.show(nullptr, std::nullopt, ProgrammeDetailsState::Button::None);
}

GuideGridState::~GuideGridState()
{
    m_batches.stop();
}

QCoro::Task<bool> GuideGridState::keySelect()
{
    return playGuideProgramme();
}

QCoro::Task<bool> GuideGridState::keyLongSelect()
{
    // Holding select opens the details of the focused programme, also of one that cannot play,
    // so a keyboard viewer reads about upcoming programmes as a pointer viewer does.
    if (m_dayButtonFocused) {
        showDayOptions();
        co_return true;
    }
    co_return openFocusedDetails();
}

QCoro::Task<BackAnswer> GuideGridState::keyBack()
{
    // Closes the details; with none open the screen decides what back does.
    if (!detailsOpen())
        co_return BackAnswer::MayClose;
    closeDetails();
    co_return BackAnswer::Stay;
}

QCoro::Task<bool> GuideGridState::keyUp(int step)
{
    return moveGuideFocusUp(step);
}

QCoro::Task<bool> GuideGridState::keyDown(int step)
{
    return moveGuideFocusDown(step);
}

QCoro::Task<bool> GuideGridState::refocus()
{
    QPointer<GuideGridState> self(this);
    QTimer::singleShot(100, this, [self] {
        if (self)
            self->scrollToFocusedRow(2);
    });
    co_return true;
}

void GuideGridState::viewReady()
{
    if (m_started)
        return;
    m_started = true;
    scrollGuideToNow();
    reloadGuideEpg();
    // The first row keeps its highlight: taking it from every row once the grid has opened
    // left a keyboard viewer without any focus on the screen.
    if (m_focused)
        QTimer::singleShot(100, this, &GuideGridState::recordHorizontalOffset);
}

ChannelPtr GuideGridState::channelAt(int row) const
{
    const auto &list = m_channelModel.channels();
    if (row < 0 || row >= int(list.size()))
        return nullptr;
    return list[size_t(row)];
}

void GuideGridState::update(std::vector<ChannelPtr> channels, PlaylistPtr playlist, ChannelPtr selectedChannel,
                            bool focused)
{
    const std::vector<ChannelPtr> old = m_channelModel.channels();
    const bool wasFocused = m_focused;
    const ChannelPtr oldSelected = m_selectedChannel;
    m_playlist = std::move(playlist);
    m_focused = focused;
    m_selectedChannel = selectedChannel;
    const bool sameList = old == channels;
    if (!sameList) {
        ++m_channelListGeneration;
        m_channelModel.setChannels(channels);
        Q_EMIT channelsChanged();
    }
    auto firstCategory = [](const std::vector<ChannelPtr> &list) {
        return list.empty() ? std::optional<qint64>() : std::optional<qint64>(list.front()->category_id);
    };

    // Another record is another choice, also of the same channel in the list of its own category.
    if (selectedChannel && selectedChannel != oldSelected) {
        const auto it = std::find_if(channels.begin(), channels.end(), [&](const ChannelPtr &c) {
            return c->stream_id == selectedChannel->stream_id;
        });
        if (it != channels.end()) {
            setFocusedRow(int(it - channels.begin()));
            scrollToFocusedRow(100);
            announceGuideFocus(m_focusedRow);
        }
        scrollGuideToNow();
        scrollToFocusedRow(1);
        setAnchorToCurrentHour();
    } else if ((!old.empty() && !channels.empty() && old.size() != channels.size()) || (!wasFocused && focused)
               || firstCategory(old) != firstCategory(channels)) {
        setEpgReady(false);
        setFocusedRow(0);
        scrollGuideToNow();
        scrollToFocusedRow(1);
        setAnchorToCurrentHour();
        announceGuideFocus(0);
    }

    if (!wasFocused && focused)
        QTimer::singleShot(500, this, &GuideGridState::recordHorizontalOffset);

    if (!channels.empty() && (old.empty() || firstCategory(old) != firstCategory(channels)))
        QTimer::singleShot(0, this, &GuideGridState::reloadGuideEpg);
    else
        setEpgReady(true);
}

void GuideGridState::setAnchorToCurrentHour()
{
    const QDateTime now = Clock::instance().now();
    m_anchorTime = atLocal(localDate(now), now.toTimeZone(Clock::instance().timeZone()).time().hour(), 0);
    const bool today = isToday(m_dayStart);
    if (today != m_today) {
        m_today = today;
        Q_EMIT dayChanged();
        restartClock();
    }
}

void GuideGridState::setEpgReady(bool ready)
{
    if (ready == m_epgReady)
        return;
    m_epgReady = ready;
    Q_EMIT epgReadyChanged();
}

void GuideGridState::setFocusedRow(int row)
{
    if (row == m_focusedRow)
        return;
    m_focusedRow = row;
    Q_EMIT focusedRowChanged();
}

void GuideGridState::setDetailsOpen(bool open)
{
    if (open == m_detailsOpen)
        return;
    m_detailsOpen = open;
    refreshDetails();
    qCInfo(lcLiveTv) << "TV guide: programme details" << (open ? "open" : "closed");
    Q_EMIT detailsChanged();
}

void GuideGridState::announceGuideFocus(int row)
{
    Q_EMIT focusAnnounced(row, m_selectedProgramme);
}

void GuideGridState::scrollToFocusedRow(int step)
{
    if (m_focusedRow < 0 || channelCount() == 0)
        return;
    Q_EMIT scrollRequested(m_focusedRow, rowScrollMs / std::max(1, step), 0.0);
}

QCoro::Task<bool> GuideGridState::moveGuideFocusDown(int step)
{
    return moveGuideFocus(step, true);
}

QCoro::Task<bool> GuideGridState::moveGuideFocusUp(int step)
{
    return moveGuideFocus(step, false);
}

QCoro::Task<bool> GuideGridState::moveGuideFocus(int step, bool down)
{
    if (m_detailsOpen)
        co_return true;
    if (channelCount() == 0)
        co_return false;
    if (m_dayButtonFocused) {
        // Up from the header is the screen's (its menu bar); down returns to the rows.
        if (!down)
            co_return false;
        setDayButtonFocused(false);
        announceGuideFocus(m_focusedRow);
        co_return true;
    }
    // A single press up from the first row reaches the header's day button; a held key stops there.
    if (!down && m_focusedRow == 0) {
        if (isSinglePress(step))
            setDayButtonFocused(true);
        co_return true;
    }
    if (step > 5)
        step = 3;
    const int row = guideRowAfterMove(m_focusedRow, channelCount(), step, down);
    if (row != m_focusedRow) {
        setFocusedRow(row);
        scrollToFocusedRow(step);
        QPointer<GuideGridState> self(this);
        QTimer::singleShot(rowScrollMs / step + 20, this, [self] {
            if (self)
                self->announceGuideFocus(self->m_focusedRow);
        });
    }
    co_return true;
}

QCoro::Task<bool> GuideGridState::playGuideProgramme()
{
    if (m_detailsOpen) {
        setDetailsOpen(false);
        co_return true;
    }
    if (m_dayButtonFocused) {
        showDayOptions();
        co_return true;
    }
    if (channelCount() == 0)
        co_return false;
    if (!m_selectedProgramme)
        co_return true;
    const ChannelPtr channel = focusedChannel();
    if (!channel)
        co_return true;
    // A programme that cannot play shows its details: select must answer with something.
    if (!isProgrammeNow(*m_selectedProgramme) && !isCatchupAvailable(*m_selectedProgramme, channel->tv_archive_duration)) {
        openFocusedDetails();
        co_return true;
    }
    openChannelRoute(channel, m_selectedProgramme);
    co_return true;
}

void GuideGridState::openChannelRoute(const ChannelPtr &channel, const std::optional<EpgProgramme> &event)
{
    if (!channel)
        return;
    QVariantMap arguments;
    arguments.insert(QStringLiteral("channel"), routeValue(channel));
    if (event)
        arguments.insert(QStringLiteral("event"), routeValue(*event));
    arguments.insert(QStringLiteral("playlist_id"), channel->list_id);
    // The guide shows its grid when the viewer comes back, with the played programme focused.
    setDetailsOpen(false);
    Q_EMIT routeRequested(QStringLiteral("/channel"), arguments);
}

void GuideGridState::scrollGuideToNow()
{
    if (!m_group.hasAttached())
        return;
    setAnchorToCurrentHour();
    const qreal x = programmeOffset(m_anchorTime, m_dayStart) * guideUnitPx;
    QCoro::Task<void> animation = m_group.animateGroupTo(x, guideCurve(), 200);
    Q_UNUSED(animation);
}

QCoro::Task<void> GuideGridState::scrollGuideToHour(int hour)
{
    const int previous = m_anchorTime.toTimeZone(Clock::instance().timeZone()).time().hour();
    const QDate date = localDate(m_anchorTime);
    m_anchorTime = hour < 22 ? atLocal(date, std::clamp(hour, 0, 23), 0) : atLocal(date, 21, 15);
    const qreal x = programmeOffset(m_anchorTime, m_dayStart) * guideUnitPx;
    QPointer<GuideGridState> self(this);
    QCoro::Task<void> animation = m_group.animateGroupTo(x, guideCurve(hour >= previous), 300);
    co_await std::move(animation);
    if (!self)
        co_return;
    m_horizontalOffset = x;
    Q_EMIT horizontalOffsetChanged();
}

void GuideGridState::setDay(const QDateTime &dayStart, const QDateTime &anchor)
{
    m_dayStart = dayStart;
    m_anchorTime = anchor;
    m_today = isToday(dayStart);
    Q_EMIT dayChanged();
    restartClock();
}

void GuideGridState::changeGuideDay(int offset)
{
    setEpgReady(false);
    const QDate date = localDate(m_dayStart).addDays(offset);
    setDay(guideDayStart(date), offset < 0 ? atLocal(date, 21, 15) : atLocal(date, 0, 0));
    Q_EMIT dayStartChanged(int(offset < 0 ? GuideDayDirection::Earlier
                                          : offset > 0 ? GuideDayDirection::Later : GuideDayDirection::None));
    QTimer::singleShot(dayChangeReloadDelayMs, this, &GuideGridState::reloadGuideEpg);
}

void GuideGridState::reloadGuideEpg()
{
    QPointer<GuideGridState> self(this);
    QTimer::singleShot(1, this, [self] {
        if (!self)
            return;
        // One load per channel list and day: the grid's start and the channels' arrival both
        // ask for it, and a second load would empty the rows the first has filled (a click or
        // Enter on them in between would be lost).
        const std::pair<quint64, qint64> load{self->m_channelListGeneration, self->m_dayStart.toMSecsSinceEpoch()};
        if (self->channelCount() > 0 && self->m_loadedFor == load) {
            self->setEpgReady(true);
            return;
        }
        self->m_loadedFor = self->channelCount() > 0 ? std::optional(load) : std::nullopt;
        // A fresh timeline: an answer still on its way for the old run fills the old one.
        self->m_batches.stop();
        self->m_plan.reset();
        self->m_guideTimeline = std::make_shared<EpgTimeline>();
        Q_EMIT self->guideTimelineChanged({});
        self->m_epgStartTimer.stop();
        if (self->channelCount() > 0)
            self->m_epgStartTimer.start();
        // The rows show their placeholders while the first batch is on its way, however long
        // the panel takes to answer it.
        self->setEpgReady(true);
    });
}

void GuideGridState::downloadGuideEpgBatches()
{
    if (!m_playlist)
        return;
    const Account account = m_playlist->account;
    auto plan = std::make_shared<EpgBatchPlan>(channels(), firstBatchSize, batchSize, keptRowsAround);
    m_plan = plan;
    followEpgView();
    QPointer<GuideGridState> self(this);
    // The guide timeline as it is when the batch is sent: dropping programmes makes a new one.
    // A batch still waiting for the panel's turn when the guide shows another category or day
    // (a newer run) is not sent.
    auto fetch = [self, account](QStringList ids) -> QCoro::Task<EpgBatchResult> {
        if (!self)
            co_return EpgBatchResult{nullptr, false};
        const quint64 run = self->m_batches.generation();
        // The screen's end ends the batch, queued or on the wire.
        RequestOwner owner(self.data(), [self, run] { return self && self->m_batches.isCurrent(run); });
        // The store's programmes show before the panel is asked for the rest.
        auto storedShown = [self](const std::shared_ptr<EpgTimeline> &timeline, const QStringList &shownIds) {
            if (self && self->m_guideTimeline == timeline)
                Q_EMIT self->guideTimelineChanged(shownIds);
        };
        QCoro::Task<EpgBatchResult> request = fetchEpgBatch(self->m_store, self->m_guideTimeline, account, std::move(ids),
                                                            self->m_dayStart, std::move(owner), std::move(storedShown));
        co_return co_await std::move(request);
    };
    auto next = [self, plan]() -> std::optional<QStringList> {
        if (self)
            self->followEpgView();
        return plan->next();
    };
    auto done = [self, plan](const QStringList &ids, EpgBatchResult batch) {
        if (!self)
            return;
        const std::shared_ptr<EpgTimeline> result = std::move(batch.timeline);
        if (result)
            self->m_guideTimeline = result;
        plan->answered(ids, *self->m_guideTimeline, batch.answered);
        self->followEpgView();
        // The rows far from the view are not drawn: their channels' programmes go, and the
        // rows in view keep theirs, so nothing is drawn again for it.
        if (std::shared_ptr<EpgTimeline> smaller = plan->pruned(*self->m_guideTimeline))
            self->m_guideTimeline = std::move(smaller);
        if (result) {
            qCInfo(lcLiveTv) << "TV guide: EPG of" << ids.size() << "channels arrived,"
                             << self->m_guideTimeline->programmes.size() << "programmes held";
            Q_EMIT self->guideTimelineChanged(ids);
        }
        if (!self->m_programmesShown) {
            self->m_programmesShown = true;
            qCInfo(lcLiveTv) << "TV guide: programmes shown";
        }
    };
    m_programmesShown = false;
    QCoro::Task<void> run = m_batches.runPlanned(std::move(next), std::move(fetch), std::move(done), {0, batchPauseMs});
    Q_UNUSED(run);
    // The first batch is on its way (it shows its stored programmes itself): the rows in view
    // beyond it show what the store has at once, whatever the panel or its queue is doing.
    followEpgView();
}

void GuideGridState::setRowsInView(int first, int last)
{
    if (m_rowsInView && first == m_firstInView && last == m_lastInView)
        return;
    m_rowsInView = true;
    m_firstInView = first;
    m_lastInView = last;
    followEpgView();
}

void GuideGridState::followEpgView()
{
    if (!m_plan)
        return;
    const ChannelPtr focused = channelAt(m_focusedRow);
    m_plan->setPinned(focused ? QStringList{focused->epg_channel_id} : QStringList{});
    const int first = firstRowInView();
    m_plan->setView(first, std::max(first, lastRowInView()));
    m_batches.wake();
    // Rows whose programmes were dropped come back from the store now, not with the next batch.
    QPointer<GuideGridState> self(this);
    const std::shared_ptr<EpgBatchPlan> plan = m_plan;
    auto timeline = [self, plan] {
        return self && self->m_plan == plan ? self->m_guideTimeline : std::shared_ptr<EpgTimeline>();
    };
    auto added = [self](const QStringList &ids) {
        if (self)
            Q_EMIT self->guideTimelineChanged(ids);
    };
    QCoro::Task<void> reading = readBackInView(plan, m_store, m_dayStart, timeline, added);
    Q_UNUSED(reading);
}

void GuideGridState::onProgrammeFocused(const EpgProgramme &programme)
{
    m_selectedProgramme = programme;
    if (m_detailsOpen)
        refreshDetails();
    Q_EMIT selectedProgrammeChanged();
}

bool GuideGridState::openFocusedDetails()
{
    if (channelCount() == 0 || !m_selectedProgramme || !focusedChannel())
        return false;
    setDetailsOpen(true);
    return true;
}

void GuideGridState::setDayButtonFocused(bool focused)
{
    if (focused == m_dayButtonFocused)
        return;
    m_dayButtonFocused = focused;
    Q_EMIT focusPlaceChanged();
}

void GuideGridState::tapDayButton()
{
    setDayButtonFocused(true);
    showDayOptions();
}

void GuideGridState::setKeyFocus(bool focused)
{
    if (focused == m_keyFocus)
        return;
    m_keyFocus = focused;
    Q_EMIT focusPlaceChanged();
}

void GuideGridState::rowTapped(int row)
{
    setDayButtonFocused(false);
    setFocusedRow(row);
    setDetailsOpen(true);
    refreshDetails();
}

void GuideGridState::openLive(int row)
{
    openChannelRoute(channelAt(row), std::nullopt);
}

void GuideGridState::installRowKeys(GuideChannelRowState *row)
{
    m_keyRow = row;
    m_rowHasKeys = true;
}

QCoro::Task<bool> GuideGridState::keyLeft(int)
{
    // On the day button left is the screen's (its menu bar) and right has nowhere to go.
    if (!m_rowHasKeys)
        co_return !m_dayButtonFocused;
    const QPointer<GuideChannelRowState> target = m_keyRow;
    if (!target || m_dayButtonFocused)
        co_return false;
    co_return co_await target->previousGuideProgramme();
}

QCoro::Task<bool> GuideGridState::keyRight(int)
{
    if (!m_rowHasKeys || m_dayButtonFocused)
        co_return true;
    const QPointer<GuideChannelRowState> target = m_keyRow;
    if (!target)
        co_return false;
    co_return co_await target->nextGuideProgramme();
}

void GuideGridState::closeDetails()
{
    setDetailsOpen(false);
}

void GuideGridState::playDetails()
{
    openChannelRoute(focusedChannel(), m_selectedProgramme);
}

void GuideGridState::showDayOptions()
{
    const GuideDayOptions options = guideDayOptions(Clock::instance().now(), m_dayStart);
    QList<MenuAction> entries;
    QPointer<GuideGridState> self(this);
    for (int i = 0; i < options.labels.size(); ++i) {
        const int offset = options.offsets[i];
        entries.append(MenuAction{options.labels[i], [self, offset] {
                                      if (self)
                                          self->changeGuideDay(offset);
                                  }});
    }
    openOptionMenu(entries, QStringLiteral("Select day"), options.marked);
}

QString GuideGridState::dayLabel() const
{
    return formatGuideDay(m_dayStart);
}

QStringList GuideGridState::hourLabels() const
{
    QStringList labels;
    const int hours = guideHourCount(m_dayStart);
    const QDateTime midnight = m_dayStart.addMSecs(-1);
    for (int i = 0; i < hours; ++i)
        labels << formatEpgTime(midnight.addSecs(qint64(i) * 3600));
    return labels;
}

qreal GuideGridState::dayWidth() const
{
    return guideDayUnits(m_dayStart) * guideUnitPx;
}

void GuideGridState::restartClock()
{
    m_minuteTimer.stop();
    tickClock();
    if (m_today)
        m_minuteTimer.start();
}

void GuideGridState::tickClock()
{
    const QDateTime now = Clock::instance().now();
    m_highlightedHour = guideHighlightedHour(now, m_dayStart);
    m_nowMarkerUnits = programmeOffset(now, m_dayStart);
    m_nowLabel = formatEpgTime(now);
    Q_EMIT clockTicked();
}

void GuideGridState::recordHorizontalOffset()
{
    if (m_horizontalOffset == m_group.offset())
        return;
    m_horizontalOffset = m_group.offset();
    Q_EMIT horizontalOffsetChanged();
}

} // namespace tarnovelle
