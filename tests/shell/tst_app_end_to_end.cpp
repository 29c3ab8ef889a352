#include "support/demo_panel.h"
#include "support/fixture_server.h"
#include "support/test_registry.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>

using namespace testsupport;

namespace {

// Real key events through the X server, as a viewer's keyboard makes them.
bool xdotool(const QStringList &args)
{
    QProcess p;
    p.start(QStringLiteral("xdotool"), args);
    return p.waitForFinished(10000) && p.exitCode() == 0;
}

bool screenshot(const QString &name)
{
    const QString dir = QStringLiteral(TARNOVELLE_BUILD_DIR "/screenshots");
    QDir().mkpath(dir);
    QProcess p;
    p.start(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"), dir + "/" + name + ".png"});
    return p.waitForFinished(20000) && p.exitCode() == 0;
}

int countRows(const QString &dbPath, const char *table)
{
    sqlite3 *db = nullptr;
    int count = -1;
    if (sqlite3_open_v2(dbPath.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt *stmt = nullptr;
        const QByteArray sql = QByteArray("SELECT COUNT(*) FROM ") + table;
        if (sqlite3_prepare_v2(db, sql.constData(), -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW)
            count = sqlite3_column_int(stmt, 0);
        sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
    return count;
}

} // namespace

// The real program under the X server: it starts, shows the start screen and then the sign-in
// screen, takes a username and password typed on the keyboard, downloads the demo panel's
// catalogue into its database and opens the live TV section.
class AppEndToEndTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void signInAndDownload()
    {
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            QSKIP("needs an X server (make test runs one)");
        if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
            QSKIP("xdotool is missing");

        DemoPanel panel;
        QTemporaryDir home;
        const QString config = home.filePath(QStringLiteral("tarnovelle.conf"));
        QVERIFY(panel.writeConfig(config));

        QProcess player;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral(".config")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral(".local/share")));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral(".cache")));
        env.insert(QStringLiteral("TARNOVELLE_CONFIG"), config);
        env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("tarnovelle.*.info=true"));
        player.setProcessEnvironment(env);
        player.setProcessChannelMode(QProcess::MergedChannels);
        QByteArray log;
        connect(&player, &QProcess::readyRead, this, [&] { log += player.readAll(); });
        player.start(QStringLiteral(TARNOVELLE_BUILD_DIR "/src/tarnovelle-player"), {});
        QVERIFY(player.waitForStarted());
        auto cleanup = qScopeGuard([&] {
            player.kill();
            player.waitForFinished(5000);
        });

        QTRY_VERIFY_WITH_TIMEOUT(log.contains("opening page /\n") || log.contains("opening page /\r"), 20000);
        QTest::qWait(2800);   // the intro has drawn its stripes and the logo
        QVERIFY(screenshot(QStringLiteral("app_start_screen")));
        QTRY_VERIFY_WITH_TIMEOUT(log.contains("opening page /login"), 15000);
        QTest::qWait(1500);
        QVERIFY(screenshot(QStringLiteral("app_sign_in_screen")));

        QProcess search;
        search.start(QStringLiteral("xdotool"), {"search", "--sync", "--onlyvisible", "--name", "Tarnovelle Player"});
        QVERIFY(search.waitForFinished(10000));
        const QString window = QString::fromUtf8(search.readAllStandardOutput()).split('\n').value(0).trimmed();
        QVERIFY2(!window.isEmpty(), "the player window was not found");
        QVERIFY(xdotool({"windowfocus", "--sync", window}));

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
        QVERIFY(xdotool({"type", "--delay", "40", panel.username()}));
        QVERIFY(xdotool({"key", "Return"}));   // on to the password field
        QVERIFY(xdotool({"type", "--delay", "40", QStringLiteral("wrong-") + panel.password()}));
        QVERIFY(xdotool({"key", "Return"}));   // on to the "Sign in" button, nothing sent
        QTRY_VERIFY_WITH_TIMEOUT(movedToButton(1), 10000);
        QTest::qWait(1000);
        QVERIFY(signInPasswords().isEmpty());
        QVERIFY(xdotool({"key", "Return"}));   // select: sign in, with the wrong password
        QTRY_COMPARE_WITH_TIMEOUT(signInPasswords(), QStringList{QStringLiteral("wrong-") + panel.password()}, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(log.contains("message box open:"), 10000);
        QVERIFY2(log.contains("Username and/or password not valid. Try again"), log.constData());
        // The release of the Enter that signed in must not close the message.
        QTest::qWait(2000);
        QVERIFY2(!log.contains("message box closed"), log.constData());
        QVERIFY(screenshot(QStringLiteral("app_sign_in_refused")));

        QVERIFY(xdotool({"key", "Return"}));   // closes the message
        QTRY_VERIFY_WITH_TIMEOUT(log.contains("message box closed"), 10000);
        QVERIFY(xdotool({"key", "Up"}));       // back to the password field, open for typing
        QTest::qWait(500);
        QVERIFY(xdotool({"key", "ctrl+a"}));
        QVERIFY(xdotool({"type", "--delay", "40", panel.password()}));
        QVERIFY(xdotool({"key", "Return"}));   // on to the button
        QTRY_VERIFY_WITH_TIMEOUT(movedToButton(2), 10000);
        QCOMPARE(signInPasswords().size(), 1);
        QVERIFY(xdotool({"key", "Return"}));   // select: sign in
        // The request carries the whole password, the last keystrokes included.
        QTRY_VERIFY_WITH_TIMEOUT(signInPasswords().size() >= 2, 10000);
        QCOMPARE(signInPasswords().at(1), panel.password());

        QTRY_VERIFY_WITH_TIMEOUT(log.contains("opening page /channel"), 30000);
        const QString db = home.filePath(QStringLiteral("Documents/Tarnovelle Player/tarnovelle.db"));
        QVERIFY2(QFileInfo::exists(db), qPrintable(db));
        QCOMPARE(countRows(db, "channels"), panel.channelCount());
        QVERIFY(countRows(db, "vods") > 0);
        QVERIFY(countRows(db, "account") == 1);
        // The password never reaches the console.
        QVERIFY2(!log.contains(panel.password().toUtf8()), log.constData());
    }
};

TARNOVELLE_TEST(AppEndToEndTest)
#include "tst_app_end_to_end.moc"
