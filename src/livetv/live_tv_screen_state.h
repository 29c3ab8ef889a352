#pragma once

#include "catalog/catalog_item.h"
#include "catalog/category.h"
#include "catalog/epg_programme.h"
#include "catalog/playlist.h"
#include "catalog/settings.h"
#include "catalog/store_queries.h"
#include "livetv/channel_list_panel_state.h"
#include "livetv/channel_preview_panel_state.h"
#include "shell/picker_state.h"
#include "shell/side_menu_state.h"
#include "livetv/epg_batch_run.h"
#include "livetv/full_screen_keys.h"
#include "livetv/live_search_panel_state.h"
#include "livetv/programme_details_state.h"
#include "shell/screen_state.h"
#include "views/key_handler_set.h"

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

// The catalogue operations the live TV screen runs; they default to the catalogue's own.
struct LiveTvServices {
    std::function<QCoro::Task<CategoryList>(PlaylistPtr playlist, bool visibleOnly, QString tableWord)>
        loadCategoriesOfType;
    std::function<QCoro::Task<ChannelRows>(PlaylistPtr playlist, PlaylistQuery query)> queryPlaylistChannels;
    std::function<QCoro::Task<std::shared_ptr<EpgTimeline>>(std::shared_ptr<EpgTimeline> timeline, Account account,
                                                            QStringList ids)>
        fetchEpg;
    // Screen wake lock on or off.
    std::function<void(bool)> setWakeLock;
    std::function<QCoro::Task<void>(ContentPreferences &, CategoryPtr favourites, bool flag, CatalogItemPtr item)>
        setItemFavourite;
    std::function<QCoro::Task<void>(ContentPreferences &, CategoryPtr category, bool hidden)> setCategoryHidden;
};
// Fills the empty operations with the catalogue's own.
LiveTvServices withDefaultLiveTvServices(LiveTvServices services);

// "/channel": the live channels of one category of one playlist, the channel playing in the
// preview and its programmes of today, and the overlays over them. This object holds what the
// screen decides: which playlist and category it opens, the channels and their EPG (downloaded
// in batches), the selected and playing channel, the last-opened record and the route
// arguments. The view draws it; the channel list is `channelList`.
class LiveTvScreenState : public ScreenState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("built by the route table")
    Q_PROPERTY(bool loaded READ loaded NOTIFY loadedChanged)
    Q_PROPERTY(bool shown READ shown NOTIFY shownChanged)
    Q_PROPERTY(int focusColumn READ focusColumn NOTIFY focusChanged)
    Q_PROPERTY(bool fullScreen READ fullScreen NOTIFY fullScreenChanged)
    Q_PROPERTY(QString categoryName READ categoryName NOTIFY categoryChanged)
    Q_PROPERTY(QString streamAddress READ streamAddressText NOTIFY playbackChanged)
    Q_PROPERTY(bool searchShown READ searchShown NOTIFY overlaysChanged)
    Q_PROPERTY(bool categoryPickerShown READ categoryPickerShown NOTIFY overlaysChanged)
    Q_PROPERTY(bool playlistPickerShown READ playlistPickerShown NOTIFY overlaysChanged)
    Q_PROPERTY(tarnovelle::ChannelListPanelState *channelList READ channelList CONSTANT)
    Q_PROPERTY(tarnovelle::ProgrammeDetailsState *details READ details CONSTANT)
    Q_PROPERTY(tarnovelle::ChannelPreviewPanelState *preview READ preview CONSTANT)
    Q_PROPERTY(tarnovelle::SideMenuState *sideMenu READ sideMenu CONSTANT)
    Q_PROPERTY(tarnovelle::CategoryPickerState *categoryPicker READ categoryPicker CONSTANT)
    Q_PROPERTY(tarnovelle::PlaylistPickerState *playlistPicker READ playlistPicker CONSTANT)
    Q_PROPERTY(tarnovelle::LiveSearchPanelState *search READ search CONSTANT)

