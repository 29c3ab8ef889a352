#include "shell/url_opener.h"

#include "shell/logging.h"

#include <QDesktopServices>

namespace tarnovelle {

UrlOpener &urlOpener()
{
    static UrlOpener opener = [](const QUrl &url) { return QDesktopServices::openUrl(url); };
    return opener;
}

bool openUrl(const QUrl &url)
{
    // Only web addresses are handed to the desktop; anything else could start a local program.
    if (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")) {
        qCWarning(lcShell).noquote() << "not opening a non-web address:" << redact(url.toString());
        return false;
    }
    return urlOpener() ? urlOpener()(url) : false;
}

} // namespace tarnovelle
