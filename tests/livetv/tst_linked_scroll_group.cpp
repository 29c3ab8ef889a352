/*
 * Checks that views joined in one group share a single scroll offset, whichever of them is moved.
 * Each test takes controllers from the group's addAndGet(), moves one of them or the group itself,
 * and reads the result back from the others. The unique_ptrs stand for the views' lifetimes:
 * resetting one detaches its view. Plain moves must show in every view at once, while flings and
 * animations need the event loop, so the tests wait for those.
 */
#include "support/await_task.h"
#include "support/test_registry.h"

#include "livetv/linked_scroll_group.h"

#include <QSignalSpy>
#include <QTest>

using namespace tarnovelle;
using testsupport::awaitTask;

class LinkedScrollGroupTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void newViewsStartAtTheGroupOffset()
    {
        // Declared before the controllers here and in the other tests, so it is destroyed after
        // them.
        LinkedScrollGroup group;
        std::unique_ptr<LinkedScrollController> header(group.addAndGet());
        QCOMPARE(header->offset(), 0.0);
        header->moveTo(2000);
        std::unique_ptr<LinkedScrollController> row(group.addAndGet());
        QCOMPARE(row->offset(), 2000.0);
        // Two views are attached and one is listed: a view is not among its own peers.
        QCOMPARE(header->peersWithClients().size(), size_t(1));
        QVERIFY(row->canLinkWithPeers());

        // A row scrolled out of view and back starts where the others are now.
        row.reset();
        header->moveTo(3000);
        row.reset(group.addAndGet());
        QCOMPARE(row->offset(), 3000.0);
        QVERIFY(!group.controllers().empty());

        // With every view gone, a new one starts at 0.
        row.reset();
        header.reset();
        QVERIFY(!group.hasAttached());
        std::unique_ptr<LinkedScrollController> fresh(group.addAndGet());
        // The header stood at 3000 when it went, so the group keeps no offset beyond its last
        // view.
        QCOMPARE(fresh->offset(), 0.0);
        QVERIFY(!fresh->canLinkWithPeers());
    }

    void oneChangeMovesEveryViewWithItsDirection()
    {
        LinkedScrollGroup group;
        std::unique_ptr<LinkedScrollController> header(group.addAndGet());
        std::unique_ptr<LinkedScrollController> a(group.addAndGet());
        std::unique_ptr<LinkedScrollController> b(group.addAndGet());
        // The spy sits on a view that is not dragged: one drag must reach it as one change, with
        // no echo from the other peers.
        QSignalSpy moved(b.get(), &LinkedScrollController::offsetChanged);
        header->dragBy(120);
        QCOMPARE(a->offset(), 120.0);
        QCOMPARE(b->offset(), 120.0);
        QCOMPARE(moved.count(), 1);
        QCOMPARE(group.direction(), LinkedScrollGroup::Forward);
        // A negative step lowers the offset, 120 - 20 = 100, and turns the direction round.
        a->dragBy(-20);
        QCOMPARE(header->offset(), 100.0);
        QCOMPARE(group.direction(), LinkedScrollGroup::Reverse);
        // A jump announces no direction; offsets stay inside the strip.
        group.hold();
        // With this limit the jump to 900 ends at 500, and the later move to -40 ends at 0.
        group.setMaxOffset(500);
        group.jumpTo(900);
        QCOMPARE(b->offset(), 500.0);
        QCOMPARE(group.direction(), LinkedScrollGroup::Idle);
        header->moveTo(-40);
        QCOMPARE(a->offset(), 0.0);
    }

    void animationCompletesAfterEveryViewAndTakesLateViews()
    {
        LinkedScrollGroup group;
        // Nothing attached: the animation is skipped at once.
        awaitTask(group.animateGroupTo(800, QEasingCurve::InOutCubic, 200));
        QCOMPARE(group.offset(), 0.0);

        std::unique_ptr<LinkedScrollController> a(group.addAndGet());
        std::unique_ptr<LinkedScrollController> b(group.addAndGet());
        std::unique_ptr<LinkedScrollController> late;
        bool finished = false;
        // The coroutine reaches its captures through this lambda object, so it is a named local
        // that outlives the run, not a temporary.
        auto animate = [&]() -> QCoro::Task<void> {
            co_await group.animateGroupTo(800, QEasingCurve::InOutCubic, 300);
            finished = true;
        };
        QCoro::Task<void> running = animate();
        QTRY_VERIFY(group.offset() > 0);
        QVERIFY(!finished);
        // A row made mid-scroll starts at the group's offset and follows to the end.
        late.reset(group.addAndGet());
        // No event loop runs between adding the view and this check, so both sides are read at the
        // same point of the scroll.
        QCOMPARE(late->offset(), group.offset());
        QTRY_VERIFY_WITH_TIMEOUT(finished, 10000);
        QCOMPARE(a->offset(), 800.0);
        QCOMPARE(b->offset(), 800.0);
        QCOMPARE(late->offset(), 800.0);
        QVERIFY(!group.moving());
        QCOMPARE(group.direction(), LinkedScrollGroup::Idle);
    }

    void aTouchStopsAFlingInEveryRow()
    {
        LinkedScrollGroup group;
        std::unique_ptr<LinkedScrollController> a(group.addAndGet());
        std::unique_ptr<LinkedScrollController> b(group.addAndGet());
        a->fling(4000);
        QVERIFY(group.moving());
        QTRY_VERIFY(b->offset() > 50);
        // The fling began on the other view: a hold on any peer has to end it.
        b->hold();
        QVERIFY(!group.moving());
        const qreal stopped = a->offset();
        QTest::qWait(100);   // does not happen: a while on, nothing moves any more
        QCOMPARE(a->offset(), stopped);
        QCOMPARE(b->offset(), stopped);

        // A drag on the header: rows follow its translation, and letting go flings on.
        a->beginDrag();
        // The argument is the pointer's translation, opposite in sign to the offset: -40 raises it
        // by 40, whereas dragBy(120) raised it by 120. The release velocity below follows the
        // pointer's sign too.
        a->dragTo(-40);
        QCOMPARE(b->offset(), stopped + 40);
        QCOMPARE(group.direction(), LinkedScrollGroup::Forward);
        a->endDrag(-2000);
        QVERIFY(group.moving());
        QTRY_VERIFY(!group.moving());
        QVERIFY(b->offset() > stopped + 40);

        // An animation interrupted by a drag completes at once.
        bool finished = false;
        auto animate = [&]() -> QCoro::Task<void> {
            co_await group.animateGroupTo(5000, QEasingCurve::Linear, 5000);
            finished = true;
        };
        QCoro::Task<void> running = animate();
        QTRY_VERIFY(group.moving());
        a->dragBy(10);
        // The waiting coroutine may resume only through the event loop, so the flag is polled.
        QTRY_VERIFY(finished);
    }
};

TARNOVELLE_TEST(LinkedScrollGroupTest)
#include "tst_linked_scroll_group.moc"
