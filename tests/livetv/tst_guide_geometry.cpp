/*
 * Checks where the TV guide places programmes along a day's strip, measured in units of 300 to the
 * hour, on an ordinary day and on Berlin's two clock-change days. Offsets count the time really
 * elapsed since the day's start, and widths are cut at the day's ends and leave a small gap before
 * the next cell. Single programmes are compared with worked numbers, then a whole day of half
 * hours is laid end to end to show that offsets, widths and day length agree. The fake clock must
 * be in Berlin's zone, as the expected times are.
 */
#include "support/test_registry.h"

#include "livetv/guide_focus.h"
#include "livetv/guide_geometry.h"
#include "support/fake_clock.h"

#include <QTest>

using namespace tarnovelle;

namespace {

QTimeZone berlin() { return QTimeZone("Europe/Berlin"); }

QDateTime at(const QDate &date, int h, int m, int s = 0, int ms = 0)
{
    // The tests ask for no time between 02:00 and 03:00 on a clock-change day, where it would be
    // missing or ambiguous.
    return QDateTime(date, QTime(h, m, s, ms), berlin());
}

EpgProgramme programme(const QDateTime &start, const QDateTime &stop)
{
    EpgProgramme p;
    p.id = QStringLiteral("a");
    p.title = QStringLiteral("Show");
    p.start = start;
    p.stop = stop;
    return p;
}

// An ordinary day, and the two days in 2026 on which Berlin's clocks change.
const QDate ordinary(2026, 3, 10);
// This day has 23 hours and the one below 25, hence 6900 and 7500 units instead of 7200.
const QDate springForward(2026, 3, 29);
const QDate fallBack(2026, 10, 25);

} // namespace

class GuideGeometryTest : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<testsupport::FakeClock> m_clock;

