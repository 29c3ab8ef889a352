#include "player/register_player_screens.h"

#include "player/player_screen_state.h"
#include "shell/root_app_state.h"

namespace tarnovelle {

void registerPlayerScreens(RootAppState &root)
{
    // A held select opens the menu of the bar's actions; seeking accepts a held key's repeats slowly.
    for (const QString &route : {QStringLiteral("/movie/play"), QStringLiteral("/series/play")}) {
        root.registerScreen(route, RouteFlags{.longSelectOnHold = true, .keyRepeatInterval = 350},
                            QUrl(QStringLiteral("qrc:/Tarnovelle/Player/PlayerScreen.qml")),
                            [](const ScreenContext &context) {
                                return new PlayerScreenState(context, defaultPlayerScreenServices());
                            });
    }
}

} // namespace tarnovelle
