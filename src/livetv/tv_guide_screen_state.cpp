#include "livetv/tv_guide_screen_state.h"

#include "catalog/last_opened.h"
#include "catalog/playlist_preference_ops.h"
#include "livetv/logging.h"
#include "shell/navigator.h"
#include "views/option_menu_controller.h"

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

void TvGuideServices::fillDefaults()
{
    if (!loadCategoriesOfType)
        loadCategoriesOfType = &tarnovelle::loadCategoriesOfType;
    if (!queryPlaylistChannels)
        queryPlaylistChannels = &tarnovelle::queryPlaylistChannels;
    if (!setItemFavourite)
        setItemFavourite = &tarnovelle::setItemFavourite;
    if (!setCategoryHidden)
        setCategoryHidden = &tarnovelle::setCategoryHidden;
    if (!rememberLastOpened)
        rememberLastOpened = [](Settings &settings, qint64 categoryId, QString listId, QString route) {
            tarnovelle::rememberLastOpened(settings, categoryId, listId, route);
        };
}

TvGuideScreenState::TvGuideScreenState(const ScreenContext &context, TvGuideServices services, QObject *parent)
    : ScreenState(context, parent),
      m_services(std::move(services)),
      m_settings(globalSettings()),
      m_sideMenu(context.playlists->list(),
                 {.onCategories = [this] { toggleCategoryPicker(); },
                  .onPlaylists = [this] { togglePlaylistPicker(); },
                  .onSearch = [this] { toggleSearch(); }},
                 guideRoute, nullptr, context.navigator),
      m_categoryPicker(
          false, {},
          [this](CategoryPtr category) {
              QCoro::Task<void> selecting = selectGuideCategory(std::move(category), m_playlist);
              Q_UNUSED(selecting);
          },
          [this] { toggleCategoryPicker(); }),
      m_playlistPicker(
          nullptr, false, &context.playlists->list(),
          [this](const QString &listId, CategoryPtr category) {
              QCoro::Task<void> loading = loadTvGuidePlaylist({.listId = listId, .category = std::move(category)});
              Q_UNUSED(loading);
          },
          [this] { togglePlaylistPicker(); })
{
    m_services.fillDefaults();
    GuideGridServices gridServices = m_services.grid;
    QPointer<Navigator> navigator(context.navigator);
    if (!gridServices.push)
        gridServices.push = [navigator](const QString &route, const QVariantMap &arguments) {
            if (navigator)
                navigator->push(route, arguments);
        };
    if (!gridServices.popAndPush)
        gridServices.popAndPush = [navigator](const QString &route, const QVariantMap &arguments) {
            if (navigator)
                navigator->popAndPush(route, arguments);
        };
    m_grid = new GuideGridState(m_gridKeys, std::move(gridServices), this);
    m_search = new LiveSearchPanelState(
        context.playlists, m_searchKeys,
        [this](ChannelPtr channel, PlaylistPtr playlist, CategoryPtr category) {
            openGuideSearchResult(std::move(channel), std::move(playlist), std::move(category));
        },
        [this] { toggleSearch(); },
        {.queryPlaylistChannels = m_services.queryPlaylistChannels,
         .loadCategoriesOfType = m_services.loadCategoriesOfType},
        this);

    QPointer<TvGuideScreenState> self(this);
    // A desktop has no screen wake lock for this page to release.
    connect(&playlists(), &LoadedPlaylists::playlistsChanged, this, [self] {
        if (!self)
            return;
        self->m_sideMenu.update(self->playlists().list(), self->m_playlist);
        std::optional<QString> listId;
        if (self->m_playlist)
            listId = self->m_playlist->account.list_id;
        QCoro::Task<void> loading = self->loadTvGuidePlaylist({.listId = listId});
        Q_UNUSED(loading);
    });
    installSideMenuKeys();
}

TvGuideScreenState::~TvGuideScreenState() = default;

void TvGuideScreenState::firstFrameDrawn()
{
    if (m_started)
        return;
    m_started = true;
    QCoro::Task<void> starting = startTvGuide();
    Q_UNUSED(starting);
}

