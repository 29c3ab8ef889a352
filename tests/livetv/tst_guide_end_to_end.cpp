#include "support/demo_panel.h"
#include "support/test_registry.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QScopeGuard>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace testsupport;

namespace {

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

// The real program, in a home folder of its own, with its console collected.
class PlayerRun {
public:
    PlayerRun(const QTemporaryDir &home, const QString &config)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral(".config")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral(".local/share")));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral(".cache")));
        env.insert(QStringLiteral("TARNOVELLE_CONFIG"), config);
        env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("tarnovelle.*.info=true"));
        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        QObject::connect(&m_process, &QProcess::readyRead, [this] { log += m_process.readAll(); });
        m_process.start(QStringLiteral(TARNOVELLE_BUILD_DIR "/src/tarnovelle-player"), {});
    }
    ~PlayerRun() { stop(); }
    void stop()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.terminate();
        if (!m_process.waitForFinished(5000)) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    bool started() { return m_process.waitForStarted(); }
    int opened(const QByteArray &route) const { return int(log.count("opening page " + route + "\n")); }
    // Gives the player window the keyboard.
    bool focusWindow()
    {
        QProcess search;
        search.start(QStringLiteral("xdotool"), {"search", "--sync", "--onlyvisible", "--name", "Tarnovelle Player"});
        if (!search.waitForFinished(10000))
            return false;
        const QString window = QString::fromUtf8(search.readAllStandardOutput()).split('\n').value(0).trimmed();
        return !window.isEmpty() && xdotool({"windowfocus", "--sync", window});
    }

    QByteArray log;

private:
    QProcess m_process;
};

bool key(const char *name)
{
    const bool ok = xdotool({"key", QString::fromLatin1(name)});
    QTest::qWait(350);
    return ok;
}

} // namespace

// The real program under the X server with the demo panel: signed in, it is opened again on the
// movies, where the keys alone go to the side menu and on to the TV guide; there they move
// across programmes and channels and replay a past programme of an archive channel, which opens
// the live TV screen with it.
class GuideEndToEndTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void guideByKeysToACatchUp()
    {
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            QSKIP("needs an X server (make test runs one)");
        if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
            QSKIP("xdotool is missing");

        DemoPanel panel;
        QTemporaryDir home;
        const QString config = home.filePath(QStringLiteral("tarnovelle.conf"));
        QVERIFY(panel.writeConfig(config));

        {
            PlayerRun first(home, config);
            QVERIFY(first.started());
            QTRY_VERIFY_WITH_TIMEOUT(first.opened("/login") > 0, 30000);
            QTest::qWait(1500);
            QVERIFY(first.focusWindow());
            QVERIFY(xdotool({"type", "--delay", "40", panel.username()}));
            QTest::qWait(700);
            QVERIFY(key("Return"));
            QVERIFY(xdotool({"type", "--delay", "40", panel.password()}));
            QTest::qWait(700);
            QVERIFY(key("Return"));
            QVERIFY(key("Return"));
            QTRY_VERIFY_WITH_TIMEOUT(first.opened("/channel") > 0, 30000);
            QTest::qWait(1500);
        }

        // The next start opens the movies, as if the viewer had left the player there.
        {
            QSettings preferences(home.filePath(QStringLiteral(".config/Tarnovelle Player/preferences.ini")),
                                  QSettings::IniFormat);
            QJsonObject settings = QJsonDocument::fromJson(preferences.value("settings").toString().toUtf8()).object();
            QVERIFY(!settings.isEmpty());
            settings.insert(QStringLiteral("lastModeOpened"), QStringLiteral("/movie"));
            preferences.setValue("settings", QString::fromUtf8(QJsonDocument(settings).toJson(QJsonDocument::Compact)));
        }

        PlayerRun player(home, config);
        QVERIFY(player.started());
        QTRY_VERIFY_WITH_TIMEOUT(player.opened("/movie") > 0, 30000);
        QTest::qWait(2500);
        QVERIFY(player.focusWindow());
        // Up to the header, left to the side menu (on "Movies"), right past "TV Show" to "EPG Guide".
        QVERIFY(key("Up"));
        QVERIFY(key("Left"));
        QVERIFY(key("Right"));
        QVERIFY(key("Right"));
        QVERIFY(key("Return"));
        QTRY_VERIFY_WITH_TIMEOUT(player.opened("/tv-guide") > 0, 15000);
        QTest::qWait(2500);
        QVERIFY(screenshot(QStringLiteral("app_tv_guide")));

        // Right across two programmes and back, then down the channels: on each, left to the
        // programme before and select, until a channel with an archive replays it.
        QVERIFY(key("Right"));
        QVERIFY(key("Right"));
        QVERIFY(key("Left"));
        QVERIFY(key("Left"));
        QVERIFY(screenshot(QStringLiteral("app_tv_guide_moved")));
        const int channelsBefore = player.opened("/channel");
        bool replayed = false;
        for (int row = 0; row < panel.channelCount() && !replayed; ++row) {
            if (row > 0)
                QVERIFY(key("Down"));
            QTest::qWait(300);
            QVERIFY(key("Left"));
            QVERIFY(key("Return"));
            for (int i = 0; i < 10 && !replayed; ++i) {
                QTest::qWait(150);
                replayed = player.opened("/channel") > channelsBefore;
            }
        }
        QVERIFY2(replayed, player.log.right(3000).constData());

        // The live TV screen opened with the channel and the programme; it shows itself.
        QTest::qWait(2000);
        QVERIFY(screenshot(QStringLiteral("app_tv_guide_replay")));
        QVERIFY2(!player.log.contains(panel.password().toUtf8()), "the password reached the console");
    }
};

TARNOVELLE_TEST(GuideEndToEndTest)
#include "tst_guide_end_to_end.moc"
