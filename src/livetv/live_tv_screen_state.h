#pragma once

#include "catalog/catalog_item.h"
#include "catalog/category.h"
#include "catalog/epg_programme.h"
#include "catalog/playlist.h"
#include "catalog/settings.h"
#include "catalog/store_queries.h"
#include "livetv/channel_list_panel_state.h"
#include "livetv/channel_section_screen_state.h"
#include "livetv/channel_preview_panel_state.h"
#include "livetv/day_turn.h"
#include "livetv/epg_batch_run.h"
#include "livetv/live_search_panel_state.h"
#include "livetv/live_session.h"
#include "livetv/programme_details_state.h"
#include "views/key_receiver.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tarnovelle {

// "/channel": the live channels of one category of one playlist, the channel playing in the
// preview and its programmes of today, and the overlays over them. This object holds what the
// screen decides: which playlist and category it opens, the channels and their EPG (downloaded
// in batches), the selected and playing channel, the last-opened record and the route
// arguments. The view draws it; the channel list is `channelList`.
class LiveTvScreenState : public tarnovelle::ChannelSectionScreenState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("built by the route table")
    Q_PROPERTY(tarnovelle::LiveColumns::Column focusColumn READ focusColumn NOTIFY focusChanged)
    Q_PROPERTY(bool menuBarShown READ menuBarShown NOTIFY focusChanged)
    Q_PROPERTY(bool fullScreen READ fullScreen NOTIFY fullScreenChanged)
    Q_PROPERTY(QString categoryName READ categoryName NOTIFY selectedCategoryChanged)
    Q_PROPERTY(QString streamAddress READ streamAddressText NOTIFY playbackChanged)
    Q_PROPERTY(tarnovelle::ChannelListPanelState *channelList READ channelList CONSTANT)
    Q_PROPERTY(tarnovelle::ProgrammeDetailsState *details READ details CONSTANT)
    Q_PROPERTY(tarnovelle::ChannelPreviewPanelState *preview READ preview CONSTANT)
    Q_PROPERTY(tarnovelle::LiveSearchPanelState *search READ search CONSTANT)

public:
    static constexpr int firstEpgBatch = 10;
    static constexpr int epgBatchSize = 90;
    static constexpr int epgStartDelayMs = 300;
    static constexpr int epgBatchPauseMs = 3000;
    // Programmes are kept for the channels this many rows above and below the list's view.
    static constexpr int epgKeptAround = 300;
    static constexpr int fullScreenDelayMs = 100;

    // The page gives the route arguments; the navigator leaves for "/settings" when nothing can
    // be shown. Creating the screen switches the wake lock off.
    explicit LiveTvScreenState(const ScreenContext &context, QObject *parent = nullptr);
    ~LiveTvScreenState() override;

    // The pointer came to the top of the screen (or left it): the menu bar shows there while it
    // stays, so that a mouse reaches the other sections; the keys stay where they were.
    Q_INVOKABLE void setPointerAtMenuBar(bool at);

    // Loads the category's channels, then their EPG; remembers the category unless it is All.
    QCoro::Task<void> selectCategory(CategoryPtr category, PlaylistPtr playlist) override;
    // Downloads the EPG of the category's channels: the first batch awaited, the rest after a
    // pause, in batches, until the category changes or the screen goes away.
    QCoro::Task<void> refreshEpg();
    void selectPreviewChannel(ChannelPtr channel);
    // Plays the selected channel live (and remembers it), or the given past programme.
    void playSelectedChannel(std::optional<EpgProgramme> programme = std::nullopt);
    QCoro::Task<bool> restoreLastOpened();
    QCoro::Task<void> openFromArguments();
    // The loaded playlists changed: the selected category is loaded again.
    void reload();

    // What the screen's panels call.
    void tapChannel(ChannelPtr channel);
    void showProgrammeDetails(std::optional<EpgProgramme> programme = std::nullopt);
    void setFocusColumn(LiveColumn column);
    void setFullScreen(bool on);
    void switchFullScreenChannel(int index);
    // The channel list's menu request: Play, the favourite entry and "Hide category".
    void showChannelMenu(ChannelPtr channel);
    // A live search result: the search closes, its playlist and category load, and the channel
    // is selected there (what plays does not change).
    QCoro::Task<void> openSearchResult(ChannelPtr channel, PlaylistPtr playlist, CategoryPtr category);

    LiveColumn focusColumn() const { return m_session.focusColumn(); }
    bool menuBarShown() const { return focusColumn() == LiveColumn::SideMenu || m_pointerAtMenuBar; }
    ProgrammeDetailsState::Button detailsButton() const { return m_detailsButton; }
    bool fullScreen() const { return m_session.fullScreen(); }
    bool openedWithChannel() const { return m_openedWithChannel; }
    const std::vector<ChannelPtr> &channels() const { return m_session.channels(); }
    QString categoryName() const { return selectedCategory() ? selectedCategory()->category_name : QString(); }
    ChannelPtr selectedChannel() const { return m_session.selectedChannel(); }
    const std::optional<QString> &streamAddress() const { return m_session.streamAddress(); }
    QString streamAddressText() const { return streamAddress().value_or(QString()); }
    const std::optional<EpgProgramme> &playingProgramme() const { return m_session.playingProgramme(); }
    const std::optional<EpgProgramme> &detailsProgramme() const { return m_detailsProgramme; }
    std::shared_ptr<EpgTimeline> categoryTimeline() const { return m_session.categoryTimeline(); }
    // The current category's plan of EPG batches; null before its first batch.
    const EpgBatchPlan *epgPlan() const { return m_epgPlan.get(); }
    const EpgBatchRunner &epgRunner() const { return m_epgRunner; }
    const EpgTimeline &previewTimeline() const { return m_session.selectedDay(); }
    // The programme the preview shows: the one replayed, else the one running now on the
    // channel that plays.
    std::optional<EpgProgramme> currentProgramme() const { return m_session.shownProgramme(); }
    bool isPlayingChannel(const Channel &channel) const;

    // What the panels show, which they read and follow.
    LiveSession &session() { return m_session; }
    ChannelListPanelState *channelList() { return &m_channelList; }
    ProgrammeDetailsState *details() { return &m_details; }
    ChannelPreviewPanelState *preview() { return &m_preview; }
    LiveSearchPanelState *search() { return &m_search; }

    QCoro::Task<bool> refocus() override;

