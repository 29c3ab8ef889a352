/*
 * Prepares a series details page whose panel and metadata service both know, by default, seasons
 * of three and two episodes. The constructor only sets up the answers, the series and the
 * arguments, so a test can still change them before open() or the first load() starts the state.
 * Global settings go back to their defaults at both ends, so one test's changes do not reach the
 * next.
 */
#pragma once

#include "catalog/settings.h"
#include "support/hook_recorder.h"
#include "vod/details_page_fixture.h"
#include "vod/series_details_screen_state.h"

#include <map>

namespace vodtest {

// A panel's get_series_info answer: per season key its episodes 1..n, each with a plot only
// when `plots` is set, a rating text and a duration.
inline json panelSeriesAnswer(const std::map<std::string, int> &seasons, bool plots = false)
{
    json episodes = json::object();
    // Keys come in text order, so "10" precedes "2"; each must start with a number, or std::stoi
    // below throws.
    for (const auto &[key, count] : seasons) {
        json list = json::array();
        for (int e = 1; e <= count; ++e) {
            // Durations differ by episode: episode 2 lasts 2400 + 120 = 2520 seconds.
            json info{{"rating", "8.5"}, {"duration_secs", 2400 + 60 * e}};
            if (plots)
                info["plot"] = "Panel plot " + key + "." + std::to_string(e);
            // Ids count by episode alone: episode 1 is "1001" in each season, and the season field
            // tells them apart.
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
struct SeriesPage : DetailsPage<SeriesDetailsScreenState> {
    explicit SeriesPage(json answer = panelSeriesAnswer({{"1", 3}, {"2", 2}}), bool withCategories = true)
    {
        globalSettings() = Settings{};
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
    }
    ~SeriesPage()
    {
        // The base destructor would do this only after the settings were replaced and this
        // struct's own members were gone.
        state.reset();
        globalSettings() = Settings{};
    }

    void open() { DetailsPage::open(QStringLiteral("/series"), QStringLiteral("/series/info"), arguments); }
    bool load()
    {
        // Opens the page on the first call only; a later call keeps the running state.
        if (!state)
            open();
        state->firstFrameDrawn();
        return QTest::qWaitFor([this] { return state->metadataDone() || nav.depth() < 2; }, 20000);
    }

    testsupport::HookRecorder hooks;
    SeriesPtr series;
    QVariantMap arguments;
};

} // namespace vodtest