QCoro::Task<void> TvGuideScreenState::startTvGuide()
{
    QPointer<TvGuideScreenState> self(this);
    auto restoring = restoreGuideLastOpened();
    const bool restored = co_await std::move(restoring);
    if (!self)
        co_return;
    if (!restored) {
        auto loading = loadTvGuidePlaylist();
        co_await std::move(loading);
        if (!self)
            co_return;
    }
    if (!m_playlist && navigator())
        navigator()->replace(QStringLiteral("/settings"));
}

QCoro::Task<bool> TvGuideScreenState::restoreGuideLastOpened()
{
    const std::optional<LastOpened> record = m_settings.channelLastOpened;
    if (!record)
        co_return false;
    auto loading = loadTvGuidePlaylist({.listId = record->list_id, .categoryId = record->category});
    co_await std::move(loading);
    co_return true;
}

QCoro::Task<CategoryList> TvGuideScreenState::loadAllCategories(PlaylistPtr playlist)
{
    try {
        auto loading = m_services.loadCategoriesOfType(std::move(playlist), false, channelsWord);
        co_return co_await std::move(loading);
    } catch (const std::exception &e) {
        qCWarning(lcLiveTv) << "loading the channel categories failed:" << e.what();
    }
    co_return CategoryList();
}

QCoro::Task<void> TvGuideScreenState::loadTvGuidePlaylist(GuideOpenRequest request)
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
                auto again = loadTvGuidePlaylist();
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
            auto selecting = selectGuideCategory(chosen, m_playlist);
            co_await std::move(selecting);
        }
        co_return;
    }

    m_playlist = found;
    m_preferences = &found->preferences.c;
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
    updateOverlays();
    Q_EMIT contentChanged();
    auto selecting = selectGuideCategory(chosen, m_playlist);
    co_await std::move(selecting);
    if (!self)
        co_return;
    revealGuideScreen();
}

QCoro::Task<void> TvGuideScreenState::selectGuideCategory(CategoryPtr category, PlaylistPtr playlist)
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
        auto querying = m_services.queryPlaylistChannels(playlist, query);
        channels = co_await std::move(querying);
    } catch (const std::exception &e) {
        qCWarning(lcLiveTv) << "loading the channels failed:" << e.what();
        co_return;
    }
    // A later choice of category made this answer stale.
    if (!self || m_selectedCategory != selected)
        co_return;
    m_channels = std::move(channels);
    updateGrid();
    Q_EMIT contentChanged();
    if (selected->category_id != kAllCategoryId)
        m_services.rememberLastOpened(m_settings, selected->category_id, playlist->account.list_id, guideRoute);
}

void TvGuideScreenState::revealGuideScreen()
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

void TvGuideScreenState::openGuideSearchResult(ChannelPtr channel, PlaylistPtr playlist, CategoryPtr category)
{
    if (m_searchOpen)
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
        QCoro::Task<void> loading = loadTvGuidePlaylist({.listId = playlist->account.list_id, .category = category});
        Q_UNUSED(loading);
    }
}

QCoro::Task<CategoryPtr> TvGuideScreenState::favouritesCategory()
{
    if (!m_playlist)
        co_return CategoryPtr();
    auto loading = loadAllCategories(m_playlist);
    const CategoryList all = co_await std::move(loading);
    co_return categoryWithId(all, kFavoritesCategoryId);
}

QCoro::Task<void> TvGuideScreenState::toggleSelectedChannelFavourite()
{
    const ChannelPtr channel = m_selectedChannel;
    if (!channel || !m_preferences)
        co_return;
    QPointer<TvGuideScreenState> self(this);
    auto finding = favouritesCategory();
    const CategoryPtr favourites = co_await std::move(finding);
    if (!self)
        co_return;
    try {
        auto marking = m_services.setItemFavourite(*m_preferences, favourites, !channel->favorite, channel);
        co_await std::move(marking);
    } catch (const std::exception &e) {
        qCWarning(lcLiveTv) << "changing the favourite failed:" << e.what();
        co_return;
    }
    if (!self)
        co_return;
    auto selecting = selectGuideCategory(m_selectedCategory, m_playlist);
    co_await std::move(selecting);
}

