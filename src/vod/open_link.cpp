/*
 * Checks a link, then tries an outside application and falls back to the in-app web view.
 */
#include "vod/open_link.h"

#include "shell/navigator.h"
#include "shell/url_opener.h"
#include "vod/logging.h"
#include "vod/web_view_screen_state.h"

#include <QUrl>

namespace tarnovelle {

void openLink(const QString &link, Navigator *navigator)
{
    const QUrl url(link, QUrl::StrictMode);
    // Strict parsing refuses malformed text instead of repairing it; the host test drops an http
    // scheme with no host behind it.
    if (!url.isValid() || url.isRelative() || url.host().isEmpty() ||
        (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https"))) {
        qCInfo(lcVod).noquote() << "not opening a link that is no web address:" << redact(link);
        return;
    }
    if (openInOutsideApplication(url))
        return;
    if (!navigator)
        return;
    navigator->push(webViewRoute(), {{QStringLiteral("url"), url}});
}

} // namespace tarnovelle
