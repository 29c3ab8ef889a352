#pragma once

#include "player/wake_lock.h"

#include <QObject>
#include <QString>

namespace tarnovelle {

// The desktop's screen saver inhibition over the session bus: org.freedesktop.ScreenSaver,
// and the desktop portal's Inhibit where that service is missing. Without a session bus it
// says so once and does nothing.
class DBusWakeLock : public QObject, public WakeLock {
    Q_OBJECT
public:
    explicit DBusWakeLock(QObject *parent = nullptr);
    ~DBusWakeLock() override;
    void setEnabled(bool enabled) override;

private:
    void inhibit();
    void inhibitThroughPortal();
    void release();

    bool m_wanted = false;
    bool m_requesting = false;
    quint32 m_cookie = 0;        // screen saver inhibition, 0 when none
    QString m_portalRequest;     // portal inhibition, empty when none
};

} // namespace tarnovelle
