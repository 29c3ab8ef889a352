#pragma once

#include "shell/category_settings_screen_state.h"
#include "shell/settings_screen_state.h"

namespace tarnovelle {

class RootAppState;

// Registers the screens of "/settings" and "/settings/categories". The services default to the
// catalogue's own operations.
void registerSettingsScreens(RootAppState &root, SettingsServices services = {},
                             CategorySettingsServices categoryServices = {});

} // namespace tarnovelle
