// The option menu under Xvfb: how long a Down takes to show (the first frame that draws the
// new entry chosen), from frame times, over a blurred page where a picture plays, as the program draws it (OpenGL; Mesa's
// llvmpipe under Xvfb).

#include "support/bench_figures.h"
#include "support/overlay_bench.h"
#include "support/screenshot.h"

#include "views/key_receiver.h"
#include "views/menu_action.h"
#include "views/option_menu_controller.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QQuickItem>
#include <QQuickWindow>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace tarnovelle;
using namespace testsupport;

namespace {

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
    const int to = (menu.selectedIndex() + 1) % int(menu.labels().size());
    QElapsedTimer clock;
    const std::vector<benchsupport::DrawnFrame> frames = benchsupport::framesUntilDrawn(
        scene.window(), clock, [&menu] { return double(menu.selectedIndex()); }, to,
        [&menu] { sendKey(&menu, KeySlot::Down); }, 10000);
    Move move;
    move.frames = int(frames.size());
    if (!frames.empty() && frames.back().drawn == to)
        move.shown = ms(frames.back().swappedNs);
    // The entry's frame and glow, where they fade, end before the next move.
    scene.settle(300);
    return move;
}

int run()
{
    QLoggingCategory::setFilterRules(QStringLiteral("tarnovelle.*.info=false\ntarnovelle.*.debug=false"));
    QuickScene scene;
    if (!scene.loadData(benchsupport::overlayPageScene(true))) {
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
