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

// "/tv-guide": the channels of one category of one playlist against the hours of one day (the
// grid), with the side menu, the category and playlist pickers, the live search, the channel
// menu and the way out to the settings when nothing can be shown.
class TvGuideScreenState : public tarnovelle::ChannelSectionScreenState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("built by the route table")
    Q_PROPERTY(bool sideMenuFocused READ sideMenuFocused NOTIFY focusChanged)
    Q_PROPERTY(tarnovelle::GuideGridState *grid READ grid CONSTANT)
    Q_PROPERTY(tarnovelle::LiveSearchPanelState *search READ search CONSTANT)

public:
    explicit TvGuideScreenState(const ScreenContext &context, QObject *parent = nullptr);
    ~TvGuideScreenState() override;

    // What opens first: the last-opened category, else the first playlist with channels;
    // nothing to show leaves for the settings.
    QCoro::Task<void> openFirst();
    QCoro::Task<bool> restoreLastOpened();
    QCoro::Task<void> selectCategory(CategoryPtr category, PlaylistPtr playlist) override;
    void openSearchResult(ChannelPtr channel, PlaylistPtr playlist, CategoryPtr category);
    // The channel menu of the selected channel: the favourite entry and "Hide category".
    void showChannelMenu();

    void setSelectedChannel(ChannelPtr channel);

    bool sideMenuFocused() const override { return m_sideMenuFocused; }
    GuideGridState *grid() { return m_grid; }
    LiveSearchPanelState *search() { return m_search; }

    ChannelPtr selectedChannel() const { return m_selectedChannel; }
    const ChannelRows &channels() const { return m_channels; }

    QCoro::Task<bool> refocus() override;

Q_SIGNALS:
    void focusChanged();

protected:
    TARNOVELLE_CONTENT_KEYS
    // The hold has its own way through the panels (see contentLongSelect).
    bool chromeFirst(KeySlot slot) const override { return slot != KeySlot::LongSelect; }
    void firstFrame() override;
    ContentType contentType() const override { return ContentType::channels; }
    QCoro::Task<void> showCategory(CategoryPtr category) override { return selectCategory(std::move(category), playlist()); }
    // The guide's reload reads the shown playlist's categories again: one that has lost its
    // channels gives way to the first playlist that has some.
    bool keepsShownPlaylist() const override { return false; }
    void categoryChosen(CategoryPtr category) override;
    void playlistChosen(const QString &listId, CategoryPtr category) override;
    void showSearchPanel(bool open) override { m_search->setVisible(open); }
    KeyReceiver *searchReceiver() override { return m_search; }
    void leaveSideMenu() override { setSideMenuFocused(false); }

private:
    // The grid shows its focus only while the keys go to it.
    void syncGridFocus();
    void setSideMenuFocused(bool focused);
    // Up or left to the grid; with nowhere to go there (from the header's day button) they
    // reach the menu bar.
    QCoro::Task<bool> gridOrMenuBar(KeySlot slot, int step);
    void updateGrid();

    Settings &m_settings;
    GuideGridState *m_grid = nullptr;
    LiveSearchPanelState *m_search = nullptr;

    bool m_sideMenuFocused = false;
    ChannelRows m_channels;
    ChannelPtr m_selectedChannel;
    // The search result whose category is loading: its row takes the focus once it comes.
    ChannelPtr m_searchedChannel;
};

} // namespace tarnovelle
