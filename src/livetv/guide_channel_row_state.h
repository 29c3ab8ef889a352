#pragma once

#include "catalog/catalog_item.h"
#include "catalog/epg_programme.h"
#include "livetv/guide_focus.h"
#include "livetv/guide_grid_state.h"
#include "livetv/guide_programme_model.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace tarnovelle {



// One channel row of the guide: the channel's programmes of the selected day, built from the
// grid's timeline, and which of them has the focus. Made by the row's view with its grid and
// index; it follows the grid's focus announcements, channel list and timeline changes (a row
// kept across a category change shows the channel now at its index), and repaints only when
// its own cells or highlight change.
class GuideChannelRowState : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(tarnovelle::GuideGridState *grid READ grid WRITE setGrid NOTIFY channelChanged)
    Q_PROPERTY(int index READ index WRITE setIndex NOTIFY channelChanged)
    Q_PROPERTY(QString channelName READ channelName NOTIFY channelChanged)
    Q_PROPERTY(QString channelLogo READ channelLogo NOTIFY channelChanged)
    Q_PROPERTY(bool last READ last NOTIFY channelChanged)
    Q_PROPERTY(bool focused READ focused NOTIFY focusChanged)
    Q_PROPERTY(int focusedProgramme READ focusedProgramme NOTIFY focusChanged)
    Q_PROPERTY(QAbstractItemModel *programmes READ programmes CONSTANT)
    // True while the row's cells take on other programmes where that would animate a cell (its
    // timeline was rebuilt, or a slot that shows or takes the focused programme or one with a
    // title inset changes): the cells show them at once, as cells made for them would.
    Q_PROPERTY(bool rebinding READ rebinding NOTIFY rebindingChanged)

public:
    explicit GuideChannelRowState(QObject *parent = nullptr);
    // For code that makes a row without a view.
    GuideChannelRowState(GuideGridState *grid, int index, QObject *parent = nullptr);

    GuideGridState *grid() const { return m_grid; }
    void setGrid(GuideGridState *grid);
    int index() const { return m_index; }
    void setIndex(int index);
    QString channelName() const;
    QString channelLogo() const;
    bool last() const;
    bool focused() const { return m_focused; }
    int focusedProgramme() const { return m_focusedProgramme; }
    bool rebinding() const { return m_rebinding; }
    QAbstractItemModel *programmes() { return &m_model; }
    const EpgProgrammeList &rowProgrammes() const { return m_model.programmes(); }
    ChannelPtr channel() const { return m_channel; }

    void updateRowFocus(bool focused, GuideDayDirection direction);
    QCoro::Task<bool> previousGuideProgramme();
    QCoro::Task<bool> nextGuideProgramme();
    // A click on a programme cell: plays it when it has the focus already and can be played,
    // else gives it the focus; the grid then opens its details.
    Q_INVOKABLE void openGuideProgramme(int programme);
    Q_INVOKABLE void openLive();

    void classBegin() override { m_declared = true; }
    void componentComplete() override;

Q_SIGNALS:
    void channelChanged();
    void focusChanged();
    void rebindingChanged();

private:
    using StepRule = GuideStep (*)(const EpgProgrammeList &, int, const QDateTime &, const QDateTime &);

    void start();
    // Moves the focus along the row by the rule; at the day's edge the grid changes the day.
    QCoro::Task<bool> takeGuideStep(StepRule rule);
    void followChannel();
    void rebuildTimeline();
    void followOffset();
    void focusProgramme(int programme);
    void setFocusedProgramme(int programme);
    void scrollToHour(int hour);
    double viewportWidth() const;
    // Whether a slot taking or leaving the programme would animate its cell: the programme has
    // or had the focus, or its title is or was inset at the view's edge.
    bool animatesOnRebind(int programme) const;
    // Adds the slots the day's densest stretch needs once the interface is idle, not in the
    // frame that shows the row.
    void sizeSlotsWhenIdle();
    void sizeSlots();

    QPointer<GuideGridState> m_grid;
    int m_index = -1;
    ChannelPtr m_channel;
    GuideProgrammeModel m_model;
    std::optional<EpgProgramme> m_lastFocusEvent;
    bool m_focused = false;
    int m_focusedProgramme = 0;
    int m_previousFocusedProgramme = -1;
    qint64 m_focusMovedMs = -1;   // the clock's monotonic time
    double m_insetAt = 0;
    double m_previousInsetAt = 0;
    qint64 m_insetMovedMs = -1;
    bool m_sizingQueued = false;
    bool m_declared = false;
    bool m_started = false;
    bool m_rebinding = false;
};

} // namespace tarnovelle
