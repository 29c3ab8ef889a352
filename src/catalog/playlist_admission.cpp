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

bool loginExists(const Credentials &credentials)
{
    const auto &playlists = loadedPlaylists();
    return std::any_of(playlists.begin(), playlists.end(), [&](const PlaylistPtr &p) {
        return isSameLogin(*p, credentials.username(), credentials.password());
    });
}

// A new sign-in with the credentials of a stored row that could not be read takes over that
// row's list id, so that storing the account replaces the row.
QString listIdForNewSignIn(const Credentials &credentials)
{
    const auto &rows = unreadableAccountRows();
    const auto found = std::find_if(rows.begin(), rows.end(), [&](const UnreadableAccountRow &row) {
        return row.username == credentials.username() && row.password == credentials.password();
    });
    return found == rows.end() ? newListId() : found->listId;
}

void showDuplicateMessage()
{
    MessageOptions message;
    message.title = QStringLiteral("Playlist already exists");
    message.message = QStringLiteral("Can't add the same playlist again");
    showMessage(message);
}

} // namespace

QCoro::Task<bool> addPlaylist(CatalogStore &store, PlaylistPtr playlist, Credentials credentials)
{
    Account account = initAccount(listIdForNewSignIn(credentials));
    if (loginExists(credentials)) {
        showDuplicateMessage();
        co_return false;
    }
    std::optional<Account> signedIn = co_await loginAccount(std::move(account), credentials);
    if (!signedIn)
        co_return false;
    playlist->account = std::move(*signedIn);
    std::erase_if(unreadableAccountRows(),
                  [&](const UnreadableAccountRow &row) { return row.listId == playlist->account.list_id; });
    playlist->preferences = PlaylistPreferences(playlist->account.list_id);
    loadedPlaylists().append(playlist);
    co_await syncPlaylist(store, playlist);
    co_return true;
}

QCoro::Task<PlaylistPtr> submitNewPlaylist(CatalogStore &store, Credentials credentials)
{
    PlaylistPtr playlist = initPlaylist(initAccount(QStringLiteral("list_id")));
    if (co_await addPlaylist(store, playlist, std::move(credentials)))
        co_return playlist;
    co_return PlaylistPtr{};
}

QCoro::Task<bool> updatePlaylistCredentials(CatalogStore &store, PlaylistPtr playlist, Credentials credentials)
{
    if (isSameLogin(*playlist, credentials.username(), credentials.password()))
        co_return true;
    if (loginExists(credentials)) {
        showDuplicateMessage();
        co_return false;
    }
    Account probe = initAccount(QStringLiteral("null"));
    std::optional<Account> signedIn = co_await loginAccount(std::move(probe), credentials);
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
    syncPlaylist(store, playlist, SyncOptions{.showProgress = true, .skipAccountInfo = true});
    co_return true;
}

} // namespace tarnovelle
