#pragma once

// Included only by the programs that show the in-app web view (the player and its web view
// test), which link Qt WebEngine; the library itself needs none of it.

#include <QtGlobal>
#include <QtWebEngineQuick/qtwebenginequickglobal.h>

#include <unistd.h>

namespace tarnovelle {

// Call before the application object. Chromium's sandbox cannot start as root (CI runs as
// root, and so does a container's session): only there is it switched off.
inline void prepareWebEngine()
{
    const bool mustRunUnsandboxed = ::geteuid() == 0 || qEnvironmentVariable("CI") == QLatin1String("true");
    if (mustRunUnsandboxed && !qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QtWebEngineQuick::initialize();
}

} // namespace tarnovelle
