#pragma once

#include <QByteArray>
#include <QElapsedTimer>

#include <functional>
#include <vector>

class QQuickWindow;

namespace benchsupport {

// The page the overlay benches open their overlay over: a 1280 x 720 window of 18 coloured
// tiles beneath the window's overlay layers, which blur it; with `playing`, beneath the tiles a
// picture that changes at every frame, as live TV's preview or the player's picture does.
QByteArray overlayPageScene(bool playing);

// A frame that reached the screen: its swap time on the bench's clock and the value it drew.
struct DrawnFrame {
    qint64 swappedNs = 0;
    double drawn = 0;
};

// Starts `clock`, runs `act` and follows the frames that reach the screen until one draws
// `target`, for at most `timeoutMs`. What a frame drew is `drawn()` read when the frame took the
// scene's state (the interface thread waits meanwhile). The wait runs in an event loop, as the
// program's does: a polling wait that sleeps between checks would hold the interface thread,
// which draws the frames of a basic render loop, and stretch what it measures. The last frame
// drew `target` unless the time ran out.
std::vector<DrawnFrame> framesUntilDrawn(QQuickWindow &window, QElapsedTimer &clock, const std::function<double()> &drawn,
                                         double target, const std::function<void()> &act, int timeoutMs);

} // namespace benchsupport
