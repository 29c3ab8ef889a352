#pragma once

#include <QSize>

class QWindow;

namespace tarnovelle {

// Gives the window the wanted size, shrunk to what its screen's available area leaves inside
// the window manager's frame, and brings a frame that reaches past that area back into it: a
// remembered or default size larger than the screen's room must not put the window's edge
// (the bottom controls) off the screen. On a screen smaller than the window's minimum the
// minimum is lowered to the room (and raised back to the designed one where there is room).
void fitWindowToScreen(QWindow &window, QSize wanted);

} // namespace tarnovelle
