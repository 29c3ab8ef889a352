#include "support/guide_sample.h"
#include "support/screenshot.h"
#include "support/test_registry.h"

#include "livetv/guide_grid_state.h"
#include "support/await_task.h"
#include "support/fake_catalog_store.h"
#include "support/fake_clock.h"
#include "support/fixture_server.h"
#include "support/temp_store.h"
#include "views/network_images.h"
#include "views/theme_state.h"

#include <QLocale>
#include <QQmlContext>
#include <QQuickWindow>
#include <QQuickItem>
#include <QTemporaryDir>
#include <QTest>

using namespace tarnovelle;
using namespace testsupport;

namespace {
const QColor background(0x0c, 0x0e, 0x0e);
const QDate today(2026, 12, 14);
} // namespace

// Renders the guide grid on today (with the now marker) and on another day into
// <build>/screenshots and checks a few pixels.
class GuideScreenshotsTest : public QObject {
    Q_OBJECT
private:
    QTemporaryDir m_cache;

    // The store holds a sample day for every day asked of every channel but each fifth.
    struct SampleDays : FakeCatalogStore {
        SampleDays(CatalogStore &real, std::vector<ChannelPtr> channels)
            : FakeCatalogStore(real), channels(std::move(channels))
        {
        }
        QCoro::Task<EpgProgrammeList> queryEpgProgrammes(QStringList ids, QDateTime day, std::optional<QDateTime>) override
        {
            EpgProgrammeList found;
            for (const ChannelPtr &c : channels) {
                if (ids.contains(c->epg_channel_id) && c->stream_id % 5 != 0) {
                    const EpgProgrammeList list = sampleGuideDay(c->epg_channel_id, int(c->stream_id), day.date(), day.timeZone());
                    found.insert(found.end(), list.begin(), list.end());
                }
            }
            co_return found;
        }
        std::vector<ChannelPtr> channels;
    };

    // The row of the guide showing this channel row, while the list holds it.
    static QQuickItem *rowItem(QQuickItem *under, int row)
    {
        for (QQuickItem *item : under->childItems()) {
            if (item->property("rowIndex").isValid() && item->property("rowIndex").toInt() == row)
                return item;
            if (QQuickItem *found = rowItem(item, row))
                return found;
        }
        return nullptr;
    }

    // The rows' list scrolls the focused row to its top in an animation of its own, which a busy
    // machine draws out: a press before it has ended can land between two rows.
    static bool focusedRowAtTop(QuickScene &scene, const GuideGridState &grid)
    {
        QQuickItem *row = rowItem(scene.root(), grid.focusedRow());
        QQuickItem *list = row && row->parentItem() ? row->parentItem()->parentItem() : nullptr;
        return list && qAbs(row->mapToItem(list, QPointF(0, 0)).y()) < 0.5;
    }

