#pragma once

#include "support/fixture_server.h"

#include <QSet>
#include <QString>

#include <nlohmann/json.hpp>

#include <map>

namespace testsupport {

// The metadata service (TMDB's version 3 API and its image server) on loopback. It is
// installed as the program's metadata API and image address, with its own key, for the
// fixture's lifetime (the previous values come back afterwards). Movies and series are added
// with their details answer; the searches find them by their exact (cleaned) title.
class MetadataFixture {
public:
    explicit MetadataFixture(const QString &key = QStringLiteral("fixture-key"));
    ~MetadataFixture();
    MetadataFixture(const MetadataFixture &) = delete;
    MetadataFixture &operator=(const MetadataFixture &) = delete;

    FixtureServer &server() { return m_server; }
    QString key() const { return m_key; }

    // The movie genre list; by default a few of the service's own genres (Action 28,
    // Adventure 12, Animation 16, Comedy 35, Crime 80, Drama 18, Science Fiction 878).
    void setGenres(nlohmann::ordered_json genres);

    // A movie: its details answer (with "id", "title" and optionally credits and videos).
    // The search for `searchTitle` (the details' title when empty) finds it.
    void addMovie(nlohmann::ordered_json details, const QString &searchTitle = QString());
    // A series: its details answer (with "id", "name") and its season objects by number; the
    // details request answers the seasons its append_to_response asks for.
    void addSeries(nlohmann::ordered_json details, std::map<int, nlohmann::ordered_json> seasons,
                   const QString &searchTitle = QString());

    // Every search without a hit of its own finds these (the demo panel's titles are made up).
    void answerEveryTitle(nlohmann::ordered_json movieDetails, nlohmann::ordered_json seriesDetails,
                          std::map<int, nlohmann::ordered_json> seasons);

    // A search for this exact (cleaned) title is held, unanswered, until it is released, so
    // its answer can be made to come after a later search's; the number held now.
    void holdSearch(const QString &title) { m_heldSearches.insert(title); }
    void releaseSearch(const QString &title);
    int heldSearches(const QString &title) const;

    // Requests to this exact path stall (read, never answered) or answer `status`.
    void stall(const QString &path) { m_stalled.insert(path); }
    void unstall(const QString &path) { m_stalled.remove(path); }
    void fail(const QString &path, int status = 500) { m_failed[path] = status; }
    // A TV details request whose batch holds this season answers 500.
    void failSeasonBatch(int season) { m_failedSeasons.insert(season); }

    // Requests that reached this path.
    QList<RecordedRequest> requestsTo(const QString &path) const;
    int requestCount() const { return int(m_server.requests().size()); }

    // Sample answers.
    static nlohmann::ordered_json movieDetails(qint64 id, const QString &title);
    static nlohmann::ordered_json seriesDetails(qint64 id, const QString &name);
    static nlohmann::ordered_json season(int number, int episodes);

private:
    void installSearch(const QString &path, const char *titleKey);
    ScriptedResponse scripted(const RecordedRequest &request, const std::function<ScriptedResponse()> &answer) const;

    FixtureServer m_server;
    QString m_key;
    nlohmann::ordered_json m_genres;
    std::map<QString, nlohmann::ordered_json> m_movieHits;
    std::map<QString, nlohmann::ordered_json> m_tvHits;
    nlohmann::ordered_json m_fallbackMovieHit;
    nlohmann::ordered_json m_fallbackTvHit;
    QSet<QString> m_stalled;
    QSet<QString> m_heldSearches;
    QHash<QString, int> m_failed;
    QSet<int> m_failedSeasons;
    QString m_previousKey;
    QString m_previousApi;
    QString m_previousImages;
    QString m_previousVideoSite;
};

} // namespace testsupport
