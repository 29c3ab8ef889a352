#include "views/loading_overlay_controller.h"

#include <QJSEngine>

namespace tarnovelle {

LoadingOverlayController::LoadingOverlayController()
{
    m_publisher.remember();
}

LoadingOverlayController &LoadingOverlayController::instance()
{
    static auto *controller = new LoadingOverlayController;
    return *controller;
}

LoadingOverlayController *LoadingOverlayController::create(QQmlEngine *, QJSEngine *)
{
    auto *controller = &instance();
    QJSEngine::setObjectOwnership(controller, QJSEngine::CppOwnership);
    return controller;
}

void LoadingOverlayController::showLoading(bool visible, std::optional<QString> text)
{
    m_visible = visible;
    m_text = text.value_or(QStringLiteral("Loading..."));
    m_publisher.publish();
}

} // namespace tarnovelle
