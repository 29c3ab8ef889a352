/*
 * Switches the application window in and out of full screen and switches the screen wake lock
 * along with it. setFullScreen() works through the installed WindowControl, or else a Qt one that
 * looks the window up anew on each call and so keeps no pointer to it. The window's state arrives
 * asynchronously; a counter raised by each call lets an older call notice that it was overtaken
 * and stop.
 */
#include "player/full_screen.h"

#include "core/remembered_window_size.h"
#include "player/logging.h"
#include "player/wake_lock.h"
#include "shell/window_fit.h"

#include <QGuiApplication>
#include <QWindow>

namespace tarnovelle {

namespace {

// The program's single top-level window.
QWindow *applicationWindow()
{
    if (QWindow *focus = QGuiApplication::focusWindow())
        return focus;
    const auto windows = QGuiApplication::topLevelWindows();
    for (QWindow *window : windows) {
        if (window->isVisible())
            return window;
    }
    return windows.isEmpty() ? nullptr : windows.first();
}

class QtWindowControl : public WindowControl {
public:
    QCoro::Task<bool> isFullScreen() override
    {
        const QWindow *window = applicationWindow();
        co_return window && (window->windowStates() & Qt::WindowFullScreen);
    }
    QCoro::Task<QRect> bounds() override
    {
        const QWindow *window = applicationWindow();
        co_return window ? window->geometry() : QRect();
    }
    void setFullScreen(bool full) override
    {
        QWindow *window = applicationWindow();
        if (!window) {
            qCInfo(lcPlayer) << "no window to switch to full screen";
            return;
        }
        if (full)
            window->showFullScreen();
        else
            window->showNormal();
    }
    void setSize(QSize size) override
    {
        if (QWindow *window = applicationWindow(); window && size.isValid())
            fitWindowToScreen(*window, size);
    }
};

WindowControl *installedControl = nullptr;
quint64 fullScreenGeneration = 0;

} // namespace

WindowControl &windowControl()
{
    static QtWindowControl qtControl;
    return installedControl ? *installedControl : qtControl;
}

void installWindowControl(WindowControl *control)
{
    installedControl = control;
}

QCoro::Task<> setFullScreen(bool full)
{
    const quint64 generation = ++fullScreenGeneration;
    // Set before the first suspension, so when calls overlap the lock follows the latest one.
    screenWakeLock().setEnabled(full);
    WindowControl &window = windowControl();
    const bool isFull = co_await window.isFullScreen();
    // A later call decides the window's state.
    if (generation != fullScreenGeneration)
        co_return;
    // A window already in full screen is left alone; recording its bounds again would replace the
    // windowed size with the screen's.
    if (full && !isFull) {
        const QRect bounds = co_await window.bounds();
        if (generation != fullScreenGeneration)
            co_return;
        rememberedWindowSize() = bounds.size();
        window.setFullScreen(true);
    } else if (!full && isFull) {
        window.setFullScreen(false);
        // The size belongs to the normal window, so full screen is left first. QtWindowControl
        // ignores an invalid size.
        window.setSize(rememberedWindowSize());
    }
}

} // namespace tarnovelle
