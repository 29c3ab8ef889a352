#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace tarnovelle {

// What is kept of the first hit of a metadata search. Every field may be absent; texts are
// ready to show (image addresses complete, genre names joined).
struct TmdbSearchResult {
    std::optional<QString> backdrop;
    std::optional<QString> overview;
    std::optional<QString> poster;
    std::optional<QString> releaseDate;
    std::optional<double> voteAverage;
    std::optional<qint64> id;
    std::optional<QString> genres;
    QStringList genreNames;

    bool operator==(const TmdbSearchResult &) const = default;
};

// The metadata of one movie: the search fields (genreNames stays empty) and the details.
struct TmdbMovieDetails : TmdbSearchResult {
    std::optional<qint64> runtime;          // minutes
    std::optional<QString> status;
    std::optional<QString> trailer;         // a watch link on the video site
    std::optional<QString> directors;
    std::optional<QString> actors;
    std::optional<QString> cast;            // only the panel fills it
    std::optional<QString> country;
    std::optional<QString> tagline;
    std::optional<qint64> revenue;
    std::optional<QString> productionCompany;
    std::optional<QString> originalTitle;
    std::optional<QString> homepage;
    std::optional<qint64> budget;
    std::optional<QString> imdbId;

    bool operator==(const TmdbMovieDetails &) const = default;
};

// The panel's own description of a movie, in the same fields, so that the merge can copy
// them one by one.
struct PanelMovieInfo : TmdbMovieDetails {
    bool operator==(const PanelMovieInfo &) const = default;
};

struct TmdbCredits {
    std::optional<QString> actors;
    std::optional<QString> directors;
};

struct TmdbGenre {
    qint64 id = 0;
    QString name;
    bool operator==(const TmdbGenre &) const = default;
};

struct TmdbGenreList {
    std::vector<TmdbGenre> genres;
};

} // namespace tarnovelle
