/*
 * Keeps the desktop from blanking the screen by asking for an inhibition over the session bus and
 * giving it back later. The calls are asynchronous, so the wish is recorded first and compared
 * with it again when a granting reply arrives. The screen saver service is asked first, and the
 * portal only after that service answers with an error. What was granted is remembered as a cookie
 * or a request path, which the release needs. One lock, built on first use through a replaceable
 * factory, is shared by its callers.
 */
#include "player/dbus_wake_lock.h"

#include "player/logging.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QPointer>
#include <QVariantMap>

#include <functional>

namespace tarnovelle {

namespace {

const QString screenSaverService = QStringLiteral("org.freedesktop.ScreenSaver");
const QString screenSaverPath = QStringLiteral("/org/freedesktop/ScreenSaver");
const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString reason = QStringLiteral("Playing video");

// The connection is tested on the first call only and the result kept, so a bus that appears later
// is not noticed in this run.
bool sessionBusAvailable()
{
    static const bool available = [] {
        const bool connected = QDBusConnection::sessionBus().isConnected();
        if (!connected)
            qCInfo(lcPlayer) << "no session bus: the screen may blank during playback";
        return connected;
    }();
    return available;
}

// Sends the call on the session bus; `answered` gets its reply when it comes (while `context`
// lives), after which the reply's watcher goes.
void whenAnswered(QObject *context, const QDBusMessage &call, std::function<void(QDBusPendingCallWatcher *)> answered)
{
    auto *watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call), context);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context,
                     [answered = std::move(answered)](QDBusPendingCallWatcher *w) {
                         // Deletion waits for the event loop, so the watcher is still valid while
                         // the callback reads its reply.
                         w->deleteLater();
                         answered(w);
                     });
}

} // namespace

WakeLockFactory &wakeLockFactory()
{
    static WakeLockFactory factory = [] { return std::make_unique<DBusWakeLock>(); };
    return factory;
}

namespace {
std::unique_ptr<WakeLock> &sharedWakeLock()
{
    static std::unique_ptr<WakeLock> lock;
    return lock;
}
} // namespace

// The factory is consulted only while no lock exists, so a replacement takes effect before the
// first call or after a reset. A reset destroys the lock, so references obtained earlier must not
// be used afterwards.
WakeLock &screenWakeLock()
{
    if (!sharedWakeLock())
        sharedWakeLock() = wakeLockFactory()();
    return *sharedWakeLock();
}

void resetScreenWakeLock()
{
    sharedWakeLock().reset();
}

DBusWakeLock::DBusWakeLock(QObject *parent) : QObject(parent) {}

DBusWakeLock::~DBusWakeLock()
{
    m_wanted = false;
    release();
}

void DBusWakeLock::setEnabled(bool enabled)
{
    m_wanted = enabled;
    if (!sessionBusAvailable())
        return;
    if (enabled)
        inhibit();
    else
        release();
}

void DBusWakeLock::inhibit()
{
    // At most one inhibition is held or requested at a time. Enabling, disabling and enabling
    // again before the reply sends one call, and its reply finds the lock still wanted.
    if (m_cookie != 0 || !m_portalRequest.isEmpty() || m_requesting)
        return;
    QDBusMessage call = QDBusMessage::createMethodCall(screenSaverService, screenSaverPath, screenSaverService,
                                                       QStringLiteral("Inhibit"));
    call << QCoreApplication::applicationName() << reason;
    m_requesting = true;
    whenAnswered(this, call, [this](QDBusPendingCallWatcher *w) {
        m_requesting = false;
        const QDBusPendingReply<quint32> reply = *w;
        if (reply.isError()) {
            // The requesting flag is set again within this same callback, so no second request can
            // slip in between the two attempts.
            inhibitThroughPortal();
            return;
        }
        m_cookie = reply.value();
        // Disabling during the request found no cookie to give back, so it is done here: if cookie
        // 7 arrives when no longer wanted, UnInhibit is sent with 7 at once.
        if (!m_wanted)
            release();
    });
}

void DBusWakeLock::inhibitThroughPortal()
{
    QDBusMessage call = QDBusMessage::createMethodCall(portalService, portalPath,
                                                       QStringLiteral("org.freedesktop.portal.Inhibit"),
                                                       QStringLiteral("Inhibit"));
    // Flag 8 inhibits the idle screen saver.
    call << QString() << quint32(8) << QVariantMap{{QStringLiteral("reason"), reason}};
    m_requesting = true;
    whenAnswered(this, call, [this](QDBusPendingCallWatcher *w) {
        m_requesting = false;
        const QDBusPendingReply<QDBusObjectPath> reply = *w;
        if (reply.isError()) {
            static bool reported = false;
            if (!reported) {
                reported = true;
                qCInfo(lcPlayer).noquote() << "no screen saver service to keep the screen awake:"
                                           << reply.error().message();
            }
            return;
        }
        // The portal answers with the path of a request object, and the inhibition lasts until
        // Close is called on it.
        m_portalRequest = reply.value().path();
        if (!m_wanted)
            release();
    });
}

void DBusWakeLock::release()
{
    if (m_cookie != 0) {
        QDBusMessage call = QDBusMessage::createMethodCall(screenSaverService, screenSaverPath, screenSaverService,
                                                           QStringLiteral("UnInhibit"));
        call << m_cookie;
        QDBusConnection::sessionBus().asyncCall(call);
        // Clearing the cookie makes a repeated release harmless and lets the next enabling ask
        // anew.
        m_cookie = 0;
    }
    if (!m_portalRequest.isEmpty()) {
        QDBusConnection::sessionBus().asyncCall(QDBusMessage::createMethodCall(
            portalService, m_portalRequest, QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Close")));
        m_portalRequest.clear();
    }
}

} // namespace tarnovelle
