#pragma once

#include "catalog/category.h"
#include "catalog/catalog_item.h"
#include "catalog/playlist.h"
#include "catalog/settings.h"
#include "catalog/store_queries.h"
#include "livetv/channel_section_screen_state.h"
#include "livetv/guide_grid_state.h"
#include "livetv/live_search_panel_state.h"
#include "shell/navigator.h"
#include "views/key_receiver.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

namespace tarnovelle {

// What to open: a playlist by list id, and a category or a category id of it; all optional.
struct GuideOpenRequest {
    std::optional<QString> listId = std::nullopt;
    CategoryPtr category = nullptr;
    std::optional<qint64> categoryId = std::nullopt;
};

// "/tv-guide": the channels of one category of one playlist against the hours of one day (the
// grid), with the side menu, the category and playlist pickers, the live search, the channel
// menu and the way out to the settings when nothing can be shown.
class TvGuideScreenState : public tarnovelle::ChannelSectionScreenState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("built by the route table")
    Q_PROPERTY(bool loaded READ loaded NOTIFY loadedChanged)
    Q_PROPERTY(bool shown READ shown NOTIFY shownChanged)
    Q_PROPERTY(bool hasPlaylist READ hasPlaylist NOTIFY contentChanged)
    Q_PROPERTY(bool sideMenuFocused READ sideMenuFocused NOTIFY focusChanged)
    Q_PROPERTY(tarnovelle::GuideGridState *grid READ grid CONSTANT)
    Q_PROPERTY(tarnovelle::LiveSearchPanelState *search READ search CONSTANT)

public:
    static constexpr int revealDelayMs = 100;

    explicit TvGuideScreenState(const ScreenContext &context, QObject *parent = nullptr);
    ~TvGuideScreenState() override;

    // What opens first: the last-opened category, else the first playlist with channels;
    // nothing to show leaves for the settings.
    QCoro::Task<void> openFirst();
    QCoro::Task<bool> restoreLastOpened();
    QCoro::Task<void> loadPlaylist(GuideOpenRequest request = {});
    QCoro::Task<void> selectCategory(CategoryPtr category, PlaylistPtr playlist) override;
    void reveal();
    void openSearchResult(ChannelPtr channel, PlaylistPtr playlist, CategoryPtr category);
    // The channel menu of the selected channel: the favourite entry and "Hide category".
    void showChannelMenu();

    Q_INVOKABLE void firstFrameDrawn();
    void setSelectedChannel(ChannelPtr channel);

    bool loaded() const { return m_loaded; }
    bool shown() const { return m_shown; }
    bool hasPlaylist() const { return bool(m_playlist); }
    bool sideMenuFocused() const override { return m_sideMenuFocused; }
    GuideGridState *grid() { return m_grid; }
    LiveSearchPanelState *search() { return m_search; }

    ChannelPtr selectedChannel() const { return m_selectedChannel; }
    const ChannelRows &channels() const { return m_channels; }

    TARNOVELLE_RECEIVES_KEYS
    QCoro::Task<bool> refocus() override;

Q_SIGNALS:
    void loadedChanged();
    void shownChanged();
    void contentChanged();
    void focusChanged();

protected:
    void categoryChosen(CategoryPtr category) override;
    void playlistChosen(const QString &listId, CategoryPtr category) override;
    void showSearchPanel(bool open) override { m_search->setVisible(open); }
    KeyReceiver *searchReceiver() override { return m_search; }
    void leaveSideMenu() override { setSideMenuFocused(false); }
    void categoryHidden() override;

private:
    // The grid shows its focus only while the keys go to it.
    void syncGridFocus();
    void setSideMenuFocused(bool focused);
    // A key the chrome does not take goes to the grid.
    QCoro::Task<bool> gridKey(KeySlot slot, int step = 1);
    void updateGrid();
    QCoro::Task<CategoryList> loadAllCategories(PlaylistPtr playlist);
    int newRequest() { return ++m_generation; }

    Settings &m_settings;
    GuideGridState *m_grid = nullptr;
    LiveSearchPanelState *m_search = nullptr;

    bool m_loaded = false;
    bool m_shown = false;
    bool m_started = false;
    bool m_sideMenuFocused = false;
    ChannelRows m_channels;
    ChannelPtr m_selectedChannel;
    int m_generation = 0;
};

} // namespace tarnovelle
