#include "catalog/app_config.h"
#include "shell/views/network_images.h"

#include "qml_plugin_imports.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>

#include <clocale>

int main(int argc, char *argv[])
{
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("Tarnovelle Player"));
    QGuiApplication::setOrganizationName(QStringLiteral("Tarnovelle"));
    QGuiApplication::setApplicationVersion(QStringLiteral(TARNOVELLE_VERSION));
    // libmpv refuses to start unless numbers are formatted the C way.
    std::setlocale(LC_NUMERIC, "C");

    tarnovelle::AppConfig::instance() = tarnovelle::AppConfig::load();

    QQmlApplicationEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/"));
    tarnovelle::installViewSupport(engine);
    engine.load(QUrl(QStringLiteral("qrc:/Tarnovelle/Shell/Main.qml")));
    if (engine.rootObjects().isEmpty())
        return 1;
    return app.exec();
}
