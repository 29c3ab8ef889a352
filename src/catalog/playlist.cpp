/*
 * Builds playlists and answers questions about their login, their cached categories and which
 * categories are hidden.
 */
#include "catalog/playlist.h"

#include <algorithm>

namespace tarnovelle {

// The preferences read the list id from the member `account`, not from the moved-from parameter.
// This needs `account` to stay declared before `preferences`, as members are initialised in that
// order.
Playlist::Playlist(Account account_)
    : account(std::move(account_)), preferences(account.list_id)
{
}

std::optional<CategoryList> &Playlist::categoriesOf(ContentType type)
{
    // A reference is returned, so a caller can fill or reset the cached list through it.
    switch (type) {
    case ContentType::channels: return channelCategories;
    case ContentType::vods: return movieCategories;
    case ContentType::series: return seriesCategories;
    }
    // Reached only by a value outside the enumeration.
    return channelCategories;
}

PlaylistPtr initPlaylist(Account account)
{
    return std::make_shared<Playlist>(std::move(account));
}

bool isSameLogin(const Playlist &playlist, const QString &username, const QString &password)
{
    return playlist.account.username == username && playlist.account.password == password;
}

std::function<bool(const Category &)> isCategoryVisible(const Playlist &playlist, ContentType type)
{
    // A copy of the hidden ids, so the predicate stays valid if the playlist changes later.
    std::vector<qint64> hidden = playlist.preferences.forType(type).hc;
    return [hidden = std::move(hidden)](const Category &category) {
        return std::find(hidden.begin(), hidden.end(), category.category_id) == hidden.end();
    };
}

} // namespace tarnovelle
