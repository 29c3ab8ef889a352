/*
 * Builds one TmdbSeriesDetails from several service answers and then reconciles it with the
 * panel's Series. fetchSeriesMetadata settles the id, by title search if need be, asks for the
 * seasons in batches through seriesDetailsAddress, folds the answers into one JSON object and
 * parses that object once. mergeSeriesMetadata is the later step: it changes both the details and
 * the episodes held by the series, so the series info has to be in place before it runs.
 * fillEpisodeFromMetadata does the same filling for a single episode.
 */
#include "vod/series_metadata.h"

#include "core/app_config.h"
#include "vod/metadata_client.h"

#include <map>
#include <string>
#include <unordered_map>
#include <utility>

namespace tarnovelle {

using answer::Json;

namespace {

// A panel text that is present and not empty.
std::optional<QString> present(const std::optional<QString> &value)
{
    return value && !value->isEmpty() ? value : std::nullopt;
}

} // namespace

// For seasons 1 and 2 the appended value is "credits,videos,season/1,season/2". The service
// answers each appended part under a member of that same name, which is what
// parseTmdbSeriesDetails looks for.
std::optional<QString> seriesDetailsAddress(qint64 id, const QString &language, const std::vector<qint64> &seasons)
{
    if (id < 0)
        return std::nullopt;
    QString appended = QStringLiteral("credits,videos");
    for (qint64 season : seasons)
        appended += QStringLiteral(",season/") + QString::number(season);
    return metadataAddress(QStringLiteral("/3/tv/") + QString::number(id),
                           {{QStringLiteral("language"), language},
                            {QStringLiteral("api_key"), AppConfig::instance().metadataServiceKey},
                            {QStringLiteral("append_to_response"), appended, true}});
}

void parseTmdbEpisode(TmdbEpisode &record, const Json &episode)
{
    record.title = answer::text(episode, "name");
    record.plot = answer::text(episode, "overview");
    record.airDate = answer::anyText(episode, "air_date");
    record.episodeNumber = answer::integer(episode, "episode_number");
    record.season = answer::integer(episode, "season_number");
    record.durationMinutes = answer::integer(episode, "runtime");
    record.image = metadataImage(episode, "still_path", "w300");
    record.rating = answer::number(episode, "vote_average");
}

void parseTmdbSeriesDetails(TmdbSeriesDetails &record, const Json &answer)
{
    // Episodes are appended below, so a record parsed twice would otherwise hold them twice.
    // Genres, actors and directors, by contrast, keep their earlier value when the answer has
    // none.
    record.episodes.clear();
    record.backdrop = metadataImage(answer, "backdrop_path", "w1280");
    record.firstAirDate = answer::text(answer, "first_air_date");
    if (const Json *genres = answer::array(answer, "genres"))
        record.genres = joinNameList(namesOfEntries(*genres));
    record.originalName = answer::text(answer, "original_name");
    record.overview = answer::text(answer, "overview");
    record.rating = answer::number(answer, "vote_average");
    if (const Json *credits = answer::object(answer, "credits")) {
        const TmdbCredits people = parseTmdbCredits(*credits);
        if (people.actors)
            record.actors = people.actors;
        if (people.directors)
            record.directors = people.directors;
    }
    record.trailer = trailerFromVideos(answer);
    // items() also walks arrays and single values, whose keys are no member names, so only an
    // object may go on.
    if (!answer.is_object())
        return;
    for (const auto &[key, value] : answer.items()) {
        // rfind with position 0 tests the start of the key only: "season/2" passes, "seasons" does
        // not.
        if (key.rfind("season/", 0) != 0)
            continue;
        const Json *episodes = answer::array(value, "episodes");
        if (!episodes)
            continue;
        for (const Json &entry : *episodes) {
            // One malformed entry costs only itself; the rest of the season is still read.
            if (!entry.is_object())
                continue;
            TmdbEpisode episode;
            parseTmdbEpisode(episode, entry);
            record.episodes.push_back(std::move(episode));
        }
    }
}

// The arguments are taken by value because the coroutine goes on using them after each co_await,
// when the caller's own objects may be gone.
QCoro::Task<TmdbSeriesDetails> fetchSeriesMetadata(std::optional<QString> language, std::vector<qint64> seasons,
                                                   QString title, std::optional<qint64> id, RequestOwner owner)
{
    if (!metadataLookupsEnabled() || title.isEmpty())
        co_return TmdbSeriesDetails{};
    const QString lang = metadataLanguage(language);
    // A negative id counts as none given, which sends the series to the title search instead of
    // ending the lookup.
    if (id && *id < 0)
        id.reset();
    if (!id) {
        if (const auto address = metadataSearchAddress(ContentType::series, lang, cleanTitleForLookup(title))) {
            const std::optional<Json> decoded = co_await fetchMetadataAnswer(*address, owner);
            if (decoded)
                id = parseTmdbSearchResult(*decoded, {}).id;
        }
        if (!id || *id < 0)
            co_return TmdbSeriesDetails{};
    }

    std::optional<Json> merged;
    // Where each key of the merged answer lies: an answer may hold many thousand members.
    std::unordered_map<std::string, std::size_t> mergedAt;
    // With 20 seasons the batches are positions 0 to 15 and 16 to 19. With no seasons the body
    // does not run, merged stays unset and the empty record is returned.
    for (std::size_t start = 0; start < seasons.size(); start += kSeasonsPerDetailsRequest) {
        const std::size_t end = std::min(seasons.size(), start + std::size_t(kSeasonsPerDetailsRequest));
        const std::vector<qint64> batch(seasons.begin() + qsizetype(start), seasons.begin() + qsizetype(end));
        const auto address = seriesDetailsAddress(*id, lang, batch);
        if (!address)
            break;
        std::optional<Json> decoded = co_await fetchMetadataAnswer(*address, owner);
        if (!decoded)
            continue;
        // The first answer that arrives becomes the base, whichever batch it belongs to, so a
        // failed first batch does not lose the later ones.
        if (!merged) {
            merged = std::move(decoded);
            auto &members = merged->get_ref<Json::object_t &>();
            // Positions are kept rather than pointers, because appending members may move them all
            // in memory. They stay right as long as nothing is erased from merged. The position
            // goes through begin() since the object's own brackets look up a key.
            for (std::size_t i = 0; i < members.size(); ++i)
                mergedAt.emplace(members.begin()[std::ptrdiff_t(i)].first, i);
            continue;
        }
        // A later answer repeats the series' own values and adds its own seasons.
        auto &members = merged->get_ref<Json::object_t &>();
        for (auto &[key, value] : decoded->get_ref<Json::object_t &>()) {
            // members.size() is the position the new member is about to take, so it must be read
            // before the append. With 20 members, a new "season/17" is recorded at 20 and lands
            // there; a known key leaves the index untouched and yields its old position.
            const auto [at, added] = mergedAt.try_emplace(key, members.size());
            if (added)
                members.emplace_back(key, std::move(value));
            else
                members.begin()[std::ptrdiff_t(at->second)].second = std::move(value);
        }
    }
    TmdbSeriesDetails details;
    if (merged)
        parseTmdbSeriesDetails(details, *merged);
    co_return details;
}

namespace {

// Fills only fields that are unset; an empty text already in the episode counts as set and stays.
void fillEpisode(Episode &episode, const TmdbEpisode &metadata, const Series &series)
{
    if (!episode.title)
        episode.title = metadata.title;
    // Comes after the title is filled, so that a title from the metadata reaches the stream too.
    // The stream's earlier name is replaced even when the title was the panel's own.
    if (episode.title && episode.stream)
        episode.stream->name = *episode.title;
    if (!episode.plot)
        episode.plot = metadata.plot;
    // Without a still of its own the episode shows the series' backdrop.
    if (!episode.image)
        episode.image = metadata.image ? metadata.image : series.backdropPath;
    if (!episode.airDate)
        episode.airDate = metadata.airDate;
    // The service rates out of ten and the episode gets half of that: 8.4 becomes 4.2.
    if (!episode.rating && metadata.rating)
        episode.rating = *metadata.rating / 2;
    if (!episode.durationMinutes)
        episode.durationMinutes = metadata.durationMinutes;
}

} // namespace

// A plain scan, meant for one episode; the first match wins and without a match the episode stays
// as it is. Two unset optionals compare equal, so an episode lacking a number matches an entry
// lacking the same one.
void fillEpisodeFromMetadata(Episode &episode, const TmdbSeriesDetails &details, const Series &series)
{
    const auto found = std::find_if(details.episodes.begin(), details.episodes.end(), [&](const TmdbEpisode &e) {
        return e.season == episode.season && e.episodeNumber == episode.episodeNumber;
    });
    if (found != details.episodes.end())
        fillEpisode(episode, *found, series);
}

TmdbSeriesDetails &mergeSeriesMetadata(TmdbSeriesDetails &details, Series &series)
{
    // An unset or empty panel text leaves the service's value standing.
    auto take = [](std::optional<QString> &into, const std::optional<QString> &from) {
        if (auto value = present(from))
            into = value;
    };
    take(details.backdrop, series.backdropPath);
    take(details.firstAirDate, series.releaseDate);
    take(details.genres, series.genres);
    take(details.overview, series.overview);
    take(details.cast, series.cast);
    take(details.directors, series.director);
    // The panel's trailer is a video key or a watch link; one that fails the link rule counts
    // as absent.
    if (const auto trailer = present(series.youtubeTrailer)) {
        // When no link can be made, the trailer found by the service remains.
        if (auto link = trailerWatchLink(*trailer))
            details.trailer = link;
    }
    // Assigned without a check, unlike the texts above, so the service's ten-point value does not
    // survive the merge.
    details.rating = series.rating;
    if (series.seriesInfo && !details.episodes.empty()) {
        // The first metadata episode of each season and number, found by a lookup rather than
        // a scan per episode: both lists may run to many thousands.
        std::map<std::pair<std::optional<qint64>, std::optional<qint64>>, const TmdbEpisode *> byNumber;
        // emplace leaves an existing key alone, which is what makes the first of two equal entries
        // win. The stored pointers hold because details.episodes is not changed while the map is
        // in use.
        for (const TmdbEpisode &metadata : details.episodes)
            byNumber.emplace(std::make_pair(metadata.season, metadata.episodeNumber), &metadata);
        for (const EpisodePtr &episode : series.seriesInfo->episodes) {
            if (!episode)
                continue;
            const auto found = byNumber.find(std::make_pair(episode->season, episode->episodeNumber));
            if (found != byNumber.end())
                fillEpisode(*episode, *found->second, series);
        }
    }
    return details;
}

} // namespace tarnovelle
