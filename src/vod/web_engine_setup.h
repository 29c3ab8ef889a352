#pragma once

// Included only by the programs that show the in-app web view (the player and its web view
// test), which link Qt WebEngine; the library itself needs none of it.

#include <QtGlobal>
#include <QtWebEngineQuick/qtwebenginequickglobal.h>

#include <sys/types.h>
#include <unistd.h>

namespace tarnovelle {

// Chromium's sandbox cannot start for the root user (a container's session, CI as root); for
// anyone else it runs. The programs this one starts never inherit the switch
// (desktop_applications.cpp leaves it out of their environment).
inline bool webEngineSandboxCannotStart(uid_t effectiveUser)
{
    return effectiveUser == 0;
}

// Call before the application object.
inline void prepareWebEngine()
{
    if (webEngineSandboxCannotStart(::geteuid()) && !qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QtWebEngineQuick::initialize();
}

} // namespace tarnovelle