private Q_SLOTS:
    void init() { m_clock = std::make_unique<testsupport::FakeClock>(at(ordinary, 12, 0), berlin()); }
    void cleanup() { m_clock.reset(); }

    void offsetsAndWidths_data()
    {
        QTest::addColumn<QDate>("day");
        QTest::addColumn<QDateTime>("start");
        QTest::addColumn<QDateTime>("stop");
        QTest::addColumn<double>("offset");
        QTest::addColumn<double>("width");

        const QDate before = ordinary.addDays(-1), after = ordinary.addDays(1);
        // 23.5 hours give 23.5 * 300 = 7050. Only the half hour before midnight counts for the
        // width: 150 less the gap of 5 is 145.
        QTest::newRow("23:30-01:00 clipped at midnight")
            << ordinary << at(ordinary, 23, 30) << at(after, 1, 0) << 7050.0 << 145.0;
        QTest::newRow("whole-day placeholder, first hour")
            << ordinary << at(ordinary, 0, 0, 0, 1) << at(ordinary, 1, 0, 0, 1) << 0.0 << 295.0;
        // The part before the day is cut off: the cell starts at 0 and its remaining half hour
        // gives 150 - 5 = 145.
        QTest::newRow("began the day before") << ordinary << at(before, 23, 0) << at(ordinary, 0, 30) << 0.0 << 145.0;
        QTest::newRow("40 minutes") << ordinary << at(ordinary, 20, 0) << at(ordinary, 20, 40) << 6000.0 << 195.0;
        QTest::newRow("15 minutes") << ordinary << at(ordinary, 20, 0) << at(ordinary, 20, 15) << 6000.0 << 70.0;
        // The offset is not cut, 26 * 300 = 7800, but the stop is held at the day's end, 7200. The
        // width is therefore negative: 7200 - 7800 - 5 = -605.
        QTest::newRow("a later day's programme") << ordinary << at(after, 2, 0) << at(after, 3, 0) << 7800.0 << -605.0;
        // 02:00 does not exist on this day: 03:00 lies two hours after midnight.
        QTest::newRow("spring forward, 03:00-04:00")
            << springForward << at(springForward, 3, 0) << at(springForward, 4, 0) << 600.0 << 295.0;
        // 23:00 is only 22 hours after midnight here, so the offset is 22 * 300 = 6600; the hour
        // up to midnight gives 295.
        QTest::newRow("spring forward, last programme")
            << springForward << at(springForward, 23, 0) << at(springForward.addDays(1), 1, 0) << 6600.0 << 295.0;
        // 02:00-03:00 happens twice: the second 02:00 lies three hours after midnight.
        QTest::newRow("fall back, 04:00-05:00")
            << fallBack << at(fallBack, 4, 0) << at(fallBack, 5, 0) << 1500.0 << 295.0;
        // One extra hour has passed by 23:30, so the offset is 24.5 * 300 = 7350.
        QTest::newRow("fall back, last programme")
            << fallBack << at(fallBack, 23, 30) << at(fallBack.addDays(1), 1, 0) << 7350.0 << 145.0;
    }
    void offsetsAndWidths()
    {
        QFETCH(QDate, day);
        QFETCH(QDateTime, start);
        QFETCH(QDateTime, stop);
        QFETCH(double, offset);
        QFETCH(double, width);
        const QDateTime dayStart = guideDayStart(day);
        // The day's start is a millisecond after midnight, not midnight itself; code that compares
        // times with it must allow for that.
        QCOMPARE(dayStart, at(day, 0, 0, 0, 1));
        const EpgProgramme p = programme(start, stop);
        // The day starts a millisecond after midnight, so offsets fall a hair short.
        QVERIFY2(qAbs(programmeOffset(p, dayStart) - offset) < 0.01, qPrintable(QString::number(programmeOffset(p, dayStart))));
        QVERIFY2(qAbs(programmeWidth(p, dayStart) - width) < 0.01, qPrintable(QString::number(programmeWidth(p, dayStart))));
    }

    void dayLengthsAndDrawnCells()
    {
        QCOMPARE(guideDayUnits(guideDayStart(ordinary)), 7200.0);
        QCOMPARE(guideHourCount(guideDayStart(ordinary)), 24);
        QCOMPARE(guideDayUnits(guideDayStart(springForward)), 6900.0);
        QCOMPARE(guideHourCount(guideDayStart(springForward)), 23);
        QCOMPARE(guideDayUnits(guideDayStart(fallBack)), 7500.0);
        QCOMPARE(guideHourCount(guideDayStart(fallBack)), 25);

        QVERIFY(isGuideCellDrawn(6000, 70, 7200));
        // A width of 10 is the narrowest that is still drawn; 9.99 is not.
        QVERIFY(isGuideCellDrawn(0, 10, 7200));
        QVERIFY(!isGuideCellDrawn(100, 9.99, 7200));
        // A cell that starts beyond the day's units is left out however wide it is, so the same
        // offset of 7300 is drawn only when the day has 7500.
        QVERIFY(!isGuideCellDrawn(7300, 200, 7200));
        QVERIFY(isGuideCellDrawn(7300, 195, 7500));   // the 25th hour of a fall-back day
    }

    // A whole day of back-to-back programmes covers the strip without overlap or hole, on
    // ordinary and clock-change days alike.
    void backToBackProgrammesTileTheDay_data()
    {
        QTest::addColumn<QDate>("day");
        QTest::newRow("ordinary") << ordinary;
        QTest::newRow("spring forward") << springForward;
        QTest::newRow("fall back") << fallBack;
    }
    void backToBackProgrammesTileTheDay()
    {
        QFETCH(QDate, day);
        const QDateTime dayStart = guideDayStart(day);
        const QDateTime end = guideNextMidnight(dayStart);
        double expectedLeft = 0;
        int cells = 0;
        // addSecs counts elapsed time, so the loop passes through a missing or repeated hour
        // correctly and makes 46, 48 or 50 cells.
        for (QDateTime t = dayStart; t < end; t = t.addSecs(1800)) {
            // Steps start a millisecond after midnight, so the last stop is held at the end to
            // keep it from running past the day.
            const EpgProgramme p = programme(t, std::min(t.addSecs(1800), end));
            QVERIFY(qAbs(programmeOffset(p, dayStart) - expectedLeft) < 0.01);
            // Width plus gap equals the programme's full span, 145 + 5 = 150 for half an hour, so
            // the next cell must start exactly here; a hole or an overlap fails the check above.
            expectedLeft = programmeOffset(p, dayStart) + programmeWidth(p, dayStart) + guideCellGapUnits;
            ++cells;
        }
        QVERIFY(qAbs(expectedLeft - guideDayUnits(dayStart)) < 0.01);
        QCOMPARE(cells, guideHourCount(dayStart) * 2);
    }
};

TARNOVELLE_TEST(GuideGeometryTest)
#include "tst_guide_geometry.moc"
