#include "support/test_registry.h"

#include "support/fake_catalog_store.h"
#include "support/file_size_limit.h"
#include "support/hook_recorder.h"
#include "support/temp_store.h"

#include "catalog/catalog_database.h"
#include "catalog/playlist_preference_ops.h"
#include "catalog/preferences_store.h"
#include "player/watch_progress.h"

#include <QFile>
#include <QTest>

#include <sqlite3.h>

using namespace tarnovelle;
using namespace std::chrono_literals;

namespace {

// A store whose progress writes find the disk full while `full` is set, as SQLite says it.
struct FullDiskStore : testsupport::FakeCatalogStore {
    using FakeCatalogStore::FakeCatalogStore;
    QCoro::Task<void> updateContinueWatching(UpdateContinueWatchingArgs args) override
    {
        if (full)
            throw DatabaseError("statement failed: database or disk is full", SQLITE_FULL);
        co_await FakeCatalogStore::updateContinueWatching(std::move(args));
    }
    bool full = false;
};

} // namespace

// A watch-progress save that fails (a full disk, a preferences file that cannot be written)
// tells the viewer so, once for saves failing one after another.
class WatchProgressTest : public QObject {
    Q_OBJECT
    std::unique_ptr<testsupport::TempStore> m_store;
    PlayedItem m_item;

    // The film's progress as the preferences file holds it.
    nlohmann::ordered_json storedProgress() const
    {
        const auto text = PreferencesStore::instance().getString(QStringLiteral("L1_settings"));
        if (!text)
            return nullptr;
        const auto stored = playlistPreferencesFromText(*text);
        const RecordMap *found = stored->m.cw.find(5);
        return found ? *found : nlohmann::ordered_json();
    }

    void save(CatalogStore &store, double fraction)
    {
        saveWatchProgress(store, m_item, nullptr, fraction);
        waitForWatchProgressSaves(10s);
    }

private Q_SLOTS:
    void init()
    {
        m_store = std::make_unique<testsupport::TempStore>();
        Account account = initAccount(QStringLiteral("L1"));
        m_item.playlist = initPlaylist(account);
        m_item.playlist->preferences = PlaylistPreferences(QStringLiteral("L1"));
        // Each change of the preferences goes to the preferences file, as a synchronised
        // playlist's do (the upload that follows has no service to reach here).
        m_item.playlist->preferences.m.onChanged = [playlist = std::weak_ptr(m_item.playlist)]() -> QCoro::Task<void> {
            const std::string text = playlistPreferencesToJson(playlist.lock()->preferences).dump();
            PreferencesStore::instance().setString(QStringLiteral("L1_settings"), QString::fromStdString(text));
            co_return;
        };
        m_item.stream = std::make_shared<Movie>(QStringLiteral("L1"), 5, QStringLiteral("A Film"),
                                                QStringLiteral("http://127.0.0.1:9/movie/u/p/5.mkv"), std::nullopt, 1, 0);
        m_item.continueToWatch = std::make_shared<Category>();
        m_item.continueToWatch->category_id = kContinueWatchingCategoryId;
    }
    void cleanup()
    {
        PreferencesStore::useFile(m_store->preferencesPath());
        m_store.reset();
    }

    void aSaveThatFailsIsToldOnce_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("text");
        QTest::newRow("the disk is full") << "disk" << "The disk is full";
        QTest::newRow("the preferences file cannot be written") << "preferences"
                                                                << "the preferences file cannot be written";
        // The same preferences file, on a disk that fills and is freed again.
        QTest::newRow("the preferences file on a full disk") << "no room" << "the preferences file cannot be written";
    }
    void aSaveThatFailsIsToldOnce()
    {
        QFETCH(QString, failure);
        QFETCH(QString, text);
        testsupport::HookRecorder hooks;
        FullDiskStore store(m_store->store());
        save(store, 0.2);   // a save that goes through says nothing
        QVERIFY(hooks.messages.isEmpty());

        std::optional<testsupport::NoRoomForWrites> noRoom;
        const auto breakSaves = [&] {
            if (failure == QLatin1String("disk")) {
                store.full = true;
            } else if (failure == QLatin1String("no room")) {
                noRoom.emplace();
            } else {
                // A folder that is a file: the preferences file cannot be made in it.
                QFile blocker(m_store->dir() + QStringLiteral("/blocked"));
                QVERIFY(blocker.open(QIODevice::WriteOnly));
                PreferencesStore::useFile(m_store->dir() + QStringLiteral("/blocked/preferences.ini"));
            }
        };
        breakSaves();
        save(store, 0.4);
        QCOMPARE(hooks.messages.size(), 1);
        QCOMPARE(hooks.messages.first().title, std::optional(QStringLiteral("The progress could not be saved")));
        QVERIFY2(hooks.messages.first().message.value_or(QString()).contains(text),
                 qPrintable(hooks.messages.first().message.value_or(QString())));
        // The next save that fails as well adds no second message.
        save(store, 0.5);
        QCOMPARE(hooks.messages.size(), 1);

        // Once a save went through again, a later failure is told again.
        store.full = false;
        if (noRoom)
            noRoom.reset();
        else
            PreferencesStore::useFile(m_store->preferencesPath());
        save(store, 0.6);
        QCOMPARE(hooks.messages.size(), 1);
        QVERIFY(storedProgress() == nlohmann::ordered_json("0.600000"));
        breakSaves();
        save(store, 0.7);
        QCOMPARE(hooks.messages.size(), 2);
    }
};

TARNOVELLE_TEST(WatchProgressTest)

#include "tst_watch_progress.moc"
