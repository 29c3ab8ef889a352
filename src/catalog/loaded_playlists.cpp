/*
 * Searches and changes the two lists behind the screens' view of the playlists. A change to the
 * playlists ends with the signal, sent after the list has its new content, so that a connected
 * screen can read it at once.
 */
#include "catalog/loaded_playlists.h"

#include <algorithm>

namespace tarnovelle {

PlaylistPtr LoadedPlaylists::find(const QString &listId) const
{
    for (const PlaylistPtr &playlist : m_list) {
        // An empty pointer in the list is passed over, here and in remove.
        if (playlist && playlist->account.list_id == listId)
            return playlist;
    }
    return nullptr;
}

std::optional<QString> LoadedPlaylists::unreadableRowListId(const QString &username, const QString &password) const
{
    for (const UnreadableAccountRow &row : m_unreadable) {
        if (row.username == username && row.password == password)
            return row.listId;
    }
    return std::nullopt;
}

void LoadedPlaylists::forgetUnreadableRow(const QString &listId)
{
    // No signal: only the unreadable rows change, not the playlists.
    std::erase_if(m_unreadable, [&](const UnreadableAccountRow &row) { return row.listId == listId; });
}

void LoadedPlaylists::replace(std::vector<PlaylistPtr> list, std::vector<UnreadableAccountRow> unreadable)
{
    m_list = std::move(list);
    m_unreadable = std::move(unreadable);
    Q_EMIT playlistsChanged();
}

void LoadedPlaylists::append(PlaylistPtr playlist)
{
    m_list.push_back(std::move(playlist));
    Q_EMIT playlistsChanged();
}

void LoadedPlaylists::remove(const QString &listId)
{
    std::erase_if(m_list, [&](const PlaylistPtr &p) { return p && p->account.list_id == listId; });
    // Sent even when no playlist had the id.
    Q_EMIT playlistsChanged();
}

} // namespace tarnovelle
