#include "player/register_player_screens.h"

#include "player/player_screen_state.h"
#include "shell/root_app_state.h"

namespace tarnovelle {

void registerPlayerScreens(RootAppState &root)
{
    for (const QString &route : {QStringLiteral("/movie/play"), QStringLiteral("/series/play")}) {
        root.registerScreen(route, QUrl(QStringLiteral("qrc:/Tarnovelle/Player/PlayerScreen.qml")),
                            [](const ScreenContext &context) {
                                return new PlayerScreenState(context, defaultPlayerScreenServices());
                            });
    }
}

} // namespace tarnovelle
