/*
 * Decides what the menu bar shows for its route and playlists and carries out what the user picks.
 * The constructor and update take in the playlists, buildSideMenuEntries filters the sections by
 * content and hands them to the model, and itemKeys adds the buttons behind them. Keys move
 * m_cursor along that list, and runCursorItem ends in the same handlers as a tap. These either
 * navigate through replaceBy or signal the host. A change of current playlist also updates the
 * application's accent colour and the stored last playlist.
 */
#include "shell/side_menu_state.h"

#include "catalog/settings.h"
#include "shell/app_pictures.h"
#include "shell/navigator.h"
#include "views/theme_state.h"

#include <algorithm>

namespace tarnovelle {

namespace {

const QString settingsRoute = QStringLiteral("/settings");

bool hasChannels(const Playlist &p) { return p.channelCount > 0; }
bool hasMovies(const Playlist &p) { return p.movieCount > 0; }
bool hasSeries(const Playlist &p) { return p.seriesCount > 0; }

// No value for a null playlist lets update compare two playlists that may both be missing.
std::optional<QString> listIdOf(const PlaylistPtr &playlist)
{
    if (!playlist)
        return std::nullopt;
    return playlist->account.list_id;
}

} // namespace

SideMenuState::SideMenuState(std::vector<PlaylistPtr> playlists, QString route,
                             PlaylistPtr currentPlaylist, Navigator *navigator, QObject *parent)
    : QObject(parent),
      m_playlists(std::move(playlists)),
      m_route(std::move(route)),
      m_currentPlaylist(std::move(currentPlaylist)),
      m_navigator(navigator)
{
    // Without a current playlist the accent colour is left as it is here, while update passes an
    // empty colour when the playlist goes away.
    if (m_currentPlaylist)
        AppTheme::instance().setAccentColour(m_currentPlaylist->account.color.value_or(QString()));
    buildSideMenuEntries();
    rememberSelectedPlaylist();
}

bool SideMenuState::hasContentForRoute(const Playlist &playlist) const
{
    if (m_route == QLatin1String("/channel"))
        return hasChannels(playlist);
    if (m_route == QLatin1String("/movie"))
        return hasMovies(playlist);
    if (m_route == QLatin1String("/series"))
        return hasSeries(playlist);
    // Other routes, such as /settings and /tv-guide, match no playlist, which leaves
    // playlistsWithContent empty and the playlists button hidden.
    return false;
}

int SideMenuEntriesModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_entries.size());
}

QVariant SideMenuEntriesModel::data(const QModelIndex &index, int role) const
{
    // Rejects an invalid or out-of-range index, so the row can be used as a subscript below.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const SideMenuEntry &entry = m_entries[std::size_t(index.row())];
    switch (role) {
    case TextRole: return entry.text;
    case UrlRole: return entry.url;
    case IconRole: return entry.icon ? QVariant(*entry.icon) : QVariant();
    case EntryIndexRole: return entry.index;
    case SelectedRole: return entry.url == m_route;
    default: return {};
    }
}

QHash<int, QByteArray> SideMenuEntriesModel::roleNames() const
{
    return {{TextRole, "text"}, {UrlRole, "url"}, {IconRole, "icon"}, {EntryIndexRole, "entryIndex"},
            {SelectedRole, "selected"}};
}

void SideMenuEntriesModel::setEntries(std::vector<SideMenuEntry> entries, QString route)
{
    // Both members change inside one reset because SelectedRole compares an entry's url with the
    // route.
    beginResetModel();
    m_entries = std::move(entries);
    m_route = std::move(route);
    endResetModel();
}

