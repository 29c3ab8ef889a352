#pragma once
// The client of the public metadata service (TMDB, version 3, and its image server): title
// clean-up, search, movie details with credits and videos, the movie genre list, and the
// readers that turn its answers into records ready to show. Every request goes through
// fetchText; an empty service key in the configuration switches every lookup off.

#include "catalog/api_client.h"
#include "catalog/content_type.h"
#include "vod/answer_members.h"
#include "vod/metadata_records.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace tarnovelle {

// Lookups -------------------------------------------------------------------------------

// The movie's metadata: searched by its cleaned title unless an id is given. Never fails: an
// empty record when nothing was found or lookups are off.
// Each lookup below ends with its owner (the page that asked): see RequestOwner.
QCoro::Task<TmdbMovieDetails> fetchMovieMetadata(std::optional<QString> language, QString title,
                                                 std::optional<qint64> id, RequestOwner owner = {});

// The first hit of a movie (vods) or TV (series) search, with genre names; an empty record when
// the service has no hit, nothing when lookups are off or the search failed.
QCoro::Task<std::optional<TmdbSearchResult>> searchMetadata(std::optional<QString> language, QString title,
                                                            ContentType kind, RequestOwner owner = {});

// Loads the process-wide genre list (once it is loaded, even empty, it stays).
QCoro::Task<void> loadMetadataGenres(std::optional<QString> language);

// The process-wide movie genre list; nothing until loaded. Tests reset it.
std::optional<std::vector<TmdbGenre>> &metadataGenreList();

// The fetch limits of metadata requests; tests shorten them.
FetchTimeouts &metadataFetchTimeouts();

// Titles and languages -----------------------------------------------------------------

// A catalogue title without release tags: years in brackets or after a dash, quality and
// source tags, bracketed notes, doubled blanks.
QString cleanTitleForLookup(const QString &title);

// The given language as it stands, else the language part of the system locale ("de_DE": "de").
QString metadataLanguage(const std::optional<QString> &language);

// Addresses ----------------------------------------------------------------------------
// Each query value is percent-encoded; nothing when lookups are off or the configured API
// address is no web address.

bool metadataLookupsEnabled();
std::optional<QString> metadataSearchAddress(ContentType kind, const QString &language, const QString &query);
std::optional<QString> movieDetailsAddress(qint64 id, const QString &language);
std::optional<QString> genreListAddress(const QString &language);
// The common form: API address + path, then the query parts in order; a part whose value is
// marked verbatim is added as it stands (the service's own list syntax), the others encoded.
struct QueryPart {
    QString key;
    QString value;
    bool verbatim = false;
};
std::optional<QString> metadataAddress(const QString &path, const std::vector<QueryPart> &query);

// Readers -------------------------------------------------------------------------------

TmdbSearchResult parseTmdbSearchResult(const answer::Json &answer, const std::vector<TmdbGenre> &genres);
QStringList genreNamesForIds(const answer::Json *ids, const std::vector<TmdbGenre> &genres);
TmdbMovieDetails parseTmdbMovieDetails(const answer::Json &answer);
TmdbCredits parseTmdbCredits(const answer::Json &credits);
TmdbGenreList parseTmdbGenreList(const answer::Json &answer);

// Shared by the series lookup --------------------------------------------------------

// One GET through fetchText: the answer as JSON object, or nothing for any other status, no
// body, or a body that is no JSON object.
QCoro::Task<std::optional<answer::Json>> fetchMetadataAnswer(QString address, RequestOwner owner = {});

// Image server address + "/t/p/" + size + the path member, when the member is a non-empty text.
std::optional<QString> metadataImage(const answer::Json &object, const char *key, const char *size);
// The watch link of the first "Trailer", else the first "Teaser", of `videos.results`.
std::optional<QString> trailerFromVideos(const answer::Json &answer);
// The `name` of every object entry of an array (a details answer's `genres`).
QStringList namesOfEntries(const answer::Json &entries);
// A name list read from an answer: more than four names keep the first three; empty: nothing.
std::optional<QString> joinNameList(QStringList names);

// Trailer links -------------------------------------------------------------------------

// The watch link for a video key or for a watch link on the configured video site; nothing
// unless the site is an https address and the key is made of [A-Za-z0-9_-] only.
std::optional<QString> trailerWatchLink(const QString &keyOrLink);

} // namespace tarnovelle
