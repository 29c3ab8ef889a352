#pragma once

#include "shell/root_app_state.h"

class QQmlApplicationEngine;
class QQuickWindow;

namespace tarnovelle {

// The start-up check of a saved playlist: its account with the playlist service and its
// preferences, no download.
QCoro::Task<void> checkPlaylistAccount(CatalogStore &store, PlaylistPtr playlist);

// Registers the screens of the shell ("/", "/login", "/settings/login", and the settings
// screens) with the root's navigator, bound to the real operations; setWakeLock switches the
// screen wake lock, which the player layer owns.
void registerShellScreens(RootAppState &root, std::function<void(bool on)> setWakeLock = {});

// Loads the application window (Main.qml) over the root into the engine and starts the root;
// network images are cached under imageCacheDirectory (the user's cache when empty). Returns
// nullptr when the window does not load.
QQuickWindow *openMainWindow(QQmlApplicationEngine &engine, RootAppState &root,
                             const QString &imageCacheDirectory = QString());

} // namespace tarnovelle
