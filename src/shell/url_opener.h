#pragma once

#include <QUrl>

#include <functional>

namespace tarnovelle {

// Opens an address with the system's default handler. Tests replace the function.
using UrlOpener = std::function<bool(const QUrl &url)>;

UrlOpener &urlOpener();
bool openUrl(const QUrl &url);

} // namespace tarnovelle
