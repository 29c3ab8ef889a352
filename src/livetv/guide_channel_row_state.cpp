#include "livetv/guide_channel_row_state.h"

#include "catalog/epg_timeline.h"
#include "core/clock.h"
#include "livetv/guide_grid_state.h"

#include <QTimer>

namespace tarnovelle {

GuideChannelRowState::GuideChannelRowState(QObject *parent) : QObject(parent) {}

GuideChannelRowState::GuideChannelRowState(GuideGridState *grid, int index, QObject *parent)
    : QObject(parent), m_grid(grid), m_index(index)
{
    start();
}

void GuideChannelRowState::setGrid(GuideGridState *grid)
{
    if (m_grid == grid)
        return;
    m_grid = grid;
    if (!m_declared)
        start();
}

void GuideChannelRowState::setIndex(int index)
{
    if (m_index == index)
        return;
    m_index = index;
    if (!m_declared)
        start();
}

void GuideChannelRowState::componentComplete()
{
    start();
}

void GuideChannelRowState::start()
{
    if (m_started || !m_grid || m_index < 0)
        return;
    m_channel = m_grid->channelAt(m_index);
    if (!m_channel)
        return;
    m_started = true;
    Q_EMIT channelChanged();

    connect(m_grid, &GuideGridState::focusAnnounced, this,
            [this](int posY, const std::optional<EpgProgramme> &event) {
                m_lastFocusEvent = event;
                updateRowFocus(posY == m_index, GuideDayDirection::None);
            });
    connect(m_grid, &GuideGridState::guideTimelineChanged, this, [this](const QStringList &ids) {
        if (!ids.isEmpty() && !ids.contains(m_channel->epg_channel_id))
            return;
        rebuildTimeline();
        if (m_focused && m_grid && !m_grid->guideTimeline()->programmes.empty())
            updateRowFocus(true, GuideDayDirection::None);
    });
    connect(m_grid, &GuideGridState::channelsChanged, this, &GuideChannelRowState::followChannel);
    connect(m_grid->linkedGroup(), &LinkedScrollGroup::offsetChanged, this, &GuideChannelRowState::followOffset);
    connect(m_grid->linkedGroup(), &LinkedScrollGroup::maxOffsetChanged, this, [this] {
        followOffset();
        sizeSlotsWhenIdle();
    });
    m_insetAt = m_previousInsetAt = m_grid->horizontalOffset();
    connect(m_grid, &GuideGridState::horizontalOffsetChanged, this, [this] {
        m_previousInsetAt = m_insetAt;
        m_insetAt = m_grid->horizontalOffset();
        m_insetMovedMs = Clock::instance().monotonicMs();
    });
    connect(m_grid, &GuideGridState::dayStartChanged, this, [this](int direction) {
        rebuildTimeline();
        if (m_grid && m_grid->focusedRow() == m_index)
            updateRowFocus(true, GuideDayDirection(direction));
    });

    rebuildTimeline();
    updateRowFocus(m_grid->focusedRow() == m_index, GuideDayDirection::None);
}

void GuideChannelRowState::followChannel()
{
    const ChannelPtr channel = m_grid ? m_grid->channelAt(m_index) : nullptr;
    if (!channel)
        return;   // the row goes with the channels it showed
    if (channel == m_channel) {
        Q_EMIT channelChanged();   // whether it is the last row may have changed
        return;
    }
    // The row now shows another channel: as a row made for it would, from its own programmes.
    m_channel = channel;
    m_lastFocusEvent.reset();
    Q_EMIT channelChanged();
    rebuildTimeline();
    updateRowFocus(m_grid->focusedRow() == m_index, GuideDayDirection::None);
}

QString GuideChannelRowState::channelName() const
{
    return m_channel ? m_channel->name : QString();
}

QString GuideChannelRowState::channelLogo() const
{
    return m_channel && m_channel->stream_icon ? *m_channel->stream_icon : QString();
}

bool GuideChannelRowState::last() const
{
    return m_grid && m_index == m_grid->channelCount() - 1;
}

void GuideChannelRowState::rebuildTimeline()
{
    if (!m_grid || !m_channel)
        return;
    ChannelTimelineOptions options;
    options.day = m_grid->dayStart();
    options.archiveDays = m_channel->tv_archive_duration;
    const EpgTimeline timeline = buildChannelTimeline(*m_grid->guideTimeline(), true, m_channel->epg_channel_id,
                                                      m_channel->shift, options);
    m_rebinding = true;
    Q_EMIT rebindingChanged();
    // The programmes' indices name others now, and every cell shows its own at once.
    m_previousFocusedProgramme = -1;
    m_model.setProgrammes(timeline.programmes, m_grid->dayStart());
    m_rebinding = false;
    Q_EMIT rebindingChanged();
    followOffset();
    sizeSlotsWhenIdle();
}

double GuideChannelRowState::viewportWidth() const
{
    const LinkedScrollGroup *group = m_grid->linkedGroup();
    return group->maxOffset() < 1e8 ? std::max(0.0, m_grid->dayWidth() - group->maxOffset()) : 2000.0;
}

bool GuideChannelRowState::animatesOnRebind(int programme) const
{
    // The cells animate their focus frame and title inset for 200 ms.
    const qint64 now = Clock::instance().monotonicMs();
    auto recent = [now](qint64 movedMs) { return movedMs >= 0 && now - movedMs < 250; };
    if (programme == m_focusedProgramme || (programme == m_previousFocusedProgramme && recent(m_focusMovedMs)))
        return true;
    // The inset follows the grid's offset once a movement settles.
    return programme == m_model.programmeAt(m_insetAt)
        || (recent(m_insetMovedMs) && programme == m_model.programmeAt(m_previousInsetAt));
}

void GuideChannelRowState::sizeSlotsWhenIdle()
{
    if (m_sizingQueued || !m_grid || m_grid->linkedGroup()->maxOffset() >= 1e8)
        return;
    m_sizingQueued = true;
    QTimer::singleShot(250, this, [this] {
        m_sizingQueued = false;
        if (m_grid && m_grid->linkedGroup()->moving())
            sizeSlotsWhenIdle();
        else
            sizeSlots();
    });
}

void GuideChannelRowState::sizeSlots()
{
    if (!m_grid)
        return;
    const int need = m_model.densestStretch(viewportWidth());
    if (need <= m_model.slotCount())
        return;
    // Every programme's slot moves.
    m_rebinding = true;
    Q_EMIT rebindingChanged();
    m_model.growSlots(need);
    m_rebinding = false;
    Q_EMIT rebindingChanged();
}

void GuideChannelRowState::followOffset()
{
    if (!m_grid)
        return;
    // Only the cells that meet the view are shown: every cell made costs the first frame of a
    // new category, and a scroll step then rebinds the slot of the one or two at the view's
    // ends rather than a batch of them at once every few steps. A slot taking another
    // programme shows it at once, as a cell made for it would: only a cell that would animate
    // (its focus frame or title inset) needs the row's rebinding, whose change every cell sees.
    const double from = m_grid->linkedGroup()->offset();
    const double to = from + viewportWidth();
    if (m_model.covers(from, to))
        return;
    const bool rebind = m_model.stretchChangesSlotOf(from, to, 0, [this](int p) { return animatesOnRebind(p); });
    if (rebind) {
        m_rebinding = true;
        Q_EMIT rebindingChanged();
    }
    m_model.showStretch(from, to, 0);
    if (rebind) {
        m_rebinding = false;
        Q_EMIT rebindingChanged();
    }
}

void GuideChannelRowState::setFocusedProgramme(int programme)
{
    if (programme == m_focusedProgramme)
        return;
    m_previousFocusedProgramme = m_focusedProgramme;
    m_focusedProgramme = programme;
    m_focusMovedMs = Clock::instance().monotonicMs();
}

void GuideChannelRowState::updateRowFocus(bool focused, GuideDayDirection direction)
{
    if (!focused && !m_focused)
        return;
    if (!focused) {
        m_focused = false;
        Q_EMIT focusChanged();
        return;
    }
    m_focused = true;
    const GuideFocusChoice choice = chooseRowFocus(rowProgrammes(), direction, m_grid->dayStart(),
                                                   m_grid->anchorTime(), m_lastFocusEvent);
    setFocusedProgramme(choice.index);
    if (choice.scrollHour)
        scrollToHour(*choice.scrollHour);
    if (m_focusedProgramme >= 0)
        m_grid->onProgrammeFocused(rowProgrammes()[size_t(m_focusedProgramme)]);
    m_grid->installRowKeys(this);
    Q_EMIT focusChanged();
}

void GuideChannelRowState::scrollToHour(int hour)
{
    if (!m_grid)
        return;
    QCoro::Task<void> scroll = m_grid->scrollGuideToHour(hour);
    Q_UNUSED(scroll);
}

void GuideChannelRowState::focusProgramme(int programme)
{
    setFocusedProgramme(programme);
    // A key on the row shows its highlight again, also after the grid took it from every row.
    m_focused = true;
    m_grid->onProgrammeFocused(rowProgrammes()[size_t(programme)]);
    Q_EMIT focusChanged();
}

QCoro::Task<bool> GuideChannelRowState::previousGuideProgramme()
{
    return takeGuideStep(&previousGuideStep);
}

QCoro::Task<bool> GuideChannelRowState::nextGuideProgramme()
{
    return takeGuideStep(&nextGuideStep);
}

QCoro::Task<bool> GuideChannelRowState::takeGuideStep(StepRule rule)
{
    if (!m_grid)
        co_return false;
    const GuideStep step = rule(rowProgrammes(), m_focusedProgramme, m_grid->dayStart(), m_grid->anchorTime());
    if (step.dayOffset != 0) {
        m_grid->changeGuideDay(step.dayOffset);
        co_return true;
    }
    focusProgramme(step.index);
    if (step.scrollHour) {
        QPointer<GuideGridState> grid(m_grid);
        QCoro::Task<void> scroll = grid->scrollGuideToHour(*step.scrollHour);
        co_await std::move(scroll);
    }
    co_return true;
}

void GuideChannelRowState::openGuideProgramme(int programme)
{
    if (!m_grid || programme < 0 || programme >= int(rowProgrammes().size()))
        return;
    const EpgProgramme p = rowProgrammes()[size_t(programme)];
    if (m_focused && m_focusedProgramme == programme
        && (isProgrammeNow(p) || isCatchupAvailable(p, m_channel->tv_archive_duration))) {
        m_grid->openChannelRoute(m_channel, p);
        return;
    }
    // The tapped row takes the focus from the others, keeping the tapped programme.
    QPointer<GuideChannelRowState> self(this);
    m_grid->onProgrammeFocused(p);
    m_grid->rowTapped(m_index);
    Q_EMIT m_grid->focusAnnounced(m_index, p);
    if (!self)
        return;
    m_focused = true;
    setFocusedProgramme(programme);
    m_grid->onProgrammeFocused(p);
    m_grid->installRowKeys(this);
    Q_EMIT focusChanged();
}

void GuideChannelRowState::openLive()
{
    if (m_grid)
        m_grid->openLive(m_index);
}

} // namespace tarnovelle