    // The row is drawn at full opacity: the grid fades in once its programmes are there.
    static bool rowOpaque(QuickScene &scene, int row)
    {
        qreal opacity = 1.0;
        for (QQuickItem *item = rowItem(scene.root(), row); item; item = item->parentItem())
            opacity *= item->opacity();
        return rowItem(scene.root(), row) && qFuzzyCompare(opacity, 1.0);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_cache.isValid());
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        AppTheme::instance().resetAccentColour();
    }

    void guideOnTodayAndAnotherDay()
    {
        FakeClock clock(QDateTime(today, QTime(20, 20), QTimeZone::utc()));
        PageKeys keys;
        const std::vector<ChannelPtr> channels = sampleGuideChannels(14);
        TempStore temp;
        SampleDays store(temp.store(), channels);
        GuideGridState grid(store);
        keys.setReceiver(&grid);
        // The panel refuses every connection: the channels without a day keep their placeholders.
        Account account = initAccount(QStringLiteral("L1"));
        account.dns = QStringLiteral("http://127.0.0.1:%1").arg(closedPort());
        grid.update(channels, initPlaylist(account), nullptr);

        QuickScene scene(QSize(1280, 640));
        installViewSupport(scene.engine(), m_cache.path());
        scene.engine().rootContext()->setContextProperty("gridState", &grid);
        QVERIFY2(scene.loadData("import Tarnovelle.LiveTv\nGuideGrid { grid: gridState }"), qPrintable(scene.error()));
        // The pointer stays off the cells, whose frames it would light.
        QTest::mouseMove(&scene.window(), QPoint(5, 635));
        QVERIFY(scene.waitUntil([&] { return grid.epgReady(); }));
        QVERIFY(scene.waitUntil([&] { return grid.linkedGroup()->offset() > 0 && !grid.linkedGroup()->moving(); }));
        const QColor accent(0xd8, 0x31, 0x3d);
        // One focus once the rows are drawn, and it stays: the first row's programme.
        const auto oneFocus = [&](const QImage &shot) { return focusLookProblem(scene.root(), shot, accent).isEmpty(); };
        QVERIFY2(oneFocus(scene.grabStill("guide-first-focus", oneFocus)), qPrintable(describeItems(focusLookItems(scene.root()))));
        QTest::qWait(800);   // does not happen: past the old half second, the focus stays
        const QImage first = scene.grabStill("guide-first-focus", oneFocus);
        QVERIFY2(focusLookProblem(scene.root(), first, accent).isEmpty(), qPrintable(focusLookProblem(scene.root(), first, accent)));
        QCOMPARE(grid.focusedRow(), 0);
        // Up to the header's day button: it alone shows the focus.
        QVERIFY(awaitTask(keys.send(KeySlot::Up)));
        const QImage day = scene.grabWhen("guide-day-button", [&](const QImage &shot) {
            return focusLookProblem(scene.root(), shot, accent).isEmpty();
        });
        QVERIFY2(focusLookProblem(scene.root(), day, accent).isEmpty(), qPrintable(focusLookProblem(scene.root(), day, accent)));
        QVERIFY(grid.dayButtonFocused());
        QVERIFY(awaitTask(keys.send(KeySlot::Down)));
        // The pointer over another row's programme lightens it and draws no second frame.
        const int hoverY = qRound(rowItem(scene.root(), 3)->mapToScene(QPointF(0, 67 * 1.35 / 2)).y());
        QTest::mouseMove(&scene.window(), QPoint(700, hoverY));
        const QRect hovered(600, hoverY - 40, 200, 80);
        const QImage hover = scene.grabWhen("guide-hover", [&](const QImage &shot) {
            return countPixels(shot, QColor(0x2c, 0x30, 0x2f), hovered, 4) > 1000;
        });
        QVERIFY(countPixels(hover, QColor(0x2c, 0x30, 0x2f), hovered, 4) > 1000);
        QVERIFY2(countPixels(hover, accent, hovered, 40) < 20, qPrintable(QString::number(countPixels(hover, accent, hovered, 40))));
        QVERIFY2(focusLookProblem(scene.root(), hover, accent).isEmpty(), qPrintable(focusLookProblem(scene.root(), hover, accent)));
        QTest::mouseMove(&scene.window(), QPoint(5, 635));
        // Down once: the second row is focused, with its programme closest to the first row's.
        QVERIFY(awaitTask(keys.send(KeySlot::Down)));
        QVERIFY(scene.waitUntil([&] { return focusedRowAtTop(scene, grid) && rowOpaque(scene, grid.focusedRow()); }, 20000));
        // The now marker's line is accent-red down the rows.
        const int lineX = int(155 * 1.35 + qRound(grid.nowMarkerX() - grid.linkedGroup()->offset()));
        const QRect lineColumn(lineX - 1, 150, 3, 400);
        // The picture of one focus state: the second row's programme lit, and nothing else.
        const QImage shot = scene.grabStill("guide-today", [&](const QImage &shot) {
            return countPixels(shot, accent, lineColumn, 40) > 300
                && countNotBackground(shot, background, QRect(300, 100, 900, 400)) > 20000 && oneFocus(shot);
        });
        QVERIFY2(oneFocus(shot), qPrintable(focusLookProblem(scene.root(), shot, accent)));
        QCOMPARE(grid.focusedRow(), 1);
        QVERIFY(countPixels(shot, accent, lineColumn, 40) > 300);
        QVERIFY(countNotBackground(shot, background, QRect(300, 100, 900, 400)) > 20000);

        // Dragging a row to the left moves every view to later times: from the middle of the
        // focused row, at rest at the list's top.
        const qreal before = grid.linkedGroup()->offset();
        const int dragY = qRound(rowItem(scene.root(), grid.focusedRow())->mapToScene(QPointF(0, 67 * 1.35 / 2)).y());
        QTest::mousePress(&scene.window(), Qt::LeftButton, {}, QPoint(800, dragY));
        for (int x = 790; x >= 600; x -= 10)
            QTest::mouseMove(&scene.window(), QPoint(x, dragY), 5);
        QTest::mouseRelease(&scene.window(), Qt::LeftButton, {}, QPoint(600, dragY));
        QVERIFY(scene.waitUntil([&] { return !grid.linkedGroup()->moving(); }));
        QVERIFY2(grid.linkedGroup()->offset() > before + 100, qPrintable(QString::number(grid.linkedGroup()->offset() - before)));
        QVERIFY(!grid.detailsOpen());   // a drag is no tap
        grid.linkedGroup()->jumpTo(before);
        QTest::mouseMove(&scene.window(), QPoint(5, 635));

        // The details of the focused programme over the grid: its title and buttons white in
        // the middle.
        grid.rowTapped(grid.focusedRow());
        QVERIFY(grid.details()->visible());
        const QRect detailsMiddle(400, 180, 480, 280);
        const QImage details = scene.grabWhen("guide-details", [&](const QImage &shot) {
            return countPixels(shot, Qt::white, detailsMiddle, 40) > 1000;
        });
        QVERIFY(countPixels(details, Qt::white, detailsMiddle, 40) > 1000);
        QVERIFY(countNotBackground(details, background, QRect(0, 0, 1280, 640)) > 2000);
        QVERIFY(awaitTask(keys.send(KeySlot::Back)));
        QVERIFY(!grid.details()->visible());

        grid.changeGuideDay(1);
        QVERIFY(scene.waitUntil([&] {
            return grid.epgReady() && !grid.linkedGroup()->moving() && rowOpaque(scene, grid.focusedRow());
        }, 20000));
        const QImage other = scene.grabWhen("guide-other-day", [&](const QImage &shot) {
            return countPixels(shot, accent, lineColumn, 40) < 50
                && countNotBackground(shot, background, QRect(300, 100, 900, 400)) > 20000;
        });
        // No now marker: only the focused programme's frame is accent-red.
        QVERIFY(!grid.today());
        QVERIFY(countPixels(other, accent, lineColumn, 40) < 50);
        QVERIFY(countNotBackground(other, background, QRect(300, 100, 900, 400)) > 20000);
    }
};

TARNOVELLE_TEST(GuideScreenshotsTest)
#include "tst_guide_screenshots.moc"
