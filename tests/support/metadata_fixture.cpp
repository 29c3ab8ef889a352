/*
 * Serves a metadata service from memory while a fixture lives: the constructor points AppConfig at
 * m_server and registers the genre, picture and search routes, and addMovie and addSeries register
 * a details route for the id they are given. A details answer is kept twice, cut down by hitOf for
 * the search and whole for its own path, so a client can go from title to id to details. The JSON
 * handlers go through scripted, which applies stalls, failures and the key check before an answer
 * is built. They read the fixture's members at request time, so hits, genres and failures can
 * change after the routes exist.
 */
#include "support/metadata_fixture.h"

#include "core/app_config.h"
#include "support/screenshot.h"

#include <QImage>
#include <QLinearGradient>
#include <QPainter>

using json = nlohmann::ordered_json;

namespace testsupport {

namespace {

// Cuts a details answer down to the shape of a search hit. Keys absent from the details stay
// absent from the hit. titleKey and dateKey carry the difference between movies (title,
// release_date) and series (name, first_air_date).
json hitOf(const json &details, const char *titleKey, const char *dateKey)
{
    json hit = json::object();
    for (const char *key : {"id", "overview", "backdrop_path", "poster_path", "vote_average"}) {
        if (details.contains(key))
            hit[key] = details[key];
    }
    if (details.contains(titleKey))
        hit[titleKey] = details[titleKey];
    if (details.contains(dateKey))
        hit[dateKey] = details[dateKey];
    // A hit carries bare ids where the details carry objects: genres 12 Adventure and 18 Drama
    // become genre_ids [12, 18]. Without a genres array the hit still gets an empty list.
    json ids = json::array();
    if (details.contains("genres") && details["genres"].is_array()) {
        for (const json &genre : details["genres"]) {
            if (genre.is_object() && genre.contains("id"))
                ids.push_back(genre["id"]);
        }
    }
    hit["genre_ids"] = ids;
    return hit;
}

// The name a held answer waits under. Holding, releasing and counting must all build it here, or a
// release would miss the waiting answer. Movie and series searches for one title share the name.
QString searchHold(const QString &title)
{
    return QStringLiteral("search ") + title;
}

// Gives an empty string for a missing or non-string value. The contains test has to come first,
// because operator[] on a const json requires the key to exist.
QString textOf(const json &object, const char *key)
{
    return object.contains(key) && object[key].is_string() ? QString::fromStdString(object[key].get<std::string>())
                                                           : QString();
}

// A picture that looks like a still: a dusk sky over a dark horizon with a low sun.
QByteArray picturePng(QSize size, QColor sky)
{
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, 0, size.height());
    gradient.setColorAt(0, sky.darker(250));
    gradient.setColorAt(0.6, sky);
    gradient.setColorAt(1, QColor(20, 16, 24));
    painter.fillRect(image.rect(), gradient);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 214, 140));
    // For 1280x720 the radius is 144 and the centre (853, 432), so the sun reaches down to 576.
    // The horizon starts at 504 and is drawn later, which hides the sun's lower edge.
    const int sun = size.height() / 5;
    painter.drawEllipse(QPoint(size.width() * 2 / 3, size.height() * 3 / 5), sun, sun);
    painter.setBrush(QColor(14, 12, 18));
    painter.drawRect(0, size.height() * 7 / 10, size.width(), size.height());
    // Painting is ended before the image is encoded, so pngOf reads it with no painter active on
    // it.
    painter.end();
    return pngOf(image);
}

} // namespace

