#pragma once

#include "player/wake_lock.h"
#include "shell/navigator.h"
#include "shell/route_arguments.h"
#include "support/metadata_fixture.h"
#include "support/panel_fixture.h"
#include "vod/movie_details_screen_state.h"

#include <QTest>

#include <QCoroTask>

namespace vodtest {

using namespace tarnovelle;
using json = nlohmann::ordered_json;
using testsupport::jsonResponse;
using testsupport::MetadataFixture;
using testsupport::PanelFixture;


struct RecordingWakeLock : WakeLock {
    explicit RecordingWakeLock(QList<bool> &calls) : calls(calls) {}
    void setEnabled(bool enabled) override { calls.append(enabled); }
    QList<bool> &calls;
};

inline CategoryPtr pseudoCategory(qint64 id)
{
    auto category = std::make_shared<Category>();
    category->category_id = id;
    category->category_name = id == kFavoritesCategoryId ? QStringLiteral("Favorites") : QStringLiteral("Continue");
    return category;
}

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
struct MoviePage {
    explicit MoviePage(QVariantMap arguments = {}, bool withArguments = true)
    {
        wakeLockFactory() = [this] { return std::make_unique<RecordingWakeLock>(wakeCalls); };
        resetScreenWakeLock();
        panel.acceptSignIn();
        panel.panel().onAction(QStringLiteral("get_movie_info"), jsonResponse(panelAnswer()));
        metadata.addMovie(MetadataFixture::movieDetails(157336, QStringLiteral("Interstellar")));
        playlist = initPlaylist(panel.signedInAccount());
        playlist->account.language = QStringLiteral("en");
        movie = std::make_shared<Movie>(playlist->account.list_id, 5, QStringLiteral("Interstellar"),
                                        QStringLiteral("http://127.0.0.1:1/movie.mkv"), std::nullopt, 1, std::nullopt);
        if (withArguments && arguments.isEmpty())
            arguments = {{"stream", routeValue(movie)},
                         {"playlist", routeValue(playlist)},
                         {"favorite", QVariant::fromValue(favourites)},
                         {"continueToWatch", QVariant::fromValue(watching)}};

        services = defaultMovieDetailsServices();
        services.setItemFavourite = [this](ContentPreferences &prefs, CategoryPtr category, bool flag,
                                           CatalogItemPtr item) -> QCoro::Task<void> {
            item->favorite = flag;
            if (flag)
                prefs.fs.push_back(item->stream_id);
            else
                prefs.fs.clear();
            if (category)
                category->counter = qint64(prefs.fs.size());
            favouriteCalls << (category ? category->category_id : 0);
            co_return;
        };
        services.loadCategoriesOfType = [this](PlaylistPtr, bool visibleOnly, QString word) -> QCoro::Task<CategoryList> {
            categoryLoads << QStringLiteral("%1 %2").arg(word).arg(visibleOnly);
            co_return CategoryList{wholeFavourites, wholeWatching};
        };
        services.openLink = [this](const QString &link) { links << link; };

        nav.push(QStringLiteral("/movie"));
        nav.push(QStringLiteral("/movie/info"), arguments);
        services.onChanged = [this] { ++changes; };
        state = std::make_unique<MovieDetailsScreenState>(context(), services);
        state->start();
    }
    ~MoviePage()
    {
        state.reset();
        wakeLockFactory() = nullptr;
        resetScreenWakeLock();
    }

    ScreenContext context() { return ScreenContext{&nav, &observer, &keys, &loadedPlaylists(), nav.currentPage()}; }
    bool load()
    {
        state->firstFrameDrawn();
        return QTest::qWaitFor([this] { return state->hasDetails() || nav.depth() < 2; }, 20000);
    }
    bool press(KeySlot slot) { return QCoro::waitFor(keys.invoke(slot, 1)); }
    QString focus() const { return QStringLiteral("%1,%2").arg(state->focusRow()).arg(state->focusColumn()); }

    QList<bool> wakeCalls;
    PanelFixture panel;
    MetadataFixture metadata;
    PlaylistPtr playlist;
    MoviePtr movie;
    CategoryPtr favourites = pseudoCategory(kFavoritesCategoryId);
    CategoryPtr watching = pseudoCategory(kContinueWatchingCategoryId);
    CategoryPtr wholeFavourites = pseudoCategory(kFavoritesCategoryId);
    CategoryPtr wholeWatching = pseudoCategory(kContinueWatchingCategoryId);
    MovieDetailsServices services;
    QList<qint64> favouriteCalls;
    QStringList categoryLoads;
    QStringList links;
    int changes = 0;
    RouteObserver observer;
    Navigator nav{&observer};
    KeyHandlerSet keys;
    std::unique_ptr<MovieDetailsScreenState> state;
};


} // namespace vodtest
