#include "support/test_registry.h"

#include "livetv/guide_geometry.h"
#include "livetv/guide_programme_model.h"
#include "support/fake_clock.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QSet>
#include <QTest>

#include <algorithm>

using namespace tarnovelle;

namespace {

const QDate day(2026, 3, 10);

// Half-hour programmes over the whole day: cell i starts at i x 202.5 px.
EpgProgrammeList halfHours()
{
    EpgProgrammeList list;
    for (int i = 0; i < 48; ++i) {
        EpgProgramme p;
        p.id = QStringLiteral("a");
        p.title = QStringLiteral("P%1").arg(i);
        p.start = QDateTime(day, QTime(0, 0), QTimeZone::utc()).addSecs(i * 1800);
        p.stop = p.start.addSecs(1800);
        list.push_back(p);
    }
    return list;
}

// The programmes the slots show, in the day's order.
QList<int> shownProgrammes(const GuideProgrammeModel &model)
{
    QList<int> shown;
    for (int r = 0; r < model.rowCount(); ++r) {
        const int programme = model.data(model.index(r), GuideProgrammeModel::ProgrammeRole).toInt();
        if (programme >= 0)
            shown << programme;
    }
    std::sort(shown.begin(), shown.end());
    return shown;
}

// The slot that shows the programme, -1 when none does.
int slotOf(const GuideProgrammeModel &model, int programme)
{
    for (int r = 0; r < model.rowCount(); ++r) {
        if (model.data(model.index(r), GuideProgrammeModel::ProgrammeRole).toInt() == programme)
            return r;
    }
    return -1;
}

} // namespace

class GuideProgrammeModelTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Only the cells near the shown stretch are shown; moving the stretch drops and adds cells
    // at the ends, jumping far replaces them, and an unchanged day repaints nothing.
    void cellsFollowTheShownStretch()
    {
        testsupport::FakeClock clock(QDateTime(day, QTime(12, 0), QTimeZone::utc()));
        GuideProgrammeModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        const QDateTime dayStart = guideDayStart(day);
        model.setProgrammes(halfHours(), dayStart);
        QCOMPARE(model.rowCount(), 0);   // no stretch asked yet

        model.showStretch(0, 1000, 200);
        QCOMPARE(shownProgrammes(model).first(), 0);
        QCOMPARE(shownProgrammes(model).last(), 5);   // cell 5 starts at 1012.5 <= 1200
        QVERIFY(qAbs(model.data(model.index(slotOf(model, 1)), GuideProgrammeModel::LeftRole).toDouble() - 202.5) < 0.01);

        // Still inside the window: nothing changes.
        model.showStretch(100, 1100, 200);
        QCOMPARE(shownProgrammes(model).last(), 5);
        // Past its end: cells drop at the front and arrive at the back.
        model.showStretch(900, 1900, 200);
        QCOMPARE(shownProgrammes(model).first(), 3);
        QCOMPARE(shownProgrammes(model).last(), 10);
        // Back again, then far away.
        model.showStretch(300, 1300, 200);
        QCOMPARE(shownProgrammes(model).first(), 0);
        model.showStretch(8000, 9000, 200);
        QCOMPARE(shownProgrammes(model).first(), 38);
        QCOMPARE(shownProgrammes(model).last(), 45);

        // The same programmes again (a batch for other channels): nothing changes.
        int resets = 0;
        int changes = 0;
        connect(&model, &QAbstractItemModel::modelReset, [&] { ++resets; });
        connect(&model, &QAbstractItemModel::dataChanged, [&] { ++changes; });
        model.setProgrammes(halfHours(), dayStart);
        QCOMPARE(resets + changes, 0);
        // New programmes keep the stretch and its cells, which show them in place.
        EpgProgrammeList changed = halfHours();
        changed[40].title = QStringLiteral("Changed");
        model.setProgrammes(changed, dayStart);
        QCOMPARE(resets, 0);
        QCOMPARE(changes, 1);
        QCOMPARE(shownProgrammes(model).first(), 38);
        QCOMPARE(model.data(model.index(slotOf(model, 40)), GuideProgrammeModel::TitleRole).toString(), QStringLiteral("Changed"));
        QVERIFY(model.data(model.index(slotOf(model, 40)), GuideProgrammeModel::DrawnRole).toBool());
    }

    // A step sideways puts the programme that came into the slot of the one that left: no cell
    // is made or dropped, and only that slot changes. A stretch holding more cells than slots
    // adds slots; a slot left without a programme is not drawn.
    void aStepRebindsOnlyTheSlotThatLeft()
    {
        testsupport::FakeClock clock(QDateTime(day, QTime(12, 0), QTimeZone::utc()));
        GuideProgrammeModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setProgrammes(halfHours(), guideDayStart(day));
        model.showStretch(0, 1000, 0);
        QCOMPARE(shownProgrammes(model), QList<int>({0, 1, 2, 3, 4}));
        QCOMPARE(model.rowCount(), 5);

        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
        const int slotOfFirst = slotOf(model, 0);
        model.showStretch(210, 1210, 0);   // 0 ends at 202.5, 5 starts at 1012.5
        QCOMPARE(shownProgrammes(model), QList<int>({1, 2, 3, 4, 5}));
        QCOMPARE(slotOf(model, 5), slotOfFirst);
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed[0][0].toModelIndex().row(), slotOfFirst);
        QCOMPARE(changed[0][1].toModelIndex().row(), slotOfFirst);
        QCOMPARE(model.data(model.index(slotOfFirst), GuideProgrammeModel::TitleRole).toString(), QStringLiteral("P5"));
        QCOMPARE(inserted.size() + removed.size() + reset.size(), 0);

        // Six cells in the stretch: a sixth slot, and the five keep their programmes' contents.
        model.showStretch(210, 1300, 0);
        QCOMPARE(shownProgrammes(model), QList<int>({1, 2, 3, 4, 5, 6}));
        QCOMPARE(model.rowCount(), 6);
        QCOMPARE(inserted.size(), 1);
        for (int p = 1; p <= 6; ++p)
            QCOMPARE(model.data(model.index(slotOf(model, p)), GuideProgrammeModel::TitleRole).toString(), QStringLiteral("P%1").arg(p));

        // Programme 1 leaves and none comes: its slot stays, undrawn.
        changed.clear();
        model.showStretch(410, 1400, 0);   // 1 ends at 405, 7 starts at 1417.5
        QCOMPARE(shownProgrammes(model), QList<int>({2, 3, 4, 5, 6}));
        QCOMPARE(model.rowCount(), 6);
        QCOMPARE(changed.size(), 1);
        const int emptied = changed[0][0].toModelIndex().row();
        QCOMPARE(model.data(model.index(emptied), GuideProgrammeModel::ProgrammeRole).toInt(), -1);
        QVERIFY(!model.data(model.index(emptied), GuideProgrammeModel::DrawnRole).toBool());
        QCOMPARE(removed.size() + reset.size(), 0);
        // Only its drawn and programme roles change: it keeps the contents it showed.
        const QList<int> roles = changed[0][2].value<QList<int>>();
        QCOMPARE(QSet<int>(roles.begin(), roles.end()),
                 QSet<int>({GuideProgrammeModel::DrawnRole, GuideProgrammeModel::ProgrammeRole}));
        QCOMPARE(model.data(model.index(emptied), GuideProgrammeModel::TitleRole).toString(), QStringLiteral("P1"));

        // Whether a step changes a slot that shows, showed or takes a programme: inside the
        // window none; 2 leaves; 7 comes into the slot that still holds 1's contents.
        auto marks = [](int programme) { return [programme](int p) { return p == programme; }; };
        QVERIFY(!model.stretchChangesSlotOf(420, 1390, 0, marks(2)));
        QVERIFY(model.stretchChangesSlotOf(610, 1620, 0, marks(2)));
        QVERIFY(model.stretchChangesSlotOf(610, 1620, 0, marks(7)));
        QVERIFY(model.stretchChangesSlotOf(610, 1620, 0, marks(1)));
        QVERIFY(!model.stretchChangesSlotOf(610, 1620, 0, marks(4)));
        model.showStretch(610, 1620, 0);
        QCOMPARE(shownProgrammes(model), QList<int>({3, 4, 5, 6, 7, 8}));
        QCOMPARE(model.data(model.index(emptied), GuideProgrammeModel::TitleRole).toString(), QStringLiteral("P7"));
    }

    // The slots a scroll across the day needs are the most cells any stretch of the view's width
    // meets; made beforehand, a scroll through the densest stretch adds none. A point of the day
    // finds the programme drawn there.
    void slotsForTheDensestStretch()
    {
        testsupport::FakeClock clock(QDateTime(day, QTime(12, 0), QTimeZone::utc()));
        GuideProgrammeModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        // Half hours, but quarter hours from 10:00 to 12:00 (101.25 px each).
        EpgProgrammeList list;
        for (QDateTime t(day, QTime(0, 0), QTimeZone::utc()); t.date() == day;) {
            const int minutes = t.time().hour() >= 10 && t.time().hour() < 12 ? 15 : 30;
            EpgProgramme p;
            p.id = QStringLiteral("a");
            p.title = t.time().toString(QStringLiteral("HH:mm"));
            p.start = t;
            p.stop = t.addSecs(minutes * 60);
            list.push_back(p);
            t = p.stop;
        }
        model.setProgrammes(list, guideDayStart(day));
        model.showStretch(0, 1000, 0);
        QCOMPARE(model.rowCount(), 5);
        // From the end of 9:00's cell: 9:00, 9:30, the eight quarter hours.
        QCOMPARE(model.densestStretch(1000), 10);
        QCOMPARE(model.densestStretch(400), 5);
        model.growSlots(model.densestStretch(1000));
        QCOMPARE(model.rowCount(), 10);
        QCOMPARE(shownProgrammes(model), QList<int>({0, 1, 2, 3, 4}));
        QCOMPARE(model.data(model.index(slotOf(model, 3)), GuideProgrammeModel::TitleRole).toString(), QStringLiteral("01:30"));

        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        for (double x = 0; x < 20000; x += 24)
            model.showStretch(x, x + 1000, 0);
        QCOMPARE(inserted.size(), 0);

        model.showStretch(0, 1000, 0);
        QCOMPARE(model.programmeAt(300), 1);   // 00:30, from 202.5 to 405
        QCOMPARE(model.programmeAt(-5), -1);
        QCOMPARE(model.programmeAt(1e6), -1);
    }

    // Another row's programmes in the same stretch (a category or day change): the slots made
    // stay and show them; slots are added only for more cells than there are.
    void otherProgrammesRebindTheCells_data()
    {
        QTest::addColumn<int>("minutes");
        QTest::addColumn<int>("expectedShown");
        QTest::newRow("fewer, longer programmes") << 120 << 2;
        QTest::newRow("as many") << 30 << 5;
        QTest::newRow("more, shorter programmes") << 15 << 10;
    }
    void otherProgrammesRebindTheCells()
    {
        QFETCH(int, minutes);
        QFETCH(int, expectedShown);
        testsupport::FakeClock clock(QDateTime(day, QTime(12, 0), QTimeZone::utc()));
        GuideProgrammeModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        const QDateTime dayStart = guideDayStart(day);
        model.setProgrammes(halfHours(), dayStart);
        model.showStretch(0, 1000, 0);
        QCOMPARE(model.rowCount(), 5);
        int resets = 0;
        connect(&model, &QAbstractItemModel::modelReset, [&] { ++resets; });
        EpgProgrammeList other;
        for (QDateTime t(day, QTime(0, 0), QTimeZone::utc()); t.date() == day; t = t.addSecs(minutes * 60)) {
            EpgProgramme p;
            p.id = QStringLiteral("b");
            p.title = QStringLiteral("Other at %1").arg(t.time().toString(QStringLiteral("HH:mm")));
            p.start = t;
            p.stop = t.addSecs(minutes * 60);
            other.push_back(p);
        }
        model.setProgrammes(other, dayStart);
        QCOMPARE(resets, 0);
        QCOMPARE(model.rowCount(), std::max(5, expectedShown));
        QCOMPARE(shownProgrammes(model).size(), expectedShown);
        QCOMPARE(shownProgrammes(model).first(), 0);
        const QModelIndex second = model.index(slotOf(model, 1));
        QCOMPARE(model.data(second, GuideProgrammeModel::TitleRole).toString(),
                 QStringLiteral("Other at ") + QTime(0, 0).addSecs(minutes * 60).toString(QStringLiteral("HH:mm")));
        QVERIFY(qAbs(model.data(second, GuideProgrammeModel::LeftRole).toDouble() - minutes * 300.0 / 60 * guideUnitPx) < 0.01);
    }
};

TARNOVELLE_TEST(GuideProgrammeModelTest)
#include "tst_guide_programme_model.moc"
