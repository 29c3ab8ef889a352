#include "support/test_registry.h"

#include "core/app_config.h"
#include "core/logging.h"

#include <QTemporaryDir>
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
        QTest::newRow("sign-in answer") << "{\"user_info\":{\"password\":\"x\"}}" << "<account answer, 30 bytes>";
    }
    void redactsSecrets()
    {
        QFETCH(QString, input);
        QFETCH(QString, expected);
        QCOMPARE(redact(input), expected);
    }

    void redactsRegisteredSecrets()
    {
        registerSecret(QStringLiteral("hunter22"));
        QCOMPARE(redact(QStringLiteral("error at hunter22!")), QStringLiteral("error at ***!"));
    }
};

TARNOVELLE_TEST(AppConfigTest)
#include "tst_app_config.moc"