public:
    static constexpr int firstEpgBatch = 10;
    static constexpr int epgBatchSize = 90;
    static constexpr int epgStartDelayMs = 300;
    static constexpr int epgBatchPauseMs = 3000;
    static constexpr int fadeInDelayMs = 100;
    static constexpr int fullScreenDelayMs = 100;

    // The page gives the route arguments; the navigator leaves for "/settings" when nothing can
    // be shown. Creating the screen switches the wake lock off.
    LiveTvScreenState(const ScreenContext &context, LiveTvServices services = {}, QObject *parent = nullptr);
    ~LiveTvScreenState() override;

    // The view calls this after its first frame: opens what the route arguments ask for.
    Q_INVOKABLE void firstFrameDrawn();

    // Chooses the playlist and the category and loads them.
    QCoro::Task<void> loadLiveTvPlaylist(CategoryPtr category = nullptr, std::optional<QString> listId = std::nullopt,
                                         std::optional<qint64> categoryId = std::nullopt);
    // Loads the category's channels, then their EPG; remembers the category unless it is All.
    QCoro::Task<void> selectLiveCategory(CategoryPtr category, PlaylistPtr playlist);
    // Downloads the EPG of the category's channels: the first batch awaited, the rest after a
    // pause, in batches, until the category changes or the screen goes away.
    QCoro::Task<void> refreshLiveEpg();
    void selectPreviewChannel(ChannelPtr channel);
    // Plays the selected channel live (and remembers it), or the given past programme.
    void playSelectedChannel(std::optional<EpgProgramme> programme = std::nullopt);
    QCoro::Task<bool> restoreLastOpenedChannel();
    QCoro::Task<void> openLiveTvFromArguments();
    // The loaded playlists changed: the selected category is loaded again.
    void reloadLiveTv();

    // What the screen's panels call.
    void tapLiveChannel(ChannelPtr channel);
    void showProgrammeDetails(std::optional<EpgProgramme> programme = std::nullopt);
    void setLiveFocusColumn(std::optional<int> column);
    void setLiveFullScreen(bool on);
    void switchFullScreenChannel(int index);
    // The channel list's menu request: Play, the favourite entry and "Hide category".
    void showChannelMenu(ChannelPtr channel);
    // Marks or unmarks the channel as a favourite, then reads the selected category again.
    QCoro::Task<void> toggleChannelFavorite(ChannelPtr channel);
    // Hides the selected category; the category after it in the list takes its place.
    QCoro::Task<void> toggleHiddenCategory();
    Q_INVOKABLE void toggleLiveSearch();
    // A live search result: the search closes, its playlist and category load, and the channel
    // is selected there (what plays does not change).
    QCoro::Task<void> openLiveSearchResult(ChannelPtr channel, PlaylistPtr playlist, CategoryPtr category);
    Q_INVOKABLE void toggleCategoryPicker();
    Q_INVOKABLE void togglePlaylistPicker();

    bool loaded() const { return m_loaded; }
    bool shown() const { return m_shown; }
    int focusColumn() const { return m_focusColumn; }
    int detailsButton() const { return m_detailsButton; }
    bool fullScreen() const { return m_fullScreen; }
    bool openedWithChannel() const { return m_openedWithChannel; }
    bool searchShown() const { return m_searchShown; }
    bool categoryPickerShown() const { return m_categoryPickerShown; }
    bool playlistPickerShown() const { return m_playlistPickerShown; }
    PlaylistPtr playlist() const { return m_playlist; }
    ContentPreferences *channelPreferences() const { return m_channelPreferences; }
    const CategoryList &categories() const { return m_categories; }
    // The Favorites category of the playlist's whole category list: there also while the
    // viewer has hidden it, so a favourite set then still counts.
    CategoryPtr favoritesCategory() const;
    const std::vector<ChannelPtr> &channels() const { return m_channels; }
    CategoryPtr selectedCategory() const { return m_selectedCategory; }
    QString categoryName() const { return m_selectedCategory ? m_selectedCategory->category_name : QString(); }
    ChannelPtr selectedChannel() const { return m_selectedChannel; }
    const std::optional<QString> &streamAddress() const { return m_streamAddress; }
    QString streamAddressText() const { return m_streamAddress.value_or(QString()); }
    const std::optional<EpgProgramme> &playingProgramme() const { return m_playingProgramme; }
    const std::optional<EpgProgramme> &detailsProgramme() const { return m_detailsProgramme; }
    std::shared_ptr<EpgTimeline> categoryTimeline() const { return m_categoryTimeline; }
    const EpgTimeline &previewTimeline() const { return m_previewTimeline; }
    // The programme the preview shows: the one replayed, else the one running now on the
    // channel that plays.
    std::optional<EpgProgramme> currentProgramme() const;
    bool isPlayingChannel(const Channel &channel) const;

    FullScreenKeyHandlers &fullScreenKeys() { return m_fullScreenKeys; }
    KeyHandlerSet &searchKeys() { return m_searchKeys; }
    KeyHandlerSet &categoryKeys() { return m_categoryKeys; }
    KeyHandlerSet &previewKeys() { return m_previewKeys; }
    KeyHandlerSet &channelListKeys() { return m_channelListKeys; }
    ChannelListPanelState *channelList() { return &m_channelList; }
    ProgrammeDetailsState *details() { return &m_details; }
    ChannelPreviewPanelState *preview() { return &m_preview; }
    SideMenuState *sideMenu() { return &m_sideMenu; }
    CategoryPickerState *categoryPicker() { return &m_categoryPicker; }
    PlaylistPickerState *playlistPicker() { return &m_playlistPicker; }
    LiveSearchPanelState *search() { return &m_search; }

