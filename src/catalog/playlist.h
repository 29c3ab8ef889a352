#pragma once

#include "catalog/account.h"
#include "catalog/catalog_item.h"
#include "catalog/category.h"
#include "catalog/content_type.h"
#include "catalog/playlist_preferences.h"

#include <QMetaType>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tarnovelle {

// One saved playlist in memory. Playlists are shared (PlaylistPtr): the root application, the
// screens and running synchronisations all hold the same object. The six lists are
// std::nullopt until first loaded or downloaded, which is distinct from an empty list.
struct Playlist {
    explicit Playlist(Account account);

    Account account;
    std::optional<std::vector<ChannelPtr>> channels;
    std::optional<CategoryList> channelCategories;
    std::optional<std::vector<MoviePtr>> movies;
    std::optional<CategoryList> movieCategories;
    std::optional<std::vector<SeriesPtr>> series;
    std::optional<CategoryList> seriesCategories;
    PlaylistPreferences preferences;
    qint64 channelCount = 0;
    qint64 movieCount = 0;
    qint64 seriesCount = 0;

    // The cached category list of a content type.
    std::optional<CategoryList> &categoriesOf(ContentType type);
};

using PlaylistPtr = std::shared_ptr<Playlist>;

// A playlist for the account with zero counts and fresh preferences for its list id.
PlaylistPtr initPlaylist(Account account);

// A stored account row that could not be read when the playlists were loaded: it is skipped,
// and a sign-in with the same username and password takes over its list id (so the row is
// replaced, not joined by a second one).
struct UnreadableAccountRow {
    QString listId;
    QString username;
    QString password;
};

// What loading the saved playlists found: the playlists with their accounts and counts, in
// store order, and the account rows that could not be read.
struct StoredPlaylists {
    std::vector<PlaylistPtr> playlists;
    std::vector<UnreadableAccountRow> unreadableRows;
};

// True when the playlist's account has exactly this username and password (case-sensitive);
// the panel address is not compared.
bool isSameLogin(const Playlist &playlist, const QString &username, const QString &password);

// A predicate that is true for the categories the playlist's preferences do not hide for
// that content type.
std::function<bool(const Category &)> isCategoryVisible(const Playlist &playlist, ContentType type);

} // namespace tarnovelle

// Records travel through route arguments and signals as shared pointers.
Q_DECLARE_METATYPE(tarnovelle::PlaylistPtr)
