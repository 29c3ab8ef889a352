#include "player/register_player_screens.h"

#include "player/player_screen_state.h"
#include "shell/navigator.h"
#include "shell/root_app_state.h"

namespace tarnovelle {

void registerPlayerScreens(RootAppState &root)
{
    for (const QString &route : {QStringLiteral("/movie/play"), QStringLiteral("/series/play")}) {
        root.navigator()->registerScreen(route, [&root](Page &page, Navigator &navigator) {
            PlayerScreenContext context;
            context.arguments = page.arguments();
            context.keys = &root.pageKeyHandlers();
            QPointer<Page> self(&page);
            QPointer<Navigator> nav(&navigator);
            // Leaving and replacing act only while this page is the top one.
            context.popPage = [self, nav] {
                if (self && nav && nav->currentPage() == self)
                    nav->pop();
            };
            context.replacePage = [self, nav](const QString &name, const QVariantMap &arguments) {
                if (self && nav && nav->currentPage() == self)
                    nav->replace(name, arguments);
            };
            context.exitCallback = [] {};
            auto *state = new PlayerScreenState(std::move(context), defaultPlayerScreenServices(), &page);
            QObject::connect(root.routeObserver(), &RouteObserver::uncovered, state, [state, self](Page *uncovered) {
                if (uncovered == self)
                    state->installKeyHandlers();
            });
            page.setScreen(state, QUrl(QStringLiteral("qrc:/Tarnovelle/Player/PlayerScreen.qml")));
        });
    }
}

} // namespace tarnovelle
