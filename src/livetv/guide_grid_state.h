#pragma once

#include "catalog/catalog_item.h"
#include "catalog/epg_programme.h"
#include "catalog/playlist.h"
#include "livetv/epg_batch_run.h"
#include "livetv/guide_focus.h"
#include "livetv/linked_scroll_group.h"
#include "livetv/programme_details_state.h"
#include "livetv/rebinding_list_model.h"
#include "views/key_receiver.h"

#include <QAbstractListModel>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace tarnovelle {

class CatalogStore;

class GuideChannelRowState;

// The channels of the grid for its vertical list; each row draws itself from its own state.
class GuideChannelListModel : public RebindingListModel {
    Q_OBJECT
public:
    using RebindingListModel::RebindingListModel;
    void setChannels(std::vector<ChannelPtr> channels);
    const std::vector<ChannelPtr> &channels() const { return m_channels; }
    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    std::vector<ChannelPtr> m_channels;
};

// The state of the TV guide's grid: the selected day, the anchor time rows focus from, the EPG
// of the shown channels and its batched download, the focused row and its vertical moves, the
// sideways scrolling of every view through one linked group, the header's clock, the day
// change and the programme details.
class GuideGridState : public QObject, public KeyReceiver {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the TV guide screen")
    Q_PROPERTY(int focusedRow READ focusedRow NOTIFY focusedRowChanged)
    Q_PROPERTY(bool epgReady READ epgReady NOTIFY epgReadyChanged)
    Q_PROPERTY(bool detailsOpen READ detailsOpen NOTIFY detailsChanged)
    Q_PROPERTY(bool today READ today NOTIFY dayChanged)
    Q_PROPERTY(QString dayLabel READ dayLabel NOTIFY dayChanged)
    Q_PROPERTY(QStringList hourLabels READ hourLabels NOTIFY dayChanged)
    Q_PROPERTY(qreal dayWidth READ dayWidth NOTIFY dayChanged)
    Q_PROPERTY(int highlightedHour READ highlightedHour NOTIFY clockTicked)
    Q_PROPERTY(qreal nowMarkerX READ nowMarkerX NOTIFY clockTicked)
    Q_PROPERTY(QString nowLabel READ nowLabel NOTIFY clockTicked)
    Q_PROPERTY(qreal horizontalOffset READ horizontalOffset NOTIFY horizontalOffsetChanged)
    Q_PROPERTY(tarnovelle::LinkedScrollGroup *linkedGroup READ linkedGroup CONSTANT)
    Q_PROPERTY(QAbstractItemModel *channelModel READ channelModel CONSTANT)
    Q_PROPERTY(int channelCount READ channelCount NOTIFY channelsChanged)
    Q_PROPERTY(tarnovelle::ProgrammeDetailsState *details READ details CONSTANT)
    Q_PROPERTY(bool dayButtonFocused READ dayButtonFocused NOTIFY focusPlaceChanged)
    Q_PROPERTY(bool rowsLit READ rowsLit NOTIFY focusPlaceChanged)
    Q_PROPERTY(bool dayButtonLit READ dayButtonLit NOTIFY focusPlaceChanged)

public:
    // The programmes come from the store and, for the channels it lacks, from the panel.
    GuideGridState(CatalogStore &store, QObject *parent = nullptr);
    ~GuideGridState() override;

    // A new set of inputs from the screen: its channels, playlist and the channel chosen last
    // from the live search. Moves the focus, reloads the EPG on a category change.
    void update(std::vector<ChannelPtr> channels, PlaylistPtr playlist, ChannelPtr selectedChannel,
                bool focused = true);
    // The view has drawn its first frame.
    Q_INVOKABLE void viewReady();
    // The rows the view shows: their channels get their programmes first, and only the channels
    // around them keep theirs.
    Q_INVOKABLE void setRowsInView(int first, int last);
    // The rows the view reports it shows (the focused row until it has reported them).
    int firstRowInView() const { return m_rowsInView ? m_firstInView : m_focusedRow; }
    int lastRowInView() const { return m_rowsInView ? m_lastInView : m_focusedRow; }
    static constexpr int keptRowsAround = 300;
    // The current day's plan of EPG batches; null before its first batch.
    const EpgBatchPlan *epgPlan() const { return m_plan.get(); }
    const EpgBatchRunner &epgRunner() const { return m_batches; }

    QCoro::Task<bool> moveGuideFocusDown(int step);
    QCoro::Task<bool> moveGuideFocusUp(int step);
    QCoro::Task<bool> playGuideProgramme();
    void scrollGuideToNow();
    QCoro::Task<void> scrollGuideToHour(int hour);
    Q_INVOKABLE void changeGuideDay(int offset);
    void reloadGuideEpg();
    Q_INVOKABLE void showDayOptions();
    // The day button in the header: reached by up from the first row, left by down.
    bool dayButtonFocused() const { return m_dayButtonFocused; }
    void setDayButtonFocused(bool focused);
    Q_INVOKABLE void tapDayButton();
    // Whether the screen's keys go to the grid (not to its menu bar or an open panel): only
    // then does the grid show where its focus is.
    void setKeyFocus(bool focused);
    bool keyFocus() const { return m_keyFocus; }
    bool rowsLit() const { return m_keyFocus && !m_dayButtonFocused; }
    bool dayButtonLit() const { return m_keyFocus && m_dayButtonFocused; }
    // Opens the details of the programme focused last, whatever its time.
    bool openFocusedDetails();

