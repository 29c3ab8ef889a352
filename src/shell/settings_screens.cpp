#include "shell/settings_screens.h"

#include "catalog/playlist_preference_ops.h"
#include "catalog/playlist_sync.h"
#include "catalog/store_queries.h"
#include "shell/navigator.h"
#include "shell/root_app_state.h"

namespace tarnovelle {

void registerSettingsScreens(Navigator &navigator, RootAppState &root, SettingsServices services,
                             CategorySettingsServices categoryServices)
{
    if (!services.syncPlaylist)
        services.syncPlaylist = [](PlaylistPtr playlist) { return syncPlaylist(std::move(playlist)); };
    if (!categoryServices.loadCategoriesOfType)
        categoryServices.loadCategoriesOfType = &loadCategoriesOfType;
    if (!categoryServices.setCategoryHidden)
        categoryServices.setCategoryHidden = &setCategoryHidden;
    navigator.registerScreen(QStringLiteral("/settings"), [&root, services](Page &page, Navigator &) {
        auto *state = new SettingsScreenState(root, &page, services, &page);
        page.setScreen(state, QUrl(QStringLiteral("qrc:/Tarnovelle/Shell/SettingsScreen.qml")));
    });
    navigator.registerScreen(QStringLiteral("/settings/categories"),
                             [&root, categoryServices](Page &page, Navigator &nav) {
                                 auto *state = new CategorySettingsScreenState(root.pageKeyHandlers(), &nav, &page,
                                                                               categoryServices, &page);
                                 page.setScreen(state,
                                                QUrl(QStringLiteral("qrc:/Tarnovelle/Shell/CategorySettingsScreen.qml")));
                             });
}

} // namespace tarnovelle
