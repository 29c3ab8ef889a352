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
        QTest::qWait(2800);   // the intro has drawn its stripes and the logo
        QVERIFY(app.screenshot(QStringLiteral("app_start_screen")));
        QVERIFY2(app.waitForPage(QStringLiteral("/login")), log.constData());
        QTest::qWait(1500);   // the sign-in form has faded in
        QVERIFY(app.screenshot(QStringLiteral("app_sign_in_screen")));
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
        QTest::qWait(1000);
        QVERIFY(signInPasswords().isEmpty());
        QVERIFY(app.key("Return"));   // select: sign in, with the wrong password
        QTRY_COMPARE_WITH_TIMEOUT(signInPasswords(), QStringList{QStringLiteral("wrong-") + panel.password()}, 30000);
        QTRY_VERIFY_WITH_TIMEOUT(log.contains("message box open:"), 30000);
        QVERIFY2(log.contains("Username and/or password not valid. Try again"), log.constData());
        // The release of the Enter that signed in must not close the message.
        QTest::qWait(2000);
        QVERIFY2(!log.contains("message box closed"), log.constData());
        QVERIFY(app.screenshot(QStringLiteral("app_sign_in_refused")));

        QVERIFY(app.key("Return"));   // closes the message
        QTRY_VERIFY_WITH_TIMEOUT(log.contains("message box closed"), 30000);
        QVERIFY(app.key("Up"));       // back to the password field, open for typing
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
        QVERIFY2(app.waitForPage(QStringLiteral("/login")), log.constData());
        QTest::qWait(1500);   // the sign-in form has faded in and its first field takes the keys
        QVERIFY2(app.signIn(), log.constData());
        app.stop();
        app.openAt(QStringLiteral("/movie"));
        QVERIFY(app.start());
        QVERIFY2(app.waitForPage(QStringLiteral("/movie")), log.constData());
        QVERIFY(app.focusWindow());
        QTest::qWait(1500);   // the first category loads and the page fades in
        QVERIFY(app.screenshot(QStringLiteral("app_movies_first_category")));
        // Each key gets a moment: the page redraws, a picker slides in.
        auto keys = [&](const QString &name, int times = 1) {
            for (int i = 0; i < times; ++i) {
                if (!app.key(name))
                    return false;
                QTest::qWait(300);
            }
            return true;
        };

        QVERIFY(keys("Up"));       // the header's category button
        QVERIFY(keys("Return"));   // the category picker
        QTest::qWait(400);
        // Favorites, Continue to watch, All movies, then the panel's categories: the second.
        QVERIFY(keys("Down", 5));
        QVERIFY(app.screenshot(QStringLiteral("app_movies_category_picker")));
        QVERIFY(keys("Return"));
        QTest::qWait(800);
        QVERIFY(keys("Right"));
        QVERIFY(app.screenshot(QStringLiteral("app_movies_grid")));
        QVERIFY(keys("Return"));
        QVERIFY2(app.waitForPage(QStringLiteral("/movie/info")), log.constData());
        QVERIFY2(log.contains("from focus 1 0"), log.constData());
        QTest::qWait(1500);
        QVERIFY(app.screenshot(QStringLiteral("app_movie_details")));

        // Leave by the details page's back button: the first key puts the focus on Play, up
        // moves it to the back button.
        QVERIFY(keys("Down"));
        QVERIFY(keys("Up"));
        QVERIFY(keys("Return"));
        QVERIFY2(app.waitForLog("browse page on top again, focus 1 0"), log.constData());
        QTest::qWait(800);
        QVERIFY(app.screenshot(QStringLiteral("app_movies_grid_after_details")));

        // The side menu's Search entry, reached by keys: a typed title, the first result.
        const qsizetype before = log.size();
        QVERIFY(keys("Up"));
        QVERIFY(keys("Left"));     // the side menu, on its Movies entry
        QVERIFY(keys("Left", 4));  // on to its first entry, Search
        QVERIFY(keys("Return"));
        QTest::qWait(600);
        QVERIFY(app.type(QStringLiteral("star")));
        QTest::qWait(1500);        // the field's pause, then the search's
        QVERIFY(keys("Down"));
        QTest::qWait(1500);        // the preview's lookup
        QVERIFY(app.screenshot(QStringLiteral("app_movies_search")));
        QVERIFY(keys("Return"));
        QTRY_VERIFY_WITH_TIMEOUT(log.indexOf("opening page /movie/info", before) >= 0, 30000);
        QVERIFY(log.indexOf("details of", before) >= 0);
        QTest::qWait(1200);
        QVERIFY(keys("Down"));     // the first key puts the focus on Play
        QVERIFY(keys("Return"));
        QTRY_VERIFY_WITH_TIMEOUT(log.indexOf("opening page /movie/play", before) >= 0, 30000);
        // The player says when it plays; the picture follows within a few frames.
        QTRY_VERIFY_WITH_TIMEOUT(log.indexOf("playback playing", before) >= 0, 30000);
        QTest::qWait(1000);
        QVERIFY(app.screenshot(QStringLiteral("app_movie_playing")));
        // The test clip's colour bars fill the window.
        const QImage playing(QStringLiteral(TARNOVELLE_BUILD_DIR "/screenshots/app_movie_playing.png"));
        QVERIFY(countNotBackground(playing, QColor(0x0c, 0x0e, 0x0e), QRect(), 30) > playing.width() * playing.height() / 2);
        QVERIFY2(!log.contains(panel.password().toUtf8()), log.constData());
    }
};

TARNOVELLE_TEST(AppEndToEndTest)
#include "tst_app_end_to_end.moc"