Q_SIGNALS:
    void loadedChanged();
    void shownChanged();
    void focusChanged();
    void fullScreenChanged();
    void categoryChanged();
    void channelsChanged();
    void categoryTimelineChanged();
    void previewChanged();          // the selected channel or its preview timeline
    void playbackChanged();         // the stream address or the programme replayed
    void overlaysChanged();
    void detailsChanged();

protected:
    // The page's keys: forwarded to the focused panel; the full routing of the screen's panels
    // and overlays builds on this.
    void installKeys(KeyHandlerSet &keys) override;

private:
    // The selected channel now plays: the caption follows it.
    void markPlayingChannel();
    bool isVisibleNonEmptyCategory(const Category &category) const;
    void beginScreenFadeIn();
    EpgBatchRunner::Fetch epgFetch();
    void startRemainingEpgBatches(std::vector<QStringList> batches);
    void takeEpgBatch(const QStringList &ids, std::shared_ptr<EpgTimeline> result);
    void updateChannelList();
    void leaveForSettings();

    LiveTvServices m_services;
    Settings &m_settings;

    bool m_loaded = false;
    bool m_shown = false;
    int m_focusColumn = 0;
    int m_detailsButton = 0;
    std::shared_ptr<EpgTimeline> m_categoryTimeline = std::make_shared<EpgTimeline>();
    bool m_openedWithChannel = false;
    PlaylistPtr m_playlist;
    ContentPreferences *m_channelPreferences = nullptr;
    CategoryList m_categories;
    // The playlist's whole category list, hidden and pseudo-categories included.
    CategoryList m_allCategories;
    std::vector<ChannelPtr> m_channels;
    std::optional<QString> m_streamAddress;
    std::optional<EpgProgramme> m_playingProgramme;
    ChannelPtr m_selectedChannel;
    CategoryPtr m_selectedCategory;
    FullScreenKeyHandlers m_fullScreenKeys;
    KeyHandlerSet m_searchKeys;
    KeyHandlerSet m_categoryKeys;
    KeyHandlerSet m_previewKeys;
    KeyHandlerSet m_channelListKeys;
    EpgTimeline m_previewTimeline;
    // What plays: the channel and its day, kept while another channel is only selected.
    ChannelPtr m_playingChannel;
    EpgTimeline m_playingTimeline;
    bool m_searchShown = false;
    bool m_categoryPickerShown = false;
    bool m_playlistPickerShown = false;
    std::optional<EpgProgramme> m_detailsProgramme;
    bool m_fullScreen = false;
    QTimer m_epgTimer;
    std::vector<QStringList> m_pendingBatches;

    EpgBatchRunner m_epgRunner;
    quint64 m_categoryGeneration = 0;
    ChannelListPanelState m_channelList;
    ProgrammeDetailsState m_details;
    // After the key sets it fills.
    ChannelPreviewPanelState m_preview{m_previewKeys, m_fullScreenKeys};
    SideMenuState m_sideMenu;
    CategoryPickerState m_categoryPicker;
    PlaylistPickerState m_playlistPicker;
    LiveSearchPanelState m_search;
    void updatePreview();
    void updatePickers();
    PickerPanelState *openPicker();
    // The key table (live_tv_keys.cpp).
    bool detailsCanReplay() const;
    void setDetailsButton(int button);
    KeyHandlerSet *focusedKeys();
    void installSideMenuKeys();
};

} // namespace tarnovelle
