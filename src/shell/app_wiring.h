#pragma once

#include "shell/root_app_state.h"

namespace tarnovelle {

// The start-up steps bound to the catalogue's real operations; main adds the playback probe.
StartupServices defaultStartupServices();

// Registers the screens of the shell ("/", "/login", "/settings/login", and the settings
// screens) with the root's navigator, bound to the real operations.
void registerShellScreens(RootAppState &root);

} // namespace tarnovelle
