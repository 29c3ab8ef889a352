/*
 * Checks how the TV guide picks the programme or row that takes the focus when keys are pressed,
 * with tables that end in the expected answers. Text spans become programmes of one fixed UTC day;
 * together with the day's start and an anchor time they go to the functions that choose a focus in
 * a row or step left and right along it. Moves between rows need only row numbers. An expected
 * index of -1 means nothing to focus, and -1 as the scroll hour stands for an empty optional. A
 * fake clock is set before each data row and dropped after it.
 */
#include "support/test_registry.h"

#include "livetv/guide_focus.h"
#include "livetv/guide_geometry.h"
#include "support/fake_clock.h"

#include <QTest>

using namespace tarnovelle;

namespace {

QTimeZone utc() { return QTimeZone::utc(); }
const QDate day(2026, 3, 10);

QDateTime at(int h, int m, int dayOffset = 0)
{
    return QDateTime(day.addDays(dayOffset), QTime(h, m), utc());
}

// Programmes "HH:MM-HH:MM" back to back or not, on the day.
EpgProgrammeList programmes(const QStringList &spans)
{
    EpgProgrammeList list;
    for (const QString &span : spans) {
        const QStringList ends = span.split(QLatin1Char('-'));
        const QTime from = QTime::fromString(ends[0], QStringLiteral("HH:mm"));
        const QTime to = QTime::fromString(ends[1], QStringLiteral("HH:mm"));
        EpgProgramme p;
        // Every programme of the list shares this id and eventAt uses another, so an expected
        // index can only follow from the times, not from a matching id.
        p.id = QStringLiteral("a");
        p.title = span;
        p.start = QDateTime(day, from, utc());
        // A stop not later than its start belongs to the next day: "23:00-01:00" ends at 01:00 on
        // 11 March, while "22:30-23:59" stays within the 10th.
        p.stop = QDateTime(to <= from ? day.addDays(1) : day, to, utc());
        list.push_back(p);
    }
    return list;
}

std::optional<EpgProgramme> eventAt(int h, int m)
{
    EpgProgramme e;
    e.id = QStringLiteral("other");
    e.start = at(h, m);
    e.stop = e.start.addSecs(1800);
    return e;
}

using Direction = GuideDayDirection;

} // namespace

// QTest keeps table values by metatype, so both types must be declared before addColumn and QFETCH
// use them, and outside any namespace.
Q_DECLARE_METATYPE(std::optional<EpgProgramme>)
Q_DECLARE_METATYPE(GuideDayDirection)

class GuideFocusTest : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<testsupport::FakeClock> m_clock;

