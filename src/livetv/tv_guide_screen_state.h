#pragma once

#include "catalog/category.h"
#include "catalog/catalog_item.h"
#include "catalog/playlist.h"
#include "catalog/settings.h"
#include "catalog/store_queries.h"
#include "livetv/guide_grid_state.h"
#include "livetv/live_search_panel_state.h"
#include "shell/picker_state.h"
#include "shell/navigator.h"
#include "shell/screen_state.h"
#include "shell/side_menu_state.h"
#include "views/key_handler_set.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

namespace tarnovelle {

// The catalogue operations of the guide screen; each defaults to the store's own.
struct TvGuideServices {
    std::function<QCoro::Task<CategoryList>(PlaylistPtr, bool visibleOnly, QString tableWord)> loadCategoriesOfType;
    std::function<QCoro::Task<ChannelRows>(PlaylistPtr, PlaylistQuery)> queryPlaylistChannels;
    std::function<QCoro::Task<void>(ContentPreferences &, CategoryPtr favourites, bool, CatalogItemPtr)>
        setItemFavourite;
    std::function<QCoro::Task<void>(ContentPreferences &, CategoryPtr, bool)> setCategoryHidden;
    std::function<void(Settings &, qint64 categoryId, QString listId, QString route)> rememberLastOpened;
    GuideGridServices grid;

    void fillDefaults();
};

// What to open: a playlist by list id, and a category or a category id of it; all optional.
struct GuideOpenRequest {
    std::optional<QString> listId = std::nullopt;
    CategoryPtr category = nullptr;
    std::optional<qint64> categoryId = std::nullopt;
};

// "/tv-guide": the channels of one category of one playlist against the hours of one day (the
// grid), with the side menu, the category and playlist pickers, the live search, the channel
// menu and the way out to the settings when nothing can be shown.
class TvGuideScreenState : public ScreenState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("built by the route table")
    Q_PROPERTY(bool loaded READ loaded NOTIFY loadedChanged)
    Q_PROPERTY(bool shown READ shown NOTIFY shownChanged)
    Q_PROPERTY(bool hasPlaylist READ hasPlaylist NOTIFY contentChanged)
    Q_PROPERTY(bool searchOpen READ searchOpen NOTIFY overlaysChanged)
    Q_PROPERTY(bool categoryPickerOpen READ categoryPickerOpen NOTIFY overlaysChanged)
    Q_PROPERTY(bool playlistPickerOpen READ playlistPickerOpen NOTIFY overlaysChanged)
    Q_PROPERTY(bool sideMenuFocused READ sideMenuFocused NOTIFY focusChanged)
    Q_PROPERTY(tarnovelle::GuideGridState *grid READ grid CONSTANT)
    Q_PROPERTY(tarnovelle::SideMenuState *sideMenu READ sideMenu CONSTANT)
    Q_PROPERTY(tarnovelle::LiveSearchPanelState *search READ search CONSTANT)
    Q_PROPERTY(tarnovelle::CategoryPickerState *categoryPicker READ categoryPicker CONSTANT)
    Q_PROPERTY(tarnovelle::PlaylistPickerState *playlistPicker READ playlistPicker CONSTANT)

public:
    static constexpr int revealDelayMs = 100;

    explicit TvGuideScreenState(const ScreenContext &context, TvGuideServices services = {}, QObject *parent = nullptr);
    ~TvGuideScreenState() override;

    QCoro::Task<void> startTvGuide();
    QCoro::Task<bool> restoreGuideLastOpened();
    QCoro::Task<void> loadTvGuidePlaylist(GuideOpenRequest request = {});
    QCoro::Task<void> selectGuideCategory(CategoryPtr category, PlaylistPtr playlist);
    void revealGuideScreen();
    void openGuideSearchResult(ChannelPtr channel, PlaylistPtr playlist, CategoryPtr category);
    QCoro::Task<void> hideGuideCategory();
    QCoro::Task<void> toggleSelectedChannelFavourite();
    void showChannelMenu();

