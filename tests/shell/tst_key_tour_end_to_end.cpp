#include "support/app_process.h"
#include "support/demo_panel.h"
#include "support/fixture_server.h"
#include "support/screenshot.h"
#include "support/test_registry.h"

#include <QFile>
#include <QImage>
#include <QScopeGuard>
#include <QTest>

#include <algorithm>

using namespace testsupport;

// The real program against the demo panel, by keys alone as on a remote (and a keyboard's
// Tab), from the sign-in to every screen and back: live TV plays a channel; its menu bar opens
// the guide, where a programme's details open and close, the day button's days open and close,
// and the programme on air plays in live TV, which two Escapes leave; the guide's bar opens the
// movies, a movie's details and its player, whose controls bar Tab walks, each left by Escape;
// the movies' bar opens the series, a series' details and an episode's player, left the same
// way; the series' bar opens the settings, whose rows open the new-playlist sign-in, a
// playlist's sign-in form and its categories, each left by Escape; the settings' bar opens live
// TV again. Each screen is photographed.
class KeyTourEndToEndTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void everyScreenByKeys()
    {
        if (const QString why = endToEndUnavailable(); !why.isEmpty())
            QSKIP(qPrintable(why));

        DemoPanel panel;
        AppProcess app(panel);
        const QByteArray &log = app.log();
        const auto trail = [&app] { return app.trail(); };
        // The whole console beside the pictures when the tour stops.
        const auto keepLog = qScopeGuard([&app] { app.keepConsoleIfFailed(QStringLiteral("tour_keys.log")); });
        qsizetype mark = 0;
        // A key whose effect the console shows.
        const auto pressShows = [&](const char *key, const QByteArray &shows) {
            mark = log.size();
            return app.press(QString::fromLatin1(key)) && app.waitForLogAfter(mark, shows, 30000);
        };
        // A page that opens on the last key and takes keys.
        const auto opensPage = [&](const char *key, const QString &route) {
            return pressShows(key, "opening page " + route.toUtf8() + '\n') && app.waitForKeys(route, mark);
        };
        // Escape pressed until the page closes (it hides what it shows first), and the page
        // below takes keys again.
        const auto leavesPage = [&](const QString &route, const QString &below, int times = 1) {
            mark = log.size();
            return app.pressUntil(QStringLiteral("Escape"), "closing page " + route.toUtf8() + '\n', times)
                && app.waitForKeys(below, mark);
        };
        const auto photographed = [&app](const char *name) { return !app.photograph(QString::fromLatin1(name)).isNull(); };
        // A screen that plays, photographed until the clip's colours fill the area.
        const auto playing = [&app](const char *name, QRect area) {
            const auto shown = [area](const QImage &shot) {
                const QRect rect = area.isNull() ? shot.rect() : area;
                return countColourful(shot, rect) > rect.width() * rect.height() * 4 / 10;
            };
            return shown(app.photograph(QString::fromLatin1(name), shown));
        };

        // Sign-in by keys, then live TV: the second channel plays in the preview.
        QVERIFY(app.start());
        QVERIFY2(app.signIn(), trail().constData());
        QVERIFY2(app.waitForKeys(QStringLiteral("/channel")), trail().constData());
        QVERIFY2(app.waitForLog("live TV: category"), trail().constData());
        QVERIFY(app.press(QStringLiteral("Down")));
        QVERIFY2(pressShows("Return", "live TV preview: playing"), trail().constData());
        QVERIFY(playing("tour_keys_live_tv", QRect(660, 20, 600, 280)));

        // Live TV's menu bar, its cursor on "Live TV": three entries right, the guide.
        QVERIFY2(pressShows("Left", "live TV: focus on column -1"), trail().constData());
        QVERIFY(app.press(QStringLiteral("Right"), 3));
        QVERIFY2(opensPage("Return", QStringLiteral("/tv-guide")), trail().constData());
        QVERIFY2(app.waitForLogAfter(mark, "TV guide: programmes shown"), trail().constData());
        QVERIFY(photographed("tour_keys_guide"));

        // Enter on the next programme, which cannot play yet, opens its details; Escape closes
        // them, and left returns to the programme on air.
        QVERIFY(app.press(QStringLiteral("Right")));
        QVERIFY2(pressShows("Return", "TV guide: programme details open"), trail().constData());
        QVERIFY(photographed("tour_keys_guide_details"));
        QVERIFY2(pressShows("Escape", "TV guide: programme details closed"), trail().constData());
        QVERIFY(app.press(QStringLiteral("Left")));
        // Up reaches the day button, whose days Enter opens and Escape closes; down returns.
        QVERIFY(app.press(QStringLiteral("Up")));
        QVERIFY2(pressShows("Return", "option menu open:"), trail().constData());
        QVERIFY(photographed("tour_keys_guide_days"));
        QVERIFY2(pressShows("Escape", "option menu closed"), trail().constData());
        QVERIFY(app.press(QStringLiteral("Down")));
        // Enter plays the programme on air in live TV, full screen; Escape leaves full screen,
        // the next Escape leaves the page.
        QVERIFY2(opensPage("Return", QStringLiteral("/channel")), trail().constData());
        QVERIFY2(app.waitForLogAfter(mark, "live TV: full screen on"), trail().constData());
        QVERIFY2(app.waitForLogAfter(mark, "live TV preview: playing"), trail().constData());
        QVERIFY(playing("tour_keys_guide_live_tv", QRect()));
        QVERIFY2(pressShows("Escape", "live TV: full screen off"), trail().constData());
        QVERIFY2(leavesPage(QStringLiteral("/channel"), QStringLiteral("/tv-guide")), trail().constData());

        // The guide's menu bar (Escape), its cursor on "EPG Guide": two entries left, the movies.
        QVERIFY(app.press(QStringLiteral("Escape")));
        QVERIFY(app.press(QStringLiteral("Left"), 2));
        QVERIFY2(opensPage("Return", QStringLiteral("/movie")), trail().constData());
        QVERIFY2(app.waitForLogAfter(mark, "items shown"), trail().constData());
        QVERIFY(photographed("tour_keys_movies"));
        // A movie's details, its Play, the player; Escape hides what the player shows, then
        // leaves it, and the next Escape leaves the details.
        QVERIFY2(opensPage("Return", QStringLiteral("/movie/info")), trail().constData());
        QVERIFY(photographed("tour_keys_movie_details"));
        QVERIFY2(opensPage("Return", QStringLiteral("/movie/play")), trail().constData());
        QVERIFY2(app.waitForLogAfter(mark, "playback playing"), trail().constData());
        QVERIFY(playing("tour_keys_movie_player", QRect()));
        // Tab takes the keys into the player's bar and on along it, Shift+Tab back; Escape
        // leaves the bar (each key holds the controls' 3 s hide off).
        QVERIFY2(pressShows("Tab", "player bar: focus on 0\n"), trail().constData());
        QVERIFY2(pressShows("Tab", "player bar: focus on 1\n"), trail().constData());
        QVERIFY2(pressShows("shift+Tab", "player bar: focus on 0\n"), trail().constData());
        QVERIFY2(pressShows("Escape", "player bar: focus on -1\n"), trail().constData());
        QVERIFY2(leavesPage(QStringLiteral("/movie/play"), QStringLiteral("/movie/info"), 5), trail().constData());
        QVERIFY2(app.waitForLogAfter(mark, "watch progress saved"), trail().constData());
        QVERIFY2(leavesPage(QStringLiteral("/movie/info"), QStringLiteral("/movie")), trail().constData());
        QVERIFY2(app.waitForLogAfter(mark, "browse page on top again"), trail().constData());

        // The movies' menu bar, its cursor on "Movies": one entry right, the series.
        QVERIFY(app.press(QStringLiteral("Escape")));
        QVERIFY(app.press(QStringLiteral("Right")));
        QVERIFY2(opensPage("Return", QStringLiteral("/series")), trail().constData());
        QVERIFY2(app.waitForLogAfter(mark, "items shown"), trail().constData());
        QVERIFY(photographed("tour_keys_series"));
        // A series' details: down past the season chooser to the episodes, Enter plays the
        // first; Escape leaves the player, then the details.
        QVERIFY2(opensPage("Return", QStringLiteral("/series/info")), trail().constData());
        QVERIFY2(app.waitForLogAfter(mark, "series details:"), trail().constData());
        QVERIFY(app.press(QStringLiteral("Down"), 2));
        QVERIFY(photographed("tour_keys_series_details"));
        QVERIFY2(opensPage("Return", QStringLiteral("/series/play")), trail().constData());
        QVERIFY2(app.waitForLogAfter(mark, "playback playing"), trail().constData());
        QVERIFY(playing("tour_keys_episode_player", QRect()));
        QVERIFY2(leavesPage(QStringLiteral("/series/play"), QStringLiteral("/series/info"), 5), trail().constData());
        QVERIFY2(leavesPage(QStringLiteral("/series/info"), QStringLiteral("/series")), trail().constData());

        // The series' menu bar, its cursor on "TV Show": past "EPG Guide" and "Categories" to
        // the settings.
        QVERIFY(app.press(QStringLiteral("Escape")));
        QVERIFY(app.press(QStringLiteral("Right"), 3));
        QVERIFY2(opensPage("Return", QStringLiteral("/settings")), trail().constData());
        QVERIFY(photographed("tour_keys_settings"));
        // Playlists opens its entries; "Add a new playlist" opens the sign-in over the settings,
        // whose username field takes the typing: Escape ends it, the next leaves the page.
        QVERIFY(app.press(QStringLiteral("Right")));
        QVERIFY2(opensPage("Return", QStringLiteral("/login")), trail().constData());
        QVERIFY(photographed("tour_keys_settings_new_playlist"));
        QVERIFY2(leavesPage(QStringLiteral("/login"), QStringLiteral("/settings"), 3), trail().constData());
        // The playlist's card: its actions, "Change username & password" the second.
        QVERIFY(app.press(QStringLiteral("Down")));
        QVERIFY(app.press(QStringLiteral("Right")));
        QVERIFY(app.press(QStringLiteral("Down")));
        QVERIFY(photographed("tour_keys_settings_playlist"));
        QVERIFY2(opensPage("Return", QStringLiteral("/settings/login")), trail().constData());
        QVERIFY(photographed("tour_keys_settings_playlist_login"));
        QVERIFY2(leavesPage(QStringLiteral("/settings/login"), QStringLiteral("/settings"), 3), trail().constData());
        // "Manage categories": Enter on the first tab opens its list, Escape returns to the
        // tabs, the next Escape leaves the page.
        QVERIFY(app.press(QStringLiteral("Down")));
        QVERIFY2(opensPage("Return", QStringLiteral("/settings/categories")), trail().constData());
        QVERIFY(app.press(QStringLiteral("Return")));
        QVERIFY(photographed("tour_keys_settings_categories"));
        QVERIFY2(leavesPage(QStringLiteral("/settings/categories"), QStringLiteral("/settings"), 3),
                 trail().constData());

        // Left through the columns to the settings' menu bar, its cursor on Settings; four
        // entries left, live TV.
        QVERIFY(app.press(QStringLiteral("Left"), 3));
        QVERIFY(app.press(QStringLiteral("Left"), 4));
        QVERIFY2(opensPage("Return", QStringLiteral("/channel")), trail().constData());
        QVERIFY2(app.waitForLogAfter(mark, "live TV: category"), trail().constData());
        QVERIFY(photographed("tour_keys_live_tv_again"));
        QVERIFY2(!log.contains(panel.password().toUtf8()), "the password reached the console");
        // Every view the tour drew found the names it uses (a view that does not draws wrong
        // or not at all, and says so only on the console).
        const qsizetype unresolved = log.indexOf("ReferenceError");
        QVERIFY2(unresolved < 0, log.mid(std::max<qsizetype>(0, unresolved - 200), 400).constData());
    }
};

TARNOVELLE_TEST(KeyTourEndToEndTest)
#include "tst_key_tour_end_to_end.moc"
