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

// The real program against the demo panel, by the pointer alone as a mouse viewer goes (text
// typed into the fields it clicked), from the sign-in to every screen and back: a channel clicked
// in live TV plays in the preview; the menu bar, come down with the pointer at the top, opens the
// guide, where a programme's details open on a click and their Play button plays it in live TV,
// whose banner's back arrow leaves full screen and whose menu bar returns to the guide; the day
// button opens the days and one is chosen; the guide's menu bar opens the movies, a poster its
// details, Watch Now the player, whose close button returns to the details, whose back arrow
// returns to the movies; the same for a series and one of its episodes; the settings' rows open
// the new-playlist sign-in, a playlist's sign-in form and its categories, each left by its back
// button; the settings' menu bar opens live TV again. Every element is clicked where the program
// reports it drawn, and each screen is photographed.
class PointerTourEndToEndTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void everyScreenByPointer()
    {
        if (const QString why = endToEndUnavailable(); !why.isEmpty())
            QSKIP(qPrintable(why));

        DemoPanel panel;
        AppProcess app(panel);
        const QByteArray &log = app.log();
        const auto trail = [&app] { return app.trail(); };
        const auto keepLog = qScopeGuard([&app] { app.keepConsoleIfFailed(QStringLiteral("tour_pointer.log")); });
        qsizetype mark = 0;
        // A click on the item (the n-th of its name in reading order, once one is drawn).
        const auto clickAt = [&](const QString &name, int n) {
            const QList<QRect> rects = app.itemRectsInReadingOrder(name);
            if (n >= rects.size()) {
                qWarning().noquote() << "no item" << name << n << "drawn";
                return false;
            }
            mark = log.size();
            return app.click(rects[n].center().x(), rects[n].center().y());
        };
        // The same, and the console line that shows the program took it.
        const auto clickShows = [&](const QString &name, int n, const QByteArray &shows) {
            return clickAt(name, n) && app.waitForLogAfter(mark, shows, 30000);
        };
        const auto clickOpens = [&](const QString &name, int n, const QString &route) {
            return clickShows(name, n, "opening page " + route.toUtf8() + '\n') && app.waitForKeys(route, mark);
        };
        const auto clickCloses = [&](const QString &name, const QString &route, const QString &below) {
            return clickShows(name, 0, "closing page " + route.toUtf8() + '\n') && app.waitForKeys(below, mark);
        };
        // The menu bar's entry: the pointer at the top of the window brings the bar down where
        // it hides.
        const auto menuOpens = [&](const QString &entry, const QString &route) {
            return app.hover(640, 4) && clickOpens(QStringLiteral("menu entry ") + entry, 0, route);
        };
        // The pointer moved over the picture, as a viewer does to bring back the controls or the
        // banner that hid themselves.
        const auto stirPointer = [&app] { return app.hover(600, 300) && app.hover(640, 360); };
        const auto photographed = [&app](const char *name) { return !app.photograph(QString::fromLatin1(name)).isNull(); };
        const auto playing = [&app](const char *name, QRect area) {
            return app.photographShows(QString::fromLatin1(name), [area](const QImage &shot) {
                const QRect rect = area.isNull() ? shot.rect() : area;
                return countColourful(shot, rect) > rect.width() * rect.height() * 4 / 10;
            });
        };

        // The player the last click opened: paused at once by the bar's play button (the clip
        // lasts 10 s), photographed, then closed by its close button, back to the details. A
        // click on controls still fading in only shows them: on a busy machine it comes again.
        const auto playerCloses = [&](const char *name, const QString &section) {
            const auto pauses = [&] { return clickShows(QStringLiteral("button0"), 0, "playback paused"); };
            const auto closes = [&] {
                return clickCloses(QStringLiteral("closeButton"), section + QStringLiteral("/play"), section + QStringLiteral("/info"));
            };
            return app.waitForLogAfter(mark, "playback playing") && stirPointer() && (pauses() || pauses())
                && playing(name, QRect()) && stirPointer() && (closes() || closes());
        };

        // The sign-in: each field clicked and typed into, then the button.
        QVERIFY(app.start());
        QVERIFY2(app.waitForPage(QStringLiteral("/login")), trail().constData());
        QVERIFY(app.focusWindow());
        QVERIFY2(app.waitForKeys(QStringLiteral("/login")), trail().constData());
        QVERIFY(photographed("tour_pointer_sign_in"));
        QVERIFY2(clickShows(QStringLiteral("usernameField"), 0, "text entry open"), trail().constData());
        QVERIFY(app.type(panel.username()));
        QVERIFY2(clickShows(QStringLiteral("passwordField"), 0, "text entry open"), trail().constData());
        QVERIFY(app.type(panel.password()));
        QVERIFY2(clickOpens(QStringLiteral("signInButton"), 0, QStringLiteral("/channel")), trail().constData());

        // Live TV: the second channel clicked plays in the preview.
        QVERIFY2(app.waitForLogAfter(mark, "live TV: category"), trail().constData());
        QVERIFY2(clickShows(QStringLiteral("channel row"), 1, "live TV preview: playing"), trail().constData());
        QVERIFY(playing("tour_pointer_live_tv", QRect(660, 20, 600, 280)));

        // The guide from the menu bar.
        QVERIFY2(menuOpens(QStringLiteral("EPG Guide"), QStringLiteral("/tv-guide")), trail().constData());
        QVERIFY2(app.waitForLogAfter(mark, "TV guide: programmes shown"), trail().constData());
        QVERIFY(photographed("tour_pointer_guide"));
        // The third channel's programme on air: a click shows its details, whose Play button
        // plays it in live TV, full screen.
        QVERIFY2(clickShows(QStringLiteral("guide programme on air"), 2, "TV guide: programme details open"), trail().constData());
        QVERIFY(photographed("tour_pointer_guide_details"));
        QVERIFY2(clickOpens(QStringLiteral("programme details play"), 0, QStringLiteral("/channel")), trail().constData());
        QVERIFY2(app.waitForLogAfter(mark, "live TV: full screen on"), trail().constData());
        QVERIFY(playing("tour_pointer_guide_live_tv", QRect()));
        // The pointer moved over the picture brings the banner back (it hides after 4 s); its
        // back arrow leaves full screen; the menu bar's guide entry returns to the guide.
        QVERIFY(stirPointer());
        QVERIFY2(clickShows(QStringLiteral("bannerBackButton"), 0, "live TV: full screen off"), trail().constData());
        QVERIFY(playing("tour_pointer_guide_live_tv_window", QRect(720, 100, 540, 200)));
        QVERIFY2(app.hover(640, 4) && clickCloses(QStringLiteral("menu entry EPG Guide"), QStringLiteral("/channel"), QStringLiteral("/tv-guide")),
                 trail().constData());
        QVERIFY(photographed("tour_pointer_guide_again"));
        // The day button opens the days (three back, today, six ahead); tomorrow is chosen.
        QVERIFY2(clickShows(QStringLiteral("guideDayButton"), 0, "option menu open:"), trail().constData());
        QVERIFY(photographed("tour_pointer_guide_days"));
        QVERIFY2(clickShows(QStringLiteral("menu option *"), 4, "TV guide: programmes shown"), trail().constData());
        QVERIFY(photographed("tour_pointer_guide_tomorrow"));

        // The movies: a poster, its details, Watch Now, the player's close button, the back arrow.
        QVERIFY2(menuOpens(QStringLiteral("Movies"), QStringLiteral("/movie")), trail().constData());
        QVERIFY2(app.waitForLogAfter(mark, "items shown"), trail().constData());
        QVERIFY(photographed("tour_pointer_movies"));
        QVERIFY2(clickOpens(QStringLiteral("poster"), 0, QStringLiteral("/movie/info")), trail().constData());
        QVERIFY(photographed("tour_pointer_movie_details"));
        QVERIFY2(clickOpens(QStringLiteral("playButton"), 0, QStringLiteral("/movie/play")), trail().constData());
        QVERIFY2(playerCloses("tour_pointer_movie_player", QStringLiteral("/movie")), trail().constData());
        QVERIFY2(app.waitForLogAfter(mark, "watch progress saved"), trail().constData());
        QVERIFY2(clickCloses(QStringLiteral("detailsBackButton"), QStringLiteral("/movie/info"), QStringLiteral("/movie")),
                 trail().constData());

        // The series: a poster, its details, the first episode, the player's close button, back.
        QVERIFY2(menuOpens(QStringLiteral("TV Show"), QStringLiteral("/series")), trail().constData());
        QVERIFY2(app.waitForLogAfter(mark, "items shown"), trail().constData());
        QVERIFY(photographed("tour_pointer_series"));
        QVERIFY2(clickOpens(QStringLiteral("poster"), 0, QStringLiteral("/series/info")), trail().constData());
        QVERIFY2(app.waitForLogAfter(mark, "series details:"), trail().constData());
        QVERIFY(photographed("tour_pointer_series_details"));
        QVERIFY2(clickOpens(QStringLiteral("episode"), 0, QStringLiteral("/series/play")), trail().constData());
        QVERIFY2(playerCloses("tour_pointer_episode_player", QStringLiteral("/series")), trail().constData());
        QVERIFY2(clickCloses(QStringLiteral("detailsBackButton"), QStringLiteral("/series/info"), QStringLiteral("/series")),
                 trail().constData());

        // The settings: Playlists, "Add a new playlist" and its back button.
        QVERIFY2(menuOpens(QStringLiteral("Settings"), QStringLiteral("/settings")), trail().constData());
        QVERIFY(photographed("tour_pointer_settings"));
        QVERIFY(clickAt(QStringLiteral("settings row Playlists"), 0));
        QVERIFY2(clickOpens(QStringLiteral("settings row Add a new playlist"), 0, QStringLiteral("/login")), trail().constData());
        QVERIFY(photographed("tour_pointer_settings_new_playlist"));
        QVERIFY2(clickCloses(QStringLiteral("loginBackButton"), QStringLiteral("/login"), QStringLiteral("/settings")),
                 trail().constData());
        // The playlist's card, below "Add a new playlist": its actions, "Change username &
        // password" and its back button, "Manage categories" and its back button.
        const QList<QRect> playlistRows = app.itemRectsInReadingOrder(QStringLiteral("settings row *"));
        const auto card = std::find_if(playlistRows.begin(), playlistRows.end(), [&](QRect r) {
            return r.left() > playlistRows.constFirst().right() && r.top() > app.itemRectsInReadingOrder(QStringLiteral("settings row Add a new playlist")).value(0).top();
        });
        QVERIFY(card != playlistRows.end());
        QVERIFY(app.click(card->center().x(), card->center().y()));
        QVERIFY(photographed("tour_pointer_settings_playlist"));
        QVERIFY2(clickOpens(QStringLiteral("settings row Change username & password"), 0, QStringLiteral("/settings/login")),
                 trail().constData());
        QVERIFY(photographed("tour_pointer_settings_playlist_login"));
        QVERIFY2(clickCloses(QStringLiteral("loginBackButton"), QStringLiteral("/settings/login"), QStringLiteral("/settings")),
                 trail().constData());
        QVERIFY2(clickOpens(QStringLiteral("settings row Manage categories"), 0, QStringLiteral("/settings/categories")),
                 trail().constData());
        QVERIFY(photographed("tour_pointer_settings_categories"));
        QVERIFY2(clickCloses(QStringLiteral("backButton"), QStringLiteral("/settings/categories"), QStringLiteral("/settings")),
                 trail().constData());

        // Live TV again from the settings' menu bar.
        QVERIFY2(menuOpens(QStringLiteral("Live TV"), QStringLiteral("/channel")), trail().constData());
        QVERIFY2(app.waitForLogAfter(mark, "live TV: category"), trail().constData());
        QVERIFY(photographed("tour_pointer_live_tv_again"));
        QVERIFY2(!log.contains(panel.password().toUtf8()), "the password reached the console");
    }
};

TARNOVELLE_TEST(PointerTourEndToEndTest)
#include "tst_pointer_tour_end_to_end.moc"
