#include "support/app_process.h"
#include "support/demo_panel.h"
#include "support/fixture_server.h"
#include "support/screenshot.h"
#include "support/test_registry.h"

#include <QFileInfo>
#include <QImage>
#include <QJsonObject>
#include <QTest>

#include <sqlite3.h>

using namespace testsupport;

namespace {

// The first integer of the statement's first row, -1 when there is none.
qint64 queryNumber(const QString &dbPath, const QByteArray &sql)
{
    sqlite3 *db = nullptr;
    qint64 value = -1;
    if (sqlite3_open_v2(dbPath.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt *stmt = nullptr;
        if (sqlite3_prepare_v2(db, sql.constData(), -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW)
            value = sqlite3_column_int64(stmt, 0);
        sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
    return value;
}

} // namespace

// The real program under the X server: it starts, shows the start screen and then the sign-in
// screen, takes a username and password typed on the keyboard, downloads the demo panel's
// catalogue into its database and opens the live TV section. Started again on a given route
// with a stored movie, it opens that page directly. On the movies page the keys reach a
// category, a movie's details and back, the search and the player.
class AppEndToEndTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void signInAndDownload()
    {
        if (const QString why = endToEndUnavailable(); !why.isEmpty())
            QSKIP(qPrintable(why));

        DemoPanel panel;
        AppProcess app(panel);
        const QByteArray &log = app.log();
        QVERIFY(app.start());
        QVERIFY2(app.waitForPage(QStringLiteral("/")), log.constData());
        QVERIFY2(!app.findWindow().isEmpty(), "the player window was not found");
        // The intro has drawn its stripes and opened the accent strip across the window, with
        // the logo and the tagline, and stands still.
        const auto introDrawn = [](const QImage &shot) {
            const QColor left = shot.pixelColor(5, shot.height() / 2);
            return sameColour(left, shot.pixelColor(shot.width() - 5, shot.height() / 2))
                && !sameColour(left, QColor(0xff, 0x6e, 0x40), 20) && !sameColour(left, QColor(0x0c, 0x0e, 0x0e), 20)
                && countPixels(shot, Qt::white, QRect(), 20) > 300;
        };
        QVERIFY(app.photographShows(QStringLiteral("app_start_screen"), standsStill(introDrawn)));
        QVERIFY2(app.waitForPage(QStringLiteral("/login")), log.constData());
        // The sign-in form has faded in.
        QVERIFY(!app.photograph(QStringLiteral("app_sign_in_screen")).isNull());
        QVERIFY(app.focusWindow());

        // Typed as a fast typist does: Enter straight after the last character, never waiting
        // for the fields' pause. The username field is open for typing when the screen opens.
        FixtureServer &service = panel.fixture().service();
        // The passwords of the sign-in requests (and account checks) the service received.
        auto signInPasswords = [&] {
            QStringList passwords;
            for (const RecordedRequest &request : service.requests()) {
                if (request.json.is_object() && !request.json.contains("action"))
                    passwords << QString::fromStdString(request.json.value("password", std::string()));
            }
            return passwords;
        };
        // "on complete": Enter in the password field has moved on to the button.
        auto movedToButton = [&](int times) { return log.count("on complete") == times; };
        QVERIFY(app.type(panel.username()));
        QVERIFY(app.key("Return"));   // on to the password field
        QVERIFY(app.type(QStringLiteral("wrong-") + panel.password()));
        QVERIFY(app.key("Return"));   // on to the "Sign in" button, nothing sent
        QTRY_VERIFY_WITH_TIMEOUT(movedToButton(1), 30000);
        QTest::qWait(1000);   // does not happen: a while on, still nothing sent
        QVERIFY(signInPasswords().isEmpty());
        QVERIFY(app.key("Return"));   // select: sign in, with the wrong password
        QTRY_COMPARE_WITH_TIMEOUT(signInPasswords(), QStringList{QStringLiteral("wrong-") + panel.password()}, 30000);
        QTRY_VERIFY_WITH_TIMEOUT(log.contains("message box open:"), 30000);
        QVERIFY2(log.contains("Username and/or password not valid. Try again"), log.constData());
        // The release of the Enter that signed in must not close the message.
        QTest::qWait(2000);   // does not happen
        QVERIFY2(!log.contains("message box closed"), log.constData());
        QVERIFY(app.screenshot(QStringLiteral("app_sign_in_refused")));

        QVERIFY(app.key("Return"));   // closes the message
        QTRY_VERIFY_WITH_TIMEOUT(log.contains("message box closed"), 30000);
        QVERIFY(app.key("Up"));       // back to the password field, which opens for typing
        QTRY_VERIFY_WITH_TIMEOUT(log.contains("row 1 open for typing"), 30000);
        QVERIFY(app.key("ctrl+a"));
        QVERIFY(app.type(panel.password()));
        QVERIFY(app.key("Return"));   // on to the button
        QTRY_VERIFY_WITH_TIMEOUT(movedToButton(2), 30000);
        QCOMPARE(signInPasswords().size(), 1);
        QVERIFY(app.key("Return"));   // select: sign in
        // The request carries the whole password, the last keystrokes included.
        QTRY_VERIFY_WITH_TIMEOUT(signInPasswords().size() >= 2, 30000);
        QCOMPARE(signInPasswords().at(1), panel.password());

        QVERIFY2(app.waitForPage(QStringLiteral("/channel")), log.constData());
        const QString db = app.databasePath();
        QVERIFY2(QFileInfo::exists(db), qPrintable(db));
        QCOMPARE(queryNumber(db, "SELECT COUNT(*) FROM channels"), qint64(panel.channelCount()));
        QVERIFY(queryNumber(db, "SELECT COUNT(*) FROM vods") > 0);
        QCOMPARE(queryNumber(db, "SELECT COUNT(*) FROM account"), qint64(1));
        // The password never reaches the console.
        QVERIFY2(!log.contains(panel.password().toUtf8()), log.constData());

        // Again, straight onto a movie's details page with a stored movie.
        const qint64 movie = queryNumber(db, "SELECT stream_id FROM vods LIMIT 1");
        QVERIFY(movie >= 0);
        app.openAt(QStringLiteral("/movie/info"), {{"playlist", 0}, {"stream", movie}});
        QVERIFY(app.start());
        QVERIFY2(app.waitForPage(QStringLiteral("/movie/info")), log.constData());
        QVERIFY2(!log.contains("start route:"), log.constData());
        QVERIFY2(!log.contains("opening page /\n"), log.constData());
    }

    // The movies by keys alone: the header's category button, a category from the picker, a
    // movie's details, back to the grid with the focus where it was, the search from the side
    // menu, then the details' Play.
    void moviesByKeys()
    {
        if (const QString why = endToEndUnavailable(); !why.isEmpty())
            QSKIP(qPrintable(why));

        DemoPanel panel;
        AppProcess app(panel);
        const QByteArray &log = app.log();
        QVERIFY(app.start());
        QVERIFY2(app.signIn(), log.constData());
        app.stop();
        app.openAt(QStringLiteral("/movie"));
        QVERIFY(app.start());
        QVERIFY2(app.waitForPage(QStringLiteral("/movie")), log.constData());
        QVERIFY(app.focusWindow());
        // The first category loads and the page fades in.
        QVERIFY2(app.waitForLog("items shown") && app.waitForKeys(QStringLiteral("/movie")), log.constData());
        const auto photographed = [&app](const char *name) { return !app.photograph(QString::fromLatin1(name)).isNull(); };
        QVERIFY(photographed("app_movies_first_category"));
        // Each key is waited for until the page took it.
        auto keys = [&](const QString &name, int times = 1) { return app.press(name, times); };

        QVERIFY(keys("Up"));       // the header's category button
        QVERIFY(keys("Return"));   // the category picker
        // Favorites, Continue to watch, All movies, then the panel's categories: the second.
        QVERIFY(keys("Down", 5));
        QVERIFY(photographed("app_movies_category_picker"));
        qsizetype mark = log.size();
        QVERIFY(keys("Return"));
        QVERIFY2(app.waitForLogAfter(mark, "items shown"), log.constData());
        QVERIFY(keys("Right"));
        QVERIFY(photographed("app_movies_grid"));
        mark = log.size();
        QVERIFY(keys("Return"));
        QVERIFY2(app.waitForPage(QStringLiteral("/movie/info")), log.constData());
        QVERIFY2(log.contains("from focus 1 0"), log.constData());
        QVERIFY2(app.waitForKeys(QStringLiteral("/movie/info"), mark), log.constData());
        QVERIFY(photographed("app_movie_details"));

        // Leave by the details page's back button: the first key puts the focus on Play, up
        // moves it to the back button.
        QVERIFY(keys("Down"));
        QVERIFY(keys("Up"));
        QVERIFY(keys("Return"));
        QVERIFY2(app.waitForLog("browse page on top again, focus 1 0"), log.constData());
        QVERIFY(photographed("app_movies_grid_after_details"));

        // The side menu's Search entry, reached by keys: a typed title, the first result.
        const qsizetype before = log.size();
        QVERIFY(keys("Up"));
        QVERIFY(keys("Left"));     // the side menu, on its Movies entry
        QVERIFY(keys("Left", 4));  // on to its first entry, Search
        QVERIFY(keys("Return"));
        QVERIFY2(app.waitForLogAfter(before, "text entry open"), log.constData());
        QVERIFY(app.type(QStringLiteral("star")));
        // The field's pause, then the search's results.
        QVERIFY2(!app.itemRectsWhenDrawn(QStringLiteral("search result")).isEmpty(), log.constData());
        QVERIFY(app.key(QStringLiteral("Down")));
        // The preview's lookup has answered.
        QVERIFY2(!app.itemRectsWhenDrawn(QStringLiteral("search preview info")).isEmpty(), log.constData());
        QVERIFY(photographed("app_movies_search"));
        QVERIFY(keys("Return"));
        QTRY_VERIFY_WITH_TIMEOUT(log.indexOf("opening page /movie/info", before) >= 0, 30000);
        QVERIFY(log.indexOf("details of", before) >= 0);
        QVERIFY2(app.waitForKeys(QStringLiteral("/movie/info"), before), log.constData());
        QVERIFY(keys("Down"));     // the first key puts the focus on Play
        QVERIFY(keys("Return"));
        QTRY_VERIFY_WITH_TIMEOUT(log.indexOf("opening page /movie/play", before) >= 0, 30000);
        // The player says when it plays; the picture follows within a few frames.
        QTRY_VERIFY_WITH_TIMEOUT(log.indexOf("playback playing", before) >= 0, 30000);
        // The test clip's colour bars fill the window.
        QVERIFY(app.photographShows(QStringLiteral("app_movie_playing"), [](const QImage &shot) {
            return countNotBackground(shot, QColor(0x0c, 0x0e, 0x0e), QRect(), 30) > shot.width() * shot.height() / 2;
        }));
        QVERIFY2(!log.contains(panel.password().toUtf8()), log.constData());
    }
};

TARNOVELLE_TEST(AppEndToEndTest)
#include "tst_app_end_to_end.moc"
