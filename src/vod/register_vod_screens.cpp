#include "vod/register_vod_screens.h"

#include "shell/navigator.h"
#include "shell/root_app_state.h"
#include "vod/catalog_browse_screen_state.h"
#include "vod/movie_details_screen_state.h"
#include "vod/series_details_screen_state.h"

namespace tarnovelle {

void registerVodScreens(RootAppState &root)
{
    for (const QString &route : {QStringLiteral("/movie"), QStringLiteral("/series")})
        root.navigator()->registerScreen(route, [&root](Page &page, Navigator &) {
            auto *state = new CatalogBrowseScreenState(root, &page, {}, &page);
            page.setScreen(state, QUrl(QStringLiteral("qrc:/Tarnovelle/Vod/CatalogBrowseScreen.qml")));
        });
    root.navigator()->registerScreen(QStringLiteral("/movie/info"), [&root](Page &page, Navigator &nav) {
        DetailsScreenContext context{&root.pageKeyHandlers(), &nav, &page, root.routeObserver(), [] {}};
        auto *state = new MovieDetailsScreenState(std::move(context), defaultMovieDetailsServices(), &page);
        page.setScreen(state, QUrl(QStringLiteral("qrc:/Tarnovelle/Vod/MovieDetailsScreen.qml")));
    });
    root.navigator()->registerScreen(QStringLiteral("/series/info"), [&root](Page &page, Navigator &nav) {
        DetailsScreenContext context{&root.pageKeyHandlers(), &nav, &page, root.routeObserver(), [] {}};
        auto *state = new SeriesDetailsScreenState(std::move(context), defaultSeriesDetailsServices(), &page);
        page.setScreen(state, QUrl(QStringLiteral("qrc:/Tarnovelle/Vod/SeriesDetailsScreen.qml")));
    });
}

} // namespace tarnovelle
