/*
 * Runs what the sections have in common: which playlist and category are on show, and which part
 * of the screen gets a key. openPlaylist() finds a playlist with content, setShown() stores it and
 * refreshes the menu bar and pickers, and the screen's showCategory() then shows the category.
 * Loading may suspend, so the coroutines check afterwards that the screen still exists, and
 * openPlaylist() also that no newer request was made. Keys pass through sectionKey() or keyBack()
 * to chromeKey(), which tries an open picker, the open search and the focused bar in that order,
 * and then to the content.
 */
#include "shell/section_screen_state.h"

#include "catalog/store_queries.h"
#include "shell/logging.h"
#include "shell/navigator.h"

#include <algorithm>

namespace tarnovelle {

// Members are initialised in declaration order: m_sideMenu reads `route` before m_route moves it
// away, so m_route must stay declared after it. The context must carry the loaded playlists, which
// are dereferenced here.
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
    // Before the screen's own reload: the bar lists the playlists as they are now.
    connect(&playlists(), &LoadedPlaylists::playlistsChanged, this,
            [this] { m_sideMenu.update(playlists().list(), m_playlist); });
}

void SectionScreenState::toggleSearch()
{
    // The flag and the panel change before the signals, so a slot that reads searchOpen() already
    // sees the new state.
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

bool SectionScreenState::hasContent(const CategoryList &categories) const
{
    // An empty list has no content, nor has one with a hidden category of 5 items and a shown one
    // of 0: a single category must be both shown and filled.
    return std::any_of(categories.begin(), categories.end(),
                       [](const CategoryPtr &c) { return c && !c->hidden && c->counter > 0; });
}

CategoryList SectionScreenState::visibleOf(const Playlist &playlist, const CategoryList &categories) const
{
    if (!readsShownOnly())
        return categories;
    const auto visible = isCategoryVisible(playlist, contentType());
    CategoryList kept;
    for (const CategoryPtr &category : categories)
        if (category && visible(*category))
            kept.push_back(category);
    return kept;
}

QCoro::Task<CategoryList> SectionScreenState::loadCategories(PlaylistPtr playlist)
{
    try {
        // Awaited inside the try, so a failure while the query runs is caught too. The empty list
        // returned then looks like a playlist without content, and openPlaylist() moves on to
        // another.
        auto loading = loadCategoriesOfType(store(), std::move(playlist), false, contentType());
        co_return co_await std::move(loading);
    } catch (const std::exception &e) {
        qCWarning(lcShell) << "loading the" << tableWord(contentType()) << "categories failed:" << e.what();
    }
    co_return CategoryList();
}

QCoro::Task<void> SectionScreenState::openPlaylist(PlaylistOpenRequest request)
{
    QPointer<SectionScreenState> self(this);
    const quint64 request_ = newRequest();
    // The screen is tested first, because isCurrent() reads a member and must not run on a
    // destroyed screen.
    auto stale = [&] { return !self || !isCurrent(request_); };

    PlaylistPtr candidate;
    CategoryList categories;
    // Taken without reading its categories; `categories` stays empty, which does no harm because
    // the branch for the shown playlist below works from m_categories.
    if (request.listId && m_playlist && m_playlist->account.list_id == *request.listId && keepsShownPlaylist())
        candidate = m_playlist;
    if (!candidate && request.listId) {
        if (PlaylistPtr found = playlists().find(*request.listId)) {
            auto loading = loadCategories(found);
            CategoryList loaded = co_await std::move(loading);
            if (stale())
                co_return;
            // The playlist asked for has nothing to show, so the search starts afresh with an
            // empty request. The category asked for is dropped with it, since it belonged to that
            // playlist.
            if (!hasContent(visibleOf(*found, loaded))) {
                auto again = openPlaylist();
                co_await std::move(again);
                co_return;
            }
            candidate = std::move(found);
            categories = std::move(loaded);
        }
    }
    if (!candidate) {
        // A copy: the list may change while the categories load.
        const std::vector<PlaylistPtr> loadedPlaylists = playlists().list();
        // Playlists are read one after another and the search ends at the first with content: if
        // the first is empty and the second is not, the third is never read.
        for (const PlaylistPtr &p : loadedPlaylists) {
            if (!p)
                continue;
            auto loading = loadCategories(p);
            CategoryList loaded = co_await std::move(loading);
            if (stale())
                co_return;
            if (hasContent(visibleOf(*p, loaded))) {
                candidate = p;
                categories = std::move(loaded);
                break;
            }
        }
    }
    if (!candidate)
        co_return;

    CategoryPtr chosen = request.category;
    // Compared by list id, not by record, so a reloaded record of the same playlist still counts
    // as the one on show. Its stored lists stay as they are, and the selection changes only if
    // showCategory() sets it.
    if (m_playlist && candidate->account.list_id == m_playlist->account.list_id) {
        if (!chosen && request.categoryId)
            chosen = categoryWithId(m_categories, *request.categoryId);
        if (!chosen)
            co_return;
    } else {
        const CategoryList shown =
            sortVisibleCategories(visibleOf(*candidate, categories), candidate->preferences.forType(contentType()).sc);
        if (!chosen && request.categoryId)
            chosen = categoryWithId(shown, *request.categoryId);
        // The selected category itself, not one of the same id: another panel's ids name
        // other categories.
        if (!chosen && m_selectedCategory && std::find(shown.begin(), shown.end(), m_selectedCategory) != shown.end())
            chosen = m_selectedCategory;
        if (!chosen) {
            // Categories with an id of 0 or more come first: of the ids -1, 7, 9 this picks 7, and
            // of -1 alone it picks -1. An empty list gives null, so showCategory() has to accept
            // null.
            const auto real = std::find_if(shown.begin(), shown.end(),
                                           [](const CategoryPtr &c) { return c && c->category_id >= 0; });
            chosen = real != shown.end() ? *real : shown.empty() ? nullptr : shown.front();
        }
        // Must come before showCategory(), which loads a category of the playlist on show.
        setShown(candidate, std::move(categories), chosen);
    }
    auto showing = showCategory(chosen);
    co_await std::move(showing);
    // Also when a later choice overtook the category: the screen is not left unseen.
    if (self)
        reveal();
}

QCoro::Task<bool> SectionScreenState::openLastOpened(std::optional<LastOpened> record)
{
    if (!record)
        co_return false;
    auto opening = openPlaylist({.listId = record->list_id, .categoryId = record->category});
    co_await std::move(opening);
    // True means that there was a record, not that its playlist was opened: openPlaylist() has
    // already fallen back to another one where needed, so the caller need not search again.
    co_return true;
}

QCoro::Task<void> SectionScreenState::openLastOrFirst(std::optional<LastOpened> record)
{
    QPointer<SectionScreenState> self(this);
    auto restoring = openLastOpened(std::move(record));
    const bool restored = co_await std::move(restoring);
    if (!self)
        co_return;
    if (!restored) {
        auto opening = openPlaylist();
        co_await std::move(opening);
        if (!self)
            co_return;
    }
    // Reached after either way of opening; a playlist still unset here means that none has been
    // put on show.
    leaveForSettingsWhenEmpty();
}

void SectionScreenState::leaveForSettingsWhenEmpty()
{
    if (!m_playlist && navigator())
        navigator()->replace(QStringLiteral("/settings"));
}

void SectionScreenState::setShown(PlaylistPtr playlist, CategoryList allCategories, CategoryPtr selected)
{
    // Each change is noted before its member is overwritten, and the signals wait until everything
    // is stored, so a slot never sees the new playlist with the old categories.
    const bool playlistMoved = playlist != m_playlist;
    m_playlist = std::move(playlist);
    // Points into the playlist's own record, which m_playlist keeps alive; the two must be
    // replaced together.
    m_preferences = m_playlist ? &m_playlist->preferences.forType(contentType()) : nullptr;
    m_allCategories = std::move(allCategories);
    CategoryList shown =
        m_preferences ? sortVisibleCategories(visibleOf(*m_playlist, m_allCategories), m_preferences->sc) : CategoryList();
    // The lists hold pointers, so freshly read records count as a change even when their ids are
    // the same.
    const bool categoriesMoved = shown != m_categories;
    m_categories = std::move(shown);
    const bool selectedMoved = selected != m_selectedCategory;
    m_selectedCategory = std::move(selected);
    m_sideMenu.update(playlists().list(), m_playlist);
    updatePickers();
    if (playlistMoved)
        Q_EMIT playlistChanged();
    if (categoriesMoved)
        Q_EMIT categoriesChanged();
    if (selectedMoved)
        Q_EMIT selectedCategoryChanged();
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
    // A route without an entry in the bar gives index -1, which is raised to 0, the first entry;
    // -1 itself is kept for no cursor.
    m_sideMenu.setCursor(focused ? std::max(0, int(m_sideMenu.itemKeys().indexOf(m_route))) : -1);
}

QCoro::Task<bool> SectionScreenState::contentUp(int) { co_return false; }
QCoro::Task<bool> SectionScreenState::contentDown(int) { co_return false; }
QCoro::Task<bool> SectionScreenState::contentLeft(int) { co_return false; }
QCoro::Task<bool> SectionScreenState::contentRight(int) { co_return false; }
QCoro::Task<bool> SectionScreenState::contentSelect() { co_return false; }
QCoro::Task<bool> SectionScreenState::contentLongSelect() { co_return false; }
QCoro::Task<BackAnswer> SectionScreenState::contentBack() { co_return BackAnswer::Stay; }

QCoro::Task<bool> SectionScreenState::sectionKey(KeySlot slot, int step)
{
    QPointer<SectionScreenState> self(this);
    if (chromeFirst(slot)) {
        auto chrome = chromeKey(slot, step);
        // Any answer ends the key here, even false: a key the open search leaves unhandled does
        // not go on to the content behind it.
        if (const std::optional<bool> taken = co_await std::move(chrome))
            co_return *taken;
        if (!self)
            co_return true;
    }
    auto content = contentKey(slot, step);
    co_return co_await std::move(content);
}

QCoro::Task<BackAnswer> SectionScreenState::keyBack()
{
    QPointer<SectionScreenState> self(this);
    if (chromeFirst(KeySlot::Back)) {
        auto chrome = chromeKey(KeySlot::Back, 1);
        // Tests whether there is an answer, not whether it is true; an answer means the chrome
        // dealt with back, so the page stays.
        if (co_await std::move(chrome))
            co_return BackAnswer::Stay;
        if (!self)
            co_return BackAnswer::MayClose;
    }
    auto content = contentBack();
    co_return co_await std::move(content);
}

QCoro::Task<bool> SectionScreenState::contentKey(KeySlot slot, int step)
{
    // Hands on the hook's task without awaiting it. Back has no hook here because keyBack() calls
    // contentBack() itself, whose answer is of another type.
    switch (slot) {
    case KeySlot::Up: return contentUp(step);
    case KeySlot::Down: return contentDown(step);
    case KeySlot::Left: return contentLeft(step);
    case KeySlot::Right: return contentRight(step);
    case KeySlot::Select: return contentSelect();
    case KeySlot::LongSelect: return contentLongSelect();
    case KeySlot::Back:
    case KeySlot::Tab:
    case KeySlot::Backtab:
    case KeySlot::Refocus: break;
    }
    return refocus();
}

QCoro::Task<std::optional<bool>> SectionScreenState::chromeKey(KeySlot slot, int step)
{
    if (slot == KeySlot::Refocus)
        co_return std::nullopt;
    // With both pickers open, the category picker gets the keys and back closes it first. The step
    // is ignored, so each press moves one row.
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
            break;
        // Other keys, such as left, right and long select, are swallowed so that they do not act
        // on the content under the picker.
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
        co_return true;
    }
    if (sideMenuFocused()) {
        auto handling = sendKey(&m_sideMenu, slot, step);
        const bool handled = co_await std::move(handling);
        // Back counts as taken even if the bar did nothing with it, so keyBack() keeps the page
        // open; other keys pass on the bar's own answer.
        co_return slot == KeySlot::Back || handled;
    }
    co_return std::nullopt;
}

} // namespace tarnovelle
