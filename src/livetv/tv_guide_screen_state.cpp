#include "livetv/tv_guide_screen_state.h"

#include "catalog/last_opened.h"
#include "livetv/logging.h"
#include "player/wake_lock.h"
#include "shell/navigator.h"

#include <QTimer>

#include <algorithm>

namespace tarnovelle {

namespace {

const QString guideRoute = QStringLiteral("/tv-guide");
const QString channelsWord = QStringLiteral("channels");

bool isShownNonEmpty(const CategoryPtr &category)
{
    return category && !category->hidden && category->counter > 0;
}

bool hasShownNonEmpty(const CategoryList &categories)
{
    return std::any_of(categories.begin(), categories.end(), isShownNonEmpty);
}

} // namespace

TvGuideScreenState::TvGuideScreenState(const ScreenContext &context, QObject *parent)
    : ChannelSectionScreenState(context, guideRoute, parent),
      m_settings(globalSettings())
{
    m_grid = new GuideGridState(store(), this);
    QPointer<Navigator> navigator(context.navigator);
    connect(m_grid, &GuideGridState::routeRequested, this, [navigator](const QString &route, const QVariantMap &arguments) {
        if (navigator)
            navigator->push(route, arguments);
    });
    m_search = new LiveSearchPanelState(store(), &playlists(), this);
    connect(m_search, &LiveSearchPanelState::resultChosen, this,
            [this](ChannelPtr channel, PlaylistPtr playlist, CategoryPtr category) {
                openSearchResult(std::move(channel), std::move(playlist), std::move(category));
            });
    connect(m_search, &LiveSearchPanelState::closeRequested, this, &TvGuideScreenState::toggleSearch);

    QPointer<TvGuideScreenState> self(this);
    // An open panel takes the keys: the grid shows no focus meanwhile.
    connect(this, &SectionScreenState::overlaysChanged, this, [self] {
        if (self)
            self->syncGridFocus();
    });
    // A player full screen, or one whose release failed, may have left the screen kept awake;
    // the guide shows no video, here and each time a page above it closes.
    screenWakeLock().setEnabled(false);
    if (context.routeObserver)
        connect(context.routeObserver, &RouteObserver::uncovered, this, [this](Page *uncovered) {
            if (uncovered && uncovered == page())
                screenWakeLock().setEnabled(false);
        });
    connect(&playlists(), &LoadedPlaylists::playlistsChanged, this, [self] {
        if (!self)
            return;
        self->m_sideMenu.update(self->playlists().list(), self->m_playlist);
        std::optional<QString> listId;
        if (self->m_playlist)
            listId = self->m_playlist->account.list_id;
        QCoro::Task<void> loading = self->loadPlaylist({.listId = listId});
        Q_UNUSED(loading);
    });
}

TvGuideScreenState::~TvGuideScreenState() = default;

void TvGuideScreenState::firstFrameDrawn()
{
    if (m_started)
        return;
    m_started = true;
    QCoro::Task<void> starting = openFirst();
    Q_UNUSED(starting);
}

QCoro::Task<void> TvGuideScreenState::openFirst()
{
    QPointer<TvGuideScreenState> self(this);
    auto restoring = restoreLastOpened();
    const bool restored = co_await std::move(restoring);
    if (!self)
        co_return;
    if (!restored) {
        auto loading = loadPlaylist();
        co_await std::move(loading);
        if (!self)
            co_return;
    }
    if (!m_playlist && navigator())
        navigator()->replace(QStringLiteral("/settings"));
}

QCoro::Task<bool> TvGuideScreenState::restoreLastOpened()
{
    const std::optional<LastOpened> record = m_settings.channelLastOpened;
    if (!record)
        co_return false;
    auto loading = loadPlaylist({.listId = record->list_id, .categoryId = record->category});
    co_await std::move(loading);
    co_return true;
}

QCoro::Task<CategoryList> TvGuideScreenState::loadAllCategories(PlaylistPtr playlist)
{
    try {
        auto loading = loadCategoriesOfType(store(), std::move(playlist), false, channelsWord);
        co_return co_await std::move(loading);
    } catch (const std::exception &e) {
        qCWarning(lcLiveTv) << "loading the channel categories failed:" << e.what();
    }
    co_return CategoryList();
}

QCoro::Task<void> TvGuideScreenState::loadPlaylist(GuideOpenRequest request)
{
    QPointer<TvGuideScreenState> self(this);
    const int generation = newRequest();
    auto stale = [&] { return !self || m_generation != generation; };

    PlaylistPtr found;
    CategoryList categories;
    if (request.listId) {
        const std::vector<PlaylistPtr> playlists = this->playlists().list();
        const auto it = std::find_if(playlists.begin(), playlists.end(), [&](const PlaylistPtr &p) {
            return p && p->account.list_id == *request.listId;
        });
        if (it != playlists.end()) {
            auto loading = loadAllCategories(*it);
            CategoryList loaded = co_await std::move(loading);
            if (stale())
                co_return;
            if (!hasShownNonEmpty(loaded)) {
                auto again = loadPlaylist();
                co_await std::move(again);
                co_return;
            }
            found = *it;
            categories = std::move(loaded);
        }
    }
    if (!found) {
        const std::vector<PlaylistPtr> playlists = this->playlists().list();
        for (const PlaylistPtr &p : playlists) {
            if (!p)
                continue;
            auto loading = loadAllCategories(p);
            CategoryList loaded = co_await std::move(loading);
            if (stale())
                co_return;
            if (hasShownNonEmpty(loaded)) {
                found = p;
                categories = std::move(loaded);
                break;
            }
        }
    }
    if (!found)
        co_return;

    if (m_playlist && found->account.list_id == m_playlist->account.list_id) {
        CategoryPtr chosen = request.category;
        if (!chosen && request.categoryId)
            chosen = categoryWithId(m_categories, *request.categoryId);
        if (chosen) {
            auto selecting = selectCategory(chosen, m_playlist);
            co_await std::move(selecting);
        }
        co_return;
    }

    m_playlist = found;
    m_preferences = &found->preferences.c;
    m_allCategories = categories;
    m_categories = sortVisibleCategories(categories, m_preferences->sc);
    m_sideMenu.update(playlists().list(), m_playlist);
    CategoryPtr chosen = request.category;
    if (!chosen && request.categoryId)
        chosen = categoryWithId(m_categories, *request.categoryId);
    if (!chosen && m_selectedCategory
        && std::find(m_categories.begin(), m_categories.end(), m_selectedCategory) != m_categories.end())
        chosen = m_selectedCategory;
    if (!chosen) {
        const auto real = std::find_if(m_categories.begin(), m_categories.end(),
                                       [](const CategoryPtr &c) { return c->category_id >= 0; });
        if (real != m_categories.end())
            chosen = *real;
        else if (!m_categories.empty())
            chosen = m_categories.front();
    }
    updatePickers();
    Q_EMIT contentChanged();
    auto selecting = selectCategory(chosen, m_playlist);
    co_await std::move(selecting);
    if (!self)
        co_return;
    reveal();
}

QCoro::Task<void> TvGuideScreenState::selectCategory(CategoryPtr category, PlaylistPtr playlist)
{
    if (category)
        m_selectedCategory = category;
    if (!m_selectedCategory || !playlist)
        co_return;
    QPointer<TvGuideScreenState> self(this);
    const CategoryPtr selected = m_selectedCategory;
    PlaylistQuery query;
    query.categoryId = selected->category_id;
    query.sort = m_preferences ? m_preferences->ss : QStringLiteral("Default");
    ChannelRows channels;
    try {
        auto querying = queryPlaylistChannels(store(), playlist, query);
        channels = co_await std::move(querying);
    } catch (const std::exception &e) {
        qCWarning(lcLiveTv) << "loading the channels failed:" << e.what();
        co_return;
    }
    // A later choice of category made this answer stale.
    if (!self || m_selectedCategory != selected)
        co_return;
    m_channels = std::move(channels);
    qCInfo(lcLiveTv) << "TV guide: category" << selected->category_id << "with" << m_channels.size() << "channels";
    updateGrid();
    Q_EMIT contentChanged();
    rememberShownCategory(m_channels);
}

void TvGuideScreenState::reveal()
{
    if (m_loaded)
        return;
    m_loaded = true;
    m_shown = false;
    Q_EMIT loadedChanged();
    QTimer::singleShot(revealDelayMs, this, [this] {
        m_shown = true;
        Q_EMIT shownChanged();
    });
}

void TvGuideScreenState::updateGrid()
{
    m_grid->update(m_channels, m_playlist, m_selectedChannel, true);
}

void TvGuideScreenState::setSelectedChannel(ChannelPtr channel)
{
    m_selectedChannel = std::move(channel);
    updateGrid();
}

void TvGuideScreenState::openSearchResult(ChannelPtr channel, PlaylistPtr playlist, CategoryPtr category)
{
    if (searchOpen())
        toggleSearch();
    // The search was opened from the menu bar: the chosen channel's row takes the focus.
    setSideMenuFocused(false);
    // The channel is looked up in the list shown now, before the result's category arrives
    // (the search's channel is a record of its own: the grid focuses the listed one).
    if (channel) {
        const auto it = std::find_if(m_channels.begin(), m_channels.end(),
                                     [&](const ChannelPtr &c) { return c && c->stream_id == channel->stream_id; });
        if (it != m_channels.end())
            setSelectedChannel(*it);
        else if (!m_channels.empty())
            setSelectedChannel(m_channels.front());
    }
    if (playlist) {
        QCoro::Task<void> loading = loadPlaylist({.listId = playlist->account.list_id, .category = category});
        Q_UNUSED(loading);
    }
}

void TvGuideScreenState::showChannelMenu()
{
    openChannelMenu(m_selectedChannel);
}

void TvGuideScreenState::categoryChosen(CategoryPtr category)
{
    QCoro::Task<void> selecting = selectCategory(std::move(category), m_playlist);
    Q_UNUSED(selecting);
}

void TvGuideScreenState::playlistChosen(const QString &listId, CategoryPtr category)
{
    QCoro::Task<void> loading = loadPlaylist({.listId = listId, .category = std::move(category)});
    Q_UNUSED(loading);
}

void TvGuideScreenState::syncGridFocus()
{
    m_grid->setKeyFocus(!m_sideMenuFocused && !searchOpen() && !pickerOpen());
}

void TvGuideScreenState::categoryHidden()
{
    updatePickers();
    Q_EMIT contentChanged();
}

void TvGuideScreenState::setSideMenuFocused(bool focused)
{
    if (focused == m_sideMenuFocused)
        return;
    m_sideMenuFocused = focused;
    placeSideMenuCursor(focused);
    syncGridFocus();
    Q_EMIT focusChanged();
}

QCoro::Task<bool> TvGuideScreenState::gridKey(KeySlot slot, int step)
{
    QPointer<TvGuideScreenState> self(this);
    auto chrome = chromeKey(slot, step);
    if (const std::optional<bool> taken = co_await std::move(chrome))
        co_return *taken;
    if (!self)
        co_return true;
    auto handling = sendKey(m_grid, slot, step);
    const bool handled = co_await std::move(handling);
    // Up or left with nowhere to go in the grid (from the header's day button) reach the menu bar.
    if (self && !handled && (slot == KeySlot::Up || slot == KeySlot::Left)) {
        setSideMenuFocused(true);
        co_return true;
    }
    co_return handled;
}

QCoro::Task<bool> TvGuideScreenState::keyUp(int step)
{
    return gridKey(KeySlot::Up, step);
}

QCoro::Task<bool> TvGuideScreenState::keyDown(int step)
{
    return gridKey(KeySlot::Down, step);
}

QCoro::Task<bool> TvGuideScreenState::keyLeft(int step)
{
    return gridKey(KeySlot::Left, step);
}

QCoro::Task<bool> TvGuideScreenState::keyRight(int step)
{
    return gridKey(KeySlot::Right, step);
}

QCoro::Task<bool> TvGuideScreenState::keySelect()
{
    return gridKey(KeySlot::Select);
}

QCoro::Task<bool> TvGuideScreenState::keyLongSelect()
{
    // On the grid the hold opens the focused programme's details; with them open, or from a
    // panel, it opens the menu of the channel chosen in the search.
    if (!pickerOpen() && !searchOpen() && !m_sideMenuFocused && !m_grid->detailsOpen()) {
        QPointer<TvGuideScreenState> self(this);
        auto handling = sendKey(m_grid, KeySlot::LongSelect);
        const bool handled = co_await std::move(handling);
        if (!self || handled)
            co_return true;
    }
    showChannelMenu();
    co_return true;
}

QCoro::Task<bool> TvGuideScreenState::keyBack()
{
    QPointer<TvGuideScreenState> self(this);
    auto chrome = chromeKey(KeySlot::Back);
    if (const std::optional<bool> taken = co_await std::move(chrome))
        co_return *taken;
    if (!self)
        co_return true;
    // Back closes the details; with nothing open it takes the focus to the side menu, from
    // where a keyboard viewer reaches the other sections.
    auto handling = sendKey(m_grid, KeySlot::Back);
    const bool closedDetails = co_await std::move(handling);
    if (self && !closedDetails)
        setSideMenuFocused(true);
    co_return false;
}

QCoro::Task<bool> TvGuideScreenState::refocus()
{
    return sendKey(m_grid, KeySlot::Refocus);
}

} // namespace tarnovelle
