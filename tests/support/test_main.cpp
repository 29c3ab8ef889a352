// Runs the test classes of one area. The first argument, when it does not start with '-',
// names the one test file to run (tst_<name>.cpp); the remaining arguments go to Qt Test.

#include "test_registry.h"

#include "qml_plugin_imports.h"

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
        std::unique_ptr<QObject> test = it.value()();
        failures += QTest::qExec(test.get(), args);
    }
    return failures == 0 ? 0 : 1;
}
