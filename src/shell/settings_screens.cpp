#include "shell/settings_screens.h"

#include "catalog/playlist_preference_ops.h"
#include "catalog/playlist_sync.h"
#include "catalog/store_queries.h"
#include "shell/root_app_state.h"

namespace tarnovelle {

void registerSettingsScreens(RootAppState &root, SettingsServices services, CategorySettingsServices categoryServices)
{
    CatalogStore &store = root.store();
    if (!services.syncPlaylist)
        services.syncPlaylist = [&store](PlaylistPtr playlist) { return syncPlaylist(store, std::move(playlist)); };
    if (!categoryServices.loadCategoriesOfType)
        categoryServices.loadCategoriesOfType = [&store](PlaylistPtr playlist, bool visibleOnly, QString word) {
            return loadCategoriesOfType(store, std::move(playlist), visibleOnly, std::move(word));
        };
    if (!categoryServices.setCategoryHidden)
        categoryServices.setCategoryHidden = &setCategoryHidden;
    root.registerScreen(QStringLiteral("/settings"), RouteFlags{.sectionPage = true}, QUrl(QStringLiteral("qrc:/Tarnovelle/Shell/SettingsScreen.qml")),
                        [services](const ScreenContext &context) { return new SettingsScreenState(context, services); });
    root.registerScreen(QStringLiteral("/settings/categories"), RouteFlags{},
                        QUrl(QStringLiteral("qrc:/Tarnovelle/Shell/CategorySettingsScreen.qml")),
                        [categoryServices](const ScreenContext &context) {
                            return new CategorySettingsScreenState(context, categoryServices);
                        });
}

} // namespace tarnovelle