void SideMenuState::buildSideMenuEntries()
{
    m_playlistsWithContent.clear();
    for (const PlaylistPtr &p : m_playlists)
        if (p && hasContentForRoute(*p))
            m_playlistsWithContent.push_back(p);

    auto any = [this](bool (*test)(const Playlist &)) {
        return std::any_of(m_playlists.begin(), m_playlists.end(),
                           [test](const PlaylistPtr &p) { return p && test(*p); });
    };
    // The order here is the order on screen. With one playlist holding only movies, on /movie,
    // Search and Movies remain and get the indexes 0 and 1; the zeros written here are replaced
    // after the filtering.
    const std::vector<SideMenuEntry> candidates = {
        {QStringLiteral("Search"), QStringLiteral("search"), searchIcon, m_route != settingsRoute, 0},
        {QStringLiteral("Live TV"), QStringLiteral("/channel"), std::nullopt, any(hasChannels), 0},
        {QStringLiteral("Movies"), QStringLiteral("/movie"), std::nullopt, any(hasMovies), 0},
        {QStringLiteral("TV Show"), QStringLiteral("/series"), std::nullopt, any(hasSeries), 0},
        {QStringLiteral("EPG Guide"), QStringLiteral("/tv-guide"), std::nullopt, any(hasChannels), 0},
    };
    m_entries.clear();
    for (const SideMenuEntry &candidate : candidates) {
        if (!candidate.enabled)
            continue;
        SideMenuEntry entry = candidate;
        entry.index = int(m_entries.size());
        m_entries.push_back(entry);
    }
    m_entriesModel.setEntries(m_entries, m_route);
    // Must follow the rebuilt entries and playlistsWithContent, as itemKeys reads both. If eight
    // items shrink to six, a cursor at 7 moves to 5; a cursor of -1 stays.
    if (m_cursor >= int(itemKeys().size()))
        setCursor(int(itemKeys().size()) - 1);
    Q_EMIT entriesChanged();
}

void SideMenuState::update(std::vector<PlaylistPtr> playlists, PlaylistPtr currentPlaylist)
{
    // Compares list ids, not pointers: a new record of the same playlist is stored without
    // touching the accent colour or the remembered choice, and without a signal.
    if (listIdOf(currentPlaylist) != listIdOf(m_currentPlaylist)) {
        m_currentPlaylist = std::move(currentPlaylist);
        AppTheme::instance().setAccentColour(m_currentPlaylist ? m_currentPlaylist->account.color.value_or(QString())
                                                               : QString());
        rememberSelectedPlaylist();
        Q_EMIT currentPlaylistChanged();
    } else {
        m_currentPlaylist = std::move(currentPlaylist);
    }

    // A different length settles the matter at once and skips the loop, which keeps m_playlists[i]
    // within range.
    bool rebuild = playlists.size() != m_playlists.size();
    // Only a change of what the three content tests say rebuilds the entries; as the lists
    // usually hold the same shared records, a playlist that gained content in place is not
    // noticed until the host hands a list of another length.
    for (std::size_t i = 0; !rebuild && i < playlists.size(); ++i) {
        const Playlist *now = playlists[i].get();
        const Playlist *before = m_playlists[i].get();
        if (!now || !before) {
            // Two null records count as equal; a null against a playlist forces the rebuild.
            rebuild = now != before;
            continue;
        }
        // Only crossing zero counts: going from 5 to 9 channels changes nothing, going from 0 to 9
        // rebuilds.
        rebuild = hasChannels(*now) != hasChannels(*before) || hasMovies(*now) != hasMovies(*before)
                  || hasSeries(*now) != hasSeries(*before);
    }
    m_playlists = std::move(playlists);
    if (rebuild)
        buildSideMenuEntries();
}

void SideMenuState::rememberSelectedPlaylist()
{
    // With no current playlist the last stored choice is kept.
    if (m_currentPlaylist)
        setLastPlaylistOpened(globalSettings(), m_currentPlaylist->account.list_id);
}

bool SideMenuState::showCategories() const { return m_route != settingsRoute; }

bool SideMenuState::showPlaylists() const
{
    return m_playlistsWithContent.size() >= 2 && m_route != settingsRoute;
}

