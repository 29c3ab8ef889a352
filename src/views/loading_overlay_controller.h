#pragma once

#include "core/property_publisher.h"
#include "views/app_singleton.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace tarnovelle {

// The one app-wide loading overlay, drawn by LoadingOverlay in the overlay layer above the page
// stack. While it shows, the page hosts handle no keys. Created on first use.
class LoadingOverlayController : public QObject, public AppSingleton<LoadingOverlayController> {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool loadingVisible READ loadingVisible NOTIFY loadingVisibleChanged)
    Q_PROPERTY(QString loadingText READ loadingText NOTIFY loadingTextChanged)

public:
    // "Loading..." when no text is given; the last call wins.
    void showLoading(bool visible, std::optional<QString> text = std::nullopt);

    bool loadingVisible() const { return m_visible; }
    QString loadingText() const { return m_text; }

Q_SIGNALS:
    void loadingVisibleChanged();
    void loadingTextChanged();

private:
    friend class AppSingleton<LoadingOverlayController>;
    LoadingOverlayController();

    bool m_visible = false;
    QString m_text = QStringLiteral("Loading...");
    PropertyPublisher m_publisher{this, staticMetaObject};
};

} // namespace tarnovelle
