#include "shell/section_screen_state.h"

#include "shell/navigator.h"

#include <algorithm>

namespace tarnovelle {

SectionScreenState::SectionScreenState(const ScreenContext &context, QString route, QObject *parent)
    : ScreenState(context, parent),
      m_sideMenu(playlists().list(), route, nullptr, context.navigator),
      m_categoryPicker(false, {}),
      m_playlistPicker(nullptr, false, &playlists().list()),
      m_route(std::move(route))
{
    // A picker closes itself after the choice; the screen acts on it at once, with the focus
    // on its content (the bar may have opened the picker).
    connect(&m_categoryPicker, &CategoryPickerState::categoryChosen, this, [this](CategoryPtr category) {
        focusContent();
        categoryChosen(std::move(category));
    });
    connect(&m_categoryPicker, &PickerPanelState::closeRequested, this, &SectionScreenState::toggleCategoryPicker);
    connect(&m_playlistPicker, &PlaylistPickerState::playlistChosen, this,
            [this](const QString &listId, CategoryPtr category) {
                focusContent();
                playlistChosen(listId, std::move(category));
            });
    connect(&m_playlistPicker, &PickerPanelState::closeRequested, this, &SectionScreenState::togglePlaylistPicker);
    connect(&m_sideMenu, &SideMenuState::categoriesRequested, this, &SectionScreenState::toggleCategoryPicker);
    connect(&m_sideMenu, &SideMenuState::playlistsRequested, this, &SectionScreenState::togglePlaylistPicker);
    connect(&m_sideMenu, &SideMenuState::searchRequested, this, &SectionScreenState::toggleSearch);
    // The bar is walked left and right on every section; down and back hand the focus back.
    connect(&m_sideMenu, &SideMenuState::leaveRequested, this, &SectionScreenState::leaveSideMenu);
}

void SectionScreenState::toggleSearch()
{
    m_searchOpen = !m_searchOpen;
    showSearchPanel(m_searchOpen);
    Q_EMIT overlaysChanged();
    Q_EMIT searchOpenChanged();
}

void SectionScreenState::toggleCategoryPicker()
{
    m_categoryPickerOpen = !m_categoryPickerOpen;
    updatePickers();
    Q_EMIT categoryPickerOpenChanged();
}

void SectionScreenState::togglePlaylistPicker()
{
    m_playlistPickerOpen = !m_playlistPickerOpen;
    updatePickers();
    Q_EMIT playlistPickerOpenChanged();
}

void SectionScreenState::updatePickers()
{
    m_categoryPicker.update(m_categoryPickerOpen, m_categories, m_selectedCategory);
    m_playlistPicker.update(m_playlist, m_playlistPickerOpen);
    Q_EMIT overlaysChanged();
}

CategoryPtr SectionScreenState::pseudoCategory(qint64 id) const
{
    return categoryWithId(m_allCategories, id);
}

CategoryPtr SectionScreenState::favouritesCategory() const
{
    return pseudoCategory(kFavouritesCategoryId);
}

void SectionScreenState::focusContent()
{
    if (sideMenuFocused())
        leaveSideMenu();
}

void SectionScreenState::placeSideMenuCursor(bool focused)
{
    m_sideMenu.setCursor(focused ? std::max(0, int(m_sideMenu.itemKeys().indexOf(m_route))) : -1);
}

QCoro::Task<std::optional<bool>> SectionScreenState::chromeKey(KeySlot slot, int step)
{
    if (slot == KeySlot::Refocus)
        co_return std::nullopt;
    if (PickerPanelState *picker = m_categoryPickerOpen ? static_cast<PickerPanelState *>(&m_categoryPicker)
                                   : m_playlistPickerOpen ? &m_playlistPicker
                                                          : nullptr) {
        switch (slot) {
        case KeySlot::Up: picker->moveKeyRow(-1); break;
        case KeySlot::Down: picker->moveKeyRow(1); break;
        case KeySlot::Select: picker->chooseKeyRow(); break;
        case KeySlot::Back:
            if (m_categoryPickerOpen)
                toggleCategoryPicker();
            else
                togglePlaylistPicker();
            co_return false;
        default: break;
        }
        co_return true;
    }
    QPointer<SectionScreenState> self(this);
    if (m_searchOpen) {
        if (slot == KeySlot::LongSelect)
            co_return true;
        auto handling = sendKey(searchReceiver(), slot, step);
        const bool handled = co_await std::move(handling);
        if (slot != KeySlot::Back)
            co_return handled;
        // Back the search does not take for itself closes it.
        if (self && !handled && m_searchOpen)
            toggleSearch();
        co_return false;
    }
    if (sideMenuFocused()) {
        auto handling = sendKey(&m_sideMenu, slot, step);
        const bool handled = co_await std::move(handling);
        co_return slot == KeySlot::Back ? false : handled;
    }
    co_return std::nullopt;
}

} // namespace tarnovelle