// Saves the four shared settings before replacing them, so the destructor can put back what it
// found. Fixtures whose lifetimes overlap must end in reverse order, or the last one to go
// restores another fixture's address.
MetadataFixture::MetadataFixture(const QString &key) : m_key(key)
{
    auto &config = tarnovelle::AppConfig::instance();
    m_previousKey = config.metadataServiceKey;
    m_previousApi = config.metadataApiAddress;
    m_previousImages = config.metadataImageAddress;
    m_previousVideoSite = config.videoSiteAddress;
    config.metadataServiceKey = key;
    config.metadataApiAddress = m_server.baseUrl();
    config.metadataImageAddress = m_server.baseUrl();
    // Trailer links are only checked and handed to the link opener, never fetched.
    config.videoSiteAddress = QStringLiteral("https://www.youtube.com");

    setGenres(json::array({{{"id", 28}, {"name", "Action"}},
                           {{"id", 12}, {"name", "Adventure"}},
                           {{"id", 16}, {"name", "Animation"}},
                           {{"id", 35}, {"name", "Comedy"}},
                           {{"id", 80}, {"name", "Crime"}},
                           {{"id", 18}, {"name", "Drama"}},
                           {{"id", 878}, {"name", "Science Fiction"}}}));
    m_server.on("GET", QStringLiteral("/3/genre/movie/list"), [this](const RecordedRequest &request) {
        return scripted(request, [this] { return jsonResponse(json{{"genres", m_genres}}); });
    });
    // The pictures the sample answers name, in each size the readers ask for.
    const QByteArray backdrop = picturePng(QSize(1280, 720), QColor(196, 92, 60));
    const QByteArray still = picturePng(QSize(300, 169), QColor(70, 110, 190));
    const QByteArray poster = picturePng(QSize(300, 450), QColor(120, 70, 160));
    // Each size returns the same bytes: /t/p/w300/backdrop.png is still the 1280x720 picture.
    // These routes do not pass through scripted, so stall, fail and the key check do not apply to
    // them.
    for (const char *size : {"w300", "w780", "w1280"}) {
        const QString prefix = QStringLiteral("/t/p/") + QLatin1String(size);
        m_server.serveBytes(prefix + QStringLiteral("/backdrop.png"), backdrop, "image/png");
        m_server.serveBytes(prefix + QStringLiteral("/still.png"), still, "image/png");
        m_server.serveBytes(prefix + QStringLiteral("/poster.png"), poster, "image/png");
    }
    installSearch(QStringLiteral("/3/search/movie"), "title");
    installSearch(QStringLiteral("/3/search/tv"), "name");
}

// The body runs before the members are destroyed, so the settings stop naming the loopback address
// while m_server still exists.
MetadataFixture::~MetadataFixture()
{
    auto &config = tarnovelle::AppConfig::instance();
    config.metadataServiceKey = m_previousKey;
    config.metadataApiAddress = m_previousApi;
    config.metadataImageAddress = m_previousImages;
    config.videoSiteAddress = m_previousVideoSite;
}

// Replaces the whole list instead of adding to it. The genre route reads m_genres for each
// request, so the next request sees the new list.
void MetadataFixture::setGenres(json genres)
{
    m_genres = std::move(genres);
}

// Decides in a fixed order: stall, failure, key, answer. A path that is both stalled and failed
// stalls, and shows its failure after unstall. Matching is by path alone, so stalling
// /3/search/movie stops the movie search for every title. The answer is a callback so that it is
// built only once the earlier checks have let the request through.
ScriptedResponse MetadataFixture::scripted(const RecordedRequest &request,
                                           const std::function<ScriptedResponse()> &answer) const
{
    if (m_stalled.contains(request.path)) {
        ScriptedResponse stalled;
        stalled.stall = true;
        return stalled;
    }
    if (m_failed.contains(request.path))
        return jsonResponse(json{{"status_message", "failed"}}, m_failed.value(request.path));
    // Comes after the failures, so a status set with fail is returned whatever key the request
    // carries.
    if (request.query.queryItemValue(QStringLiteral("api_key"), QUrl::FullyDecoded) != m_key)
        return jsonResponse(json{{"status_code", 7}, {"status_message", "Invalid API key"}}, 401);
    return answer();
}

// Registers one search route; the title key "name" selects the series maps and any other key the
// movie maps. Only the resulting bool is captured, so the handler does not depend on the titleKey
// pointer after this call.
void MetadataFixture::installSearch(const QString &path, const char *titleKey)
{
    const bool tv = QLatin1String(titleKey) == QLatin1String("name");
    m_server.on("GET", path, [this, tv](const RecordedRequest &request) {
        // Capturing by reference works here because scripted calls the lambda before it returns.
        return scripted(request, [&] {
            const QString query = request.query.queryItemValue(QStringLiteral("query"), QUrl::FullyDecoded);
            const auto &hits = tv ? m_tvHits : m_movieHits;
            // The lookup compares the whole decoded title and is case-sensitive, so a hit stored
            // under "Far Home" is not found by "far home".
            const auto hit = hits.find(query);
            json results = json::array();
            // A title's own hit wins over the fallback. The fallback is null until
            // answerEveryTitle sets it; before that, an unknown title gets an empty results list
            // and total_results 0.
            const json &fallback = tv ? m_fallbackTvHit : m_fallbackMovieHit;
            if (hit != hits.end())
                results.push_back(hit->second);
            else if (!fallback.is_null())
                results.push_back(fallback);
            ScriptedResponse answer = jsonResponse(json{{"page", 1}, {"results", results}, {"total_results", results.size()}});
            // The results are already composed at this point, so a hit added while the answer is
            // held does not appear in it.
            if (m_heldSearches.contains(query))
                answer.holdUntil = searchHold(query);
            return answer;
        });
    });
}

