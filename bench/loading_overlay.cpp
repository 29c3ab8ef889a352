// The loading overlay under Xvfb: the time its 100 ms fade in and out takes, from frame times,
// and a first sync of a large generated panel with the window and the overlay shown next to the
// same sync without a window. Runs itself once with QT_QUICK_BACKEND=software and once with
// the default OpenGL (Mesa's llvmpipe under Xvfb).

#include "support/await_task.h"
#include "support/catalogue_fixture.h"
#include "support/panel_fixture.h"
#include "support/screenshot.h"
#include "support/temp_store.h"

#include "catalog/playlist.h"
#include "catalog/playlist_admission.h"
#include "views/focus_panel_state.h"
#include "views/loading_overlay_controller.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QProcess>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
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

// Shows or hides the overlay and gives the time from the call to the first frame drawn after
// the fade ended, with the number of frames and the median time between them.
void measureFade(QuickScene &scene, bool show)
{
    QElapsedTimer clock;
    std::vector<qint64> swaps;
    const auto connection = QObject::connect(&scene.window(), &QQuickWindow::frameSwapped,
                                             [&] { swaps.push_back(clock.nsecsElapsed()); });
    clock.start();
    LoadingOverlayController::instance().showLoading(show, QStringLiteral("Downloading movies..."));
    static FocusPanelState *panel = nullptr;
    qint64 ended = -1;
    const bool done = QTest::qWaitFor(
        [&] {
            // The loading overlay's layer is the one that the call turned on.
            for (FocusPanelState *candidate : scene.root()->findChildren<FocusPanelState *>())
                if (!panel && candidate->shown())
                    panel = candidate;
            if (!panel)
                return false;
            if (ended < 0 && panel->progress() == (show ? 1.0 : 0.0))
                ended = clock.nsecsElapsed();
            return ended >= 0 && !swaps.empty() && swaps.back() >= ended;
        },
        60000);
    QObject::disconnect(connection);
    if (!done) {
        std::printf("  fade %s did not end within 60 s\n", show ? "in " : "out");
        return;
    }
    std::vector<double> gaps;
    for (std::size_t i = 1; i < swaps.size(); ++i)
        gaps.push_back(ms(swaps[i] - swaps[i - 1]));
    std::sort(gaps.begin(), gaps.end());
    const double frame = gaps.empty() ? 0 : gaps[gaps.size() / 2];
    std::printf("  fade %s %7.1f ms to its last frame  (%zu frames, median frame %.1f ms; target 100 ms +- one frame)\n",
                show ? "in " : "out", ms(swaps.back()), swaps.size(), frame);
    std::fflush(stdout);
}

double firstSync(PanelFixture &fixture, const QString &username)
{
    TempStore store;
    fixture.username = username;
    fixture.acceptSignIn();
    PlaylistPtr playlist = initPlaylist(initAccount(QStringLiteral("list_id")));
    QElapsedTimer timer;
    timer.start();
    if (!awaitTask(addPlaylist(playlist, fixture.password, fixture.username)))
        std::printf("  sign-in failed\n");
    return timer.nsecsElapsed() / 1e9;
}

int child()
{
    QLoggingCategory::setFilterRules(QStringLiteral("tarnovelle.*.debug=false"));
    const PanelCatalogSize size{.channels = 20000, .movies = 100000, .series = 20000, .categoriesPerType = 1500};
    PanelFixture fixture;
    CatalogueFixture panel(fixture);
    panel.setCatalogue(generatedCatalogue(PanelCatalogGenerator(size)));

    const double alone = firstSync(fixture, QStringLiteral("viewer1"));
    std::printf("  first sync without a window          %7.3f s\n", alone);
    std::fflush(stdout);

    auto scene = std::make_unique<QuickScene>();
    if (!scene->loadData(kScene)) {
        std::printf("  scene failed: %s\n", qPrintable(scene->error()));
        return 1;
    }
    QTest::mouseMove(&scene->window(), QPoint(1275, 715));
    scene->settle();
    for (int i = 0; i < 3; ++i) {
        measureFade(*scene, true);
        measureFade(*scene, false);
    }
    const double shown = firstSync(fixture, QStringLiteral("viewer2"));
    scene.reset();
    std::printf("  first sync with the window and overlay %5.3f s  (%.2fx the sync without a window; target < 1.2x)\n",
                shown, shown / alone);
    const double again = firstSync(fixture, QStringLiteral("viewer3"));
    std::printf("  first sync without a window, again   %7.3f s\n", again);
    std::fflush(stdout);
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc > 1 && qstrcmp(argv[1], "--child") == 0) {
        QGuiApplication app(argc, argv);
        return child();
    }
    QCoreApplication app(argc, argv);
    double loadAverage[3] = {0, 0, 0};
    getloadavg(loadAverage, 3);
    std::printf("%d cores, load average %.1f %.1f %.1f\n", QThread::idealThreadCount(), loadAverage[0], loadAverage[1],
                loadAverage[2]);
    for (const char *backend : {"software", ""}) {
        std::printf("QT_QUICK_BACKEND=%s\n", *backend ? backend : "(default: OpenGL)");
        std::fflush(stdout);
        QProcess run;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        if (*backend)
            environment.insert(QStringLiteral("QT_QUICK_BACKEND"), QString::fromLatin1(backend));
        else
            environment.remove(QStringLiteral("QT_QUICK_BACKEND"));
        run.setProcessEnvironment(environment);
        run.setProcessChannelMode(QProcess::ForwardedChannels);
        run.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child")});
        if (!run.waitForFinished(10 * 60 * 1000) || run.exitCode() != 0)
            std::printf("  run failed\n");
    }
    return 0;
}
