#include "shell/window_fit.h"

#include "shell/logging.h"

#include <QScreen>
#include <QWindow>

#include <algorithm>

namespace tarnovelle {

void fitWindowToScreen(QWindow &window, QSize wanted)
{
    if (!wanted.isValid())
        return;
    const QScreen *screen = window.screen();
    if (!screen) {
        window.resize(wanted);
        return;
    }
    const QRect available = screen->availableGeometry();
    // Known once the window manager has framed the window; none without one.
    const QMargins frame = window.frameMargins();
    const QSize room = available.size().shrunkBy(frame);
    const QSize size = wanted.boundedTo(room).expandedTo(window.minimumSize());
    if (size != wanted)
        qCInfo(lcShell) << "window size" << wanted << "fitted to the screen's room" << size;
    if (size != window.size())
        window.resize(size);
    const QRect framed(window.framePosition(), size.grownBy(frame));
    if (available.contains(framed))
        return;
    const int x = std::clamp(framed.x(), available.left(), std::max(available.left(), available.right() + 1 - framed.width()));
    const int y = std::clamp(framed.y(), available.top(), std::max(available.top(), available.bottom() + 1 - framed.height()));
    window.setFramePosition(QPoint(x, y));
}

} // namespace tarnovelle
