#include "support/test_registry.h"

#include "support/screenshot.h"

#include "views/network_images.h"

#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStyleHints>
#include <QTest>

using namespace testsupport;

namespace {

// Three boxes side by side: with tap, double tap and hover; with tap and hover only; one that
// is not tappable. A shown InactivePanelOverlay covers a fourth, tappable box.
const char *const boxesQml =
    "import QtQuick\nimport Tarnovelle.Views\n"
    "Item {\n"
    "  property int taps: 0\n property int doubleTaps: 0\n property var hovers: []\n"
    "  property int plainTaps: 0\n property int plainDoubles: 0\n property var plainHovers: []\n"
    "  property var silentHovers: []\n property int coveredTaps: 0\n"
    "  FocusableBox { x: 0; y: 0; width: 100; height: 100\n"
    "    onTapped: taps++; onDoubleTapped: doubleTaps++\n"
    "    onHoveredChanged: hovers = hovers.concat([hovered])\n"
    "    Rectangle { anchors.fill: parent; color: 'red' } }\n"
    "  FocusableBox { x: 200; y: 0; width: 100; height: 100\n"
    "    onTapped: plainTaps++; onHoveredChanged: plainHovers = plainHovers.concat([hovered]) }\n"
    "  FocusableBox { x: 400; y: 0; width: 100; height: 100\n"
    "    tappable: false; onHoveredChanged: silentHovers = silentHovers.concat([hovered]) }\n"
    "  Item { x: 600; y: 0; width: 300; height: 300\n"
    "    FocusableBox { anchors.fill: parent; onTapped: coveredTaps++ }\n"
    "    InactivePanelOverlay { shown: true } }\n"
    "}\n";

} // namespace

class FocusableBoxTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        m_scene = std::make_unique<QuickScene>();
        tarnovelle::installViewSupport(m_scene->engine());
        QVERIFY2(m_scene->loadData(boxesQml), qPrintable(m_scene->error()));
    }
    void cleanup() { m_scene.reset(); }

    void singleTapWaitsForTheDoubleTapInterval()
    {
        QQuickWindow *window = &m_scene->window();
        const int interval = QGuiApplication::styleHints()->mouseDoubleClickInterval();
        QTest::mouseClick(window, Qt::LeftButton, {}, QPoint(50, 50));
        QCOMPARE(root("taps"), 0);
        QTest::qWait(interval / 2);   // does not happen: half the double-click time on, still no tap
        QCOMPARE(root("taps"), 0);
        QTRY_COMPARE_WITH_TIMEOUT(root("taps"), 1, interval * 3);
        QCOMPARE(root("doubleTaps"), 0);
    }

    void doubleTapReportsOnlyTheDoubleTap()
    {
        QQuickWindow *window = &m_scene->window();
        const int interval = QGuiApplication::styleHints()->mouseDoubleClickInterval();
        QTest::mouseDClick(window, Qt::LeftButton, {}, QPoint(50, 50));
        QTRY_COMPARE_WITH_TIMEOUT(root("doubleTaps"), 1, 5000);
        QTest::qWait(interval * 2);   // does not happen: past the double-click time, no single tap follows
        QCOMPARE(root("taps"), 0);
        // A double tap is never also reported as a single tap.
        QTest::mouseDClick(window, Qt::LeftButton, {}, QPoint(250, 50));
        QTest::qWait(interval * 2);   // does not happen: past the double-click time, still no single tap
        QCOMPARE(root("plainTaps"), 0);
    }

    void hoverIsReportedOnlyOnATappableBox()
    {
        QQuickWindow *window = &m_scene->window();
        QTest::mouseMove(window, QPoint(700, 500));
        QTest::mouseMove(window, QPoint(50, 50));
        QTest::mouseMove(window, QPoint(150, 150));
        QTest::mouseMove(window, QPoint(450, 50));
        QTest::mouseMove(window, QPoint(450, 150));
        QTRY_COMPARE(m_scene->root()->property("hovers").toList(), QVariantList({true, false}));
        QCOMPARE(m_scene->root()->property("silentHovers").toList(), QVariantList());
    }

    void tapsPassThroughAnInactivePanelOverlay()
    {
        QQuickWindow *window = &m_scene->window();
        QTest::mouseClick(window, Qt::LeftButton, {}, QPoint(750, 150));
        QTRY_COMPARE_WITH_TIMEOUT(root("coveredTaps"), 1, 3000);
    }

    void keysNeverReachABox()
    {
        QQuickWindow *window = &m_scene->window();
        QTest::keyClick(window, Qt::Key_Space);
        QTest::keyClick(window, Qt::Key_Return);
        QTest::qWait(50);   // does not happen: the keys are handled by now and no tap came of them
        QCOMPARE(root("taps"), 0);
        QCOMPARE(root("plainTaps"), 0);
    }

private:
    int root(const char *name) const { return m_scene->root()->property(name).toInt(); }
    std::unique_ptr<QuickScene> m_scene;
};

TARNOVELLE_TEST(FocusableBoxTest)
#include "tst_focusable_box.moc"