    // Row callbacks.
    void onProgrammeFocused(const EpgProgramme &programme);
    Q_INVOKABLE void rowTapped(int row);
    Q_INVOKABLE void openLive(int row);
    // Live TV over the guide, by keys or the pointer alike, so Back returns to the guide.
    void openChannelRoute(const ChannelPtr &channel, const std::optional<EpgProgramme> &event);
    // The focused row takes the grid's left and right keys.
    void installRowKeys(GuideChannelRowState *row);

    // Details panel.
    Q_INVOKABLE void closeDetails();
    Q_INVOKABLE void playDetails();
    ChannelPtr focusedChannel() const { return channelAt(m_focusedRow); }

    int focusedRow() const { return m_focusedRow; }
    bool epgReady() const { return m_epgReady; }
    bool detailsOpen() const { return m_detailsOpen; }
    bool today() const { return m_today; }
    QString dayLabel() const;
    QStringList hourLabels() const;
    qreal dayWidth() const;
    int highlightedHour() const { return m_highlightedHour; }
    qreal nowMarkerX() const { return m_nowMarkerUnits * 1.35; }
    QString nowLabel() const { return m_nowLabel; }
    qreal horizontalOffset() const { return m_horizontalOffset; }
    LinkedScrollGroup *linkedGroup() { return &m_group; }
    QAbstractItemModel *channelModel() { return &m_channelModel; }
    int channelCount() const { return int(m_channelModel.channels().size()); }
    ProgrammeDetailsState *details() { return &m_details; }

    const std::vector<ChannelPtr> &channels() const { return m_channelModel.channels(); }
    ChannelPtr channelAt(int row) const;
    PlaylistPtr playlist() const { return m_playlist; }
    const std::shared_ptr<EpgTimeline> &guideTimeline() const { return m_guideTimeline; }
    QDateTime dayStart() const { return m_dayStart; }
    QDateTime anchorTime() const { return m_anchorTime; }
    const std::optional<EpgProgramme> &selectedProgramme() const { return m_selectedProgramme; }
    // The grid's keys: up and down move between the channels, left and right between the
    // focused row's programmes, select plays, a hold opens the details (or the days on the day
    // button), back answers whether it closed the details.
    TARNOVELLE_RECEIVES_KEYS
    QCoro::Task<bool> refocus() override;

Q_SIGNALS:
    void focusedRowChanged();
    void epgReadyChanged();
    void detailsChanged();
    void dayChanged();
    void clockTicked();
    void horizontalOffsetChanged();
    void channelsChanged();
    void selectedProgrammeChanged();
    void focusPlaceChanged();
    // The focus stream: rows compare posY with their index and keep the event.
    void focusAnnounced(int posY, const std::optional<tarnovelle::EpgProgramme> &event);
    // The timeline stream: the guide timeline changed for these channel EPG ids (all when empty).
    void guideTimelineChanged(const QStringList &epgIds);
    // The day start moved: rows rebuild for the new day (direction as GuideDayDirection).
    void dayStartChanged(int direction);
    // A route is to open over the guide (the live TV screen with a channel or a programme).
    void routeRequested(const QString &route, const QVariantMap &arguments);
    // The vertical list scrolls so that the row is at its top, in this time.
    void scrollRequested(int row, int durationMs, qreal alignment);

private:
    QCoro::Task<bool> moveGuideFocus(int step, bool down);
    void announceGuideFocus(int row);
    void scrollToFocusedRow(int step);
    void setEpgReady(bool ready);
    void setFocusedRow(int row);
    void setDetailsOpen(bool open);
    void setAnchorToCurrentHour();
    void setDay(const QDateTime &dayStart, const QDateTime &anchor);
    void tickClock();
    void restartClock();
    void downloadGuideEpgBatches();
    void followEpgView();
    void recordHorizontalOffset();
    void refreshDetails();

    CatalogStore &m_store;
    GuideChannelListModel m_channelModel;
    PlaylistPtr m_playlist;
    ChannelPtr m_selectedChannel;
    bool m_focused = false;
    bool m_started = false;

    int m_focusedRow = 0;
    LinkedScrollGroup m_group;
    std::shared_ptr<EpgTimeline> m_guideTimeline;
    std::optional<EpgProgramme> m_selectedProgramme;
    QDateTime m_dayStart;
    QDateTime m_anchorTime;
    bool m_today = false;
    qreal m_horizontalOffset = 0;
    bool m_epgReady = false;
    bool m_detailsOpen = false;
    bool m_dayButtonFocused = false;
    bool m_keyFocus = true;

    QTimer m_epgStartTimer;
    QTimer m_minuteTimer;
    QTimer m_offsetRecordTimer;
    EpgBatchRunner m_batches;
    std::shared_ptr<EpgBatchPlan> m_plan;
    bool m_programmesShown = false;
    // Counts the channel lists shown; with the day start it names the load reloadGuideEpg made last.
    quint64 m_channelListGeneration = 0;
    std::optional<std::pair<quint64, qint64>> m_loadedFor;
    bool m_rowsInView = false;
    int m_firstInView = 0;
    int m_lastInView = 0;
    int m_highlightedHour = -1;
    double m_nowMarkerUnits = 0;
    QString m_nowLabel;
    QPointer<GuideChannelRowState> m_keyRow;
    bool m_rowHasKeys = false;
    ProgrammeDetailsState m_details;
};

} // namespace tarnovelle
