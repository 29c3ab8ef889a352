#pragma once
// The panel's own description of a movie (player API action get_movie_info) and its merge
// with the metadata service's record: the panel's people, runtime, status, country and trailer
// win, everything else stays the service's.

#include "catalog/account.h"
#include "catalog/api_client.h"
#include "catalog/catalog_item.h"
#include "vod/metadata_records.h"

#include <QCoroTask>
#include <QString>

namespace tarnovelle {

// Asks the movie's panel (not for accounts served by the playlist service). A readable answer
// also sets the movie's releaseDate to the panel's. Never fails: an empty record otherwise.
QCoro::Task<PanelMovieInfo> fetchMovieInfo(MoviePtr movie, Account account, RequestOwner owner = {});

// Fills the record from the answer's `info`; false when the text is no JSON object.
bool parsePanelMovieInfo(PanelMovieInfo &record, const QString &text);

// Copies the panel's fields runtime to imdbId over the metadata's, where the panel has them.
TmdbMovieDetails &mergeMovieMetadata(TmdbMovieDetails &metadata, const PanelMovieInfo &panel);

} // namespace tarnovelle
