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

void WebViewScreenState::installKeys(KeyHandlerSet &keys)
{
    QPointer<WebViewScreenState> self(this);
    keys.onBack = [self]() -> QCoro::Task<bool> {
        if (self)
            self->closePage();
        co_return true;
    };
    keys.onSelect = [self](int) -> QCoro::Task<bool> {
        // The back button is the page's one control.
        if (self)
            self->closePage();
        co_return true;
    };
    keys.fillEmptyWithNoop();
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
