#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace tarnovelle {

// Points the catalogue's showLoading and showMessage hooks at the app-wide overlays. The
// overlay layer does this once it exists; until then those calls only reach the console.
void bindAppOverlayHooks();

// QML access to the binding, for the overlay layer.
class AppOverlays : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    static AppOverlays *create(QQmlEngine *, QJSEngine *);
    Q_INVOKABLE void bindHooks() { bindAppOverlayHooks(); }

private:
    AppOverlays() = default;
};

} // namespace tarnovelle
