#include "shell/url_opener.h"

#include "shell/desktop_applications.h"
#include "shell/logging.h"

namespace tarnovelle {

bool openWithSystemOpener(const QUrl &url)
{
    // The desktop's own opener, started as every program this one starts is, so that it and what
    // it opens do not inherit this program's web engine switches (QDesktopServices would pass
    // them on).
    return startProgram({QStringLiteral("xdg-open")}, url.toString(QUrl::FullyEncoded));
}

UrlOpener &urlOpener()
{
    static UrlOpener opener = &openWithSystemOpener;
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

namespace {

bool isWebAddress(const QUrl &url)
{
    return url.isValid() && !url.host().isEmpty() &&
           (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"));
}

} // namespace

bool openInOutsideApplication(const QUrl &url)
{
    if (!isWebAddress(url) || !applicationLookup())
        return false;
    const auto handler = applicationLookup()(QStringLiteral("x-scheme-handler/") + url.scheme());
    if (!handler) {
        qCInfo(lcShell) << "no application handles" << url.scheme() << "addresses";
        return false;
    }
    if (handler->isWebBrowser()) {
        qCInfo(lcShell).noquote() << "the handler of" << url.scheme() << "addresses is a web browser:" << handler->id;
        return false;
    }
    return startApplication(*handler, url.toString(QUrl::FullyEncoded));
}

} // namespace tarnovelle
