/*
 * Admits a login to the loaded playlists, either as a new playlist or as new credentials for a
 * saved one. Both paths refuse a login that a loaded playlist already uses, then wait for the
 * sign-in, and change the playlist only once it has succeeded. A new playlist is appended before
 * its first synchronisation and that is awaited; changed credentials are stored first and the
 * synchronisation is left running.
 */
#include "catalog/playlist_admission.h"

#include "catalog/loaded_playlists.h"

#include "catalog/catalog_store_interface.h"
#include "catalog/list_id.h"
#include "catalog/logging.h"
#include "catalog/playlist_sync.h"
#include "catalog/sign_in.h"
#include "core/app_hooks.h"

#include <algorithm>

namespace tarnovelle {

namespace {

bool loginExists(const LoadedPlaylists &playlists, const Credentials &credentials)
{
    // Each entry is dereferenced, so the loaded list must hold no empty pointers here.
    return std::any_of(playlists.begin(), playlists.end(), [&](const PlaylistPtr &p) {
        return isSameLogin(*p, credentials.username(), credentials.password());
    });
}

// A new sign-in with the credentials of a stored row that could not be read takes over that
// row's list id, so that storing the account replaces the row.
QString listIdForNewSignIn(const LoadedPlaylists &playlists, const Credentials &credentials)
{
    const std::optional<QString> taken = playlists.unreadableRowListId(credentials.username(), credentials.password());
    return taken ? *taken : newListId();
}

void showDuplicateMessage()
{
    MessageOptions message;
    message.title = QStringLiteral("Playlist already exists");
    message.message = QStringLiteral("Can't add the same playlist again");
    showMessage(message);
}

} // namespace

QCoro::Task<bool> addPlaylist(CatalogStore &store, LoadedPlaylists &playlists, PlaylistPtr playlist,
                              Credentials credentials, RequestOwner owner)
{
    Account account = initAccount(listIdForNewSignIn(playlists, credentials));
    // Checked before the sign-in, so a duplicate costs no request to the panel.
    if (loginExists(playlists, credentials)) {
        showDuplicateMessage();
        co_return false;
    }
    std::optional<Account> signedIn = co_await loginAccount(std::move(account), credentials, std::move(owner));
    if (!signedIn)
        co_return false;
    playlist->account = std::move(*signedIn);
    // The row can only be forgotten now: a refused sign-in must leave it listed, so that a later
    // attempt still finds its list id.
    playlists.forgetUnreadableRow(playlist->account.list_id);
    // The playlist may come with a placeholder id, as from submitNewPlaylist, so its preferences
    // are made anew for the id of the signed-in account.
    playlist->preferences = PlaylistPreferences(playlist->account.list_id);
    // Appended before the synchronisation, so the screens are told of the playlist while its
    // content is still being fetched.
    playlists.append(playlist);
    co_await syncPlaylist(store, playlist);
    co_return true;
}

QCoro::Task<PlaylistPtr> submitNewPlaylist(CatalogStore &store, LoadedPlaylists &playlists, Credentials credentials,
                                           RequestOwner owner)
{
    // The id is a placeholder; addPlaylist replaces the whole account after the sign-in.
    PlaylistPtr playlist = initPlaylist(initAccount(QStringLiteral("list_id")));
    if (co_await addPlaylist(store, playlists, playlist, std::move(credentials), std::move(owner)))
        co_return playlist;
    co_return PlaylistPtr{};
}

QCoro::Task<bool> updatePlaylistCredentials(CatalogStore &store, const LoadedPlaylists &playlists, PlaylistPtr playlist,
                                            Credentials credentials, RequestOwner owner)
{
    // Unchanged credentials end here with success. Without this check the search below would find
    // the playlist itself and report a duplicate.
    if (isSameLogin(*playlist, credentials.username(), credentials.password()))
        co_return true;
    if (loginExists(playlists, credentials)) {
        showDuplicateMessage();
        co_return false;
    }
    // The probe only tests the credentials. Its id and the account that comes back are dropped, so
    // the playlist keeps its own list id.
    Account probe = initAccount(QStringLiteral("null"));
    std::optional<Account> signedIn = co_await loginAccount(std::move(probe), credentials, std::move(owner));
    if (!signedIn)
        co_return false;
    playlist->account.username = credentials.username();
    playlist->account.password = credentials.password();
    // Stored now, so a failed download afterwards does not lose the accepted credentials.
    try {
        SaveAccountArgs accountArgs{.playlist = playlist};
        co_await store.saveAccount(std::move(accountArgs));
    } catch (const std::exception &error) {
        qCWarning(lcCatalog) << "storing the changed credentials failed:" << error.what();
    }
    // Not awaited: a QCoro task starts at once and goes on after its task object is gone. The
    // result here is therefore true whatever the synchronisation does.
    syncPlaylist(store, playlist, SyncOptions{.showProgress = true, .skipAccountInfo = true});
    co_return true;
}

} // namespace tarnovelle
