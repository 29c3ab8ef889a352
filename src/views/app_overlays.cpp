/*
 * Routes the core's loading and message hooks to the overlay singletons, which are looked up at
 * each call, so binding alone creates neither of them.
 */
#include "views/app_overlays.h"

#include "core/app_hooks.h"
#include "views/confirm_dialog_controller.h"
#include "views/loading_overlay_controller.h"

namespace tarnovelle {

void bindAppOverlayHooks()
{
    showLoadingHook() = [](bool visible, std::optional<QString> text) {
        LoadingOverlayController::instance().showLoading(visible, std::move(text));
    };
    showMessageHook() = [](const MessageOptions &options) {
        ConfirmDialogController::instance().showMessage(options);
    };
}

} // namespace tarnovelle
