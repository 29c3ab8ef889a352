#pragma once

#include "catalog/loaded_playlists.h"
#include "shell/navigator.h"
#include "shell/screen_context.h"
#include "views/key_receiver.h"

#include <QCoroTask>

namespace testsupport {

// A screen state's surroundings without a window or a root: a navigator with its route observer,
// the page's key set, the loaded playlists (its own, empty at first) and the store. Build a
// state with
//     ScreenHarness h;
//     h.navigator.push("/settings/login", arguments);
//     EditLoginScreenState state(h.context(), services);
//     state.start();                       // installs its keys, as the root does
//     h.press(KeySlot::Down);
struct ScreenHarness {
    tarnovelle::RouteObserver observer;
    tarnovelle::Navigator navigator{&observer};
    tarnovelle::PageKeys keys;
    tarnovelle::LoadedPlaylists playlists;
    // The store the screens are handed (a TempStore's, or a fake of it).
    tarnovelle::CatalogStore *store = nullptr;

    // The context of the given page; by default the navigator's current one.
    tarnovelle::ScreenContext context(tarnovelle::Page *page = nullptr)
    {
        return tarnovelle::ScreenContext{&navigator, &observer, &keys, &playlists, store, page ? page : navigator.currentPage()};
    }
    bool press(tarnovelle::KeySlot slot, int step = 1) { return QCoro::waitFor(keys.send(slot, step)); }
    tarnovelle::BackAnswer back() { return QCoro::waitFor(keys.back()); }
};

} // namespace testsupport
