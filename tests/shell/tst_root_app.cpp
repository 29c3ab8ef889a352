#include "support/fake_catalog_store.h"
#include "support/global_state.h"
#include "support/fake_clock.h"
#include "support/hook_recorder.h"
#include "support/test_registry.h"

#include "catalog/loaded_playlists.h"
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
        QStringList deleted;
        StartupServices services;
        services.openCatalogStore = [&]() -> QCoro::Task<StoreOpening> {
            order << "open";
            co_return StoreOpening{};
        };
        services.loadAllPlaylists = [&]() -> QCoro::Task<std::vector<PlaylistPtr>> {
            order << "load";
            co_return std::vector<PlaylistPtr>{
                playlist("ok-old", AccountStatus::OK, 40, now),
                playlist("expired-22", AccountStatus::EXPIRED, 22, now),
                playlist("expired-20", AccountStatus::EXPIRED, 20, now),
            };
        };
        services.checkPlaylistAccount = [&](PlaylistPtr p) -> QCoro::Task<void> {
            order << "check " + p->account.list_id;
            co_return;
        };
        services.deletePlaylistRows = [&](QString id) { deleted << id; };
        services.purgeOldEpg = [&] { order << "purge"; };
        services.loadSubtitleLanguages = [&]() -> QCoro::Task<QStringList> {
            order << "languages";
            co_return QStringList{};
        };
        services.initPlaybackLibrary = [&]() -> std::optional<QString> {
            order << "mpv";
            return std::nullopt;
        };
        RootAppState root(m_store, services);
        QVERIFY(!root.started());
        QCoro::waitFor(root.runStartup());
        QVERIFY(root.started());
        QCOMPARE(order, (QStringList{"open", "load", "check ok-old", "check expired-22", "check expired-20", "mpv",
                                     "purge", "languages"}));
        // Only the account that is not OK and was checked more than 21 days ago loses its rows;
        // it stays listed for this run.
        QCOMPARE(deleted, QStringList{"expired-22"});
        QCOMPARE(root.playlists().size(), size_t(3));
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
        StartupServices services;
        SqliteCatalogStore damaged(path);
        services.openCatalogStore = [&damaged] { return damaged.open(); };
        testsupport::HookRecorder hooks;
        RootAppState root(m_store, services);
        QCoro::waitFor(root.runStartup());
        QVERIFY(root.started());
        QVERIFY(damaged.isOpen());
        QCOMPARE(hooks.messages.size(), 1);
        QCOMPARE(hooks.messages.first().title, std::optional(QStringLiteral("The database was damaged")));
        const QString keptAs = m_dir.filePath(QStringLiteral("damaged/tarnovelle.damaged-20260310-120000.db"));
        QVERIFY(hooks.messages.first().message.value_or(QString()).contains(keptAs));
        QVERIFY(QFileInfo::exists(keptAs));
    }

    void storeThatCannotOpenIsReported()
    {
        StartupServices services;
        services.openCatalogStore = []() -> QCoro::Task<StoreOpening> {
            throw DatabaseError("cannot open /nowhere/tarnovelle.db: disk I/O error");
            co_return StoreOpening{};
        };
        testsupport::HookRecorder hooks;
        RootAppState root(m_store, services);
        QSignalSpy failed(&root, &RootAppState::startupFailed);
        QCoro::waitFor(root.runStartup());
        QVERIFY(!root.started());
        QCOMPARE(failed.size(), 1);
        QCOMPARE(hooks.messages.size(), 1);
        QCOMPARE(hooks.messages.first().title, std::optional(QStringLiteral("The database cannot be opened")));
        QVERIFY(hooks.messages.first().message.value_or(QString()).contains(QStringLiteral("/nowhere/tarnovelle.db")));
    }
};

TARNOVELLE_TEST(RootAppTest)
#include "tst_root_app.moc"
