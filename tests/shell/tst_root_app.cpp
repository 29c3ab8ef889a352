#include "support/fake_catalog_store.h"
#include "support/global_state.h"
#include "support/fake_clock.h"
#include "support/hook_recorder.h"
#include "support/test_registry.h"

#include "catalog/disk_space.h"
#include "catalog/loaded_playlists.h"
#include "catalog/sqlite_catalog_store.h"
#include "catalog/preferences_store.h"
#include "catalog/settings.h"
#include "shell/root_app_state.h"

#include <QCoroTask>
#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace tarnovelle;

namespace {

PlaylistPtr playlist(const QString &id, AccountStatus status, qint64 checkedDaysAgo, const QDateTime &now)
{
    Account account = initAccount(id);
    account.status = status;
    account.lastChecked = now.addSecs(-checkedDaysAgo * 24 * 3600);
    return initPlaylist(account);
}

// A store that writes down the start-up's steps and lists the playlists it is given.
struct StartupStore : testsupport::FakeCatalogStore {
    StartupStore(CatalogStore &real, QStringList &order) : FakeCatalogStore(real), order(order) {}
    QCoro::Task<StoreOpening> open() override
    {
        order << "open";
        co_return StoreOpening{};
    }
    QCoro::Task<StoredPlaylists> loadAllPlaylists() override
    {
        order << "load";
        co_return stored;
    }
    QCoro::Task<void> deletePlaylistRows(DeletePlaylistRowsArgs args) override
    {
        deleted << args.listId;
        co_return;
    }
    QCoro::Task<void> purgeOldEpg() override
    {
        order << "purge";
        co_return;
    }
    QStringList &order;
    StoredPlaylists stored;
    QStringList deleted;
};

} // namespace

