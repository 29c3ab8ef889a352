#include "support/app_process.h"
#include "support/demo_panel.h"
#include "support/screenshot.h"
#include "support/test_registry.h"

#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QImage>
#include <QStyleHints>
#include <QTest>

#include <algorithm>
#include <functional>

using namespace testsupport;

namespace {

// The menu bar's items as the window shows them, left to right: the spans of columns in the
// bar's middle band that hold drawn pixels (labels, icons, pills), past the logo. Items lie 40 px
// or more apart, the words of one label a few pixels.
QList<QPair<int, int>> menuBarItems(const QImage &shot)
{
    QList<QPair<int, int>> items;
    const int logoEnd = 27 + 108 + 6;
    int start = -1, last = -100;
    for (int x = logoEnd; x < shot.width(); ++x) {
        bool drawn = false;
        for (int y = 28; y < 54 && !drawn; ++y) {
            const QColor c = shot.pixelColor(x, y);
            drawn = std::max({c.red(), c.green(), c.blue()}) > 90;
        }
        if (!drawn)
            continue;
        if (x - last > 20) {
            if (start >= 0)
                items.append({start, last});
            start = x;
        }
        last = x;
    }
    if (start >= 0)
        items.append({start, last});
    return items;
}

// How much of the area is nearly black: the programme details darken the whole guide.
double darkShare(const QImage &shot, QRect area)
{
    int dark = 0;
    for (int y = area.top(); y <= area.bottom(); y += 4)
        for (int x = area.left(); x <= area.right(); x += 4) {
            const QColor c = shot.pixelColor(x, y);
            if (std::max({c.red(), c.green(), c.blue()}) < 8)
                ++dark;
        }
    return double(dark) / ((area.width() / 4 + 1) * (area.height() / 4 + 1));
}

} // namespace

