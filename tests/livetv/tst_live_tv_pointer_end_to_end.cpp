#include "support/app_process.h"
#include "support/demo_panel.h"
#include "support/test_registry.h"

#include <QTest>

#include <algorithm>

using namespace testsupport;

// The live TV screen of the real program driven by the pointer where a popup or the menu bar lies
// over the channel list: a click on either does only what it says, never also what lies beneath
// it (also the instant the bar begins to come down); in
// full screen each click on a banner arrow steps once, and a click where the hidden banner's
// arrow lay only brings the banner back.
class LiveTvPointerEndToEndTest : public QObject {
    Q_OBJECT
private:
    // The rectangles of drawn items of the name, in reading order, once one is drawn.
    static QRect firstDrawn(AppProcess &app, const QString &name, int index = 0)
    {
        const QList<QRect> rects = app.itemRectsInReadingOrder(name);
        return index < rects.size() ? rects[index] : QRect();
    }
    static QList<QRect> drawn(AppProcess &app, const QString &name)
    {
        QList<QRect> rects = app.itemRectsWhenDrawn(name);
        std::sort(rects.begin(), rects.end(), [](QRect a, QRect b) { return a.top() < b.top(); });
        return rects;
    }
    // The same, once two reports in a row agree: a popup that slides in has come to rest.
    static QList<QRect> settled(AppProcess &app, const QString &name)
    {
        QList<QRect> last = drawn(app, name);
        for (int i = 0; i < 50; ++i) {
            const QList<QRect> now = drawn(app, name);
            if (now == last)
                return now;
            last = now;
        }
        return {};
    }
    static bool click(AppProcess &app, QPoint at) { return app.click(at.x(), at.y()); }

private Q_SLOTS:
    void popupsTakeTheirClicks()
    {
        if (const QString why = endToEndUnavailable(); !why.isEmpty())
            QSKIP(qPrintable(why));
        // Enough channels that the first category's list scrolls beneath the menu bar.
        DemoPanel panel({90, 40, 12, 6});
        AppProcess app(panel);
        const QByteArray &log = app.log();
        auto guard = qScopeGuard([&app] { app.keepConsoleIfFailed(QStringLiteral("live_tv_pointer_console.txt")); });
        QVERIFY(app.start());
        QVERIFY2(app.signIn(), app.trail().constData());
        QVERIFY2(app.waitForLog("live TV: EPG of"), app.trail().constData());
        QVERIFY(app.focusWindow());
        // What a click that reached a row does: play its channel, or, on the channel that
        // plays, show it full screen.
        const auto played = [&log](qsizetype from) {
            return log.indexOf("live TV: playing channel", from) >= 0 || log.indexOf("live TV: full screen on", from) >= 0;
        };

        // The gear of the third row opens that channel's menu and plays nothing. (The row's own
        // click acts at once, the gear's only after the double-click time: once the menu is
        // open, a click that reached the row has played it.)
        const QList<QRect> gears = settled(app, QStringLiteral("channel row menu"));
        QVERIFY2(gears.size() > 3, qPrintable(QString::number(gears.size())));
        qsizetype mark = log.size();
        QVERIFY(click(app, gears[2].center()));
        QVERIFY2(app.waitForLogAfter(mark, "option menu open:", 15000), app.trail().constData());
        QVERIFY2(!played(mark), app.trail().constData());

        // "Add to favorites", over the channel list: the favourite is set (the category is read
        // again) and nothing plays.
        const QList<QRect> entries = settled(app, QStringLiteral("menu option Add to favorites"));
        QVERIFY(!entries.isEmpty());
        const QPoint overList(std::min(entries.last().left() + 20, 600), entries.last().center().y());
        mark = log.size();
        QVERIFY(click(app, overList));
        QVERIFY2(app.waitForLogAfter(mark, "option menu closed", 15000), app.trail().constData());
        QVERIFY2(app.waitForLogAfter(mark, "live TV: category", 15000), app.trail().constData());
        QVERIFY2(!played(mark), app.trail().constData());

        // The category picker, opened from the menu bar (shown while the pointer is at the top):
        // its close button closes it and plays nothing, though the first row lies beneath it.
        QVERIFY(app.hover(640, 20));
        const QRect categories = firstDrawn(app, QStringLiteral("menu entry Categories"));
        QVERIFY(!categories.isNull());
        const QRect search = firstDrawn(app, QStringLiteral("menu entry Search"));
        QVERIFY(!search.isNull());
        QVERIFY(click(app, categories.center()));
        const QList<QRect> close = settled(app, QStringLiteral("picker close button"));
        QVERIFY(!close.isEmpty());
        mark = log.size();
        QVERIFY(click(app, close.first().center()));
        QTRY_VERIFY_WITH_TIMEOUT(app.itemRects(QStringLiteral("picker close button"), 5000).isEmpty(), 15000);
        QVERIFY2(!played(mark), app.trail().constData());

        // A click made the instant the pointer reaches the top, as the bar begins to come down,
        // is the bar's: with the list scrolled so that rows lie beneath the bar, the Search entry
        // opens the search and no row plays.
        QVERIFY2(app.press(QStringLiteral("Down"), 10), app.trail().constData());
        QVERIFY(app.hover(960, 700));
        QTRY_VERIFY_WITH_TIMEOUT(app.itemRects(QStringLiteral("menu entry Search"), 5000).isEmpty(), 15000);
        const QList<QRect> rows = drawn(app, QStringLiteral("channel row"));
        QVERIFY2(std::any_of(rows.begin(), rows.end(), [&](QRect row) { return row.contains(search.center()); }),
                 "no row lies beneath the menu bar's Search entry");
        mark = log.size();
        QVERIFY(app.clickOnArrival(search.center().x(), search.center().y()));
        QVERIFY2(!settled(app, QStringLiteral("liveSearchPanel")).isEmpty(), app.trail().constData());
        QVERIFY2(!played(mark), app.trail().constData());
        QVERIFY2(app.press(QStringLiteral("Escape")), app.trail().constData());
        QTRY_VERIFY_WITH_TIMEOUT(app.itemRects(QStringLiteral("liveSearchPanel"), 5000).isEmpty(), 15000);

        // Full screen: the banner's arrows step through the day's programmes on a click.
        QVERIFY(app.hover(0, 719));
        QVERIFY(app.press(QStringLiteral("Down")));
        mark = log.size();
        QVERIFY(app.key(QStringLiteral("Return")));
        QVERIFY2(app.waitForLogAfter(mark, "live TV preview: playing"), app.trail().constData());
        mark = log.size();
        QVERIFY(app.key(QStringLiteral("Return")));
        QVERIFY2(app.waitForLogAfter(mark, "channel banner: sliding in"), app.trail().constData());
        const QList<QRect> previous = settled(app, QStringLiteral("bannerPreviousArrow"));
        QVERIFY(!previous.isEmpty());
        mark = log.size();
        QVERIFY(click(app, previous.first().center()));
        QVERIFY2(app.waitForLogAfter(mark, "channel banner: programme", 15000), app.trail().constData());

        // Each click on an arrow is a step, as each key press is: a quick second click steps
        // again (it is no double click that steps nothing).
        const QList<QRect> next = settled(app, QStringLiteral("bannerNextArrow"));
        QVERIFY(!next.isEmpty());
        mark = log.size();
        QVERIFY(app.click(next.first().center().x(), next.first().center().y(), 2));
        QTRY_VERIFY2_WITH_TIMEOUT(log.mid(mark).count("channel banner: programme") == 2, app.trail().constData(), 15000);
        // The pointer rests on the arrow until the banner slides away; a click there then only
        // brings it back, stepping nothing.
        QVERIFY2(app.waitForLogAfter(mark, "channel banner: sliding out", 15000), app.trail().constData());
        // An arrow still drawn as the banner slides away takes its click: wait until it has gone.
        QTRY_VERIFY_WITH_TIMEOUT(app.itemRects(QStringLiteral("bannerNextArrow"), 5000).isEmpty(), 15000);
        mark = log.size();
        QVERIFY(app.clickInPlace());
        QVERIFY2(app.waitForLogAfter(mark, "channel banner: sliding in", 15000), app.trail().constData());
        QVERIFY2(!log.mid(mark).contains("channel banner: programme"), app.trail().constData());
    }
};

TARNOVELLE_TEST(LiveTvPointerEndToEndTest)
#include "tst_live_tv_pointer_end_to_end.moc"
