// The option menu under Xvfb: how long a Down takes to show (the first frame that draws the
// new entry chosen), from frame times, over a blurred page where a picture plays, as the program draws it (OpenGL; Mesa's
// llvmpipe under Xvfb).

#include "support/bench_figures.h"
#include "support/screenshot.h"

#include "views/key_receiver.h"
#include "views/menu_action.h"
#include "views/option_menu_controller.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QMutex>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace tarnovelle;
using namespace testsupport;

namespace {

const char *const kScene = R"(import QtQuick
import Tarnovelle.Views

Rectangle {
    width: 1280
    height: 720
    color: Theme.backgroundColour
    Item {
        id: page
        anchors.fill: parent
        // What plays beneath the menu (live TV's preview, the player's picture): a new
        // picture at every frame.
        Rectangle {
            width: 640
            height: 360
            color: Qt.hsla(hue, 0.7, 0.4, 1)
            property real hue: 0
            NumberAnimation on hue { from: 0; to: 1; duration: 4000; loops: Animation.Infinite }
        }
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

double ms(qint64 nanoseconds) { return double(nanoseconds) / 1e6; }

struct Move {
    double shown = -1;   // the first frame that draws the new entry chosen
    int frames = 0;      // the frames drawn meanwhile
};

// One Down: frames are followed until one draws the new entry chosen (the page beneath draws
// a new picture at every frame, so frames come meanwhile).
Move measureMove(QuickScene &scene)
{
    OptionMenuController &menu = OptionMenuController::instance();
    QQuickWindow &window = scene.window();
    QElapsedTimer clock;
    QMutex mutex;   // frames are swapped on the render thread of a threaded render loop
    const int to = (menu.selectedIndex() + 1) % int(menu.labels().size());
    int synced = menu.selectedIndex();
    Move move;
    QEventLoop loop;
    const auto synchronizing = QObject::connect(&window, &QQuickWindow::beforeSynchronizing, &window, [&] {
        // The interface thread waits while a frame takes the scene's state.
        QMutexLocker lock(&mutex);
        synced = menu.selectedIndex();
    }, Qt::DirectConnection);
    const auto swapped = QObject::connect(&window, &QQuickWindow::frameSwapped, &window, [&] {
        QMutexLocker lock(&mutex);
        if (move.shown >= 0)
            return;
        ++move.frames;
        if (synced == to) {
            move.shown = ms(clock.nsecsElapsed());
            QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
        }
    }, Qt::DirectConnection);
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    clock.start();
    sendKey(&menu, KeySlot::Down);
    loop.exec();
    QObject::disconnect(synchronizing);
    QObject::disconnect(swapped);
    // The entry's frame and glow, where they fade, end before the next move.
    scene.settle(300);
    return move;
}

int run()
{
    QLoggingCategory::setFilterRules(QStringLiteral("tarnovelle.*.info=false\ntarnovelle.*.debug=false"));
    QuickScene scene;
    if (!scene.loadData(kScene)) {
        std::printf("  scene failed: %s\n", qPrintable(scene.error()));
        return 1;
    }
    scene.settle();
    QList<MenuAction> entries;
    for (const char *label : {"Play", "Add to favorites", "Select audio track", "Resize video", "Hide category"})
        entries << MenuAction{QString::fromLatin1(label), [] {}};
    openOptionMenu(entries, QStringLiteral("Channel 1"));
    scene.settle(1000);
    std::vector<double> shown;
    for (int i = 0; i < 12; ++i) {
        const Move move = measureMove(scene);
        std::printf("  down %2d: shown at %6.1f ms, after %d frames\n", i + 1, move.shown, move.frames);
        shown.push_back(move.shown);
    }
    std::sort(shown.begin(), shown.end());
    std::printf("  median: shown at %.1f ms (target: at the next frame, as a list's move)\n", shown[shown.size() / 2]);
    std::fflush(stdout);
    OptionMenuController::instance().close();
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    QGuiApplication app(argc, argv);
    benchsupport::printMachineLoad();
    return run();
}
