#include "vod/web_view_screen_state.h"

#include "shell/key_classifier.h"
#include "shell/navigator.h"
#include "shell/route_arguments.h"

#include <QKeyEvent>
#include <QQuickItem>
#include <QQuickWindow>

namespace tarnovelle {

namespace {

bool isWebScheme(const QUrl &url)
{
    return url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https");
}

} // namespace

QString webViewRoute()
{
    return QStringLiteral("/web");
}

WebViewScreenState::WebViewScreenState(const ScreenContext &context, QObject *parent) : ScreenState(context, parent)
{
    if (page()) {
        const QUrl url = routeArgument<QUrl>(page()->arguments(), QStringLiteral("url")).value_or(QUrl());
        // Only web addresses are shown: a local file or script address never reaches the view.
        if (url.isValid() && isWebScheme(url) && !url.host().isEmpty())
            m_url = url;
    }
    m_address = m_url;
}

void WebViewScreenState::showAddress(const QUrl &address)
{
    if (address == m_address || address.isEmpty())
        return;
    m_address = address;
    Q_EMIT addressChanged();
}

bool WebViewScreenState::allowsNavigation(const QUrl &address, bool mainFrame) const
{
    if (m_url.isEmpty() || !address.isValid())
        return false;
    if (!mainFrame)
        return address.scheme() == QLatin1String("https");
    // Another site, a local file, inline data or a scheme some desktop program would handle
    // is never loaded: the view shows the linked site and nothing else.
    return isWebScheme(address) && address.host().compare(m_url.host(), Qt::CaseInsensitive) == 0;
}

void WebViewScreenState::keepBackKeyFrom(QQuickItem *page)
{
    if (m_page) {
        disconnect(m_page, nullptr, this, nullptr);
        if (m_page->window())
            m_page->window()->removeEventFilter(this);
    }
    m_page = page;
    if (!page)
        return;
    // The window sees a key before the item that has the focus does.
    if (page->window())
        page->window()->installEventFilter(this);
    connect(page, &QQuickItem::windowChanged, this, [this](QQuickWindow *window) {
        if (window)
            window->installEventFilter(this);
    });
}

bool WebViewScreenState::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress || !m_page)
        return ScreenState::eventFilter(watched, event);
    auto *window = qobject_cast<QQuickWindow *>(watched);
    QQuickItem *focused = window ? window->activeFocusItem() : nullptr;
    const bool inPage = focused && (focused == m_page || m_page->isAncestorOf(focused));
    if (inPage && navigationKey(static_cast<QKeyEvent *>(event)->key()) == KeySlot::Back) {
        // The focus leaves the page before the key is delivered: the key then goes the way of
        // every page's keys (an overlay above the view first, else this screen's back).
        if (QQuickItem *screen = m_page->parentItem())
            screen->forceActiveFocus();
    }
    return ScreenState::eventFilter(watched, event);
}

QCoro::Task<bool> WebViewScreenState::focusPage()
{
    Q_EMIT pageFocusRequested();
    co_return true;
}

QCoro::Task<BackAnswer> WebViewScreenState::keyBack()
{
    closePage();
    co_return BackAnswer::MayClose;
}

void WebViewScreenState::tapBack()
{
    closePage();
}

bool WebViewScreenState::onTop() const
{
    return navigator() && page() && navigator()->currentPage() == page();
}

void WebViewScreenState::pageLoaded()
{
    if (onTop())
        Q_EMIT pageFocusRequested();
}

void WebViewScreenState::closePage()
{
    if (onTop())
        navigator()->pop();
}

} // namespace tarnovelle
