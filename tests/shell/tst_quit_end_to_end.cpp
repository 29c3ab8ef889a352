#include "support/app_process.h"
#include "support/demo_panel.h"
#include "support/test_registry.h"

#include "stored_catalogue.h"

#include <QDir>
#include <QScopeGuard>
#include <QTest>

#include <csignal>

using namespace testsupport;
using namespace shelltest;


// The real program ended while it writes its catalogue, as a viewer ends it: a logout
// (SIGTERM, as Ctrl+C and a closed terminal do: see the core test of quitOnSignals) or the
// window's close button, during a first large download and during the refresh of a start.
// Every end is a clean one: exit status 0, the database whole and closed with its log written
// into it, and the next start completes the catalogue. (A full disk: full_disk_end_to_end.)
class QuitEndToEndTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        if (const QString why = endToEndUnavailable(); !why.isEmpty())
            QSKIP(qPrintable(why));
    }

    void aQuitDuringTheFirstDownloadEndsCleanly_data()
    {
        QTest::addColumn<bool>("closeWindow");
        QTest::newRow("a logout") << false;
        QTest::newRow("the window closed") << true;
    }
    void aQuitDuringTheFirstDownloadEndsCleanly()
    {
        QFETCH(bool, closeWindow);
        const PanelCatalogSize size{2000, 100000, 2000, 200};
        DemoPanel panel(size);
        AppProcess app(panel);
        auto keepConsole = qScopeGuard([&] { app.keepConsoleIfFailed(QStringLiteral("quit_first_download.log")); });
        const QString db = app.databasePath();
        QVERIFY(app.start());
        QVERIFY2(app.startSignIn(), app.trail().constData());
        // The channels are stored, the movies are being stored.
        QTRY_VERIFY2_WITH_TIMEOUT(readCatalogue(db).movies > 0, app.trail().constData(), 120000);
        const int status = closeWindow ? (app.closeWindow() ? app.waitForEnd(30000) : -2) : app.endBySignal(SIGTERM, 30000);
        QCOMPARE(status, 0);
        QVERIFY2(app.log().contains("store closed"), app.trail().constData());
        QCOMPARE(logSize(db), qint64(0));
        const StoredCatalogue cut = readCatalogue(db);
        QCOMPARE(cut.integrity, QStringLiteral("ok"));
        QCOMPARE(cut.accounts, qint64(1));
        QVERIFY2(cut.movies < size.movies, cut.describe().constData());   // cut short
        // Neither renderer cache was written into the cache folder.
        const QDir cache(app.homePath() + QStringLiteral("/.cache"));
        QVERIFY2(cache.entryList({QStringLiteral("mesa_shader_cache*")}, QDir::Dirs).isEmpty(),
                 qPrintable(cache.entryList().join(' ')));
        QVERIFY(QDir(cache.filePath(QStringLiteral("Tarnovelle/Tarnovelle Player")))
                    .entryList({QStringLiteral("qtshadercache*")}, QDir::Dirs).isEmpty());

        // The next start, signed in, completes the catalogue.
        QVERIFY(app.start());
        QVERIFY2(app.waitForPage(QStringLiteral("/channel")), app.trail().constData());
        QTRY_VERIFY2_WITH_TIMEOUT(readCatalogue(db).holdsWhole(size), readCatalogue(db).describe().constData(), 180000);
        QCOMPARE(app.endBySignal(SIGTERM, 30000), 0);
        QCOMPARE(logSize(db), qint64(0));
        QCOMPARE(readCatalogue(db).integrity, QStringLiteral("ok"));
    }

    void aLogoutDuringTheRefreshOfAStartEndsCleanly()
    {
        DemoPanel panel({500, 20000, 500, 50});
        AppProcess app(panel);
        auto keepConsole = qScopeGuard([&] { app.keepConsoleIfFailed(QStringLiteral("quit_refresh.log")); });
        const QString db = app.databasePath();
        QVERIFY(app.start());
        QVERIFY2(app.signIn(), app.trail().constData());
        QCOMPARE(app.endBySignal(SIGTERM, 30000), 0);

        // The panel's lists changed (other names, more movies): the next start's refresh
        // writes them, into the log until a list is stored whole.
        const PanelCatalogSize changed{500, 60000, 500, 50};
        panel.serveCatalogue(changed, 8);
        QVERIFY(app.start());
        QVERIFY2(app.waitForPage(QStringLiteral("/channel")), app.trail().constData());
        QTRY_VERIFY2_WITH_TIMEOUT(logSize(db) > 4 * 1024 * 1024, app.trail().constData(), 120000);
        QCOMPARE(app.endBySignal(SIGTERM, 30000), 0);
        QVERIFY2(app.log().contains("store closed"), app.trail().constData());
        QCOMPARE(logSize(db), qint64(0));
        const StoredCatalogue cut = readCatalogue(db);
        QCOMPARE(cut.integrity, QStringLiteral("ok"));
        QVERIFY2(!cut.holdsWhole(changed), cut.describe().constData());

        QVERIFY(app.start());
        QVERIFY2(app.waitForPage(QStringLiteral("/channel")), app.trail().constData());
        QTRY_VERIFY2_WITH_TIMEOUT(readCatalogue(db).holdsWhole(changed), readCatalogue(db).describe().constData(), 180000);
        QCOMPARE(app.endBySignal(SIGTERM, 30000), 0);
        QCOMPARE(logSize(db), qint64(0));
        QCOMPARE(readCatalogue(db).integrity, QStringLiteral("ok"));
    }
};

TARNOVELLE_TEST(QuitEndToEndTest)
#include "tst_quit_end_to_end.moc"
