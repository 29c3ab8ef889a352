#pragma once
// Adding a playlist after a sign-in, and changing the credentials of a saved one.

#include "catalog/playlist.h"

#include <QCoroTask>
#include <QString>

#include <functional>

namespace tarnovelle {

// Signs in with the (trimmed) credentials, appends the playlist to loadedPlaylists and runs
// its first synchronisation. False when the login exists already or the sign-in failed.
QCoro::Task<bool> addPlaylist(PlaylistPtr playlist, QString password, QString username);

// The route to open after a playlist's first synchronisation: the first section that has
// items, else the settings.
QString firstRouteAfterSignIn(const Playlist &playlist);

// The sign-in screen's submit action: adds a playlist for the entered texts and, on success,
// hands the first route to `openRoute` (which closes the sign-in page and opens that one).
QCoro::Task<void> submitNewPlaylist(QString username, QString password,
                                    std::function<void(const QString &route)> openRoute);

// Signs in with new credentials for a saved playlist, stores them at once and starts a
// synchronisation without waiting for it. True when the playlist now uses them.
QCoro::Task<bool> updatePlaylistCredentials(PlaylistPtr playlist, QString password, QString username);

} // namespace tarnovelle