class RootAppTest : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    testsupport::UnopenedStore m_store;
private Q_SLOTS:
    void init()
    {
        PreferencesStore::useFile(m_dir.filePath(QStringLiteral("prefs-%1.conf").arg(QTest::currentTestFunction())));
        testsupport::resetGlobalState();
    }

    void startupSequence()
    {
        testsupport::FakeClock clock;
        const QDateTime now = clock.now();
        QStringList order;
        StartupStore store(m_store, order);
        store.stored.playlists = {
            playlist("ok-old", AccountStatus::OK, 40, now),
            playlist("expired-22", AccountStatus::EXPIRED, 22, now),
            playlist("expired-20", AccountStatus::EXPIRED, 20, now),
        };
        store.stored.unreadableRows = {{QStringLiteral("broken"), QStringLiteral("viewer"), QStringLiteral("secret")}};
        StartupServices services;
        services.checkPlaylistAccount = [&](CatalogStore &, PlaylistPtr p) -> QCoro::Task<void> {
            order << "check " + p->account.list_id;
            co_return;
        };
        services.loadSubtitleLanguages = [&]() -> QCoro::Task<QStringList> {
            order << "languages";
            co_return QStringList{};
        };
        services.initPlaybackLibrary = [&]() -> std::optional<QString> {
            order << "mpv";
            return std::nullopt;
        };
        RootAppState root(store, services);
        QVERIFY(!root.started());
        QCoro::waitFor(root.runStartup());
        QVERIFY(root.started());
        QCOMPARE(order, (QStringList{"open", "load", "check ok-old", "check expired-22", "check expired-20", "mpv",
                                     "purge", "languages"}));
        // Only the account that is not OK and was checked more than 21 days ago loses its rows;
        // it stays listed for this run.
        QCOMPARE(store.deleted, QStringList{"expired-22"});
        QCOMPARE(root.playlists().size(), size_t(3));
        // The rows the store could not read stay with the loaded playlists for a sign-in.
        QCOMPARE(root.playlists().unreadableRowListId("viewer", "secret"), std::optional(QStringLiteral("broken")));
        QCOMPARE(root.navigator()->currentPage()->routeName(), QStringLiteral("/"));
    }

    void unreadableSettingsStartWithDefaults()
    {
        PreferencesStore::instance().setString(QStringLiteral("settings"), QStringLiteral("{not json"));
        globalSettings().textSizeScale = 150;
        RootAppState root(m_store, {});
        QCoro::waitFor(root.runStartup());
        QVERIFY(root.started());
        QCOMPARE(globalSettings().textSizeScale, 100);
    }

    void playbackFailureIsReportedAndStartupGoesOn()
    {
        StartupServices services;
        services.initPlaybackLibrary = []() -> std::optional<QString> { return QStringLiteral("no audio device"); };
        RootAppState root(m_store, services);
        QCoro::waitFor(root.runStartup());
        QVERIFY(root.started());
        QCOMPARE(root.playbackError().value_or(QString()), QStringLiteral("no audio device"));
    }

    void damagedDatabaseIsSetAsideAndTheViewerTold()
    {
        // Not a black window: the program starts on a new empty database and says where the
        // damaged one was kept.
        testsupport::FakeClock clock;
        const QString path = m_dir.filePath(QStringLiteral("damaged/tarnovelle.db"));
        QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(QByteArray(8192, 'x')) > 0);
        file.close();
        SqliteCatalogStore damaged(path);
        testsupport::HookRecorder hooks;
        RootAppState root(damaged, {});
        QCoro::waitFor(root.runStartup());
        QVERIFY(root.started());
        QVERIFY(damaged.isOpen());
        QCOMPARE(hooks.messages.size(), 1);
        QCOMPARE(hooks.messages.first().title, std::optional(QStringLiteral("The database was damaged")));
        const QString keptAs = m_dir.filePath(QStringLiteral("damaged/tarnovelle.damaged-20260310-120000.db"));
        QVERIFY(hooks.messages.first().message.value_or(QString()).contains(keptAs));
        QVERIFY(QFileInfo::exists(keptAs));
    }

    // The message names what failed: the database, or the preferences file, in which the
    // store's open records its table versions (a full disk), which is not the database's fault.
    void storeThatCannotOpenIsReported_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("path");
        QTest::newRow("the database") << "database" << "The database cannot be opened" << "/nowhere/tarnovelle.db";
        QTest::newRow("the preferences file") << "preferences" << "The preferences cannot be saved"
                                              << "/full/preferences.ini";
        // SQLite growing its -shm file on a full disk says "disk I/O error"; the store names
        // the disk and the folder.
        QTest::newRow("a full disk") << "full disk" << "The disk is full" << "/home/viewer/Documents/Tarnovelle Player";
    }
    void storeThatCannotOpenIsReported()
    {
        QFETCH(QString, failure);
        QFETCH(QString, title);
        QFETCH(QString, path);
        struct UnopenableStore : testsupport::FakeCatalogStore {
            using FakeCatalogStore::FakeCatalogStore;
            QCoro::Task<StoreOpening> open() override
            {
                if (failure == QLatin1String("preferences"))
                    throw PreferencesError("the preferences file cannot be written: /full/preferences.ini");
                if (failure == QLatin1String("full disk"))
                    throw DiskFullError(QStringLiteral("/home/viewer/Documents/Tarnovelle Player"),
                                        "cannot open the database: disk I/O error", 4874);
                throw DatabaseError("cannot open /nowhere/tarnovelle.db: disk I/O error");
                co_return StoreOpening{};
            }
            QString failure;
        } store(m_store);
        store.failure = failure;
        testsupport::HookRecorder hooks;
        RootAppState root(store, {});
        QSignalSpy failed(&root, &RootAppState::startupFailed);
        QCoro::waitFor(root.runStartup());
        QVERIFY(!root.started());
        QCOMPARE(failed.size(), 1);
        QCOMPARE(hooks.messages.size(), 1);
        QCOMPARE(hooks.messages.first().title, std::optional(title));
        QVERIFY(hooks.messages.first().message.value_or(QString()).contains(path));
    }
};

TARNOVELLE_TEST(RootAppTest)
#include "tst_root_app.moc"
