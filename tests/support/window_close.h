#pragma once

namespace testsupport {

// Sends the window the request a window manager's close button sends (WM_DELETE_WINDOW);
// false when the X server could not be reached. Written apart from the Qt code: Xlib's
// headers define names that Qt's use.
bool askWindowToClose(unsigned long window);

} // namespace testsupport
