#include "support/test_registry.h"

#include "core/app_config.h"
#include "core/logging.h"

#include <QDebug>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QUrl>
#include <QTest>

using namespace tarnovelle;

class AppConfigTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void readsNamedFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("c.conf"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("[General]\nplaylistServiceAddress= http://127.0.0.1:9 \nmetadataServiceKey=\n");
        f.close();
        qputenv("TARNOVELLE_CONFIG", path.toUtf8());
        const AppConfig config = AppConfig::load();
        qunsetenv("TARNOVELLE_CONFIG");
        QCOMPARE(config.playlistServiceAddress, QStringLiteral("http://127.0.0.1:9"));
        QVERIFY(config.metadataServiceKey.isEmpty());
    }

    // The outside player's line is the one the INI reader takes for any other key (the last
    // of the general section), its value kept as written; two double quotes alone are an empty
    // value. Where the values are plain words the INI reader itself must agree.
    void externalPlayerLine_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("plain");
        QTest::newRow("quoted empty value") << QByteArray("[General]\nexternalPlayer=\"\"\n") << "" << true;
        QTest::newRow("quoted empty value, blanks") << QByteArray("externalPlayer = \"\" \n") << "" << true;
        QTest::newRow("empty value") << QByteArray("externalPlayer=\n") << "" << true;
        QTest::newRow("given twice") << QByteArray("externalPlayer=one\nexternalPlayer=two\n") << "two" << true;
        QTest::newRow("given twice, emptied") << QByteArray("externalPlayer=one\r\nexternalPlayer=\"\"\r\n") << "" << true;
        QTest::newRow("another section") << QByteArray("externalPlayer=one\n[Other]\nexternalPlayer=two\n") << "one" << true;
        QTest::newRow("general section again")
            << QByteArray("externalPlayer=one\n[Other]\nexternalPlayer=two\n[General]\nexternalPlayer=three\n"
                          "[Other]\nexternalPlayer=four\n")
            << "three" << true;
        QTest::newRow("header as the reader trims it")
            << QByteArray("[Other]\nexternalPlayer=two\n [ General ];x\nexternalPlayer=three\n") << "three" << true;
        QTest::newRow("header in lower case") << QByteArray("[Other]\nexternalPlayer=two\n[general]\nexternalPlayer=three\n")
                                              << "three" << true;
        QTest::newRow("a group named General") << QByteArray("[%General]\nexternalPlayer=one\n") << "" << true;
        QTest::newRow("empty header") << QByteArray("externalPlayer=one\n[]\nexternalPlayer=two\n") << "one" << true;
        QTest::newRow("comment") << QByteArray("externalPlayer=one\n;externalPlayer=two\n") << "one" << true;
        QTest::newRow("key in another case") << QByteArray("ExternalPlayer=one\n") << "" << true;
        QTest::newRow("quotes and commas kept")
            << QByteArray("externalPlayer=\"/opt/my player/run\" --vf=a,b\nexternalPlayer=\"/opt/p\" --title \"Sea, House\"\n")
            << "\"/opt/p\" --title \"Sea, House\"" << false;
    }
    void externalPlayerLine()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, value);
        QFETCH(bool, plain);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("c.conf"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(file);
        f.close();
        QCOMPARE(AppConfig::loadFile(path).externalPlayer, value);
        if (plain)
            QCOMPARE(QSettings(path, QSettings::IniFormat).value(QStringLiteral("externalPlayer")).toString(), value);
    }

    void missingFileGivesEmptyValues()
    {
        const AppConfig config = AppConfig::loadFile(QStringLiteral("/nonexistent/tarnovelle.conf"));
        QVERIFY(config.playlistServiceAddress.isEmpty());
    }

    void redactsSecrets_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        QTest::newRow("live path") << "http://panel.example:8080/live/jo/s3cr3t/42.ts"
                                   << "http://panel.example:8080/live/***/***/42.ts";
        QTest::newRow("short live path") << "http://panel.example/jo/s3cr3t/42"
                                         << "http://panel.example/***/***/42";
        QTest::newRow("timeshift") << "http://p/timeshift/jo/pw/60/2026-01-01:10-00/7.ts"
                                   << "http://p/timeshift/***/***/60/2026-01-01:10-00/7.ts";
        QTest::newRow("query") << "http://p/x?username=jo&password=pw&x=1"
                               << "http://p/x?username=***&password=***&x=1";
        QTest::newRow("api key") << "https://api/movie/1?api_key=abc" << "https://api/movie/1?api_key=***";
        QTest::newRow("json body") << "{\"username\":\"jo\",\"password\":\"p\\\"w\",\"action\":\"a\"}"
                                   << "{\"username\":\"***\",\"password\":\"***\",\"action\":\"a\"}";
        // Log lines as libmpv and our own code write them: no secret has been registered for
        // these names, so the positions alone must hide them.
        QTest::newRow("short form, full stop") << "Failed to open http://host/usr7/pw7/1001."
                                               << "Failed to open http://host/***/***/1001.";
        QTest::newRow("short form, comma") << "http://host:80/usr7/pw7/1001, retrying"
                                           << "http://host:80/***/***/1001, retrying";
        QTest::newRow("short form, bracket") << "(http://host/usr7/pw7/1001)" << "(http://host/***/***/1001)";
        QTest::newRow("short form, extension and quote") << "open 'http://host/usr7/pw7/1001.m3u8'."
                                                         << "open 'http://host/***/***/1001.m3u8'.";
        QTest::newRow("short form, query") << "http://host/usr7/pw7/1001?token=x" << "http://host/***/***/1001?token=***";
        QTest::newRow("live, full stop") << "Failed to open http://host/live/usr7/pw7/1001.ts."
                                         << "Failed to open http://host/live/***/***/1001.ts.";
        QTest::newRow("upper-case kind") << "http://host/LIVE/usr7/pw7/1001.ts" << "http://host/LIVE/***/***/1001.ts";
        QTest::newRow("movie, bracket") << "[ffmpeg] http://host/Movie/usr7/pw7/2002.mkv]"
                                        << "[ffmpeg] http://host/Movie/***/***/2002.mkv]";
        QTest::newRow("series") << "http://host/series/usr7/pw7/3003.mp4" << "http://host/series/***/***/3003.mp4";
        QTest::newRow("hls") << "http://host/hls/usr7/pw7/1001/index.m3u8" << "http://host/hls/***/***/1001/index.m3u8";
        QTest::newRow("user and pass in a query") << "http://host/timeshift.php?user=usr7&pass=pw7&stream=5"
                                                  << "http://host/timeshift.php?user=***&pass=***&stream=5";
        QTest::newRow("upper-case query names") << "http://host/get.php?USERNAME=usr7&Password=pw7"
                                                << "http://host/get.php?USERNAME=***&Password=***";
        QTest::newRow("credentials in the authority") << "rtmp://usr7:pw7@host/app" << "rtmp://***@host/app";
        QTest::newRow("other addresses stay") << "http://host/images/2024/05/pic.png"
                                              << "http://host/images/2024/05/pic.png";
        QTest::newRow("live path, password with ? and #") << "http://host/live/jdoe/p?w#1/1.ts"
                                                          << "http://host/live/***/***/1.ts";
        QTest::newRow("live path, password with a blank") << "http://host/live/jdoe/p w/1.ts"
                                                          << "http://host/live/***/p w/1.ts";
        QTest::newRow("sign-in answer") << "{\"user_info\":{\"password\":\"x\"}}" << "<account answer, 30 bytes>";
    }
    void redactsSecrets()
    {
        QFETCH(QString, input);
        QFETCH(QString, expected);
        QCOMPARE(redact(input), expected);
    }

    // A registered secret is hidden whole, whatever it holds, before the patterns could cut it.
    void redactsRegisteredSecrets_data()
    {
        QTest::addColumn<QString>("secret");
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain") << "hunter22" << "error at hunter22!" << "error at ***!";
        QTest::newRow("blank, unencoded") << "sp ace" << "http://p/x?username=jo&password=sp ace&x=1"
                                          << "http://p/x?username=***&password=***&x=1";
        QTest::newRow("blank, percent-encoded") << "sp ace" << "http://p/x?password=sp%20ace&x=1"
                                                << "http://p/x?password=***&x=1";
        QTest::newRow("ampersand") << "ab&cd" << "http://host/t.php?user=jo&pass=ab&cd&stream=5"
                                   << "http://host/t.php?user=***&pass=***&stream=5";
        QTest::newRow("slash and question mark") << "p/w?" << "http://host/live/jdoe/p/w?/1.ts"
                                                 << "http://host/live/***/***/1.ts";
        QTest::newRow("slash, percent-encoded") << "p/w?" << "http://host/live/jdoe/p%2Fw%3F/1.ts"
                                                << "http://host/live/***/***/1.ts";
        QTest::newRow("hash in a short path") << "pw#7" << "http://host/usr7/pw#7/1001" << "http://host/***/***/1001";
        // QUrl's printed forms decode a blank (and letters beyond ASCII) but keep other signs
        // encoded: neither as written nor fully encoded.
        QTest::newRow("blank and !, toString()")
            << "a b!c" << QUrl(QStringLiteral("http://host/live/jdoe/a%20b%21c/1.ts")).toString()
            << "http://host/live/***/***/1.ts";
        QTest::newRow("blank and /, toDisplayString()")
            << "a b/c" << QUrl(QStringLiteral("http://p/x?username=jo&password=a%20b%2Fc&x=1")).toDisplayString()
            << "http://p/x?username=***&password=***&x=1";
        QString printed;
        QDebug(&printed) << QUrl(QStringLiteral("http://host/series/jdoe/x%20y%21z/9.mp4"));
        QTest::newRow("blank and !, qDebug()") << "x y!z" << printed.trimmed()
                                               << "QUrl(\"http://host/series/***/***/9.mp4\")";
        QTest::newRow("blank, letter and &, in the authority")
            << "p \u00e9&x" << QUrl(QStringLiteral("http://jo:p%20%C3%A9%26x@host/x")).toString()
            << "http://***@host/x";
        QTest::newRow("blank and !, written, FullyEncoded")
            << "q r!s" << QUrl(QStringLiteral("http://host/live/jdoe/q r!s/1.ts")).toString(QUrl::FullyEncoded)
            << "http://host/live/***/***/1.ts";
    }
    void redactsRegisteredSecrets()
    {
        QFETCH(QString, secret);
        QFETCH(QString, input);
        QFETCH(QString, expected);
        registerSecret(secret);
        QCOMPARE(redact(input), expected);
    }
};

TARNOVELLE_TEST(AppConfigTest)
#include "tst_app_config.moc"
