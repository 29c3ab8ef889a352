#pragma once

#include <QCoroTask>
#include <QRect>
#include <QSize>

namespace tarnovelle {

// The application window as full screen needs it; tests replace it with a scripted window.
class WindowControl {
public:
    virtual ~WindowControl() = default;
    virtual QCoro::Task<bool> isFullScreen() = 0;
    virtual QCoro::Task<QRect> bounds() = 0;
    virtual void setFullScreen(bool full) = 0;
    // Width and height only; the position is left to the window system.
    virtual void setSize(QSize size) = 0;
};

// The window control in use: the application's Qt Quick window unless one was installed.
WindowControl &windowControl();
// Installs a window control (nullptr returns to the application's window); not owned.
void installWindowControl(WindowControl *control);

// Puts the window into full screen or takes it out, and switches the screen wake lock with
// it. Remembers the window's size on the way in and gives it back on the way out. When calls
// overlap, the window ends in the state of the last one.
QCoro::Task<> setFullScreen(bool full);

} // namespace tarnovelle
