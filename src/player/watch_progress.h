#pragma once

#include "catalog/category.h"
#include "catalog/playlist.h"
#include "catalog/series_info.h"

#include <chrono>
#include <optional>

namespace tarnovelle {

class CatalogStore;

// The item the player plays, as its route arguments gave it: a movie (any catalogue item) or
// an episode of a series, with the playlist, the continue-to-watch category (progress is saved
// only with it) and the metadata title.
struct PlayedItem {
    PlaylistPtr playlist;
    CatalogItemPtr stream;
    EpisodePtr episode;
    SeriesPtr series;
    CategoryPtr continueToWatch;
    std::optional<QString> tmdbTitle;

    // The playlist's preferences of the item's type: the series' for an episode, else the movies'.
    ContentPreferences *preferences() const;
};

// Saves where the viewer left the item: the watched fraction of a movie, or the episode's mark
// (at 0.9 or more the next episode's, just started). Started, not awaited: the save outlives
// the page and holds its own references to what it writes.
void saveWatchProgress(CatalogStore &store, const PlayedItem &item, const EpisodePtr &nextEpisode, double fraction);

// Runs the event loop until the watch-progress saves started so far have ended, at most
// `limit`; the application calls it once its window has closed.
void waitForWatchProgressSaves(std::chrono::milliseconds limit);

} // namespace tarnovelle
