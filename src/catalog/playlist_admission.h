#pragma once
// Adding a playlist after a sign-in, and changing the credentials of a saved one.

#include "catalog/api_client.h"
#include "catalog/playlist.h"

#include <QCoroTask>
#include <QString>

namespace tarnovelle {

class CatalogStore;
class LoadedPlaylists;

// Signs in with the credentials, appends the playlist to the loaded playlists and runs its first
// synchronisation. False when the login exists already or the sign-in failed, or when the
// viewer left the sign-in's wait (`owner` gone: see loginAccount).
QCoro::Task<bool> addPlaylist(CatalogStore &store, LoadedPlaylists &playlists, PlaylistPtr playlist,
                              Credentials credentials, RequestOwner owner = {});

// The sign-in screen's submit action: adds a playlist for the entered texts. The new playlist,
// synchronised once, or nothing when it was not added.
QCoro::Task<PlaylistPtr> submitNewPlaylist(CatalogStore &store, LoadedPlaylists &playlists, Credentials credentials,
                                           RequestOwner owner = {});

// Signs in with new credentials for a saved playlist, stores them at once and starts a
// synchronisation without waiting for it. True when the playlist now uses them (the loaded
// playlists: no other may use them already).
QCoro::Task<bool> updatePlaylistCredentials(CatalogStore &store, const LoadedPlaylists &playlists, PlaylistPtr playlist,
                                            Credentials credentials, RequestOwner owner = {});

} // namespace tarnovelle