bool SideMenuState::settingsSelected() const { return m_route == settingsRoute; }

QUrl SideMenuState::logo() const
{
    return m_currentPlaylist ? accountLogo(m_currentPlaylist->account) : builtInLogo();
}

void SideMenuState::replaceBy(const QString &route)
{
    if (!m_navigator)
        return;
    // A page opened over the section the entry names (live TV opened from the guide) returns to
    // that page as it stands, as Back does, instead of opening a second one above it. Any other
    // section is opened alone: the pages below the bar's page belong to the section left.
    const QList<Page *> pages = m_navigator->pages();
    // With /tv-guide below /channel, choosing the guide pops; with a single page there is nothing
    // below to return to, so the stack is replaced.
    if (pages.size() >= 2 && pages[pages.size() - 2]->routeName() == route)
        m_navigator->pop();
    else
        m_navigator->replaceAll(route);
}

void SideMenuState::onSideMenuEntry(int index)
{
    if (index < 0 || index >= int(m_entries.size()))
        return;
    const QString url = m_entries[std::size_t(index)].url;
    if (url == m_route)
        return;
    // This url is not a route, so it has to be caught before replaceBy.
    if (url == QLatin1String("search")) {
        Q_EMIT searchRequested();
        return;
    }
    replaceBy(url);
}

void SideMenuState::tapCategories()
{
    Q_EMIT categoriesRequested();
}

void SideMenuState::tapSettings()
{
    // Also on the settings page itself, which is then opened afresh.
    replaceBy(settingsRoute);
}

void SideMenuState::tapPlaylists()
{
    Q_EMIT playlistsRequested();
}

QStringList SideMenuState::itemKeys() const
{
    QStringList keys;
    for (const SideMenuEntry &entry : m_entries)
        keys << entry.url;
    if (showCategories())
        keys << QStringLiteral("categories");
    // The settings key is present on every route, so the list is never empty and moveCursor has a
    // valid range to clamp to.
    keys << QStringLiteral("settings");
    if (showPlaylists())
        keys << QStringLiteral("playlists");
    return keys;
}

void SideMenuState::setCursor(int cursor)
{
    if (cursor == m_cursor)
        return;
    m_cursor = cursor;
    Q_EMIT cursorChanged();
}

void SideMenuState::moveCursor(int delta)
{
    const int last = int(itemKeys().size()) - 1;
    // From -1, a single step either way lands on item 0: right gives 0, left gives -2, which is
    // clamped to 0.
    setCursor(std::clamp(m_cursor + delta, 0, last));
}

void SideMenuState::runCursorItem()
{
    const QStringList keys = itemKeys();
    if (m_cursor < 0 || m_cursor >= keys.size())
        return;
    // Entries come first in itemKeys, so a cursor below their count is also the entry index. With
    // three entries on /movie, cursor 3 is categories and 4 is settings.
    if (m_cursor < int(m_entries.size())) {
        onSideMenuEntry(m_cursor);
        return;
    }
    const QString key = keys[m_cursor];
    if (key == QLatin1String("categories"))
        tapCategories();
    else if (key == QLatin1String("settings"))
        tapSettings();
    else if (key == QLatin1String("playlists"))
        tapPlaylists();
}

QCoro::Task<bool> SideMenuState::keyLeft(int)
{
    moveCursor(-1);
    co_return true;
}

QCoro::Task<bool> SideMenuState::keyRight(int)
{
    moveCursor(1);
    co_return true;
}

QCoro::Task<bool> SideMenuState::keySelect()
{
    runCursorItem();
    co_return true;
}

QCoro::Task<bool> SideMenuState::keyDown(int)
{
    Q_EMIT leaveRequested();
    co_return true;
}

QCoro::Task<BackAnswer> SideMenuState::keyBack()
{
    Q_EMIT leaveRequested();
    co_return BackAnswer::Stay;
}

} // namespace tarnovelle
