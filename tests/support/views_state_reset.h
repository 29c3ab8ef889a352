#pragma once

// The shared views' part of testsupport::resetGlobalState(), for test programs that link the
// views: test_main includes it for them.

#include "support/global_state.h"

#include "views/confirm_dialog_controller.h"
#include "views/loading_overlay_controller.h"
#include "views/option_menu_controller.h"
#include "views/text_entry_hooks.h"
#include "views/theme_state.h"

namespace testsupport::detail {

inline void resetViewsState()
{
    using namespace tarnovelle;
    OptionMenuController::instance().close();
    ConfirmDialogController::instance().close();
    LoadingOverlayController::instance().showLoading(false);
    AppTheme::instance().resetAccentColour();
    AppTheme::instance().setTextSizeScale(100);
    AppTheme::instance().setPosterUnit(AppTheme::defaultPosterUnit);
    textEntryHandlers() = {};
    reclaimOverlayHandlersHook() = nullptr;
}

inline const int viewsStateReset = addGlobalStateReset(&resetViewsState);

} // namespace testsupport::detail
