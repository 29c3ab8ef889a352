#include "support/test_registry.h"

#include "support/app_process.h"
#include "support/demo_panel.h"
#include "support/screenshot.h"

#include <QFileInfo>
#include <QImage>
#include <QTest>

#include <csignal>
#include <memory>

#include <sqlite3.h>

using namespace testsupport;

namespace {

// One number of the program's database, read while the program runs (-1 when none).
double queryReal(const QString &dbPath, const char *sql)
{
    sqlite3 *db = nullptr;
    double value = -1;
    if (sqlite3_open_v2(dbPath.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt *stmt = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW)
            value = sqlite3_column_double(stmt, 0);
        sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
    return value;
}

// A click at a point of the program's window, raised first: other tests' windows may share the
// X screen.
bool clickAt(AppProcess &app, int x, int y)
{
    const QString window = app.findWindow();
    return !window.isEmpty() && xdotool({"windowraise", window}) && xdotool({"windowfocus", "--sync", window})
        && xdotool({"mousemove", "--window", window, QString::number(x), QString::number(y)})
        && xdotool({"click", "1"});
}

// A key to the program's window, focused first.
bool keyTo(AppProcess &app, const QString &keysym)
{
    return app.focusWindow() && app.key(keysym);
}

// The program signed in by keys to the demo panel, then started again straight onto
// "/movie/play" with the first stored movie of its playlist, whose progress it keeps.
struct StoredMovieRun {
    DemoPanel panel;
    AppProcess app{panel};
    const QString db = app.databasePath();
    qint64 movie = -1;

    // The movie's stream id once it plays, or -1.
    qint64 start()
    {
        if (!app.start() || !app.signIn())
            return -1;
        const qint64 first = qint64(queryReal(db, "SELECT stream_id FROM vods ORDER BY stream_id LIMIT 1"));
        if (first < 0)
            return -1;
        app.openAt(QStringLiteral("/movie/play"), {{"playlist", 0}, {"stream", first}, {"continueToWatch", true}});
        if (!app.start() || !app.waitForLog("playback playing"))
            return -1;
        return movie = first;
    }
    // The movie's progress in the database (-1 when none).
    double savedProgress() const
    {
        const QByteArray sql = "SELECT continueToWatch FROM vods WHERE stream_id = " + QByteArray::number(movie);
        return queryReal(db, sql.constData());
    }
};

} // namespace

// The real program: signed in to the demo panel, started again straight onto "/movie/play" with a
// stored movie of its playlist. The movie plays, a key seeks, the bar's subtitle button opens the
// panel and Escape closes it; then by keys alone a held Enter opens the menu, the keys walk the
// bar to its subtitle button, and Escape leaves; the database holds the progress.
class PlayerAppEndToEndTest : public QObject {
    Q_OBJECT
    std::unique_ptr<StoredMovieRun> m_run;

private Q_SLOTS:
    void init()
    {
        const QString unavailable = endToEndUnavailable();
        if (!unavailable.isEmpty())
            QSKIP(qPrintable(unavailable));
        m_run = std::make_unique<StoredMovieRun>();
        QVERIFY2(m_run->start() >= 0, m_run->app.log().constData());
    }
    void cleanup() { m_run.reset(); }

