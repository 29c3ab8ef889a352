#pragma once

#include "views/app_singleton.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace tarnovelle {

// Points the catalogue's showLoading and showMessage hooks at the app-wide overlays. The
// overlay layer does this once it exists; until then those calls only reach the console.
void bindAppOverlayHooks();

// QML access to the binding, for the overlay layer.
class AppOverlays : public QObject, public AppSingleton<AppOverlays> {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    Q_INVOKABLE void bindHooks() { bindAppOverlayHooks(); }

private:
    friend class AppSingleton<AppOverlays>;
    AppOverlays() = default;
};

} // namespace tarnovelle
