#pragma once

#include "catalog/playlist.h"

#include <QObject>

#include <vector>

namespace tarnovelle {

// The playlists loaded in this run, in load order: the one list every screen reads. Each change
// goes through here and is announced with playlistsChanged, so a screen that shows playlists
// connects to it (the connection ends with the screen) instead of keeping a copy.
class LoadedPlaylists : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    const std::vector<PlaylistPtr> &list() const { return m_list; }
    std::size_t size() const { return m_list.size(); }
    bool empty() const { return m_list.empty(); }
    auto begin() const { return m_list.begin(); }
    auto end() const { return m_list.end(); }
    const PlaylistPtr &front() const { return m_list.front(); }
    const PlaylistPtr &operator[](std::size_t i) const { return m_list[i]; }
    // The playlist with this list id, or none.
    PlaylistPtr find(const QString &listId) const;

    // Each of these changes the list and then announces it.
    void replace(std::vector<PlaylistPtr> list);
    void append(PlaylistPtr playlist);
    void remove(const QString &listId);
    void clear() { replace({}); }
    // The playlists themselves changed (a download, new credentials): the same list, announced.
    void announce() { Q_EMIT playlistsChanged(); }

Q_SIGNALS:
    void playlistsChanged();

private:
    std::vector<PlaylistPtr> m_list;
};

// The process-wide owner, empty at start.
LoadedPlaylists &loadedPlaylists();

} // namespace tarnovelle
