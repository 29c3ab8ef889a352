#include "livetv/register_livetv_screens.h"

#include "shell/root_app_state.h"

namespace tarnovelle {

void registerLiveTvScreens(RootAppState &root)
{
    // No screens of its own yet: its routes open an empty page.
    Q_UNUSED(root);
}

} // namespace tarnovelle
