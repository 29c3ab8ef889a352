#include "vod/open_link.h"

#include "shell/url_opener.h"
#include "vod/logging.h"

#include <QUrl>

namespace tarnovelle {

void openLink(const QString &link)
{
    const QUrl url(link, QUrl::StrictMode);
    if (!url.isValid() || url.isRelative())
        return;
    // openUrl only hands http and https addresses to the desktop.
    if (!openUrl(url))
        qCInfo(lcVod).noquote() << "the link was not opened:" << redact(url.toString());
}

} // namespace tarnovelle
