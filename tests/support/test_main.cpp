// Runs the test classes of one area. The first argument, when it does not start with '-',
// names the one test file to run (tst_<name>.cpp); the remaining arguments go to Qt Test.

#include "test_registry.h"

#include "support/global_state.h"
#if defined(TARNOVELLE_TEST_LINKS_VOD)
#include "support/vod_state_reset.h"
#elif defined(TARNOVELLE_TEST_LINKS_PLAYER)
#include "support/player_seams.h"
#elif defined(TARNOVELLE_TEST_LINKS_SHELL)
#include "support/shell_state_reset.h"
#elif defined(TARNOVELLE_TEST_LINKS_VIEWS)
#include "support/views_state_reset.h"
#endif

#include "qml_plugin_imports.h"

#if defined(TARNOVELLE_TEST_WEBENGINE)
#include "vod/web_engine_setup.h"
#endif

#include <QGuiApplication>
#include <QMap>
#include <QQuickWindow>
#include <QTest>

#include <clocale>
#include <cstdio>

namespace testsupport {
QMap<QString, TestFactory> &registeredTests();
}

int main(int argc, char *argv[])
{
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
#if defined(TARNOVELLE_TEST_WEBENGINE)
    tarnovelle::prepareWebEngine();
#endif
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("Tarnovelle Player Tests"));
    std::setlocale(LC_NUMERIC, "C");

    QStringList args = app.arguments();
    QString only;
    if (args.size() > 1 && !args.at(1).startsWith(QLatin1Char('-'))) {
        only = args.takeAt(1);
        if (!testsupport::registeredTests().contains(only)) {
            std::fprintf(stderr, "no test named %s\n", qPrintable(only));
            return 2;
        }
    }
    int failures = 0;
    for (auto it = testsupport::registeredTests().cbegin(); it != testsupport::registeredTests().cend(); ++it) {
        if (!only.isEmpty() && it.key() != only)
            continue;
        // Each class starts from a fresh program's state and leaves none behind for the next.
        testsupport::resetGlobalState();
        std::unique_ptr<QObject> test = it.value()();
        failures += QTest::qExec(test.get(), args);
        testsupport::resetGlobalState();
    }
    return failures == 0 ? 0 : 1;
}
