#include "catalog/loaded_playlists.h"

#include <algorithm>

namespace tarnovelle {

PlaylistPtr LoadedPlaylists::find(const QString &listId) const
{
    for (const PlaylistPtr &playlist : m_list) {
        if (playlist && playlist->account.list_id == listId)
            return playlist;
    }
    return nullptr;
}

void LoadedPlaylists::replace(std::vector<PlaylistPtr> list)
{
    m_list = std::move(list);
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
    Q_EMIT playlistsChanged();
}

LoadedPlaylists &loadedPlaylists()
{
    static LoadedPlaylists owner;
    return owner;
}

} // namespace tarnovelle
