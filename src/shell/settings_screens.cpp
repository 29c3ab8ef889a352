/*
 * Ties the two settings routes to their pages: each registration gives the root the route's flags,
 * its QML file and a factory that makes the screen's state.
 */
#include "shell/settings_screens.h"

#include "shell/root_app_state.h"

namespace tarnovelle {

void registerSettingsScreens(RootAppState &root, SettingsServices services)
{
    // The factory holds its own copy of services, since it can run after this function has
    // returned.
    root.registerScreen(QStringLiteral("/settings"), RouteFlags{.sectionPage = true}, QUrl(QStringLiteral("qrc:/Tarnovelle/Shell/SettingsScreen.qml")),
                        [services](const ScreenContext &context) { return new SettingsScreenState(context, services); });
    root.registerScreen(QStringLiteral("/settings/categories"), RouteFlags{},
                        QUrl(QStringLiteral("qrc:/Tarnovelle/Shell/CategorySettingsScreen.qml")),
                        [](const ScreenContext &context) { return new CategorySettingsScreenState(context); });
}

} // namespace tarnovelle