    Q_INVOKABLE void firstFrameDrawn();
    Q_INVOKABLE void toggleSearch();
    Q_INVOKABLE void toggleCategoryPicker();
    Q_INVOKABLE void togglePlaylistPicker();
    void setSelectedChannel(ChannelPtr channel);

    bool loaded() const { return m_loaded; }
    bool shown() const { return m_shown; }
    bool hasPlaylist() const { return bool(m_playlist); }
    bool searchOpen() const { return m_searchOpen; }
    bool categoryPickerOpen() const { return m_categoryPickerOpen; }
    bool playlistPickerOpen() const { return m_playlistPickerOpen; }
    bool sideMenuFocused() const { return m_sideMenuFocused; }
    GuideGridState *grid() { return m_grid; }
    SideMenuState *sideMenu() { return &m_sideMenu; }
    LiveSearchPanelState *search() { return m_search; }
    CategoryPickerState *categoryPicker() { return &m_categoryPicker; }
    PlaylistPickerState *playlistPicker() { return &m_playlistPicker; }

    PlaylistPtr playlist() const { return m_playlist; }
    CategoryPtr selectedCategory() const { return m_selectedCategory; }
    ChannelPtr selectedChannel() const { return m_selectedChannel; }
    const CategoryList &categories() const { return m_categories; }
    const ChannelRows &channels() const { return m_channels; }
    KeyHandlerSet &searchKeys() { return m_searchKeys; }
    KeyHandlerSet &gridKeys() { return m_gridKeys; }

    // The screen's key handlers (public for the tests).
    QCoro::Task<bool> keyUp(int step);
    QCoro::Task<bool> keyDown(int step);
    QCoro::Task<bool> keyLeft(int step);
    QCoro::Task<bool> keyRight(int step);
    QCoro::Task<bool> keySelect(int step);
    QCoro::Task<bool> keyLongSelect();
    QCoro::Task<bool> keyBack();
    QCoro::Task<bool> keyRefocus();

Q_SIGNALS:
    void loadedChanged();
    void shownChanged();
    void contentChanged();
    void overlaysChanged();
    void focusChanged();

protected:
    void installKeys(KeyHandlerSet &keys) override;

private:
    void installSideMenuKeys();
    PickerPanelState *openPicker();
    // The keys the arrows go to: the open search's, else the side menu's or the grid's.
    const KeyHandlerSet &arrowKeys() const;
    // Up or down: an open picker moves its rows by pickerRows, else the arrow keys get it.
    QCoro::Task<bool> verticalKey(KeySlot slot, int pickerRows, int step);
    // Left or right: nothing while a picker is open, else the arrow keys get it.
    QCoro::Task<bool> horizontalKey(KeySlot slot, int step);
    void setSideMenuFocused(bool focused);
    void updateOverlays();
    void updateGrid();
    QCoro::Task<CategoryList> loadAllCategories(PlaylistPtr playlist);
    // The Favorites category from the playlist's whole category list, also when hidden.
    QCoro::Task<CategoryPtr> favouritesCategory();
    int newRequest() { return ++m_generation; }

    TvGuideServices m_services;
    Settings &m_settings;
    KeyHandlerSet m_searchKeys;
    KeyHandlerSet m_gridKeys;
    KeyHandlerSet m_sideMenuKeys;
    GuideGridState *m_grid = nullptr;
    LiveSearchPanelState *m_search = nullptr;
    SideMenuState m_sideMenu;
    CategoryPickerState m_categoryPicker;
    PlaylistPickerState m_playlistPicker;

    bool m_loaded = false;
    bool m_shown = false;
    bool m_started = false;
    bool m_searchOpen = false;
    bool m_categoryPickerOpen = false;
    bool m_playlistPickerOpen = false;
    bool m_sideMenuFocused = false;
    PlaylistPtr m_playlist;
    ContentPreferences *m_preferences = nullptr;
    CategoryList m_categories;
    CategoryPtr m_selectedCategory;
    ChannelRows m_channels;
    ChannelPtr m_selectedChannel;
    int m_generation = 0;
};

} // namespace tarnovelle
