/*
 * Asks the panel about a movie, reads its JSON answer into a PanelMovieInfo and lays such a record
 * over the metadata service's. fetchMovieInfo makes the call and hands the text to
 * parsePanelMovieInfo, through a helper that is told the size of the answer; the movie page then
 * calls mergeMovieMetadata with the result. The merge relies on optional fields: an absent one
 * leaves the other record's value alone.
 */
#include "vod/panel_movie_info.h"

#include "catalog/api_client.h"
#include "catalog/json_text.h"
#include "core/run_in_background.h"
#include "vod/logging.h"
#include "vod/answer_members.h"
#include "vod/metadata_client.h"

#include <cmath>
#include <utility>

namespace tarnovelle {

using answer::Json;

namespace {

// The panel's rating text: a number, blanks around it allowed.
std::optional<double> ratingNumber(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    const std::optional<double> number = numberInText(text->toStdString());
    // A parsed value that is infinite or NaN counts as no rating.
    return number && std::isfinite(*number) ? number : std::nullopt;
}

} // namespace

bool parsePanelMovieInfo(PanelMovieInfo &record, const QString &text)
{
    const std::optional<Json> decoded = answer::decodeObject(text);
    if (!decoded)
        return false;
    const Json *info = answer::object(*decoded, "info");
    // An object without `info` is still readable: the result is true and the record stays as it
    // came in.
    if (!info)
        return true;
    record.poster = answer::text(*info, "movie_image");
    if (const auto key = answer::text(*info, "youtube_trailer"))
        record.trailer = trailerWatchLink(*key);
    record.releaseDate = answer::text(*info, "releaseDate");
    record.directors = answer::text(*info, "director");
    record.actors = answer::text(*info, "actors");
    record.cast = answer::text(*info, "cast");
    record.overview = answer::text(*info, "description");
    // The plot is only a fallback for a missing description.
    if (!record.overview)
        record.overview = answer::text(*info, "plot");
    record.country = answer::text(*info, "country");
    record.genres = answer::text(*info, "genre");
    // Only the first entry is looked at; when it is no string or is empty, later ones are not
    // tried.
    if (const Json *backdrops = answer::array(*info, "backdrop_path"); backdrops && !backdrops->empty()
                                                                        && backdrops->front().is_string()) {
        const QString first = QString::fromStdString(backdrops->front().get<std::string>());
        if (!first.isEmpty())
            record.backdrop = first;
    }
    record.voteAverage = ratingNumber(answer::text(*info, "rating"));
    record.status = answer::text(*info, "status");
    record.runtime = answer::integer(*info, "runtime");
    return true;
}

QCoro::Task<PanelMovieInfo> fetchMovieInfo(MoviePtr movie, Account account, RequestOwner owner)
{
    PanelMovieInfo record;
    if (!movie || account.isTarnovelle())
        co_return record;
    nlohmann::ordered_json parameters{{"action", "get_movie_info"}, {"stream_id", movie->stream_id}};
    const ApiResponse response = co_await callPlayerApi(std::move(parameters), std::move(account), true, 20, {}, std::move(owner));
    if (response.statusCode != 200 || !response.body)
        co_return record;
    // Named, not a temporary inside the co_await: GCC 12 destroys such temporaries twice.
    const AnswerBody body = *response.body;
    // The lambda owns a copy of the body and fills a record of its own, so it needs no local of
    // this coroutine while it runs.
    auto read = [body] {
        PanelMovieInfo parsed;
        const bool readable = parsePanelMovieInfo(parsed, body);
        return std::make_pair(readable, std::move(parsed));
    };
    QCoro::Task<std::pair<bool, PanelMovieInfo>> reading = readInBackgroundWhenLarge(body.bytes().size(), std::move(read));
    std::pair<bool, PanelMovieInfo> outcome = co_await std::move(reading);
    record = std::move(outcome.second);
    if (!outcome.first) {
        // An unreadable answer tells nothing about the date: the stored one stays.
        qCWarning(lcVod) << "movie info of the panel is no JSON object";
        co_return PanelMovieInfo{};
    }
    // A readable answer without a date clears the movie's stored one, as the value is copied
    // whether or not it is there.
    movie->releaseDate = record.releaseDate;
    co_return record;
}

// The argument itself is changed and returned by reference. Poster, release date, overview,
// genres, backdrop and vote average take no part in the merge.
TmdbMovieDetails &mergeMovieMetadata(TmdbMovieDetails &metadata, const PanelMovieInfo &panel)
{
    // Overwrites only where the panel has a value: panel 95 over service 97 gives 95, while an
    // empty panel runtime leaves 97.
    auto take = [](auto &into, const auto &from) {
        if (from)
            into = from;
    };
    take(metadata.runtime, panel.runtime);
    take(metadata.status, panel.status);
    take(metadata.trailer, panel.trailer);
    take(metadata.directors, panel.directors);
    take(metadata.actors, panel.actors);
    take(metadata.cast, panel.cast);
    take(metadata.country, panel.country);
    take(metadata.tagline, panel.tagline);
    take(metadata.revenue, panel.revenue);
    take(metadata.productionCompany, panel.productionCompany);
    take(metadata.originalTitle, panel.originalTitle);
    take(metadata.homepage, panel.homepage);
    take(metadata.budget, panel.budget);
    take(metadata.imdbId, panel.imdbId);
    return metadata;
}

} // namespace tarnovelle
