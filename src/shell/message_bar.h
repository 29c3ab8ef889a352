#pragma once

#include "core/property_publisher.h"
#include "views/app_singleton.h"

#include <QObject>
#include <QString>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

namespace tarnovelle {

// The transient message bar at the bottom of the window: one text at a time, shown for a
// display time, dismissible by a downward swipe.
class MessageBar : public QObject, public AppSingleton<MessageBar> {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString text READ text NOTIFY textChanged)
    Q_PROPERTY(bool shown READ shown NOTIFY shownChanged)

public:
    QString text() const { return m_text; }
    bool shown() const { return m_shown; }

    void show(const QString &text, int displayMs);
    Q_INVOKABLE void dismiss();

Q_SIGNALS:
    void textChanged();
    void shownChanged();

private:
    friend class AppSingleton<MessageBar>;
    MessageBar();
    QString m_text;
    bool m_shown = false;
    QTimer m_timer;
    PropertyPublisher m_publisher{this, staticMetaObject};
};

} // namespace tarnovelle
