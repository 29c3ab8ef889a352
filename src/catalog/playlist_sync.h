#pragma once
// Brings one playlist up to date: the account check with the playlist service, the merge of
// the viewer's preferences, then the download of channels, movies and series with their
// categories from the panel into the catalogue database.

#include "catalog/catalog_list.h"
#include "catalog/category.h"
#include "catalog/playlist.h"
#include "catalog/playlist_preferences.h"

#include <QCoroTask>

namespace tarnovelle {

class CatalogStore;

struct SyncOptions {
    bool channels = true;
    bool movies = true;
    bool series = true;
    bool showProgress = true;       // overlay with progress texts; wait for every row write
    bool skipAccountInfo = false;   // no account check, refusal, first save or preferences merge
};

// True when the run went through to its end; false when it stopped at the account stage or
// an answer could not be read.
QCoro::Task<bool> syncPlaylist(CatalogStore &store, PlaylistPtr playlist, SyncOptions options = {});

// Whether an account may be synchronised: status OK, not past its expiry, and confirmed by
// the service within the last three days.
bool isAccountUsable(const Account &account, qint64 nowSecs);

// Marks hidden categories and favourite items of one download, applies the watch progress and
// sets the counters of the pseudo-categories.
void applyContentPreferences(std::vector<ChannelPtr> &items, ContentPreferences &preferences,
                             CategoryList &categories);
void applyContentPreferences(std::vector<MoviePtr> &items, ContentPreferences &preferences,
                             CategoryList &categories);
void applyContentPreferences(std::vector<SeriesPtr> &items, ContentPreferences &preferences,
                             CategoryList &categories);

} // namespace tarnovelle
