#pragma once

#include "shell/category_settings_screen_state.h"
#include "shell/settings_screen_state.h"

namespace tarnovelle {

class RootAppState;

// Registers the screens of "/settings" and "/settings/categories"; the settings' download
// defaults to the catalogue's own synchronisation.
void registerSettingsScreens(RootAppState &root, SettingsServices services = {});

} // namespace tarnovelle
