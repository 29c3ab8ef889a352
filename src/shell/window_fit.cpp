#include "shell/window_fit.h"

#include "shell/logging.h"

#include <QScreen>
#include <QVariant>
#include <QWindow>

#include <algorithm>

namespace tarnovelle {

namespace {

// The minimum the window was made with, kept on the window at its first fit.
constexpr char designedMinimumProperty[] = "tarnovelleDesignedMinimumSize";

} // namespace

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
    // The designed minimum gives way to a screen with less room, and comes back on one with
    // more: the window never reaches past the screen.
    QVariant designed = window.property(designedMinimumProperty);
    if (!designed.isValid()) {
        designed = window.minimumSize();
        window.setProperty(designedMinimumProperty, designed);
    }
    const QSize minimum = designed.toSize().boundedTo(room);
    if (minimum != window.minimumSize()) {
        if (minimum != designed.toSize())
            qCInfo(lcShell) << "minimum window size" << designed.toSize() << "lowered to the screen's room" << minimum;
        window.setMinimumSize(minimum);
    }
    const QSize size = wanted.boundedTo(room).expandedTo(minimum);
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
