/*
 * Ties two routes, the live channels and the programme guide, to their QML pages and to the
 * factories that make a state object from the screen context.
 */
#include "livetv/register_livetv_screens.h"

#include "livetv/live_tv_screen_state.h"
#include "livetv/tv_guide_screen_state.h"
#include "shell/root_app_state.h"

namespace tarnovelle {

void registerLiveTvScreens(RootAppState &root)
{
    // Both are section pages; the guide's cells accept a held key's repeats more slowly.
    root.registerScreen(QStringLiteral("/channel"), RouteFlags{.sectionPage = true},
                        QUrl(QStringLiteral("qrc:/Tarnovelle/LiveTv/LiveTvScreen.qml")),
                        [](const ScreenContext &context) { return new LiveTvScreenState(context); });
    // The guide's state passes the same route text to its base class, so the two must change
    // together.
    root.registerScreen(QStringLiteral("/tv-guide"), RouteFlags{.sectionPage = true, .keyRepeatInterval = 150},
                        QUrl(QStringLiteral("qrc:/Tarnovelle/LiveTv/TvGuideScreen.qml")),
                        [](const ScreenContext &context) { return new TvGuideScreenState(context); });
}

} // namespace tarnovelle
