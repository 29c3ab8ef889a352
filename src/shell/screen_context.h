#pragma once

#include <QUrl>

#include <functional>

namespace tarnovelle {

class CatalogStore;
class LoadedPlaylists;
class Navigator;
class Page;
class PageKeys;
class RouteObserver;
class ScreenState;

// What every screen state is given, whatever its route: the navigator, the route observer, the
// page's keys (the root's one PageKeys, whose receiver is the top page's state), the loaded
// playlists, the catalogue store, and the page the state belongs to (none in tests that build a
// state alone). A screen's own services come as a second constructor argument.
struct ScreenContext {
    Navigator *navigator = nullptr;
    RouteObserver *routeObserver = nullptr;
    PageKeys *keys = nullptr;
    LoadedPlaylists *playlists = nullptr;
    CatalogStore *store = nullptr;
    Page *page = nullptr;
};

// Builds the state of one page; the navigator hands the page's context.
using ScreenStateFactory = std::function<ScreenState *(const ScreenContext &context)>;

} // namespace tarnovelle
