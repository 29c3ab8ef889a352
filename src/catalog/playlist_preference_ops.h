#pragma once
// The viewer's favourites, hidden categories and watch progress of one playlist: merged with
// the playlist service's copy, kept in the preferences store under "<list id>_settings",
// uploaded after every change, and written into the catalogue database for the queries.

#include "catalog/category.h"
#include "catalog/catalog_item.h"
#include "catalog/playlist.h"
#include "catalog/playlist_preferences.h"

#include <QCoroTask>

#include <optional>

namespace tarnovelle {

class CatalogStore;

// Merges the stored copy (and, for playlists served by the playlist service and when
// `includeRemote` is set, the service's copy) into the playlist's preferences, hooks the
// change callbacks and writes favourites, hidden categories and progress into the database.
QCoro::Task<void> syncPlaylistPreferences(CatalogStore &store, PlaylistPtr playlist, bool includeRemote = true);

// Stamps the preferences with now, stores them locally and uploads them.
QCoro::Task<void> savePlaylistPreferences(PlaylistPtr playlist);

// Which of two copies a merge takes: the one with the larger "d", the remote one on a tie.
std::optional<PlaylistPreferences> choosePreferencesCopy(std::optional<PlaylistPreferences> local,
                                                         std::optional<PlaylistPreferences> remote);

QCoro::Task<void> storeContentPreferences(CatalogStore &store, const ContentPreferences &preferences);
QCoro::Task<void> storeSeriesPreferences(CatalogStore &store, SeriesPreferences &preferences);

QCoro::Task<void> setItemFavourite(CatalogStore &store, ContentPreferences &preferences, CategoryPtr favourites, bool flag,
                                   CatalogItemPtr item);
QCoro::Task<void> setCategoryHidden(ContentPreferences &preferences, CategoryPtr category, bool flag);

// Movie form: a fraction, or nothing to forget the item's progress.
QCoro::Task<void> recordWatchProgress(CatalogStore &store, ContentPreferences &preferences, CategoryPtr continueWatching,
                                      std::optional<double> fraction, CatalogItemPtr item);
// Series form: {"s": season, "e": episode, "w": fraction}, or nothing to forget it.
QCoro::Task<void> recordWatchProgress(CatalogStore &store, SeriesPreferences &preferences, CategoryPtr continueWatching,
                                      std::optional<RecordMap> progress, SeriesPtr series);

// A "w" or movie "cw" value as a number: numbers as they are, texts read as a real number
// (0 when they hold none); nothing for any other kind.
std::optional<double> progressNumber(const RecordMap &value);

} // namespace tarnovelle
