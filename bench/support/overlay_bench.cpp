/*
 * Builds the QML scene for the overlay benches and times the frames a window shows after an
 * action. Two window signals work as a pair: one samples the watched value as a frame takes the
 * scene's state, the other stamps that sample when the frame is swapped. A mutex guards what they
 * share, as both may run on the render thread.
 */
#include "support/overlay_bench.h"

#include <QEventLoop>
#include <QMutex>
#include <QQuickWindow>
#include <QTimer>

namespace benchsupport {

QByteArray overlayPageScene(bool playing)
{
    const QByteArray picture = R"(
        Rectangle {
            width: 640
            height: 360
            color: Qt.hsla(hue, 0.7, 0.4, 1)
            property real hue: 0
            NumberAnimation on hue { from: 0; to: 1; duration: 4000; loops: Animation.Infinite }
        })";
    // The division is a real one in QML's JavaScript: index 9 gives hue 0.5 and the text "Tile
    // 10".
    return R"(import QtQuick
import Tarnovelle.Views

Rectangle {
    width: 1280
    height: 720
    color: Theme.backgroundColour
    Item {
        id: page
        anchors.fill: parent)"
           + (playing ? picture : QByteArray()) + R"(
        Grid {
            anchors.centerIn: parent
            columns: 6
            spacing: 20
            Repeater {
                model: 18
                Rectangle {
                    required property int index
                    width: 160
                    height: 100
                    radius: 8
                    color: Qt.hsla(index / 18, 0.6, 0.5, 1)
                    AppText {
                        anchors.fill: parent
                        text: "Tile " + (parent.index + 1)
                        alignment: Qt.AlignCenter
                    }
                }
            }
        }
    }
    AppOverlayLayer {
        anchors.fill: parent
        backdrop: page
    }
}
)";
}

std::vector<DrawnFrame> framesUntilDrawn(QQuickWindow &window, QElapsedTimer &clock, const std::function<double()> &drawn,
                                         double target, const std::function<void()> &act, int timeoutMs)
{
    QMutex mutex;   // frames are swapped on the render thread of a threaded render loop
    double synced = drawn();
    std::vector<DrawnFrame> frames;
    bool ended = false;
    QEventLoop loop;
    // A direct connection runs the sampling inside the signal; a queued one would read the value
    // after the scene had moved on.
    const auto synchronizing = QObject::connect(&window, &QQuickWindow::beforeSynchronizing, &window, [&] {
        QMutexLocker lock(&mutex);
        synced = drawn();
    }, Qt::DirectConnection);
    const auto swapped = QObject::connect(&window, &QQuickWindow::frameSwapped, &window, [&] {
        QMutexLocker lock(&mutex);
        // Frames swapped before the loop quits belong to the next thing on screen.
        if (ended)
            return;
        frames.push_back({clock.nsecsElapsed(), synced});
        // The comparison is exact, so the watched value has to settle on precisely the target, not
        // merely near it.
        if (synced == target) {
            ended = true;
            // Queued because this may run on the render thread, and because a swap during act()
            // comes before exec(), where a direct quit would be lost.
            QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
        }
    }, Qt::DirectConnection);
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    clock.start();
    act();
    loop.exec();
    QObject::disconnect(synchronizing);
    QObject::disconnect(swapped);
    // A handler may still be finishing on the render thread after the disconnect, so the list is
    // read under the lock.
    QMutexLocker lock(&mutex);
    return frames;
}

} // namespace benchsupport