QCoro::Task<void> TvGuideScreenState::hideGuideCategory()
{
    const CategoryPtr category = m_selectedCategory;
    if (!category || !m_preferences)
        co_return;
    QPointer<TvGuideScreenState> self(this);
    // A category that is not listed (one handed in by the search) has no place to refill.
    const std::optional<std::size_t> position = categoryPosition(m_categories, category);
    try {
        auto hiding = m_services.setCategoryHidden(*m_preferences, category, !category->hidden);
        co_await std::move(hiding);
    } catch (const std::exception &e) {
        qCWarning(lcLiveTv) << "hiding the category failed:" << e.what();
        co_return;
    }
    if (!self)
        co_return;
    m_selectedCategory = dropHiddenCategories(m_categories, position, m_selectedCategory);
    updateOverlays();
    Q_EMIT contentChanged();
}

void TvGuideScreenState::showChannelMenu()
{
    const ChannelPtr channel = m_selectedChannel;
    if (!channel)
        return;
    QPointer<TvGuideScreenState> self(this);
    QList<MenuAction> entries;
    entries.append({(channel->favorite ? QStringLiteral("Remove from") : QStringLiteral("Add to"))
                        + QStringLiteral(" favorites"),
                    [self] {
                        if (!self)
                            return;
                        QCoro::Task<void> marking = self->toggleSelectedChannelFavourite();
                        Q_UNUSED(marking);
                    }});
    entries.append({QStringLiteral("Hide category"), [self] {
                        if (!self)
                            return;
                        QCoro::Task<void> hiding = self->hideGuideCategory();
                        Q_UNUSED(hiding);
                    }});
    openOptionMenu(entries, channel->name, -1);
}

void TvGuideScreenState::updateOverlays()
{
    m_categoryPicker.update(m_categoryPickerOpen, m_categories);
    m_playlistPicker.update(m_playlist, m_playlistPickerOpen);
    Q_EMIT overlaysChanged();
}

void TvGuideScreenState::toggleSearch()
{
    m_searchOpen = !m_searchOpen;
    m_search->setVisible(m_searchOpen);
    Q_EMIT overlaysChanged();
}

void TvGuideScreenState::toggleCategoryPicker()
{
    m_categoryPickerOpen = !m_categoryPickerOpen;
    updateOverlays();
}

void TvGuideScreenState::togglePlaylistPicker()
{
    m_playlistPickerOpen = !m_playlistPickerOpen;
    updateOverlays();
}

void TvGuideScreenState::setSideMenuFocused(bool focused)
{
    if (focused == m_sideMenuFocused)
        return;
    m_sideMenuFocused = focused;
    if (focused) {
        const int here = int(m_sideMenu.itemKeys().indexOf(guideRoute));
        m_sideMenu.setCursor(std::max(0, here));
    } else {
        m_sideMenu.setCursor(-1);
    }
    Q_EMIT focusChanged();
}

void TvGuideScreenState::installKeys(KeyHandlerSet &keys)
{
    QPointer<TvGuideScreenState> self(this);
    auto stepped = [self](QCoro::Task<bool> (TvGuideScreenState::*key)(int)) {
        return [self, key](int step) -> QCoro::Task<bool> {
            if (!self)
                co_return true;
            auto handling = ((*self).*key)(step);
            co_return co_await std::move(handling);
        };
    };
    auto plain = [self](QCoro::Task<bool> (TvGuideScreenState::*key)()) {
        return [self, key]() -> QCoro::Task<bool> {
            if (!self)
                co_return true;
            auto handling = ((*self).*key)();
            co_return co_await std::move(handling);
        };
    };
    keys.onUp = stepped(&TvGuideScreenState::keyUp);
    keys.onDown = stepped(&TvGuideScreenState::keyDown);
    keys.onLeft = stepped(&TvGuideScreenState::keyLeft);
    keys.onRight = stepped(&TvGuideScreenState::keyRight);
    keys.onSelect = stepped(&TvGuideScreenState::keySelect);
    keys.onLongSelect = plain(&TvGuideScreenState::keyLongSelect);
    keys.onBack = plain(&TvGuideScreenState::keyBack);
    keys.onRefocus = plain(&TvGuideScreenState::keyRefocus);
}

