#pragma once

#include "catalog/api_client.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>

#include <nlohmann/json.hpp>

#include <functional>
#include <optional>

namespace tarnovelle {

// Limits of what the subtitle service may send us.
inline constexpr qint64 kSubtitlePageMaxBytes = 5 * 1024 * 1024;
inline constexpr qint64 kSubtitleArchiveMaxBytes = 20 * 1024 * 1024;
inline constexpr qint64 kSubtitleEntryMaxBytes = 10 * 1024 * 1024;

// What the player knows of the item whose subtitle is searched.
struct SubtitleSearchInput {
    QString title;
    std::optional<qint64> season;           // none for a movie
    std::optional<qint64> episode;          // none for a movie
    std::optional<QString> releaseDate;
    std::optional<QString> metadataTitle;   // a second title for the retry
};

// Searches the service for the item in one language and returns the first SubRip entry of the
// chosen archive; none for every failure.
QCoro::Task<std::optional<QString>> searchSubtitle(std::optional<qint64> episode, QString language,
                                                   std::optional<QString> releaseDate, std::optional<qint64> season,
                                                   QString title, RequestOwner owner = {});

// The text of the first ".srt" entry of the archive at the address; none for every failure.
QCoro::Task<std::optional<QString>> downloadSubtitleArchive(QString address, RequestOwner owner = {});

// Searches with the title, then with the metadata title when that differs. With progress the
// loading overlay shows meanwhile and "No subtitle found." ends a fruitless search. The search
// ends with its owner: its requests are aborted, its overlay goes and no message follows.
QCoro::Task<std::optional<QString>> findSubtitle(SubtitleSearchInput input, QString language, bool showProgress,
                                                 RequestOwner owner = {});

// The filter and the order of search results (objects of the search page's "results").
bool isMatchingSearchResult(const nlohmann::ordered_json &result, bool movieSearch, std::optional<qint64> year);
bool bySubtitleCountDescending(const nlohmann::ordered_json &a, const nlohmann::ordered_json &b);

// Pieces of the search, each guarded: none (or a discarded value) when the input is unusable.
std::optional<qint64> releaseYear(const std::optional<QString> &releaseDate);
// The JSON of the page's "__NEXT_DATA__" element, found by one pass over the page's tags that
// stops at that element.
nlohmann::ordered_json nextDataOfPage(const QByteArray &html);
// The first entry whose name contains ".srt", decoded as strict UTF-8.
std::optional<QString> subtitleOfArchive(const QByteArray &archive);
// A value from the service's pages as one path segment: none when it is empty, not a text or
// whole number, or holds "..", "/", "?", "#", "\" or a control character. With
// `allowSlashes`, "/" separates segments that are each checked and encoded on their own.
std::optional<QString> servicePathSegment(const nlohmann::ordered_json &value, bool allowSlashes = false);

} // namespace tarnovelle
