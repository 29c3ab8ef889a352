/*
 * Keeps the overlay's state and publishes it once both fields are set.
 */
#include "views/loading_overlay_controller.h"

namespace tarnovelle {

LoadingOverlayController::LoadingOverlayController()
{
    m_publisher.remember();
}

void LoadingOverlayController::showLoading(bool visible, std::optional<QString> text)
{
    m_visible = visible;
    // Omitting the text restores the default, so an earlier caller's text does not linger.
    m_text = text.value_or(QStringLiteral("Loading..."));
    m_publisher.publish();
}

} // namespace tarnovelle
