#include "vod/register_vod_screens.h"

#include "shell/navigator.h"
#include "shell/root_app_state.h"
#include "vod/catalog_browse_screen_state.h"
#include "vod/movie_details_screen_state.h"
#include "vod/series_details_screen_state.h"
#include "vod/web_view_screen_state.h"

namespace tarnovelle {

void registerVodScreens(RootAppState &root)
{
    for (const QString &route : {QStringLiteral("/movie"), QStringLiteral("/series")})
        root.registerScreen(route, QUrl(QStringLiteral("qrc:/Tarnovelle/Vod/CatalogBrowseScreen.qml")),
                            [](const ScreenContext &context) { return new CatalogBrowseScreenState(context); });
    // The details pages' change callback does nothing here (the services' default).
    root.registerScreen(QStringLiteral("/movie/info"), QUrl(QStringLiteral("qrc:/Tarnovelle/Vod/MovieDetailsScreen.qml")),
                        [](const ScreenContext &context) {
                            return new MovieDetailsScreenState(context, defaultMovieDetailsServices());
                        });
    root.registerScreen(QStringLiteral("/series/info"), QUrl(QStringLiteral("qrc:/Tarnovelle/Vod/SeriesDetailsScreen.qml")),
                        [](const ScreenContext &context) {
                            return new SeriesDetailsScreenState(context, defaultSeriesDetailsServices());
                        });
    root.registerScreen(webViewRoute(), QUrl(QStringLiteral("qrc:/Tarnovelle/Vod/WebViewScreen.qml")),
                        [](const ScreenContext &context) { return new WebViewScreenState(context); });
}

} // namespace tarnovelle
