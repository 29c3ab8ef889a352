/*
 * Checks the table that maps route names to flags and screens, and the page stack that a Navigator
 * builds from it. The table tests run the shell's own registration and then read back both the
 * names it holds and names it does not. The stack tests put a Navigator straight on a
 * RouteObserver, with no root state, and judge it by its depth, its current page and the signals
 * sent. The class has no fields: each test builds what it uses.
 */
#include "support/fake_catalog_store.h"
#include "support/route_flags.h"
#include "support/test_registry.h"

#include "shell/app_wiring.h"
#include "shell/navigator.h"

#include <QSignalSpy>
#include <QTest>

using namespace tarnovelle;

class RouteTableTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The shell's own routes and their flags; the other folders' routes are checked in their areas.
    void shellRoutes()
    {
        // The list is compared whole and in order, so a route added, moved or given other flags
        // must be changed here too.
        QCOMPARE(testsupport::registeredRoutes([](RootAppState &root) { registerShellScreens(root); }),
                 (QStringList{"/: section page, 80 ms", "/login: section page, 80 ms",
                              "/settings/login: pushed page, 80 ms", "/settings: section page, 80 ms",
                              "/settings/categories: pushed page, 80 ms"}));
    }

    void unknownNamesOpenTheEmptyPage_data()
    {
        QTest::addColumn<QString>("route");
        // Lookup takes the name exactly: one more slash or a capital letter already makes it
        // another route.
        QTest::newRow("trailing slash") << "/settings/";
        QTest::newRow("letter case") << "/Settings";
        QTest::newRow("empty") << "";
        QTest::newRow("another folder's") << "/movie";
    }
    void unknownNamesOpenTheEmptyPage()
    {
        QFETCH(QString, route);
        testsupport::UnopenedStore store;
        RootAppState root(store, {});
        registerShellScreens(root);
        const RouteSpec spec = root.navigator()->routes().route(route);
        // The spec handed back keeps the asked name and carries flags that can be used, so a
        // caller needs no separate case for an unknown route.
        QCOMPARE(spec.name, route);
        QVERIFY(!spec.known);
        QCOMPARE(spec.flags.sectionPage, false);
        QCOMPARE(spec.flags.longSelectOnHold, true);
        QCOMPARE(spec.flags.keyRepeatInterval, 80);
    }

    void stackOperations()
    {
        RouteObserver observer;
        Navigator nav(&observer);
        QStringList built;
        // The builders only note the route, so `built` shows which screens were made and in what
        // order.
        for (const QString &r : QStringList{"/", "/login", "/channel", "/settings"})
            nav.registerScreen(r, {}, [&built](Page &page, Navigator &) { built << page.routeName(); });
        QSignalSpy uncovered(&observer, &RouteObserver::uncovered);

        nav.push(QStringLiteral("/"));
        nav.replace(QStringLiteral("/login"));
        QCOMPARE(nav.depth(), 1);
        QCOMPARE(nav.currentPage()->routeName(), QStringLiteral("/login"));

        nav.popAndPush(QStringLiteral("/channel"));
        QCOMPARE(nav.depth(), 1);
        nav.push(QStringLiteral("/settings"), {{QStringLiteral("k"), 1}});
        QCOMPARE(nav.depth(), 2);
        QCOMPARE(nav.currentPage()->arguments().value(QStringLiteral("k")).toInt(), 1);

        nav.pop();
        QCOMPARE(nav.depth(), 1);
        // The spy has watched since the start: replace and popAndPush on a stack of one uncovered
        // nothing, and only this pop did.
        QCOMPARE(uncovered.count(), 1);
        QCOMPARE(uncovered.at(0).at(0).value<Page *>()->routeName(), QStringLiteral("/channel"));
        // "/channel" is listed once: coming back to a page does not build its screen again.
        QCOMPARE(built, (QStringList{"/", "/login", "/channel", "/settings"}));

        // An unknown route opens an empty page without a screen.
        nav.push(QStringLiteral("/nowhere"));
        QVERIFY(!nav.currentPage()->known());
        QVERIFY(!nav.currentPage()->screen());

        // Every page closes for one alone, the top one first, once the new one is made.
        QSignalSpy popped(&observer, &RouteObserver::popped);
        QSignalSpy changed(&nav, &Navigator::changed);
        // Holds "/channel" and "/nowhere". The pointers are only compared later, not followed,
        // because replaceAll closes both pages.
        const QList<Page *> before = nav.pages();
        nav.replaceAll(QStringLiteral("/settings"));
        QCOMPARE(nav.depth(), 1);
        QCOMPARE(nav.currentPage()->routeName(), QStringLiteral("/settings"));
        QCOMPARE(built.constLast(), QStringLiteral("/settings"));
        QCOMPARE(popped.count(), 2);
        QCOMPARE(popped.at(0).at(0).value<Page *>(), before.at(1));
        QCOMPARE(popped.at(1).at(0).value<Page *>(), before.at(0));
        // Two pages closed and one opened, yet listeners hear of a single change.
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.at(0).at(1).value<Navigator::Operation>(), Navigator::Operation::ReplaceAll);
    }

    void closeRequestAsksThePage()
    {
        RouteObserver observer;
        Navigator nav(&observer);
        nav.push(QStringLiteral("/settings"));
        nav.push(QStringLiteral("/settings/categories"));
        bool answer = false;
        // The handler reads `answer` by reference, so the same page first refuses to close and
        // then agrees.
        nav.currentPage()->backRequestHandler = [&] { return answer; };
        nav.maybePop();
        QCOMPARE(nav.depth(), 2);
        answer = true;
        nav.maybePop();
        QCOMPARE(nav.depth(), 1);
    }
};

TARNOVELLE_TEST(RouteTableTest)
#include "tst_route_table.moc"