// The real program under the X server with the demo panel, driven by the pointer alone where a
// viewer clicks: a poster opens its details; a menu bar entry opens its section; in the guide the
// day button opens its days, a programme cell its details, which take the clicks on them (their
// Close button closes them), and a click on the programme they showed plays it.
class PointerEndToEndTest : public QObject {
    Q_OBJECT
private:
    // The window as a picture, taken again until it stands still (two pictures alike) and
    // shows what `ready` checks.
    QImage windowShot(AppProcess &app, const QString &name, const std::function<bool(const QImage &)> &ready)
    {
        return app.photograph(name, standsStill([&ready](const QImage &shot) { return ready(shot.convertToFormat(QImage::Format_RGB32)); }))
            .convertToFormat(QImage::Format_RGB32);
    }
    // Whether an item of this name is drawn at the point, asked until it is.
    bool drawnAt(AppProcess &app, const QString &name, QPoint point)
    {
        QDeadlineTimer deadline(30000);
        for (;;) {
            const QList<QRect> rects = app.itemRectsWhenDrawn(name, int(std::max<qint64>(deadline.remainingTime(), 1)));
            if (std::any_of(rects.begin(), rects.end(), [point](QRect r) { return r.contains(point); }))
                return true;
            if (deadline.hasExpired())
                return false;
        }
    }
    int opened(AppProcess &app, const QByteArray &route)
    {
        return int(app.log().count("opening page " + route + "\n"));
    }

private Q_SLOTS:
    void clicksAct()
    {
        if (const QString why = endToEndUnavailable(); !why.isEmpty())
            QSKIP(qPrintable(why));

        DemoPanel panel;
        AppProcess app(panel);
        // The movies: a click on the first poster opens its details.
        QVERIFY2(app.signInAndReopenAt(QStringLiteral("/movie")), app.log().constData());
        QVERIFY2(app.waitForLog("items shown"), app.log().constData());
        QVERIFY(app.focusWindow());
        QVERIFY(drawnAt(app, QStringLiteral("poster"), QPoint(110, 330)));
        QVERIFY(app.click(110, 330));
        QVERIFY2(app.waitForPage(QStringLiteral("/movie/info"), 15000), app.log().right(3000).constData());

        // The movies again: the menu bar's "EPG Guide" (the fifth entry after Search, Live TV,
        // Movies and TV Show) opens the guide.
        QVERIFY(app.start());
        QVERIFY2(app.waitForLog("items shown"), app.log().constData());
        QVERIFY(app.focusWindow());
        const QImage movies = windowShot(app, QStringLiteral("app_pointer_movies"),
                                         [](const QImage &shot) { return menuBarItems(shot).size() >= 5; });
        const QList<QPair<int, int>> items = menuBarItems(movies);
        QVERIFY2(items.size() >= 5, qPrintable(QString::number(items.size())));
        const int guideX = (items[4].first + items[4].second) / 2;
        QVERIFY(app.click(guideX, 40));
        QTRY_VERIFY_WITH_TIMEOUT(opened(app, "/tv-guide") > 0, 15000);
        QVERIFY2(app.waitForLog("TV guide: programmes shown"), app.log().constData());

        // The programme running now on the third row: the first click shows its details over
        // the grid, the second plays it. The cell is the one the program reports drawn as on
        // air, asked again for each click: a point picked right of the now marker lies in the
        // next programme in the hour's last minutes, and an hour that turns between the clicks
        // moves the programme on air to the next cell.
        const QRect grid(240, 140, 1000, 520);
        // The marker's column: its dot and line in the accent colour (text edges are only a
        // pixel or two of any colour).
        const auto markerOf = [](const QImage &shot) {
            for (int x = 230; x < shot.width(); ++x)
                if (countPixels(shot, QColor(0xd8, 0x31, 0x3d), QRect(x, 83, 1, 100), 40) > 40)
                    return x;
            return -1;
        };
        const QImage guide = windowShot(app, QStringLiteral("app_pointer_guide"),
                                        [&](const QImage &shot) { return markerOf(shot) > 0 && darkShare(shot, grid) < 0.5; });
        QVERIFY(darkShare(guide, grid) < 0.5);
        QVERIFY(markerOf(guide) > 0);
        const auto clickOnAir = [&app](int row) {
            const QList<QRect> cells = app.itemRectsInReadingOrder(QStringLiteral("guide programme on air"));
            return row < cells.size() && app.click(cells[row].center().x(), cells[row].center().y());
        };
        const int channelsBefore = opened(app, "/channel");
        QVERIFY(clickOnAir(2));
        QVERIFY(app.photographShows(QStringLiteral("app_pointer_guide_details"),
                                    [&grid](const QImage &shot) { return darkShare(shot, grid) > 0.5; }, 15000));
        QCOMPARE(opened(app, "/channel"), channelsBefore);
        // The details take the clicks on them: a second click where the cell lies beneath them
        // plays nothing. Their Close button closes them, after that click (the program takes
        // the clicks in order, so a play would show first).
        const int doubleClickMs = QGuiApplication::styleHints()->mouseDoubleClickInterval();
        QTest::qWait(doubleClickMs + 200);   // the input: a second, separate click
        QVERIFY(clickOnAir(2));
        const QList<QRect> close = app.itemRectsWhenDrawn(QStringLiteral("programme details close"));
        QVERIFY2(!close.isEmpty(), app.log().right(3000).constData());
        qsizetype mark = app.log().size();
        QVERIFY(app.click(close.first().center().x(), close.first().center().y()));
        QVERIFY2(app.waitForLogAfter(mark, "TV guide: programme details closed", 15000), app.log().right(3000).constData());
        QCOMPARE(opened(app, "/channel"), channelsBefore);
        // With the details closed, a click on the programme they showed plays it, as Enter does.
        QTest::qWait(doubleClickMs + 200);   // the input: a separate click
        QVERIFY(clickOnAir(2));
        QTRY_VERIFY2_WITH_TIMEOUT(opened(app, "/channel") > channelsBefore, app.log().right(3000).constData(), 15000);

        // The guide again: the day button (at the left of the header) opens the days; down and
        // Enter choose tomorrow, whose programmes are shown next.
        app.openAt(QStringLiteral("/tv-guide"));
        QVERIFY(app.start());
        QVERIFY2(app.waitForLog("TV guide: programmes shown"), app.log().constData());
        QVERIFY(app.focusWindow());
        QVERIFY(drawnAt(app, QStringLiteral("guideDayButton"), QPoint(14 + 100, 81 + 12)));
        const auto shownTimes = [&app] { return int(app.log().count("TV guide: programmes shown")); };
        const int before = shownTimes();
        const qsizetype clicked = app.log().size();
        QVERIFY(app.click(14 + 100, 81 + 12));
        QVERIFY2(app.waitForLogAfter(clicked, "option menu open:"), app.log().right(3000).constData());
        QVERIFY(!app.photograph(QStringLiteral("app_pointer_guide_days")).isNull());   // once it stands still
        QVERIFY(app.press(QStringLiteral("Down")));
        QVERIFY(app.key(QStringLiteral("Return")));
        QTRY_VERIFY_WITH_TIMEOUT(shownTimes() > before, 15000);
    }
};

TARNOVELLE_TEST(PointerEndToEndTest)
#include "tst_pointer_end_to_end.moc"
