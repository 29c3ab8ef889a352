#include "support/guide_sample.h"
#include "support/screenshot.h"
#include "support/test_registry.h"

#include "livetv/guide_grid_state.h"
#include "support/await_task.h"
#include "support/fake_clock.h"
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

    GuideGridServices services(const std::vector<ChannelPtr> &channels)
    {
        GuideGridServices s;
        s.fetchEpg = [channels](std::shared_ptr<EpgTimeline> timeline, Account, QStringList ids,
                                QDateTime day) -> QCoro::Task<std::shared_ptr<EpgTimeline>> {
            const QDate date = day.date();
            for (const ChannelPtr &c : channels) {
                if (ids.contains(c->epg_channel_id) && c->stream_id % 5 != 0) {
                    const EpgProgrammeList list = sampleGuideDay(c->epg_channel_id, int(c->stream_id), date, day.timeZone());
                    timeline->programmes.insert(timeline->programmes.end(), list.begin(), list.end());
                }
            }
            timeline->count = int(timeline->programmes.size());
            co_return timeline;
        };
        return s;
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
        KeyHandlerSet keys;
        const std::vector<ChannelPtr> channels = sampleGuideChannels(14);
        GuideGridState grid(keys, services(channels));
        grid.update(channels, initPlaylist(initAccount(QStringLiteral("L1"))), nullptr);

        QuickScene scene(QSize(1280, 640));
        installViewSupport(scene.engine(), m_cache.path());
        scene.engine().rootContext()->setContextProperty("gridState", &grid);
        QVERIFY2(scene.loadData("import Tarnovelle.LiveTv\nGuideGrid { grid: gridState }"), qPrintable(scene.error()));
        // The pointer stays off the cells, whose frames it would light.
        QTest::mouseMove(&scene.window(), QPoint(5, 635));
        QVERIFY(scene.waitUntil([&] { return grid.epgReady(); }));
        QVERIFY(scene.waitUntil([&] { return grid.linkedGroup()->offset() > 0 && !grid.linkedGroup()->moving(); }));
        // Down once: the second row is focused, with its programme closest to the first row's.
        QVERIFY(awaitTask(keys.invoke(KeySlot::Down)));
        scene.settle(800);
        const QImage shot = scene.grab("guide-today");
        // The now marker's line is accent-red down the rows.
        const QColor accent(0xd8, 0x31, 0x3d);
        const int lineX = int(155 * 1.35 + qRound(grid.nowMarkerX() - grid.linkedGroup()->offset()));
        const QRect lineColumn(lineX - 1, 150, 3, 400);
        QVERIFY(countPixels(shot, accent, lineColumn, 40) > 300);
        QVERIFY(countNotBackground(shot, background, QRect(300, 100, 900, 400)) > 20000);

        // Dragging a row to the left moves every view to later times.
        const qreal before = grid.linkedGroup()->offset();
        QTest::mousePress(&scene.window(), Qt::LeftButton, {}, QPoint(800, 330));
        for (int x = 790; x >= 600; x -= 10)
            QTest::mouseMove(&scene.window(), QPoint(x, 330), 5);
        QTest::mouseRelease(&scene.window(), Qt::LeftButton, {}, QPoint(600, 330));
        QVERIFY(scene.waitUntil([&] { return !grid.linkedGroup()->moving(); }));
        QVERIFY2(grid.linkedGroup()->offset() > before + 100, qPrintable(QString::number(grid.linkedGroup()->offset() - before)));
        QVERIFY(!grid.detailsOpen());   // a drag is no tap
        grid.linkedGroup()->jumpTo(before);
        QTest::mouseMove(&scene.window(), QPoint(5, 635));
        scene.settle(300);

        // The details of the focused programme over the grid.
        grid.rowTapped(grid.focusedRow());
        QVERIFY(grid.details()->visible());
        scene.settle(400);
        const QImage details = scene.grab("guide-details");
        QVERIFY(countNotBackground(details, background, QRect(0, 0, 1280, 640)) > 2000);
        QVERIFY(awaitTask(keys.invoke(KeySlot::Back)));
        QVERIFY(!grid.details()->visible());

        grid.changeGuideDay(1);
        QVERIFY(scene.waitUntil([&] { return grid.epgReady(); }, 8000));
        scene.settle(800);
        const QImage other = scene.grab("guide-other-day");
        // No now marker: only the focused programme's frame is accent-red.
        QVERIFY(!grid.today());
        QVERIFY(countPixels(other, accent, lineColumn, 40) < 50);
        QVERIFY(countNotBackground(other, background, QRect(300, 100, 900, 400)) > 20000);
    }
};

TARNOVELLE_TEST(GuideScreenshotsTest)
#include "tst_guide_screenshots.moc"