private Q_SLOTS:
    // guideDayStart is given a date without a zone, so the clock gets the same zone as the times
    // it is compared with.
    void init() { m_clock = std::make_unique<testsupport::FakeClock>(at(20, 0), utc()); }
    void cleanup() { m_clock.reset(); }

    void rowFocusChoice_data()
    {
        QTest::addColumn<QStringList>("spans");
        QTest::addColumn<Direction>("direction");
        QTest::addColumn<QDateTime>("anchor");
        QTest::addColumn<std::optional<EpgProgramme>>("event");
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("scrollHour");   // -1: no scroll

        const QStringList evening{"19:55-20:30", "20:30-21:00"};
        // The first programme starts at 19:55, 5 minutes from the event's 20:00, which is close
        // enough to be chosen.
        QTest::newRow("5 minutes from the event") << evening << Direction::None << at(20, 0) << eventAt(20, 0) << 0 << -1;
        // 19:45 and 20:30 lie 15 and 30 minutes from the event, both too far, so the choice falls
        // back to the first programme that still runs long enough after the anchor.
        QTest::newRow("none within 10 minutes: first candidate")
            << QStringList{"19:45-20:30", "20:30-21:00"} << Direction::None << at(20, 0) << eventAt(20, 0) << 0 << -1;
        // An equal start is preferred over the first candidate: 19:55-20:30 would do for the
        // anchor, yet index 1 is expected because it starts at 20:30 like the event.
        QTest::newRow("same start wins") << QStringList{"19:55-20:30", "20:30-21:00", "21:00-22:00"} << Direction::None
                                         << at(20, 0) << eventAt(20, 30) << 1 << -1;
        // The limit itself does not count: 20:10 is exactly 10 minutes after the anchor and that
        // programme is still passed over, leaving index 2.
        QTest::newRow("no event: first that stops 10+ minutes after the anchor")
            << QStringList{"19:00-20:05", "20:05-20:10", "20:10-21:00"} << Direction::None << at(20, 0)
            << std::optional<EpgProgramme>() << 2 << -1;
        QTest::newRow("nothing left of the day") << QStringList{"18:00-19:00"} << Direction::None << at(20, 0)
                                                 << eventAt(20, 0) << -1 << -1;
        // After a change to a later day the event no longer matters: the first programme is taken,
        // and the view scrolls to the hour it starts in, 06:10 giving 6.
        QTest::newRow("later day: first programme at its hour")
            << QStringList{"06:10-07:00", "07:00-08:00"} << Direction::Later << at(0, 0) << eventAt(20, 0) << 0 << 6;
        // The single span is moved back a day in the test body, so it runs from 23:00 on the 9th
        // to 01:00 on the 10th. The scroll goes to hour 0, the day's own start, not to 23.
        QTest::newRow("later day: first began yesterday, hour 0")
            << QStringList{"23:00-01:00"} << Direction::Later << at(0, 0) << eventAt(20, 0) << 0 << 0;
        // Going back a day enters it from its end, so the last programme is taken and 22:30 gives
        // hour 22.
        QTest::newRow("earlier day: last programme at its hour")
            << QStringList{"06:00-07:00", "22:30-23:59"} << Direction::Earlier << at(21, 15) << eventAt(20, 0) << 1 << 22;
        QTest::newRow("no programmes") << QStringList{} << Direction::Later << at(0, 0) << eventAt(20, 0) << -1 << -1;
    }
    void rowFocusChoice()
    {
        QFETCH(QStringList, spans);
        QFETCH(Direction, direction);
        QFETCH(QDateTime, anchor);
        QFETCH(std::optional<EpgProgramme>, event);
        QFETCH(int, index);
        QFETCH(int, scrollHour);
        const EpgProgrammeList list = programmes(spans);
        // A programme that began the day before starts before the day.
        EpgProgrammeList adjusted = list;
        // The helper can only place a start on the day itself, so a lone programme that ends on
        // the next day is shifted here. Start and stop move together to keep its length; the comma
        // joins both assignments under the one condition.
        if (!adjusted.empty() && adjusted.front().stop.date() > day && adjusted.size() == 1)
            adjusted.front().start = adjusted.front().start.addDays(-1), adjusted.front().stop = adjusted.front().stop.addDays(-1);
        const GuideFocusChoice choice = chooseRowFocus(adjusted, direction, guideDayStart(day), anchor, event);
        QCOMPARE(choice.index, index);
        QCOMPARE(choice.scrollHour.value_or(-1), scrollHour);
    }

    // Left and right across programmes of different lengths, scrolling when the focus leaves
    // the anchored hour, and changing the day at both ends.
    void stepsAcrossARow_data()
    {
        QTest::addColumn<bool>("right");
        QTest::addColumn<int>("focused");
        QTest::addColumn<QDateTime>("anchor");
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("dayOffset");
        QTest::addColumn<int>("scrollHour");

        // 0: 19:00-20:05, 1: 20:05-20:20, 2: 20:20-22:30, 3: 22:30-23:59
        QTest::newRow("right within the hour") << true << 0 << at(20, 0) << 1 << 0 << -1;
        // The next programme starts at 20:20, still in the anchor's hour 20, so the view stays.
        // The row below starts at 22:30 and scrolls to 22.
        QTest::newRow("right stays in the anchored hour") << true << 1 << at(20, 0) << 2 << 0 << -1;
        QTest::newRow("right into a later hour scrolls") << true << 2 << at(20, 0) << 3 << 0 << 22;
        // Past either end there is no index to give: the step reports -1 with a day offset of 1 or
        // -1, and the focus in the new day is a separate choice.
        QTest::newRow("right on the last: next day") << true << 3 << at(20, 0) << -1 << 1 << -1;
        // The programme on the left ends at 20:05, only 5 minutes after the anchor, so the view
        // scrolls to its starting hour, 19.
        QTest::newRow("left to one that ends soon after the anchor scrolls") << false << 1 << at(20, 0) << 0 << 0 << 19;
        // 20:20-22:30 ends two and a half hours after the anchor, so no scroll is needed.
        QTest::newRow("left to one well after the anchor") << false << 3 << at(20, 0) << 2 << 0 << -1;
        QTest::newRow("left on the first: previous day") << false << 0 << at(20, 0) << -1 << -1 << -1;
        QTest::newRow("left with no focus: previous day") << false << -1 << at(20, 0) << -1 << -1 << -1;
    }
    void stepsAcrossARow()
    {
        QFETCH(bool, right);
        QFETCH(int, focused);
        QFETCH(QDateTime, anchor);
        QFETCH(int, index);
        QFETCH(int, dayOffset);
        QFETCH(int, scrollHour);
        const EpgProgrammeList list = programmes({"19:00-20:05", "20:05-20:20", "20:20-22:30", "22:30-23:59"});
        const QDateTime dayStart = guideDayStart(day);
        const GuideStep step = right ? nextGuideStep(list, focused, dayStart, anchor)
                                     : previousGuideStep(list, focused, dayStart, anchor);
        QCOMPARE(step.index, index);
        QCOMPARE(step.dayOffset, dayOffset);
        QCOMPARE(step.scrollHour.value_or(-1), scrollHour);
    }

    // A step of 1 wraps around the ends, a larger one stops there: from row 4 of 5, one step down
    // gives 0, while three steps give 4 and not 2.
    void verticalMoves_data()
    {
        QTest::addColumn<int>("current");
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("step");
        QTest::addColumn<bool>("down");
        QTest::addColumn<int>("expected");

        QTest::newRow("down") << 2 << 5 << 1 << true << 3;
        QTest::newRow("single press wraps down") << 4 << 5 << 1 << true << 0;
        QTest::newRow("held key stops at the bottom") << 4 << 5 << 3 << true << 4;
        QTest::newRow("single press wraps up") << 0 << 5 << 1 << false << 4;
        QTest::newRow("held key stops at the top") << 0 << 5 << 8 << false << 0;
        QTest::newRow("one row stays") << 0 << 1 << 1 << true << 0;
        // With no rows the answer is -1, whatever the step, so a caller must not use it as an
        // index unchecked.
        QTest::newRow("no rows") << 0 << 0 << 1 << true << -1;
    }
    void verticalMoves()
    {
        QFETCH(int, current);
        QFETCH(int, rows);
        QFETCH(int, step);
        QFETCH(bool, down);
        QFETCH(int, expected);
        QCOMPARE(guideRowAfterMove(current, rows, step, down), expected);
    }
};

TARNOVELLE_TEST(GuideFocusTest)
#include "tst_guide_focus.moc"