void TvGuideScreenState::installSideMenuKeys()
{
    QPointer<TvGuideScreenState> self(this);
    fillSideMenuKeys(m_sideMenuKeys, m_sideMenu, [self] {
        if (self)
            self->setSideMenuFocused(false);
    });
}

PickerPanelState *TvGuideScreenState::openPicker()
{
    if (m_categoryPickerOpen)
        return &m_categoryPicker;
    if (m_playlistPickerOpen)
        return &m_playlistPicker;
    return nullptr;
}

const KeyHandlerSet &TvGuideScreenState::arrowKeys() const
{
    return m_searchOpen ? m_searchKeys : m_sideMenuFocused ? m_sideMenuKeys : m_gridKeys;
}

QCoro::Task<bool> TvGuideScreenState::verticalKey(KeySlot slot, int pickerRows, int step)
{
    // An open picker takes up, down and select for its own rows.
    if (PickerPanelState *picker = openPicker()) {
        picker->moveKeyRow(pickerRows);
        co_return true;
    }
    auto handling = arrowKeys().invoke(slot, step);
    co_return co_await std::move(handling);
}

QCoro::Task<bool> TvGuideScreenState::horizontalKey(KeySlot slot, int step)
{
    if (m_categoryPickerOpen || m_playlistPickerOpen)
        co_return true;
    auto handling = arrowKeys().invoke(slot, step);
    co_return co_await std::move(handling);
}

QCoro::Task<bool> TvGuideScreenState::keyUp(int step)
{
    return verticalKey(KeySlot::Up, -1, step);
}

QCoro::Task<bool> TvGuideScreenState::keyDown(int step)
{
    return verticalKey(KeySlot::Down, 1, step);
}

QCoro::Task<bool> TvGuideScreenState::keyLeft(int step)
{
    return horizontalKey(KeySlot::Left, step);
}

QCoro::Task<bool> TvGuideScreenState::keyRight(int step)
{
    return horizontalKey(KeySlot::Right, step);
}

QCoro::Task<bool> TvGuideScreenState::keySelect(int step)
{
    if (PickerPanelState *picker = openPicker()) {
        picker->chooseKeyRow();
        co_return true;
    }
    if (m_searchOpen) {
        auto handling = m_searchKeys.invoke(KeySlot::Select, step);
        co_return co_await std::move(handling);
    }
    if (m_sideMenuFocused) {
        auto handling = m_sideMenuKeys.invoke(KeySlot::Select, step);
        co_return co_await std::move(handling);
    }
    auto handling = m_gridKeys.invoke(KeySlot::Select, step);
    co_return co_await std::move(handling);
}

QCoro::Task<bool> TvGuideScreenState::keyLongSelect()
{
    showChannelMenu();
    co_return true;
}

QCoro::Task<bool> TvGuideScreenState::keyBack()
{
    if (m_categoryPickerOpen) {
        toggleCategoryPicker();
        co_return false;
    }
    if (m_playlistPickerOpen) {
        togglePlaylistPicker();
        co_return false;
    }
    QPointer<TvGuideScreenState> self(this);
    if (m_searchOpen) {
        auto handling = m_searchKeys.invoke(KeySlot::Back);
        const bool handled = co_await std::move(handling);
        if (self && !handled && m_searchOpen)
            toggleSearch();
        co_return false;
    }
    if (m_sideMenuFocused) {
        auto handling = m_sideMenuKeys.invoke(KeySlot::Back);
        co_await std::move(handling);
        co_return false;
    }
    // Back closes the details; with nothing open it takes the focus to the side menu, from
    // where a keyboard viewer reaches the other sections.
    auto handling = m_gridKeys.invoke(KeySlot::Back);
    const bool closedDetails = co_await std::move(handling);
    if (self && !closedDetails)
        setSideMenuFocused(true);
    co_return false;
}

QCoro::Task<bool> TvGuideScreenState::keyRefocus()
{
    auto handling = m_gridKeys.invoke(KeySlot::Refocus);
    co_return co_await std::move(handling);
}

} // namespace tarnovelle
