#include "shell/window_destroyed_watch.h"

#include "shell/logging.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QTimer>
#include <QWindow>

#include <utility>

#include <xcb/xproto.h>

namespace tarnovelle {

namespace {

class WindowDestroyedFilter : public QObject, public QAbstractNativeEventFilter {
public:
    WindowDestroyedFilter(QWindow &window, std::function<void()> destroyed)
        : QObject(&window), m_window(&window), m_destroyed(std::move(destroyed))
    {
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
    ~WindowDestroyedFilter() override { QCoreApplication::instance()->removeNativeEventFilter(this); }

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *) override
    {
        if (eventType != "xcb_generic_event_t" || !m_destroyed)
            return false;
        const auto *event = static_cast<const xcb_generic_event_t *>(message);
        if ((event->response_type & 0x7f) != XCB_DESTROY_NOTIFY)
            return false;
        const auto *destroy = static_cast<const xcb_destroy_notify_event_t *>(message);
        // A native window Qt destroyed itself is gone from the window (no handle, or a new one)
        // by the time the server reports it.
        if (!m_window || !m_window->handle() || destroy->window != xcb_window_t(m_window->winId()))
            return false;
        qCWarning(lcShell) << "the window was destroyed by another program: ending as on a close";
        // Run after Qt's own handling of the event, from the event loop.
        QTimer::singleShot(0, this, [destroyed = std::exchange(m_destroyed, {})] { destroyed(); });
        return false;
    }

private:
    QPointer<QWindow> m_window;
    std::function<void()> m_destroyed;
};

} // namespace

void watchForWindowDestroyedOutside(QWindow &window, std::function<void()> destroyed)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return;
    new WindowDestroyedFilter(window, std::move(destroyed));
}

} // namespace tarnovelle