// The title is unmarked before the waiting answers are released, so a search that arrives
// afterwards is answered at once instead of being held again.
void MetadataFixture::releaseSearch(const QString &title)
{
    m_heldSearches.remove(title);
    m_server.release(searchHold(title));
}

int MetadataFixture::heldSearches(const QString &title) const
{
    return m_server.heldCount(searchHold(title));
}

// The details must hold an integer id, since it forms the route: id 42 is served at /3/movie/42. A
// second movie with the same search title replaces the first one's hit.
void MetadataFixture::addMovie(json details, const QString &searchTitle)
{
    const QString title = searchTitle.isEmpty() ? textOf(details, "title") : searchTitle;
    m_movieHits[title] = hitOf(details, "title", "release_date");
    const QString path = QStringLiteral("/3/movie/%1").arg(details["id"].get<qint64>());
    // The details are captured by value because the handler outlives this call.
    m_server.on("GET", path, [this, details](const RecordedRequest &request) {
        return scripted(request, [&] { return jsonResponse(details); });
    });
}

// Works like addMovie, but the handler also keeps the seasons and adds them to a fresh copy of the
// details for each request, so one request's seasons do not show up in the next answer.
void MetadataFixture::addSeries(json details, std::map<int, json> seasons, const QString &searchTitle)
{
    const QString name = searchTitle.isEmpty() ? textOf(details, "name") : searchTitle;
    m_tvHits[name] = hitOf(details, "name", "first_air_date");
    const QString path = QStringLiteral("/3/tv/%1").arg(details["id"].get<qint64>());
    m_server.on("GET", path, [this, details, seasons](const RecordedRequest &request) {
        return scripted(request, [&] {
            json answer = details;
            const QStringList parts = request.query.queryItemValue(QStringLiteral("append_to_response"), QUrl::FullyDecoded)
                                          .split(QLatin1Char(','));
            // For "credits,season/1,season/3" only the two season parts are acted on. Credits and
            // videos are in the answer if the details hold them, whether or not they were asked
            // for.
            for (const QString &part : parts) {
                if (!part.startsWith(QLatin1String("season/")))
                    continue;
                // Skips the seven characters of "season/", so "season/12" gives 12.
                const int number = part.mid(7).toInt();
                // One failed season fails the whole batch: with season 3 marked, a request for
                // seasons 1 and 3 gets a 500 and no season 1 either.
                if (m_failedSeasons.contains(number))
                    return jsonResponse(json{{"status_message", "failed"}}, 500);
                const auto season = seasons.find(number);
                // The season is stored under the requested part itself, such as "season/1". A
                // season that was not supplied is left out of the answer without an error.
                if (season != seasons.end())
                    answer[part.toStdString()] = season->second;
            }
            return jsonResponse(answer);
        });
    });
}

// Both hits must be taken before the details are moved into addMovie and addSeries. A fallback hit
// keeps the sample's own id and title, so every unknown title leads to the same details route.
void MetadataFixture::answerEveryTitle(json movieDetails, json seriesDetails, std::map<int, json> seasons)
{
    m_fallbackMovieHit = hitOf(movieDetails, "title", "release_date");
    m_fallbackTvHit = hitOf(seriesDetails, "name", "first_air_date");
    addMovie(std::move(movieDetails));
    addSeries(std::move(seriesDetails), std::move(seasons));
}

// Compares the path without the query, so requests to a search route for different titles all
// match; the caller tells them apart by each request's query.
QList<RecordedRequest> MetadataFixture::requestsTo(const QString &path) const
{
    QList<RecordedRequest> matching;
    for (const RecordedRequest &request : m_server.requests()) {
        if (request.path == path)
            matching.append(request);
    }
    return matching;
}

