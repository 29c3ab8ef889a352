/*
 * Looks up films and series at the metadata service and turns the JSON answers into records. A
 * lookup cleans the catalogue title, builds a request address from the configuration, fetches and
 * decodes the answer, and passes it to a reader that copies the wanted members. A movie lookup
 * takes two requests when no id is given: a search for the id, then the details. Searches also
 * need the process-wide genre list, which is loaded before the first of them. Failures end as an
 * empty record or as nothing, so callers need no error path.
 */
#include "vod/metadata_client.h"

#include "core/app_config.h"
#include "core/run_in_background.h"
#include "vod/logging.h"

#include <QLocale>
#include <QRegularExpression>
#include <QUrl>
#include <QUrlQuery>

#include <algorithm>
#include <unordered_map>

namespace tarnovelle {

using answer::Json;

namespace {

// The service's lists and titles follow ECMAScript regular expressions. QRegularExpression
// (PCRE2) reads \s, \w, \b and "." differently, so the classes are spelled out: ECMAScript's
// white space and line terminators (its \s, and what its trim() removes), its ASCII word
// characters, and its "." that stops at every line terminator.
#define JS_SPACE "[\\t\\n\\x{0B}\\f\\r \\x{A0}\\x{1680}\\x{2000}-\\x{200A}\\x{2028}\\x{2029}\\x{202F}\\x{205F}\\x{3000}\\x{FEFF}]"
#define JS_WORD "[A-Za-z0-9_]"
#define JS_NON_WORD "[^A-Za-z0-9_]"
#define JS_ANY "[^\\n\\r\\x{2028}\\x{2029}]"

// One clean-up step: what matches the expression is replaced by the text, and an empty text joins
// what stood on both sides.
struct Replacement {
    QRegularExpression expression;
    QString with;
};

// The steps run in list order, each on the result of the one before. The year step precedes the
// bracket step, which removes everything from the first "(" to the last ")" of a line. The step
// for doubled blanks must stay last, because the earlier ones leave blanks behind.
const std::vector<Replacement> &titleReplacements()
{
    // The tag lists start with an optional look-ahead, "(?!\d|\s)?", in their ECMAScript form;
    // an optional assertion never constrains a match, so it is left out here.
    static const std::vector<Replacement> replacements{
        {QRegularExpression(QStringLiteral("(\\(" JS_NON_WORD "?|-" JS_NON_WORD "?)[0-9]{4}(" JS_NON_WORD "?" JS_SPACE "?)")),
         QStringLiteral(" ")},
        {QRegularExpression(QStringLiteral("(?<!" JS_WORD ")(uhd|qhd|fhd|hd|sd)(?!" JS_WORD ")")), QStringLiteral(" ")},
        {QRegularExpression(QStringLiteral("\\(" JS_ANY "*\\)")), QString()},
        {QRegularExpression(QStringLiteral(
             "(full" JS_NON_WORD "*hd|\\x{1DA0}\\x{02B0}\\x{1D48}|superhd|4k|h264|h265|x264|x265|raw|web|hevc|dtt|"
             "[0-9][0-9]" JS_NON_WORD "*fps|mbr|bis|bluray|dvd|(1080|720|480)" JS_WORD "?)")),
         QStringLiteral(" ")},
        {QRegularExpression(
             QStringLiteral("(locals|latino|bkp|backup|standard|garantiti|standard|east|pacifica|vip)")),
         QStringLiteral(" ")},
        {QRegularExpression(QStringLiteral(JS_SPACE JS_SPACE "+")), QStringLiteral(" ")},
    };
    return replacements;
}

bool isJsSpace(QChar c)
{
    static const QRegularExpression space(QStringLiteral("^" JS_SPACE "$"));
    return space.match(QString(c)).hasMatch();
}

// ECMAScript's trim(): QString::trimmed keeps U+FEFF and removes U+0085, which trim() does not.
QString trimLikeEcmaScript(const QString &text)
{
    // The range from start up to, but not including, end is what remains. Both loops stop when the
    // two meet, so a text of blanks only gives an empty result.
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && isJsSpace(text.at(start)))
        ++start;
    while (end > start && isJsSpace(text.at(end - 1)))
        --end;
    return text.mid(start, end - start);
}

#undef JS_SPACE
#undef JS_WORD
#undef JS_NON_WORD
#undef JS_ANY

// The path without trailing slashes, so that a path starting with "/" can be appended: "/tmdb/"
// becomes "/tmdb", and "/" becomes empty.
QString serviceBasePath(const QUrl &url)
{
    QString path = url.path();
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

// The host is tested as well because a QUrl can be valid without one, for instance when it holds
// only a path.
bool isWebAddress(const QUrl &url)
{
    return url.isValid() && !url.host().isEmpty()
           && (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"));
}

const QRegularExpression &videoKeyPattern()
{
    // Anchored as a whole: "$" alone would also match before a final newline.
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z0-9_-]+")));
    return pattern;
}

// Fields 1 to 6 of a search hit or of a details answer's top level.
void readSearchFields(TmdbSearchResult &record, const Json &object)
{
    record.backdrop = metadataImage(object, "backdrop_path", "w1280");
    record.overview = answer::text(object, "overview");
    record.poster = metadataImage(object, "poster_path", "w780");
    // TV hits carry their date as first_air_date.
    record.releaseDate = answer::text(object, "release_date");
    if (!record.releaseDate)
        record.releaseDate = answer::text(object, "first_air_date");
    record.voteAverage = answer::number(object, "vote_average");
    record.id = answer::integer(object, "id");
}

// The `name` of the first entry of an array member, taken as it stands.
std::optional<QString> firstEntryName(const Json &object, const char *key)
{
    const Json *entries = answer::array(object, key);
    // An empty array must be ruled out first, since front() needs at least one entry.
    if (!entries || entries->empty())
        return std::nullopt;
    return answer::anyText(entries->front(), "name");
}

// The names of the array's entries for which `keep` holds.
template<typename Keep>
QStringList entryNames(const Json &entries, Keep keep)
{
    QStringList names;
    for (const Json &entry : entries) {
        // The object test comes before `keep`, so the conditions passed in can read members
        // without testing the entry themselves.
        if (!entry.is_object() || !keep(entry))
            continue;
        // An entry without a usable name is skipped and leaves no gap in the list.
        if (auto name = answer::anyText(entry, "name"))
            names.append(*name);
    }
    return names;
}

} // namespace

// The parameters are taken by value because the coroutine suspends while it waits, and a reference
// to a caller's temporary could be dangling by the time it resumes.
QCoro::Task<std::optional<Json>> fetchMetadataAnswer(QString address, RequestOwner owner)
{
    const ApiResponse response = co_await fetchText(address, metadataFetchTimeouts(), {}, std::move(owner));
    if (response.statusCode != 200 || !response.body)
        co_return std::nullopt;
    // Named, not a temporary inside the co_await: GCC 12 destroys such temporaries twice.
    const AnswerBody body = *response.body;
    // The lambda holds its own copy of the body, so the decoding does not depend on this
    // coroutine's local variable.
    auto read = [body] { return answer::decodeObject(body.text()); };
    QCoro::Task<std::optional<Json>> reading = readInBackgroundWhenLarge(body.bytes().size(), std::move(read));
    std::optional<Json> decoded = co_await std::move(reading);
    if (!decoded)
        qCWarning(lcVod).noquote() << "metadata answer is no JSON object:" << redact(address);
    co_return decoded;
}

// The outer optional tells "not loaded yet" from "loaded, but empty". Only the first makes
// searchMetadata load the list. Callers get a reference, so they can also assign to it.
std::optional<std::vector<TmdbGenre>> &metadataGenreList()
{
    static std::optional<std::vector<TmdbGenre>> list;
    return list;
}

FetchTimeouts &metadataFetchTimeouts()
{
    static FetchTimeouts timeouts;
    return timeouts;
}

// Traced for "Heat (1995) fhd": the year step takes "(1995) " and leaves "Heat  fhd", the quality
// step turns "fhd" into a blank, the last step shrinks the run of blanks to one, and the trim
// gives "Heat".
QString cleanTitleForLookup(const QString &title)
{
    QString text = title;
    for (const Replacement &replacement : titleReplacements())
        text.replace(replacement.expression, replacement.with);
    return trimLikeEcmaScript(text);
}

QString metadataLanguage(const std::optional<QString> &language)
{
    // A language that is present but empty also counts as given; only a missing one falls back to
    // the system.
    if (language)
        return *language;
    return QLocale::system().name().section(QLatin1Char('_'), 0, 0);
}

bool metadataLookupsEnabled()
{
    return !AppConfig::instance().metadataServiceKey.isEmpty();
}

std::optional<QString> metadataAddress(const QString &path, const std::vector<QueryPart> &query)
{
    const AppConfig &config = AppConfig::instance();
    if (config.metadataServiceKey.isEmpty())
        return std::nullopt;
    // The key is a secret: whatever prints an address later shows "***" in its place.
    registerSecret(config.metadataServiceKey);
    // The address is checked before a path is added, so a missing or malformed setting is reported
    // here and no request is built from it.
    QUrl url(config.metadataApiAddress);
    if (!isWebAddress(url)) {
        reportMissingConfig("metadataApiAddress", "Movie and series details");
        return std::nullopt;
    }
    // A base path in the configured address is kept: with "/tmdb/" configured, "/3/search/tv"
    // becomes "/tmdb/3/search/tv".
    url.setPath(serviceBasePath(url) + path);
    QStringList items;
    // Encoding the values one by one keeps a "&" or "=" inside a title from splitting the query:
    // "Tom & Jerry" becomes "Tom%20%26%20Jerry". A verbatim "credits,videos" keeps its comma,
    // which would otherwise become "%2C".
    for (const QueryPart &part : query) {
        // QUrlQuery would leave "+" as it stands, which the service reads as a blank.
        const QString value = part.verbatim ? part.value : QString::fromLatin1(QUrl::toPercentEncoding(part.value));
        items.append(part.key + QLatin1Char('=') + value);
    }
    url.setQuery(items.join(QLatin1Char('&')));
    return url.toString(QUrl::FullyEncoded);
}

std::optional<QString> metadataSearchAddress(ContentType kind, const QString &language, const QString &query)
{
    // Channels have no search. Of the other kinds, vods go to the movie search and the rest to the
    // TV search.
    if (kind == ContentType::channels)
        return std::nullopt;
    const QString path = kind == ContentType::vods ? QStringLiteral("/3/search/movie") : QStringLiteral("/3/search/tv");
    return metadataAddress(path, {{QStringLiteral("api_key"), AppConfig::instance().metadataServiceKey},
                                  {QStringLiteral("language"), language},
                                  {QStringLiteral("query"), query},
                                  {QStringLiteral("page"), QStringLiteral("1"), true},
                                  {QStringLiteral("include_adult"), QStringLiteral("true"), true}});
}

std::optional<QString> movieDetailsAddress(qint64 id, const QString &language)
{
    if (id < 0)
        return std::nullopt;
    // The credits and videos are requested within the details answer, so parseTmdbMovieDetails
    // finds the cast, crew and trailer without further requests.
    return metadataAddress(QStringLiteral("/3/movie/") + QString::number(id),
                           {{QStringLiteral("language"), language},
                            {QStringLiteral("api_key"), AppConfig::instance().metadataServiceKey},
                            {QStringLiteral("append_to_response"), QStringLiteral("credits,videos"), true}});
}

std::optional<QString> genreListAddress(const QString &language)
{
    return metadataAddress(QStringLiteral("/3/genre/movie/list"),
                           {{QStringLiteral("api_key"), AppConfig::instance().metadataServiceKey},
                            {QStringLiteral("language"), language}});
}

std::optional<QString> metadataImage(const Json &object, const char *key, const char *size)
{
    const auto path = answer::text(object, key);
    if (!path)
        return std::nullopt;
    // Nothing is put between the size and the path, so the path member has to bring its own
    // leading slash.
    return AppConfig::instance().metadataImageAddress + QStringLiteral("/t/p/") + QLatin1String(size) + *path;
}

QStringList namesOfEntries(const Json &entries)
{
    return entryNames(entries, [](const Json &) { return true; });
}

std::optional<QString> joinNameList(QStringList names)
{
    // Four names stay as they are, while five are cut to three. genreNamesForIds already cuts at
    // four.
    if (names.size() > 4)
        names = names.mid(0, 3);
    if (names.isEmpty())
        return std::nullopt;
    return names.join(QStringLiteral(", "));
}

// Accepts a bare key or a full link and rebuilds the link from the configured site in both cases,
// so the result has one form whatever came in.
std::optional<QString> trailerWatchLink(const QString &keyOrLink)
{
    const QUrl site(AppConfig::instance().videoSiteAddress);
    if (!site.isValid() || site.scheme() != QLatin1String("https") || site.host().isEmpty())
        return std::nullopt;
    const QString watchPath = serviceBasePath(site) + QStringLiteral("/watch");

    QString key = keyOrLink;
    // A link contains ":" and "/", which the key pattern does not allow, so the two forms cannot
    // be confused.
    if (!videoKeyPattern().match(key).hasMatch()) {
        const QUrl link(keyOrLink, QUrl::StrictMode);
        // The link must point to the watch page of the same site. Ports are compared as written:
        // QUrl gives -1 for a link without one, so an explicit ":443" does not equal a site
        // address that names no port.
        if (!link.isValid() || link.scheme() != QLatin1String("https")
            || link.host().compare(site.host(), Qt::CaseInsensitive) != 0 || link.port() != site.port()
            || link.path() != watchPath || !link.userInfo().isEmpty())
            return std::nullopt;
        // Without a "v" item the value is empty, which the pattern refuses because it wants at
        // least one character.
        key = QUrlQuery(link).queryItemValue(QStringLiteral("v"), QUrl::FullyDecoded);
        if (!videoKeyPattern().match(key).hasMatch())
            return std::nullopt;
    }
    // Starting from the site and not from the link drops other query items: "v=abc&t=30" comes out
    // as "v=abc".
    QUrl watch = site;
    watch.setPath(watchPath);
    // The key can be added without encoding, since the pattern has limited it to characters that
    // need none in a query.
    watch.setQuery(QStringLiteral("v=") + key);
    watch.setFragment(QString());
    return watch.toString(QUrl::FullyEncoded);
}

std::optional<QString> trailerFromVideos(const Json &answer)
{
    const Json *videos = answer::object(answer, "videos");
    const Json *results = videos ? answer::array(*videos, "results") : nullptr;
    if (!results)
        return std::nullopt;
    // Returns the first match in the answer's order, as a pointer into `answer`, so it must not
    // outlive that. A video without a type compares unequal and is passed over.
    auto firstOfType = [&](const char *type) -> const Json * {
        for (const Json &video : *results) {
            if (video.is_object() && answer::anyText(video, "type") == QLatin1String(type))
                return &video;
        }
        return nullptr;
    };
    // A trailer anywhere in the list wins over a teaser that stands before it.
    const Json *video = firstOfType("Trailer");
    if (!video)
        video = firstOfType("Teaser");
    if (!video)
        return std::nullopt;
    // The choice is final: if the chosen video has no usable key, the result is nothing and no
    // other video is tried.
    const auto key = answer::anyText(*video, "key");
    return key ? trailerWatchLink(*key) : std::nullopt;
}

// The names follow the order of the ids, not that of the genre list. Ids that are no integers or
// have no known genre are skipped.
QStringList genreNamesForIds(const Json *ids, const std::vector<TmdbGenre> &genres)
{
    QStringList names;
    if (!ids || !ids->is_array() || genres.empty())
        return names;
    // The first genre of each id, found by a lookup: the list and the ids may both be long.
    std::unordered_map<qint64, const QString *> nameOf;
    nameOf.reserve(genres.size());
    // emplace leaves an existing entry alone, so the first of two genres with the same id wins.
    // The map points at names inside `genres`, which outlives it.
    for (const TmdbGenre &genre : genres)
        nameOf.emplace(genre.id, &genre.name);
    for (const Json &id : *ids) {
        if (!id.is_number_integer())
            continue;
        const auto genre = nameOf.find(id.get<qint64>());
        if (genre != nameOf.end())
            names.append(*genre->second);
    }
    // Four genre names of a hit become three, unlike the general name-list rule.
    if (names.size() >= 4)
        names = names.mid(0, 3);
    return names;
}

TmdbSearchResult parseTmdbSearchResult(const Json &answer, const std::vector<TmdbGenre> &genres)
{
    TmdbSearchResult result;
    const Json *results = answer::array(answer, "results");
    // Without a usable first hit the record stays empty. Later hits are not tried.
    if (!results || results->empty() || !results->front().is_object())
        return result;
    const Json &hit = results->front();
    readSearchFields(result, hit);
    result.genreNames = genreNamesForIds(answer::array(hit, "genre_ids"), genres);
    if (result.genreNames.size() > 4)
        result.genreNames = result.genreNames.mid(0, 3);
    // The joined text is set only when there are names, so a hit without genres has no value here,
    // not an empty text.
    if (!result.genreNames.isEmpty())
        result.genres = result.genreNames.join(QStringLiteral(", "));
    return result;
}

TmdbCredits parseTmdbCredits(const Json &credits)
{
    TmdbCredits result;
    if (const Json *cast = answer::array(credits, "cast")) {
        result.actors = joinNameList(entryNames(*cast, [](const Json &entry) {
            // Actors are chosen by the department they are known for, so cast members known for
            // other work are left out. An entry without that member compares unequal and is
            // dropped too.
            return answer::anyText(entry, "known_for_department") == QLatin1String("Acting");
        }));
    }
    if (const Json *crew = answer::array(credits, "crew")) {
        // Directors are chosen by their job on this film, not by the department they are known
        // for.
        result.directors = joinNameList(
            entryNames(*crew, [](const Json &entry) { return answer::anyText(entry, "job") == QLatin1String("Director"); }));
    }
    return result;
}

TmdbMovieDetails parseTmdbMovieDetails(const Json &answer)
{
    TmdbMovieDetails details;
    if (!answer.is_object())
        return details;
    // The details record derives from the search record, so one reader fills the shared fields for
    // both.
    readSearchFields(details, answer);
    // A details answer names its genres itself, so the process-wide list is not needed here.
    if (const Json *genres = answer::array(answer, "genres"))
        details.genres = joinNameList(namesOfEntries(*genres));
    details.runtime = answer::integer(answer, "runtime");
    details.status = answer::text(answer, "status");
    details.trailer = trailerFromVideos(answer);
    if (const Json *credits = answer::object(answer, "credits")) {
        const TmdbCredits people = parseTmdbCredits(*credits);
        details.actors = people.actors;
        details.directors = people.directors;
    }
    details.country = firstEntryName(answer, "production_countries");
    details.tagline = answer::text(answer, "tagline");
    details.revenue = answer::integer(answer, "revenue");
    details.productionCompany = firstEntryName(answer, "production_companies");
    details.originalTitle = answer::text(answer, "original_title");
    details.homepage = answer::text(answer, "homepage");
    details.budget = answer::integer(answer, "budget");
    details.imdbId = answer::anyText(answer, "imdb_id");
    return details;
}

TmdbGenreList parseTmdbGenreList(const Json &answer)
{
    TmdbGenreList list;
    const Json *genres = answer::array(answer, "genres");
    if (!genres)
        return list;
    for (const Json &entry : *genres) {
        const auto id = answer::integer(entry, "id");
        const auto name = answer::anyText(entry, "name");
        // A genre needs both its id and its name; half an entry could be neither looked up nor
        // shown.
        if (id && name)
            list.genres.push_back({*id, *name});
    }
    return list;
}

QCoro::Task<void> loadMetadataGenres(std::optional<QString> language)
{
    // With lookups off the list stays unset, not empty, so a search after a key is configured
    // still loads it.
    if (!metadataLookupsEnabled())
        co_return;
    std::vector<TmdbGenre> genres;
    if (const auto address = genreListAddress(metadataLanguage(language))) {
        // The list serves the whole process, so its request carries no owner and is not tied to
        // the page that first needed it.
        const std::optional<Json> decoded = co_await fetchMetadataAnswer(*address);
        if (decoded && answer::array(*decoded, "genres"))
            genres = parseTmdbGenreList(*decoded).genres;
    }
    // Also a failed load is kept, so that later searches do not ask again.
    metadataGenreList() = std::move(genres);
}

QCoro::Task<std::optional<TmdbSearchResult>> searchMetadata(std::optional<QString> language, QString title,
                                                            ContentType kind, RequestOwner owner)
{
    if (!metadataLookupsEnabled() || title.isEmpty() || kind == ContentType::channels)
        co_return std::nullopt;
    const QString query = cleanTitleForLookup(title);
    // The list must be there before the hit is read, because a hit carries genre ids only. Its
    // names are in the language of the first load and are kept for later searches, TV searches
    // included.
    if (!metadataGenreList())
        co_await loadMetadataGenres(language);
    const auto address = metadataSearchAddress(kind, metadataLanguage(language), query);
    if (!address)
        co_return std::nullopt;
    const std::optional<Json> decoded = co_await fetchMetadataAnswer(*address, owner);
    if (!decoded)
        co_return std::nullopt;
    // value_or covers a list that was reset while the search was waiting; the hit then has no
    // genre names.
    co_return parseTmdbSearchResult(*decoded, metadataGenreList().value_or(std::vector<TmdbGenre>{}));
}

QCoro::Task<TmdbMovieDetails> fetchMovieMetadata(std::optional<QString> language, QString title,
                                                 std::optional<qint64> id, RequestOwner owner)
{
    // The title is required even when an id is given.
    if (!metadataLookupsEnabled() || title.isEmpty())
        co_return TmdbMovieDetails{};
    const QString query = cleanTitleForLookup(title);
    const QString lang = metadataLanguage(language);
    // A negative id counts as none, so the movie is searched by its title.
    if (id && *id < 0)
        id.reset();
    if (!id) {
        if (const auto address = metadataSearchAddress(ContentType::vods, lang, query)) {
            const std::optional<Json> decoded = co_await fetchMetadataAnswer(*address, owner);
            // Only the id of the hit is used, so an empty genre list is enough and none has to be
            // loaded.
            if (decoded)
                id = parseTmdbSearchResult(*decoded, {}).id;
        }
        // A failed search, a search without hits and a hit without a valid id all end here, before
        // the details request.
        if (!id || *id < 0)
            co_return TmdbMovieDetails{};
    }
    const auto address = movieDetailsAddress(*id, lang);
    if (!address)
        co_return TmdbMovieDetails{};
    const std::optional<Json> decoded = co_await fetchMetadataAnswer(*address, owner);
    if (!decoded)
        co_return TmdbMovieDetails{};
    co_return parseTmdbMovieDetails(*decoded);
}

} // namespace tarnovelle
