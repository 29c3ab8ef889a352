#include "vod/register_vod_screens.h"

#include "shell/root_app_state.h"

namespace tarnovelle {

void registerVodScreens(RootAppState &root)
{
    // No screens of its own yet: its routes open an empty page.
    Q_UNUSED(root);
}

} // namespace tarnovelle