// Holds entries a reader has to choose between: a camera operator among the actors, and a teaser
// listed before the trailer. The picture paths match the routes set up by the constructor.
json MetadataFixture::movieDetails(qint64 id, const QString &title)
{
    return json{
        {"id", id},
        {"title", title.toStdString()},
        {"original_title", title.toStdString()},
        {"overview", "A crew travels far to save what is left of home."},
        {"backdrop_path", "/backdrop.png"},
        {"poster_path", "/poster.png"},
        {"release_date", "2014-11-05"},
        {"vote_average", 8.4},
        {"runtime", 169},
        {"status", "Released"},
        {"tagline", "Mankind was born on Earth."},
        {"revenue", 677471339},
        {"budget", 165000000},
        {"homepage", "https://example.invalid/home"},
        {"imdb_id", "tt0816692"},
        {"genres", json::array({{{"id", 12}, {"name", "Adventure"}}, {{"id", 18}, {"name", "Drama"}},
                                {{"id", 878}, {"name", "Science Fiction"}}})},
        {"production_countries", json::array({{{"iso_3166_1", "US"}, {"name", "United States of America"}}})},
        {"production_companies", json::array({{{"id", 1}, {"name", "Far Pictures"}}})},
        {"credits",
         {{"cast", json::array({{{"name", "Ann Lead"}, {"known_for_department", "Acting"}},
                                {{"name", "Ben Second"}, {"known_for_department", "Acting"}},
                                {{"name", "Cy Camera"}, {"known_for_department", "Camera"}},
                                {{"name", "Di Third"}, {"known_for_department", "Acting"}}})},
          {"crew", json::array({{{"name", "Ed Director"}, {"job", "Director"}},
                                {{"name", "Fay Writer"}, {"job", "Writer"}}})}}},
        {"videos",
         {{"results", json::array({{{"type", "Teaser"}, {"key", "teaser_01"}, {"site", "YouTube"}},
                                   {{"type", "Trailer"}, {"key", "trail-er_1"}, {"site", "YouTube"}}})}}}};
}

// Differs from the movie sample where a reader may stumble: genre 9648 is not in the constructor's
// default genre list, and the trailer names no site.
json MetadataFixture::seriesDetails(qint64 id, const QString &name)
{
    return json{
        {"id", id},
        {"name", name.toStdString()},
        {"original_name", name.toStdString()},
        {"overview", "Two families share one old house by the sea."},
        {"backdrop_path", "/backdrop.png"},
        {"poster_path", "/poster.png"},
        {"first_air_date", "2019-03-01"},
        {"vote_average", 7.6},
        {"genres", json::array({{{"id", 18}, {"name", "Drama"}}, {{"id", 9648}, {"name", "Mystery"}}})},
        {"credits",
         {{"cast", json::array({{{"name", "Gil Actor"}, {"known_for_department", "Acting"}},
                                {{"name", "Hal Actor"}, {"known_for_department", "Acting"}}})},
          {"crew", json::array({{{"name", "Ivy Director"}, {"job", "Director"}}})}}},
        {"videos", {{"results", json::array({{{"type", "Trailer"}, {"key", "series_trailer"}}})}}}};
}

// Episodes count from 1, and with 0 episodes the list is an empty array, not null.
json MetadataFixture::season(int number, int episodes)
{
    json list = json::array();
    for (int e = 1; e <= episodes; ++e) {
        // Values follow the episode number so that episodes can be told apart: episode 3 airs on
        // 2019-03-03 and runs 43 minutes, episode 12 on 2019-03-12. The day is real only up to 31
        // episodes.
        list.push_back({{"name", "Chapter " + std::to_string(e)},
                        {"overview", "Season " + std::to_string(number) + ", chapter " + std::to_string(e) + "."},
                        {"air_date", "2019-03-" + std::string(e < 10 ? "0" : "") + std::to_string(e)},
                        {"episode_number", e},
                        {"season_number", number},
                        {"runtime", 40 + e},
                        {"still_path", "/still.png"},
                        {"vote_average", 8}});
    }
    return json{{"season_number", number}, {"episodes", list}};
}

} // namespace testsupport
