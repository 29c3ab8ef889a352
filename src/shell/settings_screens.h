#pragma once

#include "shell/category_settings_screen_state.h"
#include "shell/settings_screen_state.h"

namespace tarnovelle {

class Navigator;
class RootAppState;

// Registers the screens of "/settings" and "/settings/categories" with the navigator. The
// services default to the catalogue's own operations.
void registerSettingsScreens(Navigator &navigator, RootAppState &root, SettingsServices services = {},
                             CategorySettingsServices categoryServices = {});

} // namespace tarnovelle
