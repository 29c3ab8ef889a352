#include "livetv/register_livetv_screens.h"

#include "livetv/tv_guide_screen_state.h"
#include "shell/navigator.h"
#include "shell/root_app_state.h"

namespace tarnovelle {

void registerLiveTvScreens(RootAppState &root)
{
    root.navigator()->registerScreen(QStringLiteral("/tv-guide"), [&root](Page &page, Navigator &) {
        auto *state = new TvGuideScreenState(root, &page, {}, &page);
        page.setScreen(state, QUrl(QStringLiteral("qrc:/Tarnovelle/LiveTv/TvGuideScreen.qml")));
    });
}

} // namespace tarnovelle
