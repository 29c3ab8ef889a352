#pragma once

#include <functional>

class QWindow;

namespace tarnovelle {

// Runs `destroyed` once when another X client destroys the window's native window
// (XDestroyWindow, `xdotool windowclose`): without it the program would run on with nothing to
// show and no way to be closed. The window's own destruction by Qt does not count. Does nothing
// on a platform other than X11. Call after the application object exists; the watch lasts as
// long as the window.
void watchForWindowDestroyedOutside(QWindow &window, std::function<void()> destroyed);

} // namespace tarnovelle
