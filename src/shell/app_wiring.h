#pragma once

#include "shell/root_app_state.h"

namespace tarnovelle {

// The start-up steps bound to the catalogue's real operations and to libmpv.
StartupServices defaultStartupServices();

// Registers the screens of the shell ("/", "/login", "/settings/login", and the settings
// screens) with the root's navigator, bound to the real operations.
void registerShellScreens(RootAppState &root);

// Creates and initialises one libmpv player and disposes of it again: tells whether the
// playback library works here. An error text when it does not.
std::optional<QString> probePlaybackLibrary();

} // namespace tarnovelle
