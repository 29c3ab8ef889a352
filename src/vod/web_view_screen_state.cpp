#include "vod/web_view_screen_state.h"

#include "shell/navigator.h"
#include "shell/route_arguments.h"

#include <QPointer>

namespace tarnovelle {

QString webViewRoute()
{
    return QStringLiteral("/web");
}

WebViewScreenState::WebViewScreenState(const ScreenContext &context, QObject *parent) : ScreenState(context, parent)
{
    if (page()) {
        const QUrl url = routeArgument<QUrl>(page()->arguments(), QStringLiteral("url")).value_or(QUrl());
        // Only web addresses are shown: a local file or script address never reaches the view.
        if (url.isValid() && (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https")))
            m_url = url;
    }
}

QCoro::Task<bool> WebViewScreenState::keyBack()
{
    closePage();
    co_return true;
}

QCoro::Task<bool> WebViewScreenState::keySelect()
{
    // The back button is the page's one control.
    closePage();
    co_return true;
}

void WebViewScreenState::tapBack()
{
    closePage();
}

void WebViewScreenState::closePage()
{
    if (navigator() && page() && navigator()->currentPage() == page())
        navigator()->pop();
}

} // namespace tarnovelle
