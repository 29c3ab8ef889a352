#include "support/app_process.h"
#include "support/demo_panel.h"
#include "support/fixture_server.h"
#include "support/screenshot.h"
#include "support/test_registry.h"

#include <QImage>
#include <QRegularExpression>
#include <QTest>

#include <functional>

using namespace testsupport;

namespace {

// For each area of the picture (the whole picture when empty), the share of it that shows the
// clip's colours.
QList<double> clipShares(const QImage &shot, const QList<QRect> &areas)
{
    QList<double> shares(areas.size(), -1.0);
    for (qsizetype i = 0; i < areas.size(); ++i) {
        const QRect rect = areas[i].isNull() ? shot.rect() : areas[i];
        shares[i] = double(countColourful(shot, rect)) / (double(rect.width()) * rect.height());
    }
    return shares;
}

// A check of a picture: the clip's colours fill more (or, with `above` false, less) than the
// share of the area.
std::function<bool(const QImage &)> clipFills(QRect area, double share, bool above = true)
{
    return [area, share, above](const QImage &shot) {
        const double shown = clipShares(shot, {area}).constFirst();
        return above ? shown > share : shown < share;
    };
}

// A check of a picture: more white pixels in the area than the count (white text and the
// selected row's white box, drawn at full strength only while nothing dims them).
std::function<bool(const QImage &)> whiteOver(QRect area, int count)
{
    return [area, count](const QImage &shot) { return countPixels(shot, Qt::white, area, 20) > count; };
}

// The program's own console lines (not the media library's), the last ones, for a failure message.
QByteArray trail(const QByteArray &log)
{
    QByteArrayList lines;
    for (const QByteArray &line : log.split('\n')) {
        if (line.startsWith("tarnovelle.") && !line.contains(" libmpv "))
            lines << line;
    }
    return lines.mid(std::max<qsizetype>(0, lines.size() - 12)).join('\n');
}

QStringList streamPathsSince(const FixtureServer &panel, qsizetype from)
{
    QStringList paths;
    const QList<RecordedRequest> requests = panel.requests();
    for (qsizetype i = from; i < requests.size(); ++i) {
        if (requests[i].path.startsWith(QStringLiteral("/live/")) || requests[i].path.startsWith(QStringLiteral("/timeshift/")))
            paths << requests[i].path;
    }
    return paths;
}

} // namespace

