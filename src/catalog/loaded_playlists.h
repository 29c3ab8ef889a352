#pragma once

#include "catalog/playlist.h"

#include <QObject>

#include <optional>
#include <vector>

namespace tarnovelle {

// The playlists loaded in this run, in load order: the one list every screen reads, owned by the
// root and handed to the screens (ScreenContext::playlists). Each change goes through here and
// is announced with playlistsChanged, so a screen that shows playlists connects to it (the
// connection ends with the screen) instead of keeping a copy. Beside them, the stored account
// rows the load could not read: a sign-in with one's username and password takes its list id.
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

    const std::vector<UnreadableAccountRow> &unreadableRows() const { return m_unreadable; }
    // The list id of the unreadable row with this username and password, or none.
    std::optional<QString> unreadableRowListId(const QString &username, const QString &password) const;
    // The row of this list id is replaced by a readable account: it is no longer listed.
    void forgetUnreadableRow(const QString &listId);

    // Each of these changes the list and then announces it.
    void replace(std::vector<PlaylistPtr> list, std::vector<UnreadableAccountRow> unreadable = {});
    void append(PlaylistPtr playlist);
    void remove(const QString &listId);
    void clear() { replace({}); }
    // The playlists themselves changed (a download, new credentials): the same list, announced.
    void announce() { Q_EMIT playlistsChanged(); }

Q_SIGNALS:
    void playlistsChanged();

private:
    std::vector<PlaylistPtr> m_list;
    std::vector<UnreadableAccountRow> m_unreadable;
};

} // namespace tarnovelle
