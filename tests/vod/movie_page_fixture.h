/*
 * Opens a movie details page over answers prepared beforehand. The constructor registers them,
 * builds the movie and playlist and starts the page itself; load() then waits for the lookups, and
 * reopen() starts a second state from the same arguments.
 */
#pragma once

#include "vod/details_page_fixture.h"
#include "vod/movie_details_screen_state.h"

namespace vodtest {

inline json panelAnswer()
{
    return json{{"info",
                 {{"director", "Panel Director"},
                  {"cast", "Panel Cast"},
                  {"runtime", 170},
                  {"releaseDate", "2014-11-07"},
                  {"youtube_trailer", "panelTrailer"}}}};
}

// A movie page over the loopback panel and metadata service, with recorded favourites and
// links.
struct MoviePage : DetailsPage<MovieDetailsScreenState> {
    explicit MoviePage(QVariantMap arguments = {}, bool withArguments = true)
    {
        panel.panel().onAction(QStringLiteral("get_movie_info"), jsonResponse(panelAnswer()));
        metadata.addMovie(MetadataFixture::movieDetails(157336, QStringLiteral("Interstellar")));
        playlist = initPlaylist(panel.signedInAccount());
        playlist->account.language = QStringLiteral("en");
        movie = std::make_shared<Movie>(playlist->account.list_id, 5, QStringLiteral("Interstellar"),
                                        QStringLiteral("http://127.0.0.1:1/movie.mkv"), std::nullopt, 1, std::nullopt);
        // Defaults fill in only when the caller gave nothing; an empty map with withArguments
        // false opens the page without arguments.
        if (withArguments && arguments.isEmpty())
            arguments = {{"stream", routeValue(movie)},
                         {"playlist", routeValue(playlist)},
                         {"favorite", QVariant::fromValue(favourites)},
                         {"continueToWatch", QVariant::fromValue(watching)}};

        // The parameter hides the member, hence this->; reopen() pushes this copy again.
        this->arguments = arguments;
        open(QStringLiteral("/movie"), QStringLiteral("/movie/info"), arguments);
    }

    bool load()
    {
        state->firstFrameDrawn();
        // A page that leaves by itself drops below the two routes open() pushed and ends the wait
        // too, so true alone does not prove the lookups finished.
        return QTest::qWaitFor([this] { return state->lookupsDone() || nav.depth() < 2; }, 20000);
    }

    // Leaves the page (its state goes, as the route table's does) and opens it afresh.
    void reopen()
    {
        nav.pop();
        // Without this, startState() would build the new state before destroying the old one.
        state.reset();
        nav.push(QStringLiteral("/movie/info"), arguments);
        startState();
    }

    MoviePtr movie;
    QVariantMap arguments;
};

} // namespace vodtest
