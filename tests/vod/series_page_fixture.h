#pragma once

#include "catalog/settings.h"
#include "support/hook_recorder.h"
#include "vod/movie_page_fixture.h"
#include "vod/series_details_screen_state.h"

#include <map>

namespace vodtest {

// A panel's get_series_info answer: per season key its episodes 1..n, each with a plot only
// when `plots` is set, a rating text and a duration.
inline json panelSeriesAnswer(const std::map<std::string, int> &seasons, bool plots = false)
{
    json episodes = json::object();
    for (const auto &[key, count] : seasons) {
        json list = json::array();
        for (int e = 1; e <= count; ++e) {
            json info{{"rating", "8.5"}, {"duration_secs", 2400 + 60 * e}};
            if (plots)
                info["plot"] = "Panel plot " + key + "." + std::to_string(e);
            list.push_back({{"id", std::to_string(1000 + e)},
                            {"episode_num", e},
                            {"season", std::stoi(key)},
                            {"container_extension", "mkv"},
                            {"direct_source", "http://127.0.0.1:1/ep" + key + "_" + std::to_string(e) + ".mkv"},
                            {"info", info}});
        }
        episodes[key] = list;
    }
    return json{{"episodes", episodes}, {"info", {{"name", "Sea House"}}}};
}

// A series page over the loopback panel and metadata service, with recorded favourites, watch
// marks, links and messages.
struct SeriesPage {
    explicit SeriesPage(json answer = panelSeriesAnswer({{"1", 3}, {"2", 2}}), bool withCategories = true)
    {
        wakeLockFactory() = [this] { return std::make_unique<RecordingWakeLock>(wakeCalls); };
        resetScreenWakeLock();
        globalSettings() = Settings{};
        panel.acceptSignIn();
        panel.panel().onAction(QStringLiteral("get_series_info"), jsonResponse(answer));
        metadata.addSeries(MetadataFixture::seriesDetails(1399, QStringLiteral("Sea House")),
                           {{1, MetadataFixture::season(1, 3)}, {2, MetadataFixture::season(2, 2)}});
        playlist = initPlaylist(panel.signedInAccount());
        playlist->account.status = AccountStatus::OK;
        series = std::make_shared<Series>(playlist->account.list_id, 77, QStringLiteral("Sea House"), std::nullopt, 1,
                                          std::nullopt);
        series->genres = QStringLiteral("Drama, Crime");
        series->rating = 4.25;
        arguments = {{"stream", routeValue(series)}, {"playlist", routeValue(playlist)}};
        if (withCategories) {
            arguments.insert("favorite", QVariant::fromValue(favourites));
            arguments.insert("continueToWatch", QVariant::fromValue(watching));
        }
        services = defaultSeriesDetailsServices();
        services.setItemFavourite = [this](ContentPreferences &prefs, CategoryPtr category, bool flag,
                                           CatalogItemPtr item) -> QCoro::Task<void> {
            item->favorite = flag;
            if (flag)
                prefs.fs.push_back(item->stream_id);
            else
                prefs.fs.clear();
            if (category)
                category->counter = qint64(prefs.fs.size());
            co_return;
        };
        services.recordWatchProgress = [this](SeriesPreferences &, CategoryPtr category, std::optional<RecordMap> value,
                                              SeriesPtr item) -> QCoro::Task<void> {
            recorded << QString::fromStdString(value ? value->dump() : std::string("none"));
            recordedCategories << (category ? category->category_id : 0);
            if (value) {
                item->lastSeasonWatched = (*value)["s"].get<qint64>();
                item->lastEpisodeWatched = (*value)["e"].get<qint64>();
            }
            co_return;
        };
        services.loadCategoriesOfType = [this](PlaylistPtr, bool visibleOnly, QString word) -> QCoro::Task<CategoryList> {
            categoryLoads << QStringLiteral("%1 %2").arg(word).arg(visibleOnly);
            co_return CategoryList{wholeFavourites, wholeWatching};
        };
        services.openLink = [this](const QString &link) { links << link; };
    }
    ~SeriesPage()
    {
        state.reset();
        wakeLockFactory() = nullptr;
        resetScreenWakeLock();
        globalSettings() = Settings{};
    }

    void open()
    {
        nav.push(QStringLiteral("/series"));
        nav.push(QStringLiteral("/series/info"), arguments);
        services.onChanged = [this] { ++changes; };
        state = std::make_unique<SeriesDetailsScreenState>(context(), services);
        state->start();
    }
    ScreenContext context() { return ScreenContext{&nav, &observer, &keys, &loadedPlaylists(), nav.currentPage()}; }
    bool load()
    {
        if (!state)
            open();
        state->firstFrameDrawn();
        return QTest::qWaitFor([this] { return state->bodyShown() || nav.depth() < 2; }, 20000);
    }
    bool press(KeySlot slot) { return QCoro::waitFor(keys.invoke(slot, 1)); }
    QString focus() const { return QStringLiteral("%1,%2").arg(state->focusRow()).arg(state->focusColumn()); }

    QList<bool> wakeCalls;
    testsupport::HookRecorder hooks;
    PanelFixture panel;
    MetadataFixture metadata;
    PlaylistPtr playlist;
    SeriesPtr series;
    QVariantMap arguments;
    CategoryPtr favourites = pseudoCategory(kFavoritesCategoryId);
    CategoryPtr watching = pseudoCategory(kContinueWatchingCategoryId);
    CategoryPtr wholeFavourites = pseudoCategory(kFavoritesCategoryId);
    CategoryPtr wholeWatching = pseudoCategory(kContinueWatchingCategoryId);
    SeriesDetailsServices services;
    QStringList recorded;
    QList<qint64> recordedCategories;
    QStringList categoryLoads;
    QStringList links;
    int changes = 0;
    RouteObserver observer;
    Navigator nav{&observer};
    KeyHandlerSet keys;
    std::unique_ptr<SeriesDetailsScreenState> state;
};

} // namespace vodtest