Q_SIGNALS:
    void focusChanged();
    void fullScreenChanged();
    void channelsChanged();
    void categoryTimelineChanged();
    void previewChanged();          // the selected channel or its preview timeline
    void playbackChanged();         // the stream address or the programme replayed
    void detailsChanged();

protected:
    // The content's keys (live_tv_keys.cpp): the open overlay first, else the panel with the focus.
    TARNOVELLE_CONTENT_KEYS
    // Full screen and the programme details lie over the chrome: they take the keys first.
    bool chromeFirst(KeySlot) const override
    {
        return !m_detailsProgramme && !(fullScreen() && !pickerOpen() && !searchOpen());
    }
    // Opens what the route arguments ask for.
    void firstFrame() override { openFromArguments(); }
    ContentType contentType() const override { return ContentType::channels; }
    // The channels as the opening of a playlist shows them: the EPG goes on without being awaited.
    QCoro::Task<void> showCategory(CategoryPtr category) override;
    void categoryChosen(CategoryPtr category) override { selectCategory(std::move(category), playlist()); }
    void playlistChosen(const QString &listId, CategoryPtr category) override
    {
        openPlaylist({.listId = listId, .category = std::move(category)});
    }
    void showSearchPanel(bool open) override { m_search.setVisible(open); }
    KeyReceiver *searchReceiver() override { return &m_search; }
    // The menu bar has the focus as the column left of the channel list; full screen and the
    // programme details take the keys before it.
    bool sideMenuFocused() const override
    {
        return focusColumn() == LiveColumn::SideMenu && !fullScreen() && !m_detailsProgramme;
    }
    void leaveSideMenu() override { setFocusColumn(LiveColumn::ChannelList); }

private:
    // The selected channel now plays: the caption follows it.
    void markPlayingChannel();
    // Loading a category in two steps: its channels (shown as soon as they are read), then its
    // EPG and the remembering. The request is none when a newer one made the load stale.
    QCoro::Task<std::optional<quint64>> loadCategoryChannels(CategoryPtr category, PlaylistPtr playlist);
    QCoro::Task<void> followCategoryEpg(quint64 request);
    EpgBatchRunner::Fetch epgFetch();
    void startRemainingEpgBatches();
    // The plan of the batches learns the rows in view and the selected and playing channels.
    void followEpgView();
    void takeEpgBatch(const QStringList &ids, EpgBatchResult batch);
    // The rows, the list and the preview show the programmes of these channels, just added.
    void showEpgOf(const QStringList &ids);
    // The channel's day from the category's programmes, placeholders filled in.
    EpgTimeline channelDay(const ChannelPtr &channel) const;
    // Selects the channel, the preview showing the day of `dayOf` (the channel itself, or the
    // record a search found of it).
    void showSelected(ChannelPtr selected, const ChannelPtr &dayOf);
    // At midnight the preview (and the day kept of the channel that plays) shows the new day.
    void showNewDay();
    // The list's own record of a channel (same stream and playlist), else null.
    static ChannelPtr listedChannel(const ChannelPtr &channel, const std::vector<ChannelPtr> &channels);

    Settings &m_settings;

    bool m_pointerAtMenuBar = false;
    ProgrammeDetailsState::Button m_detailsButton = ProgrammeDetailsState::Button::Play;
    bool m_openedWithChannel = false;
    std::optional<EpgProgramme> m_detailsProgramme;
    QTimer m_epgTimer;
    std::shared_ptr<EpgBatchPlan> m_epgPlan;
    DayTurn m_dayTurn;

    EpgBatchRunner m_epgRunner;
    // Declared before the panels, which follow it from their start to their end.
    LiveSession m_session;
    ChannelListPanelState m_channelList{m_session};
    ProgrammeDetailsState m_details;
    ChannelPreviewPanelState m_preview{store(), m_session};
    LiveSearchPanelState m_search;
    // The key table (live_tv_keys.cpp).
    QCoro::Task<bool> verticalKey(KeySlot slot, int step);
    bool detailsCanReplay() const;
    void setDetailsButton(ProgrammeDetailsState::Button button);
    KeyReceiver *focusedPanel();
};

} // namespace tarnovelle
