#include "player/register_player_screens.h"

#include "shell/root_app_state.h"

namespace tarnovelle {

void registerPlayerScreens(RootAppState &root)
{
    // No screens of its own yet: its routes open an empty page.
    Q_UNUSED(root);
}

} // namespace tarnovelle