    void aMovieOnThePlayerRoute()
    {
        AppProcess &app = m_run->app;
        QVERIFY2(app.waitForPage(QStringLiteral("/movie/play")), app.log().constData());
        QVERIFY2(!app.log().contains("start route:"), app.log().constData());
        QVERIFY(app.focusWindow());
        QVERIFY2(app.waitForKeys(QStringLiteral("/movie/play")), app.log().constData());
        // The clip's picture reaches the screen a while after the player's report, later on a
        // busy machine: photographed until the middle shows it.
        const auto middle = [](const QImage &shot) { return shot.pixelColor(shot.width() / 2, shot.height() / 3); };
        const QImage picture = app.photograph(QStringLiteral("app_player"),
                                              [&middle](const QImage &shot) { return middle(shot).lightness() > 20; });
        QVERIFY(!picture.isNull());
        QVERIFY2(middle(picture).lightness() > 20, qPrintable(middle(picture).name()));

        // A step seek back to the start, sent once; three seconds on, Enter pauses there.
        QVERIFY(keyTo(app, QStringLiteral("Left")));
        QVERIFY2(app.waitForLog("seek to 0 s"), app.log().constData());
        QTest::qWait(4000);   // the input: the clip plays on for a while before it is paused
        QVERIFY(keyTo(app, QStringLiteral("Return")));
        QVERIFY2(app.waitForLog("playback paused"), app.log().constData());

        // The bar's subtitle button (window coordinates of the 1280 x 720 window), then Escape.
        QVERIFY(clickAt(app, 445, 605));
        QVERIFY2(app.waitForLog("subtitle panel shown"), app.log().constData());
        QVERIFY(!app.photograph(QStringLiteral("app_player_subtitles")).isNull());   // once it stands still
        QVERIFY(keyTo(app, QStringLiteral("Escape")));
        QVERIFY2(app.waitForLog("subtitle panel hidden"), app.log().constData());

        // Keys alone from here. Held Enter opens the player's menu; Escape closes it.
        qsizetype mark = app.log().size();
        QVERIFY(app.focusWindow());
        QVERIFY(app.keyDown(QStringLiteral("Return")));
        const bool opened = app.waitForLogAfter(mark, "player menu opened");   // held until then
        QVERIFY(app.keyUp(QStringLiteral("Return")));
        QVERIFY2(opened, app.log().constData());
        QVERIFY2(app.waitForLogAfter(mark, "option menu open:"), app.log().constData());
        QVERIFY(keyTo(app, QStringLiteral("Escape")));
        QVERIFY2(app.waitForLogAfter(mark, "option menu closed"), app.log().constData());
        // Tab takes the keys into the bar (showing the controls); Right walks to the subtitle
        // button, Enter presses it.
        mark = app.log().size();
        QVERIFY(app.press(QStringLiteral("Tab")));
        QVERIFY2(app.waitForLogAfter(mark, "player bar: focus on 0"), app.log().right(2000).constData());
        QVERIFY2(app.pressUntil(QStringLiteral("Right"), "player bar: focus on 6", 6), app.log().right(2000).constData());
        QVERIFY(app.screenshot(QStringLiteral("app_player_bar_focus")));
        mark = app.log().size();
        QVERIFY(keyTo(app, QStringLiteral("Return")));
        QVERIFY2(app.waitForLogAfter(mark, "subtitle panel shown"), app.log().constData());
        QVERIFY(keyTo(app, QStringLiteral("Escape")));
        QVERIFY2(app.waitForLogAfter(mark, "subtitle panel hidden"), app.log().constData());

        // Escape hides what is left (the bar's focus, the controls), then leaves the player as
        // its close button does: the progress is saved where the catalogue is.
        QVERIFY2(app.pressUntil(QStringLiteral("Escape"), "watch progress saved", 4), app.log().right(2000).constData());
        const double saved = m_run->savedProgress();
        QVERIFY2(saved > 0 && saved <= 0.9, qPrintable(QString::number(saved)));
        app.stop();
    }

    // A logout (SIGTERM) while a movie plays ends the program as closing its window does: the
    // place in the movie is stored, the store closed with the write-ahead log written into the
    // database file, and the exit is clean. (SIGINT and SIGHUP take the same way: see the core
    // test of quitOnSignals.)
    void aLogoutEndsTheProgramAsClosingTheWindow()
    {
        AppProcess &app = m_run->app;
        // The movie has played on from its start, so there is a place to store.
        QVERIFY2(app.waitForLog("playback position"), app.trail().constData());
        QCOMPARE(app.endBySignal(SIGTERM), 0);
        QVERIFY2(app.log().contains("watch progress saved"), app.trail().constData());
        QVERIFY2(app.log().contains("store closed"), app.trail().constData());
        QVERIFY(QFileInfo(m_run->db + QStringLiteral("-wal")).size() == 0);
        const double saved = m_run->savedProgress();
        QVERIFY2(saved > 0 && saved <= 0.9, qPrintable(QString::number(saved)));
    }
};

TARNOVELLE_TEST(PlayerAppEndToEndTest)

#include "tst_player_app_end_to_end.moc"
