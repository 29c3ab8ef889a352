#pragma once
// A series' metadata with all its seasons from the metadata service, and its merge with the
// panel's series record and episodes: the panel's values win, the service fills the gaps.

#include "catalog/catalog_item.h"
#include "catalog/series_info.h"
#include "vod/answer_members.h"

#include <QCoroTask>
#include <QString>

#include <optional>
#include <vector>

namespace tarnovelle {

struct TmdbSeriesDetails {
    std::optional<QString> backdrop;
    std::optional<QString> firstAirDate;
    std::optional<QString> genres;
    std::optional<QString> originalName;
    std::optional<QString> overview;
    std::vector<TmdbEpisode> episodes;     // of every season asked, in answer order
    std::optional<double> rating;          // ten-point from the service; the series' own after the merge
    std::optional<QString> actors;
    std::optional<QString> cast;           // only the panel fills it
    std::optional<QString> directors;
    std::optional<QString> trailer;        // a watch link on the video site
};

// Seasons appended to one details request at the most.
constexpr int kSeasonsPerDetailsRequest = 16;

// The series' details with the given seasons: searched by its cleaned title unless an id is
// given, then asked sixteen seasons per request; a failed batch is skipped. Never fails: the
// empty record when lookups are off, nothing was found or no season is given.
QCoro::Task<TmdbSeriesDetails> fetchSeriesMetadata(std::optional<QString> language, std::vector<qint64> seasons,
                                                   QString title, std::optional<qint64> id,
                                                   RequestOwner owner = {});

// The TV details address with the seasons of one batch appended to append_to_response.
std::optional<QString> seriesDetailsAddress(qint64 id, const QString &language, const std::vector<qint64> &seasons);

void parseTmdbSeriesDetails(TmdbSeriesDetails &record, const answer::Json &answer);
void parseTmdbEpisode(TmdbEpisode &record, const answer::Json &episode);

// Lays the series' own values over the details and fills the series' episodes from them.
TmdbSeriesDetails &mergeSeriesMetadata(TmdbSeriesDetails &details, Series &series);
void fillEpisodeFromMetadata(Episode &episode, const TmdbSeriesDetails &details, const Series &series);

} // namespace tarnovelle
