/*
 * Ties each route of these pages to its QML file, its flags and a factory for its state object, so
 * that opening a page takes no more than its route string and arguments.
 */
#include "vod/register_vod_screens.h"

#include "shell/navigator.h"
#include "shell/root_app_state.h"
#include "vod/catalog_browse_screen_state.h"
#include "vod/movie_details_screen_state.h"
#include "vod/series_details_screen_state.h"
#include "vod/web_view_screen_state.h"

namespace tarnovelle {

// Each factory makes a new state object from the context at hand, so two openings of a route do
// not share one.
void registerVodScreens(RootAppState &root)
{
    // The browse pages are section pages whose posters accept a held key's repeats slowly.
    for (const QString &route : {QStringLiteral("/movie"), QStringLiteral("/series")})
        root.registerScreen(route, RouteFlags{.sectionPage = true, .keyRepeatInterval = 150},
                            QUrl(QStringLiteral("qrc:/Tarnovelle/Vod/CatalogBrowseScreen.qml")),
                            [](const ScreenContext &context) { return new CatalogBrowseScreenState(context); });
    // The flags stay at their defaults, and so do the page's services, as only the context is
    // passed.
    root.registerScreen(QStringLiteral("/movie/info"), RouteFlags{},
                        QUrl(QStringLiteral("qrc:/Tarnovelle/Vod/MovieDetailsScreen.qml")),
                        [](const ScreenContext &context) { return new MovieDetailsScreenState(context); });
    // The series page's seasons and episodes accept them slower still.
    root.registerScreen(QStringLiteral("/series/info"), RouteFlags{.keyRepeatInterval = 350},
                        QUrl(QStringLiteral("qrc:/Tarnovelle/Vod/SeriesDetailsScreen.qml")),
                        [](const ScreenContext &context) { return new SeriesDetailsScreenState(context); });
    // The route comes from webViewRoute, which openLink also pushes, so the two cannot drift
    // apart.
    root.registerScreen(webViewRoute(), RouteFlags{}, QUrl(QStringLiteral("qrc:/Tarnovelle/Vod/WebViewScreen.qml")),
                        [](const ScreenContext &context) { return new WebViewScreenState(context); });
}

} // namespace tarnovelle
