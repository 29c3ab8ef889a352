#pragma once

#include <QUrl>

#include <functional>

namespace tarnovelle {

// Opens an address with the desktop's opener (xdg-open), directly and without this program's
// web engine switches in its environment; false when it could not be started.
bool openWithSystemOpener(const QUrl &url);

// Opens an address with the system's default handler (openWithSystemOpener). Tests replace the
// function.
using UrlOpener = std::function<bool(const QUrl &url)>;

UrlOpener &urlOpener();
bool openUrl(const QUrl &url);

// Opens a web address with the desktop's handler of its scheme when that is an application
// other than a web browser. False when there is none, it is a browser, or it did not start.
bool openInOutsideApplication(const QUrl &url);

} // namespace tarnovelle
