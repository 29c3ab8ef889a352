#pragma once

#include <QByteArray>
#include <QGuiApplication>
#include <QTemporaryDir>

namespace testsupport {
class QuickScene;
}

namespace benchsupport {

// What a bench that draws the program's views in a window stands on: the application, drawn as
// the program draws (OpenGL, Mesa's llvmpipe under Xvfb, with the program's own texture atlas
// size, which a fresh window's first frame creates), a cache folder of its own for the network
// images, and the machine's load printed first. Made first thing in main.
class ViewBench {
public:
    ViewBench(int &argc, char **argv);

    // Shows `qml` (its import and one element) in `scene`, bound to `state` as the context
    // property `name`, with the program's view support; false, the error printed, when it does
    // not load.
    bool show(testsupport::QuickScene &scene, const char *name, QObject *state, const QByteArray &qml);

private:
    static int &drawnAsTheProgram(int &argc);

    QGuiApplication m_app;
    QTemporaryDir m_cache;
};

} // namespace benchsupport
