#include "livetv/tv_guide_screen_state.h"

#include "catalog/last_opened.h"
#include "livetv/logging.h"
#include "player/wake_lock.h"
#include "shell/navigator.h"

#include <algorithm>
#include <utility>

namespace tarnovelle {

namespace {

const QString guideRoute = QStringLiteral("/tv-guide");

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
        std::optional<QString> listId;
        if (self->playlist())
            listId = self->playlist()->account.list_id;
        QCoro::Task<void> loading = self->openPlaylist({.listId = listId});
        Q_UNUSED(loading);
    });
}

TvGuideScreenState::~TvGuideScreenState() = default;

void TvGuideScreenState::firstFrame()
{
    QCoro::Task<void> starting = openFirst();
    Q_UNUSED(starting);
}

QCoro::Task<void> TvGuideScreenState::openFirst()
{
    return openLastOrFirst(m_settings.channelLastOpened);
}

QCoro::Task<bool> TvGuideScreenState::restoreLastOpened()
{
    return openLastOpened(m_settings.channelLastOpened);
}

QCoro::Task<void> TvGuideScreenState::selectCategory(CategoryPtr category, PlaylistPtr playlist)
{
    if (category)
        setSelectedCategory(std::move(category));
    const CategoryPtr selected = selectedCategory();
    if (!selected || !playlist)
        co_return;
    QPointer<TvGuideScreenState> self(this);
    const quint64 request = newRequest();
    PlaylistQuery query;
    query.categoryId = selected->category_id;
    query.sort = preferences() ? preferences()->ss : QStringLiteral("Default");
    ChannelRows channels;
    try {
        auto querying = queryPlaylistChannels(store(), playlist, query);
        channels = co_await std::move(querying);
    } catch (const std::exception &e) {
        qCWarning(lcLiveTv) << "loading the channels failed:" << e.what();
        co_return;
    }
    // A later choice made this answer stale.
    if (!self || !isCurrent(request))
        co_return;
    m_channels = std::move(channels);
    qCInfo(lcLiveTv) << "TV guide: category" << selected->category_id << "with" << m_channels.size() << "channels";
    // A search result's category has come: its channel's row takes the focus, as it would have
    // at once had the shown list held it.
    if (const ChannelPtr searched = std::exchange(m_searchedChannel, nullptr)) {
        const auto it = std::find_if(m_channels.begin(), m_channels.end(),
                                     [&](const ChannelPtr &c) { return c && c->stream_id == searched->stream_id; });
        if (it != m_channels.end())
            m_selectedChannel = *it;
    }
    updateGrid();
    rememberShownCategory(m_channels);
}

void TvGuideScreenState::updateGrid()
{
    m_grid->update(m_channels, playlist(), m_selectedChannel, true);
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
        m_searchedChannel = channel;
        QCoro::Task<void> loading = openPlaylist({.listId = playlist->account.list_id, .category = category});
        Q_UNUSED(loading);
    }
}

void TvGuideScreenState::showChannelMenu()
{
    openChannelMenu(m_selectedChannel);
}

void TvGuideScreenState::categoryChosen(CategoryPtr category)
{
    m_searchedChannel.reset();
    QCoro::Task<void> selecting = selectCategory(std::move(category), playlist());
    Q_UNUSED(selecting);
}

void TvGuideScreenState::playlistChosen(const QString &listId, CategoryPtr category)
{
    m_searchedChannel.reset();
    QCoro::Task<void> loading = openPlaylist({.listId = listId, .category = std::move(category)});
    Q_UNUSED(loading);
}

void TvGuideScreenState::syncGridFocus()
{
    m_grid->setKeyFocus(!m_sideMenuFocused && !searchOpen() && !pickerOpen());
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

QCoro::Task<bool> TvGuideScreenState::gridOrMenuBar(KeySlot slot, int step)
{
    QPointer<TvGuideScreenState> self(this);
    auto handling = sendKey(m_grid, slot, step);
    if (co_await std::move(handling))
        co_return true;
    if (self)
        setSideMenuFocused(true);
    co_return true;
}

QCoro::Task<bool> TvGuideScreenState::contentUp(int step)
{
    return gridOrMenuBar(KeySlot::Up, step);
}

QCoro::Task<bool> TvGuideScreenState::contentDown(int step)
{
    return sendKey(m_grid, KeySlot::Down, step);
}

QCoro::Task<bool> TvGuideScreenState::contentLeft(int step)
{
    return gridOrMenuBar(KeySlot::Left, step);
}

QCoro::Task<bool> TvGuideScreenState::contentRight(int step)
{
    return sendKey(m_grid, KeySlot::Right, step);
}

QCoro::Task<bool> TvGuideScreenState::contentSelect()
{
    return sendKey(m_grid, KeySlot::Select);
}

QCoro::Task<bool> TvGuideScreenState::contentLongSelect()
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

QCoro::Task<BackAnswer> TvGuideScreenState::contentBack()
{
    // Back closes the details; with nothing open it takes the focus to the side menu, from
    // where a keyboard viewer reaches the other sections.
    QPointer<TvGuideScreenState> self(this);
    auto handling = sendBack(m_grid);
    if (co_await std::move(handling) == BackAnswer::MayClose && self)
        setSideMenuFocused(true);
    co_return BackAnswer::Stay;
}

QCoro::Task<bool> TvGuideScreenState::refocus()
{
    return sendKey(m_grid, KeySlot::Refocus);
}

} // namespace tarnovelle