// The real program against the demo panel, by keys alone as on a remote: after signing in the
// live TV screen opens on its first category; a channel plays in the preview, then full screen
// and back; a past programme of the channel's archive is replayed through the panel's catch-up
// address; the side menu opens the settings, and after a new start the movies.
class LiveTvEndToEndTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void liveTvByKeys()
    {
        if (const QString why = endToEndUnavailable(); !why.isEmpty())
            QSKIP(qPrintable(why));
        DemoPanel panel;
        FixtureServer &server = panel.fixture().panel();
        AppProcess app(panel);
        const QByteArray &log = app.log();
        QVERIFY(app.start());
        QVERIFY2(app.signIn(), trail(log).constData());
        QVERIFY2(app.waitForLog("live TV: category"), trail(log).constData());
        QVERIFY2(app.waitForLog("live TV: EPG of"), trail(log).constData());
        QVERIFY(app.focusWindow());
        // The pointer rests in the bottom left corner, over no row, button or menu entry: a row it
        // hovers draws a frame like the keys' focus.
        QVERIFY(xdotool({QStringLiteral("mousemove"), QStringLiteral("0"), QStringLiteral("719")}));

        // A key, then the console line that shows the screen took it.
        const auto press = [&app, &log](const char *key, const QByteArray &shows) {
            const qsizetype mark = log.size();
            return app.key(QString::fromLatin1(key)) && app.waitForLogAfter(mark, shows, 30000);
        };
        // The second channel of the category (one with an archive in the demo catalogue) plays
        // in the preview at the top of the right half.
        qsizetype mark = log.size();
        QVERIFY(app.key(QStringLiteral("Down")));
        QVERIFY2(press("Return", "live TV: playing channel"), trail(log).constData());
        QVERIFY2(app.waitForLogAfter(mark, "live TV preview: playing"), trail(log).constData());
        QVERIFY(!streamPathsSince(server, 0).isEmpty());
        const QRect previewVideo(660, 20, 600, 280);
        QVERIFY(app.photographShows(QStringLiteral("app_live_tv_preview"), clipFills(previewVideo, 0.5)));

        // Enter again: full screen, the channel banner slides in over the clip's foot; Escape
        // hides the banner (at once, well before it hides itself after 4 s), a second Escape
        // comes back.
        const QRect bannerArea(100, 560, 1080, 140);
        const QRect aboveBanner(0, 0, 1280, 500);
        mark = log.size();
        QVERIFY2(press("Return", "live TV: full screen on"), trail(log).constData());
        QVERIFY2(app.waitForLogAfter(mark, "channel banner: sliding in"), trail(log).constData());
        mark = log.size();
        QVERIFY2(press("Escape", "live overlay: controls hidden"), trail(log).constData());
        QVERIFY2(log.indexOf("live TV: full screen off", mark) < 0, trail(log).constData());
        QVERIFY(app.photographShows(QStringLiteral("app_live_tv_full_screen"), clipFills(bannerArea, 0.4)));
        QVERIFY2(press("Escape", "live TV: full screen off"), trail(log).constData());
        QVERIFY(app.photographShows(QStringLiteral("app_live_tv_back_from_full_screen"), clipFills(previewVideo, 0.5)));

        // Full screen again: the banner's picture (dark over its area, the clip above it) while
        // it shows; then holding Enter opens the live options over the dimmed picture, and their
        // "Exit fullscreen" comes back.
        mark = log.size();
        QVERIFY2(press("Return", "live TV: full screen on"), trail(log).constData());
        const auto bannerShown = [bannerArea, aboveBanner](const QImage &shot) {
            const QList<double> shares = clipShares(shot, {bannerArea, aboveBanner});
            return shares[0] < 0.1 && shares[1] > 0.4;
        };
        // Photographed until it shows, or it hid itself; the check is of the last picture.
        const QImage banner = app.photograph(QStringLiteral("app_live_tv_full_screen_banner"), [&](const QImage &shot) {
            return bannerShown(shot) || log.indexOf("live overlay: controls hidden", mark) >= 0;
        });
        QVERIFY2(!banner.isNull() && bannerShown(banner), "the banner hid itself (after 4 s) before a screenshot showed it");
        mark = log.size();
        QVERIFY(app.keyDown(QStringLiteral("Return")));
        const bool menuOpened = app.waitForLogAfter(mark, "live overlay: option menu for channel", 30000);
        QVERIFY(app.keyUp(QStringLiteral("Return")));
        QVERIFY2(menuOpened, trail(log).constData());
        QVERIFY(app.photographShows(QStringLiteral("app_live_tv_option_menu"), clipFills(QRect(), 0.1, false)));
        QVERIFY2(app.press(QStringLiteral("Down"), 2), trail(log).constData());   // past "Add to favorites" and "Resize video"
        mark = log.size();
        QVERIFY2(press("Return", "live TV: full screen off"), trail(log).constData());

        // The preview's programme list, the programme before the one on air, its details and
        // Replay: the preview plays the panel's catch-up address of that programme. (The program
        // runs at midday, so the programme before is one of the day's.)
        QVERIFY2(press("Right", "live TV: focus on column 1"), trail(log).constData());
        QVERIFY(app.key(QStringLiteral("Up")));
        QVERIFY2(press("Return", "live TV: programme details open"), trail(log).constData());
        QVERIFY(app.screenshot(QStringLiteral("app_live_tv_details")));
        QVERIFY(app.key(QStringLiteral("Left")));   // from "Close" to "Replay"
        const qsizetype requestsBefore = server.requests().size();
        mark = log.size();
        QVERIFY2(press("Return", "from the archive"), trail(log).constData());
        QVERIFY2(app.waitForLogAfter(mark, "live TV: programme details closed"), trail(log).constData());
        QTRY_VERIFY_WITH_TIMEOUT(!streamPathsSince(server, requestsBefore).isEmpty(), 30000);
        const QString catchUp = streamPathsSince(server, requestsBefore).constFirst();
        // /timeshift/<user>/<password>/<minutes>/<yyyy-MM-dd:HH:mm>/<stream id>.ts
        const QRegularExpression form(QStringLiteral("^/timeshift/%1/%2/60/\\d{4}-\\d\\d-\\d\\d:\\d\\d:00/\\d+\\.ts$")
                                          .arg(QRegularExpression::escape(panel.username()),
                                               QRegularExpression::escape(panel.password())));
        QVERIFY2(form.match(catchUp).hasMatch(), qPrintable(catchUp));
        QVERIFY(app.photographShows(QStringLiteral("app_live_tv_replay"), clipFills(previewVideo, 0.5)));
        QVERIFY2(press("Left", "live TV: focus on column 0"), trail(log).constData());

        // Escape on the channel list: the menu bar, its cursor on live TV's own entry; right to
        // the last entry, the settings.
        QVERIFY2(press("Escape", "live TV: focus on column -1"), trail(log).constData());
        QVERIFY2(app.press(QStringLiteral("Right"), 8), trail(log).constData());
        QVERIFY(app.screenshot(QStringLiteral("app_live_tv_side_menu")));
        QVERIFY(app.key(QStringLiteral("Return")));
        QVERIFY2(app.waitForPage(QStringLiteral("/settings"), 30000), trail(log).constData());
        QVERIFY2(!log.contains(panel.password().toUtf8()), "the password reached the console");

        // Started again, the program opens live TV with the channel last played. Left of the
        // channel list the menu bar stands on live TV's entry: the entry before it opens the live
        // search, a typed name, the first channel found, which live TV then shows in its own
        // category; then the entry after live TV's opens the movies.
        QVERIFY(app.start());
        QVERIFY2(app.waitForPage(QStringLiteral("/channel")), trail(log).constData());
        // The channel last played is chosen (the focus on the list) and plays.
        QVERIFY2(app.waitForLog("live TV preview: playing"), trail(log).constData());
        QVERIFY(app.focusWindow());
        QVERIFY2(press("Left", "live TV: focus on column -1"), trail(log).constData());
        QVERIFY2(app.press(QStringLiteral("Left"), 1), trail(log).constData());
        QVERIFY2(press("Return", "text entry open"), trail(log).constData());
        mark = log.size();
        QVERIFY(app.type(QStringLiteral("music")));
        QVERIFY2(app.waitForLogAfter(mark, "channels found"), trail(log).constData());
        QVERIFY(app.key(QStringLiteral("Down")));
        // The found names drawn in white below the field.
        const QRect results(0, 110, 820, 560);
        QVERIFY(app.photographShows(QStringLiteral("app_live_tv_search"), whiteOver(results, 2000)));
        mark = log.size();
        QVERIFY(app.key(QStringLiteral("Return")));
        QVERIFY2(app.waitForLogAfter(mark, "live TV: category"), trail(log).constData());
        QVERIFY2(app.waitForLogAfter(mark, "live TV: EPG of"), trail(log).constData());
        // The panel gone, the found channel is the selected row, a white box on the list.
        const QRect channelList(0, 0, 640, 720);
        QVERIFY(app.photographShows(QStringLiteral("app_live_tv_search_result"), whiteOver(channelList, 30000)));
        QVERIFY2(press("Left", "live TV: focus on column -1"), trail(log).constData());
        QVERIFY2(app.press(QStringLiteral("Right"), 1), trail(log).constData());
        QVERIFY(app.key(QStringLiteral("Return")));
        QVERIFY2(app.waitForPage(QStringLiteral("/movie"), 30000), trail(log).constData());
        QVERIFY2(!log.contains(panel.password().toUtf8()), "the password reached the console");
    }
};

TARNOVELLE_TEST(LiveTvEndToEndTest)
#include "tst_live_tv_end_to_end.moc"
