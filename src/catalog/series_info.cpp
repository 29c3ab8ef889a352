/*
 * Asks the panel for one series' seasons and episodes, turns the answer into shared episode
 * objects and keeps them on the series record. fetchSeriesInfo takes the info already kept there,
 * or sends a request, has parseSeriesInfo read the body and stores the result. For each episode
 * object parseEpisode fills the fields and then builds the playable stream from them. Cached and
 * fresh info both pass through settleLastWatched, which picks the season and episode to go on
 * with.
 */
#include "catalog/series_info.h"

#include "catalog/api_client.h"
#include "catalog/json_text.h"
#include "catalog/logging.h"
#include "catalog/url_encoding.h"
#include "core/run_in_background.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

namespace tarnovelle {

using json = nlohmann::ordered_json;

namespace {

// Panels differ in the kinds they send: ratings as numbers or texts, numbers as texts, empty
// "info" lists. A value of another kind than expected reads as absent, never as a failure.
std::optional<double> numberOf(const json *value)
{
    const std::optional<double> number = value ? numberOrNumericText(*value) : std::nullopt;
    return number && std::isfinite(*number) ? number : std::nullopt;
}

std::optional<qint64> wholeNumberOf(const json *value)
{
    if (value && value->is_number_integer())
        return value->get<qint64>();
    const std::optional<double> number = numberOf(value);
    // The limit lies just under 2^53 (about 9.007e15), where each whole double is still exact and
    // the cast to qint64 cannot overflow. So 3.0 gives 3, while 3.5 and 1e16 give no value.
    if (!number || *number != std::trunc(*number) || std::abs(*number) > 9.0e15)
        return std::nullopt;
    return qint64(*number);
}

std::optional<QString> textOf(const json *value)
{
    if (!value || !value->is_string())
        return std::nullopt;
    return QString::fromStdString(value->get<std::string>());
}

std::optional<QString> nonEmptyTextOf(const json *value)
{
    std::optional<QString> text = textOf(value);
    if (text && text->isEmpty())
        return std::nullopt;
    return text;
}

// An id sent as a text or as a whole number, as text.
std::optional<QString> idTextOf(const json *value)
{
    if (value && value->is_number_integer())
        return QString::number(value->get<qint64>());
    return nonEmptyTextOf(value);
}

// A season key: a decimal integer, else season 1.
qint64 seasonOfKey(const std::string &key)
{
    qint64 season = 0;
    const char *first = key.data();
    const char *last = key.data() + key.size();
    const auto [end, error] = std::from_chars(first, last, season);
    // The whole key must be used up: "02" gives 2, while "2a", "+2", an empty key and one too
    // large for qint64 give 1.
    return error == std::errc() && end == last && first != last ? season : 1;
}

} // namespace

EpisodeStream::EpisodeStream(QString list_id_, QString name_, QString url_)
    : CatalogItem(std::move(list_id_), 0, std::move(name_), std::move(url_), std::nullopt, 0, std::nullopt)
{
}

SeriesInfoPtr emptySeriesInfo()
{
    return std::make_shared<SeriesInfo>();
}

std::vector<EpisodePtr> episodesOfSeason(const SeriesInfo &info, qint64 season)
{
    std::vector<EpisodePtr> out;
    // Pointers are copied, not episodes, so the result points at the same objects as the info. An
    // episode without a season equals no number and is left out.
    std::copy_if(info.episodes.begin(), info.episodes.end(), std::back_inserter(out),
                 [season](const EpisodePtr &e) { return e && e->season == season; });
    return out;
}

QString panelEpisodeAddress(const Account &account, const QString &id, const QString &extension)
{
    QString base = account.dns.value_or(QString()).trimmed();
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    if (base.isEmpty() || id.isEmpty())
        return QString();
    // Id and extension are encoded apart so that the dot between them stays a dot: id 12 with
    // extension mp4 ends in "12.mp4", without an extension in plain "12".
    QString file = encodePathSegment(id);
    if (!extension.isEmpty())
        file += QLatin1Char('.') + encodePathSegment(extension);
    return base + QStringLiteral("/series/") + encodePathSegment(account.username) + QLatin1Char('/')
        + encodePathSegment(account.password) + QLatin1Char('/') + file;
}

void parseEpisode(Episode &episode, const json &object, const Account &account)
{
    if (const std::optional<QString> direct = nonEmptyTextOf(jsonMember(object, "direct_source"))) {
        episode.url = *direct;
    } else {
        // Extension and id glued together name nothing that plays; the panel's series path does.
        episode.url = panelEpisodeAddress(account, idTextOf(jsonMember(object, "id")).value_or(QString()),
                                          textOf(jsonMember(object, "container_extension")).value_or(QString()));
    }
    episode.episodeNumber = wholeNumberOf(jsonMember(object, "episode_num"));
    episode.title = nonEmptyTextOf(jsonMember(object, "title"));
    // The season is the episode's own member, not the map key, so it can differ from what
    // parseSeriesInfo puts in the seasons list, or be absent.
    episode.season = wholeNumberOf(jsonMember(object, "season"));

    if (const json *info = jsonMember(object, "info"); info && info->is_object()) {
        episode.airDate = nonEmptyTextOf(jsonMember(*info, "air_date"));
        // Halved to fit the five-point field: 8.4 is kept as 4.2.
        if (const std::optional<double> rating = numberOf(jsonMember(*info, "rating")))
            episode.rating = *rating / 2;
        episode.plot = nonEmptyTextOf(jsonMember(*info, "plot"));
        episode.image = nonEmptyTextOf(jsonMember(*info, "movie_image"));
        // Integer division drops the odd seconds: 3599 seconds are 59 minutes, 45 seconds are 0.
        if (const std::optional<qint64> seconds = wholeNumberOf(jsonMember(*info, "duration_secs")))
            episode.durationMinutes = *seconds / 60;
    }

    // Built last, because the name needs the title and number read above and the stream needs the
    // final address.
    QString name;
    if (episode.title)
        name = *episode.title;
    else if (episode.episodeNumber)
        name = QStringLiteral("Episode ") + QString::number(*episode.episodeNumber);
    else
        name = QStringLiteral("Episode");
    episode.stream = std::make_shared<EpisodeStream>(account.list_id, std::move(name), episode.url);
}

void parseSeriesInfo(SeriesInfo &info, const QByteArray &text, const Account &account)
{
    // Cleared before anything can return, so a reused info does not mix two answers and the early
    // returns below leave it empty.
    info.episodes.clear();
    info.seasons.clear();
    const json answer = parseJsonText(std::string_view(text.constData(), std::size_t(text.size())));
    if (!answer.is_object()) {
        qCWarning(lcCatalog) << "series info: the answer is not a JSON object";
        return;
    }
    const json *episodes = jsonMember(answer, "episodes");
    if (!episodes)
        return;
    if (!episodes->is_object()) {
        qCWarning(lcCatalog) << "series info: \"episodes\" is not an object";
        return;
    }
    for (const auto &[key, list] : episodes->items()) {
        // The season is recorded before its list is looked at, so a key whose value is no array,
        // or an empty one, still counts as a season.
        info.seasons.push_back(seasonOfKey(key));
        if (!list.is_array())
            continue;
        for (const json &object : list) {
            if (!object.is_object())
                continue;
            auto episode = std::make_shared<Episode>();
            parseEpisode(*episode, object, account);
            info.episodes.push_back(std::move(episode));
        }
    }
}

namespace {

// The first season and the first episode's number when the series records no last episode
// that the info knows; else the recorded episode gets the series' progress.
void settleLastWatched(Series &series, const SeriesInfo &info, bool checkRecorded)
{
    // Without a season or an episode there is nothing to settle, and the front() calls below would
    // be undefined on an empty list.
    if (info.seasons.empty() || info.episodes.empty()) {
        return;
    }
    const bool recordedKnown = series.lastSeasonWatched != -1
        && std::find(info.seasons.begin(), info.seasons.end(), series.lastSeasonWatched) != info.seasons.end();
    // With info from the cache a recorded season is left alone, even one the info lacks, and no
    // stream gets progress.
    if (!checkRecorded) {
        if (series.lastSeasonWatched == -1) {
            series.lastSeasonWatched = info.seasons.front();
            series.lastEpisodeWatched = info.episodes.front()->episodeNumber.value_or(1);
        }
        return;
    }
    if (!recordedKnown) {
        series.lastSeasonWatched = info.seasons.front();
        series.lastEpisodeWatched = info.episodes.front()->episodeNumber.value_or(1);
        return;
    }
    for (const EpisodePtr &episode : info.episodes) {
        if (episode->season == series.lastSeasonWatched && episode->episodeNumber == series.lastEpisodeWatched) {
            setWatchProgress(*episode->stream, series.continueToWatch);
            break;
        }
    }
}

} // namespace

// The series pointer and the account are taken by value, so the coroutine's own frame keeps them
// alive while it waits.
QCoro::Task<SeriesInfoPtr> fetchSeriesInfo(SeriesPtr series, Account account, RequestOwner owner)
{
    if (series->seriesInfo) {
        SeriesInfoPtr cached = series->seriesInfo;
        settleLastWatched(*series, *cached, /*checkRecorded=*/false);
        co_return cached;
    }
    json parameters{{"action", "get_series_info"}, {"series_id", series->stream_id}};
    const ApiResponse response = co_await callPlayerApi(std::move(parameters), account, true, 20, {}, std::move(owner));
    // Returning before the cache is written lets the next call ask again.
    if (response.statusCode != 200 || !response.body)
        co_return response.messageShown ? SeriesInfoPtr() : emptySeriesInfo();

    // Named, not a temporary inside the co_await: GCC 12 destroys such temporaries twice.
    const QByteArray body = response.body->bytes();
    // The lambda owns copies of the body and the account and fills a new info, so it can run on
    // another thread; the series is written only after the wait.
    auto read = [body, account] {
        auto parsed = std::make_shared<SeriesInfo>();
        parseSeriesInfo(*parsed, body, account);
        return parsed;
    };
    QCoro::Task<SeriesInfoPtr> reading = readInBackgroundWhenLarge(body.size(), std::move(read));
    SeriesInfoPtr info = co_await std::move(reading);
    series->seriesInfo = info;
    settleLastWatched(*series, *info, /*checkRecorded=*/true);
    co_return info;
}

} // namespace tarnovelle
