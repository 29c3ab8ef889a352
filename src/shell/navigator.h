#pragma once

#include "shell/route_table.h"

#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <vector>

namespace tarnovelle {

class Navigator;

// One page of the navigation stack: its route, the arguments it was opened with, and the
// screen built for it (a state object and the QML file that draws it).
class Page : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("pages are made by the navigator")
    Q_PROPERTY(QString routeName READ routeName CONSTANT)
    Q_PROPERTY(QVariantMap arguments READ arguments CONSTANT)
    Q_PROPERTY(bool known READ known CONSTANT)
    Q_PROPERTY(bool sectionPage READ sectionPage CONSTANT)
    Q_PROPERTY(bool longSelectOnHold READ longSelectOnHold CONSTANT)
    Q_PROPERTY(int keyRepeatInterval READ keyRepeatInterval CONSTANT)
    Q_PROPERTY(QObject *screen READ screen CONSTANT)
    Q_PROPERTY(QUrl view READ view CONSTANT)

public:
    Page(RouteSpec spec, QVariantMap arguments, QObject *parent = nullptr);

    QString routeName() const { return m_spec.name; }
    QVariantMap arguments() const { return m_arguments; }
    bool known() const { return m_spec.known; }
    bool sectionPage() const { return m_spec.flags.sectionPage; }
    bool longSelectOnHold() const { return m_spec.flags.longSelectOnHold; }
    int keyRepeatInterval() const { return m_spec.flags.keyRepeatInterval; }
    const RouteSpec &spec() const { return m_spec; }

    QObject *screen() const { return m_screen; }
    QUrl view() const { return m_view; }
    void setScreen(QObject *screen, const QUrl &view);

    // The page's answer to a close request; the key navigation host installs it.
    std::function<bool()> backRequestHandler;

private:
    RouteSpec m_spec;
    QVariantMap m_arguments;
    QPointer<QObject> m_screen;
    QUrl m_view;
};

// Keeps the views that follow a route's events: pushed, popped, covered and uncovered.
class RouteObserver : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by the root application")
public:
    using QObject::QObject;
Q_SIGNALS:
    void pushed(tarnovelle::Page *page);
    void popped(tarnovelle::Page *page);
    void covered(tarnovelle::Page *page);     // a new page was opened over it
    void uncovered(tarnovelle::Page *page);   // the page above it was closed
    // The page on top is to take the keyboard focus back: a page that is closed or covered took it.
    void focusReturned(tarnovelle::Page *page);
};

// Builds the screen of a route: the navigator asks the factory registered for the name.
// Each folder registers its own screens, with their routes' flags, at start-up.
using ScreenFactory = std::function<void(Page &page, Navigator &navigator)>;

// The page stack. C++ owns it; the QML StackView of the application frame mirrors it.
class Navigator : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by the root application")
    Q_PROPERTY(int depth READ depth NOTIFY depthChanged)
    Q_PROPERTY(tarnovelle::Page *currentPage READ currentPage NOTIFY depthChanged)

public:
    enum class Operation { Push, Replace, PopAndPush, Pop, ReplaceAll };
    Q_ENUM(Operation)

    explicit Navigator(RouteObserver *observer, QObject *parent = nullptr);

    void registerScreen(const QString &route, RouteFlags flags, ScreenFactory factory);
    const RouteTable &routes() const { return m_routes; }

    Q_INVOKABLE void push(const QString &route, const QVariantMap &arguments = {});
    Q_INVOKABLE void replace(const QString &route, const QVariantMap &arguments = {});
    // Closes the current page and opens the named route in one step.
    Q_INVOKABLE void popAndPush(const QString &route, const QVariantMap &arguments = {});
    // Closes every page and opens the named route as the only one.
    Q_INVOKABLE void replaceAll(const QString &route, const QVariantMap &arguments = {});
    Q_INVOKABLE void pop();
    // A close request (Escape reaching the frame, a back tap): asks the page first.
    Q_INVOKABLE void maybePop();

    int depth() const { return int(m_stack.size()); }
    Page *currentPage() const { return m_stack.empty() ? nullptr : m_stack.back(); }
    QList<Page *> pages() const { return QList<Page *>(m_stack.begin(), m_stack.end()); }
    RouteObserver *routeObserver() const { return m_observer; }

    // With a view attached, closed pages are released by the view once their item is gone;
    // without one (tests) they are deleted right away.
    Q_INVOKABLE void attachView() { m_viewAttached = true; }
    Q_INVOKABLE void releasePage(tarnovelle::Page *page);

Q_SIGNALS:
    void depthChanged();
    // For the view: `page` is the page to show, `operation` how it arrived.
    void changed(tarnovelle::Page *page, tarnovelle::Navigator::Operation operation);

private:
    Page *makePage(const QString &route, const QVariantMap &arguments);
    void swapTop(const QString &route, const QVariantMap &arguments, Operation operation);
    void dispose(Page *page);

    RouteObserver *m_observer;
    std::vector<Page *> m_stack;
    RouteTable m_routes;
    QHash<QString, ScreenFactory> m_factories;
    bool m_viewAttached = false;
};

} // namespace tarnovelle
