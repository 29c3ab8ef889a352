/*
 * Keeps the stack of open pages and reports its changes to a route observer and to the view. A new
 * page is built by makePage(), which runs the factory registered for the route, and goes on the
 * stack before the signals are sent, so handlers already read the new currentPage(). Closed pages
 * go through dispose(): without a view they are deleted there, with one they live on until
 * releasePage(). A route's screen must be registered before the route is opened, or its page has
 * no screen.
 */
#include "shell/navigator.h"

#include "shell/logging.h"

namespace tarnovelle {

Page::Page(RouteSpec spec, QVariantMap arguments, QObject *parent)
    : QObject(parent), m_spec(std::move(spec)), m_arguments(std::move(arguments))
{
}

void Page::setScreen(QObject *screen, const QUrl &view)
{
    m_screen = screen;
    // A screen that already has a parent keeps that owner; any other is deleted together with the
    // page.
    if (screen && !screen->parent())
        screen->setParent(this);
    m_view = view;
}

Navigator::Navigator(RouteObserver *observer, QObject *parent) : QObject(parent), m_observer(observer) {}

void Navigator::registerScreen(const QString &route, RouteFlags flags, ScreenFactory factory)
{
    m_routes.add(route, flags);
    m_factories.insert(route, std::move(factory));
}

Page *Navigator::makePage(const QString &route, const QVariantMap &arguments)
{
    qCInfo(lcShell).noquote() << "opening page" << route;
    auto *page = new Page(m_routes.route(route), arguments, this);
    if (page->known()) {
        // The factory runs while the page is not yet on the stack, so currentPage() still gives
        // the previous page.
        auto it = m_factories.constFind(route);
        if (it != m_factories.constEnd() && *it)
            (*it)(*page, *this);
    } else {
        qCInfo(lcShell) << "no such route, showing an empty page:" << route;
    }
    return page;
}

void Navigator::dispose(Page *page)
{
    Q_EMIT m_observer->popped(page);
    if (!m_viewAttached)
        page->deleteLater();
}

void Navigator::releasePage(Page *page)
{
    // A page still on the stack is left alone, since currentPage() and pages() hand out its
    // pointer.
    if (page && std::find(m_stack.begin(), m_stack.end(), page) == m_stack.end())
        page->deleteLater();
}

void Navigator::push(const QString &route, const QVariantMap &arguments)
{
    Page *below = currentPage();
    Page *page = makePage(route, arguments);
    m_stack.push_back(page);
    if (below)
        Q_EMIT m_observer->covered(below);
    Q_EMIT m_observer->pushed(page);
    Q_EMIT changed(page, Operation::Push);
    Q_EMIT depthChanged();
}

void Navigator::replace(const QString &route, const QVariantMap &arguments)
{
    swapTop(route, arguments, Operation::Replace);
}

void Navigator::popAndPush(const QString &route, const QVariantMap &arguments)
{
    swapTop(route, arguments, Operation::PopAndPush);
}

void Navigator::replaceAll(const QString &route, const QVariantMap &arguments)
{
    // As with one page: the new page is built before the old ones go, the top one first.
    Page *page = makePage(route, arguments);
    std::vector<Page *> old;
    old.swap(m_stack);
    m_stack.push_back(page);
    Q_EMIT m_observer->pushed(page);
    Q_EMIT changed(page, Operation::ReplaceAll);
    for (auto it = old.rbegin(); it != old.rend(); ++it)
        dispose(*it);
    Q_EMIT depthChanged();
}

void Navigator::swapTop(const QString &route, const QVariantMap &arguments, Operation operation)
{
    // The new page is built (and registers its listeners) before the old one goes away.
    Page *old = currentPage();
    Page *page = makePage(route, arguments);
    if (old)
        m_stack.pop_back();
    m_stack.push_back(page);
    Q_EMIT m_observer->pushed(page);
    Q_EMIT changed(page, operation);
    if (old)
        dispose(old);
    // This also notifies currentPage, so it is sent even though swapping one page for another
    // leaves the depth as it was.
    Q_EMIT depthChanged();
}

void Navigator::pop()
{
    if (m_stack.size() <= 1) {
        qCInfo(lcShell) << "the last page stays open";
        return;
    }
    Page *old = m_stack.back();
    qCInfo(lcShell).noquote() << "closing page" << old->routeName();
    m_stack.pop_back();
    Page *top = currentPage();
    Q_EMIT changed(top, Operation::Pop);
    dispose(old);
    // Sent after dispose() has reported the closed page as popped, so observers hear of the
    // closing first.
    Q_EMIT m_observer->uncovered(top);
    Q_EMIT depthChanged();
}

void Navigator::maybePop()
{
    Page *page = currentPage();
    if (!page)
        return;
    const bool mayClose = page->backRequestHandler ? page->backRequestHandler() : true;
    // The handler may itself have navigated; popping then would close a page that was never asked.
    if (mayClose && page == currentPage())
        pop();
}

} // namespace tarnovelle
