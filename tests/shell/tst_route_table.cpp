#include "support/test_registry.h"

#include "shell/navigator.h"
#include "shell/route_table.h"

#include <QSignalSpy>
#include <QTest>

using namespace tarnovelle;

class RouteTableTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void table_data()
    {
        QTest::addColumn<QString>("route");
        QTest::addColumn<bool>("known");
        QTest::addColumn<bool>("section");
        QTest::addColumn<bool>("longSelect");
        QTest::addColumn<int>("interval");
        QTest::newRow("login") << "/login" << true << true << true << 80;
        QTest::newRow("start") << "/" << true << true << true << 80;
        QTest::newRow("series info") << "/series/info" << true << false << true << 350;
        QTest::newRow("series play") << "/series/play" << true << false << true << 350;
        QTest::newRow("series") << "/series" << true << true << true << 150;
        QTest::newRow("movie info") << "/movie/info" << true << false << true << 80;
        QTest::newRow("movie play") << "/movie/play" << true << false << true << 350;
        QTest::newRow("movie") << "/movie" << true << true << true << 150;
        QTest::newRow("channel") << "/channel" << true << true << true << 80;
        QTest::newRow("guide") << "/tv-guide" << true << true << true << 150;
        QTest::newRow("settings") << "/settings" << true << true << true << 80;
        QTest::newRow("settings login") << "/settings/login" << true << false << true << 80;
        QTest::newRow("categories") << "/settings/categories" << true << false << true << 80;
        QTest::newRow("web view") << "/web" << true << false << true << 80;
        QTest::newRow("trailing slash") << "/movie/" << false << false << true << 80;
        QTest::newRow("letter case") << "/Movie" << false << false << true << 80;
        QTest::newRow("empty") << "" << false << false << true << 80;
    }
    void table()
    {
        QFETCH(QString, route);
        const RouteSpec spec = generateRoute(route);
        QFETCH(bool, known);
        QFETCH(bool, section);
        QFETCH(bool, longSelect);
        QFETCH(int, interval);
        QCOMPARE(spec.known, known);
        QCOMPARE(spec.sectionPage, section);
        QCOMPARE(spec.longSelectOnHold, longSelect);
        QCOMPARE(spec.keyRepeatInterval, interval);
    }

    void fourteenRoutes() { QCOMPARE(routeNames().size(), 14); }

    void stackOperations()
    {
        RouteObserver observer;
        Navigator nav(&observer);
        QStringList built;
        for (const QString &r : routeNames())
            nav.registerScreen(r, [&built](Page &page, Navigator &) { built << page.routeName(); });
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
        QCOMPARE(uncovered.count(), 1);
        QCOMPARE(uncovered.at(0).at(0).value<Page *>()->routeName(), QStringLiteral("/channel"));
        QCOMPARE(built, (QStringList{"/", "/login", "/channel", "/settings"}));

        // An unknown route opens an empty page without a screen.
        nav.push(QStringLiteral("/nowhere"));
        QVERIFY(!nav.currentPage()->known());
        QVERIFY(!nav.currentPage()->screen());
    }

    void closeRequestAsksThePage()
    {
        RouteObserver observer;
        Navigator nav(&observer);
        nav.push(QStringLiteral("/settings"));
        nav.push(QStringLiteral("/settings/categories"));
        bool answer = false;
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
