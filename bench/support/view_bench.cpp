/*
 * Prepares an OpenGL application for drawing views and loads a piece of QML into a scene with a
 * state object bound to it.
 */
#include "support/view_bench.h"

#include "support/bench_figures.h"
#include "support/screenshot.h"
#include "views/network_images.h"
#include "views/texture_atlas.h"

#include <QQmlContext>
#include <QQuickWindow>

#include <cstdio>

namespace benchsupport {

// Passes argc through so that it can run inside the member initializer, ahead of the application's
// constructor.
int &ViewBench::drawnAsTheProgram(int &argc)
{
    // Both before the application stands.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    tarnovelle::limitTextureAtlasSize();
    return argc;
}

ViewBench::ViewBench(int &argc, char **argv) : m_app(drawnAsTheProgram(argc), argv)
{
    printMachineLoad();
}

bool ViewBench::show(testsupport::QuickScene &scene, const char *name, QObject *state, const QByteArray &qml)
{
    tarnovelle::installViewSupport(scene.engine(), m_cache.path());
    // Set before loading, so that the bindings find the name when they are first evaluated.
    scene.engine().rootContext()->setContextProperty(QString::fromLatin1(name), state);
    if (scene.loadData(qml))
        return true;
    std::fprintf(stderr, "%s: %s\n", qml.constData(), qPrintable(scene.error()));
    return false;
}

} // namespace benchsupport
