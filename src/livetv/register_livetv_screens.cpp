#include "livetv/register_livetv_screens.h"

#include "livetv/live_tv_screen_state.h"
#include "livetv/tv_guide_screen_state.h"
#include "shell/navigator.h"
#include "shell/root_app_state.h"

#include <QPointer>

namespace tarnovelle {

void registerLiveTvScreens(RootAppState &root)
{
    root.navigator()->registerScreen(QStringLiteral("/channel"), [&root](Page &page, Navigator &navigator) {
        auto *state = new LiveTvScreenState(root.pageKeyHandlers(), &navigator, &page, LiveTvServices{}, &page);
        QObject::connect(&loadedPlaylists(), &LoadedPlaylists::playlistsChanged, state,
                         [state] { state->reloadLiveTv(); });
        // Back on top after the page above it closed: its keys again.
        QObject::connect(root.routeObserver(), &RouteObserver::uncovered, state, [state, &root, pagePtr = &page](Page *top) {
            if (top == pagePtr)
                state->installKeyHandlers(root.pageKeyHandlers());
        });
        page.setScreen(state, QUrl(QStringLiteral("qrc:/Tarnovelle/LiveTv/LiveTvScreen.qml")));
    });
    root.registerScreen(QStringLiteral("/tv-guide"), QUrl(QStringLiteral("qrc:/Tarnovelle/LiveTv/TvGuideScreen.qml")),
                        [](const ScreenContext &context) { return new TvGuideScreenState(context); });
}

} // namespace tarnovelle
