/*
 * Runs playlist sign-ins and credential changes against scripted servers and a temporary store,
 * and checks what ends up in memory, in the account table and on screen. Before each test the
 * servers, the store and the two interface hooks are set up anew; the hooks write into members
 * that the tests read. Some calls start a download that continues after they return, so cleanup
 * waits for the overlay to go before it takes the store and servers down.
 */
#include "support/global_state.h"
#include "support/test_registry.h"

#include "support/await_task.h"
#include "support/catalogue_fixture.h"
#include "support/fixture_server.h"
#include "support/panel_fixture.h"
#include "support/temp_store.h"

#include "catalog/loaded_playlists.h"
#include "catalog/playlist.h"
#include "catalog/playlist_admission.h"
#include "catalog/store_queries.h"
#include "core/app_config.h"
#include "core/app_hooks.h"

#include <QTest>

using namespace tarnovelle;
using namespace testsupport;

class PlaylistAdmissionTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        // Runs before the hooks below are installed, so that the reset cannot undo them.
        testsupport::resetGlobalState();
        m_fixture = std::make_unique<PanelFixture>();
        m_panel = std::make_unique<CatalogueFixture>(*m_fixture);
        m_panel->setCatalogue(generatedCatalogue(PanelCatalogGenerator({.channels = 4, .movies = 4, .series = 4,
                                                                         .categoriesPerType = 2})));
        m_fixture->acceptSignIn();
        m_store = std::make_unique<TempStore>();
        // Qt Test runs all test functions on one object, so these members would otherwise carry
        // over from the test before.
        m_playlists.clear();
        m_messages.clear();
        m_overlay = false;
        // Keeps just the latest state of the overlay; cleanup takes a hidden overlay as the sign
        // that background work has ended.
        showLoadingHook() = [this](bool visible, std::optional<QString>) { m_overlay = visible; };
        // Title and text are joined by a bar, and a missing part becomes empty. A message without
        // a title therefore starts with the bar.
        showMessageHook() = [this](const MessageOptions &o) {
            m_messages << o.title.value_or(QString()) + QLatin1Char('|') + o.message.value_or(QString());
        };
    }
    void cleanup()
    {
        QTRY_VERIFY(!m_overlay);   // a synchronisation started without waiting has ended
        // Taken down in reverse order of creation: the catalogue fixture was built on the panel
        // fixture, so it has to go first.
        m_store.reset();
        m_panel.reset();
        m_fixture.reset();
    }

    // A login that a loaded playlist has already is refused before anything is sent, even
    // one the service would reject, and also when the texts differ only by spaces.
    void duplicateLoginRefused_data()
    {
        QTest::addColumn<QString>("username");
        QTest::addColumn<QString>("password");
        QTest::newRow("same texts") << "viewer" << "s3cret-pass";
        QTest::newRow("surrounded by spaces") << " viewer\t" << "s3cret-pass ";
        QTest::newRow("unknown to the service") << "old" << "gone";
    }
    void duplicateLoginRefused()
    {
        QFETCH(QString, username);
        QFETCH(QString, password);
        // Both logins are loaded for every row. The third row matches the second of them, which
        // shows that the duplicate check comes before the service is asked.
        for (const char *login : {"viewer", "old"}) {
            Account account = initAccount(QStringLiteral("existing-%1").arg(login));
            account.username = QLatin1String(login);
            // The wrapper makes this a comparison of text; two plain character pointers would be
            // compared by address.
            account.password = QLatin1String(login == QLatin1String("old") ? "gone" : "s3cret-pass");
            m_playlists.append(initPlaylist(account));
        }
        const PlaylistPtr playlist = initPlaylist(initAccount(QStringLiteral("list_id")));
        QVERIFY(!awaitTask(addPlaylist(m_store->store(), m_playlists, playlist, {username, password})));
        QCOMPARE(m_messages, QStringList{"Playlist already exists|Can't add the same playlist again"});
        QCOMPARE(m_playlists.size(), std::size_t(2));
        // Neither server may have seen a request, so the refusal was decided from the loaded
        // playlists alone.
        QVERIFY(m_fixture->service().requests().isEmpty() && m_fixture->panel().requests().isEmpty());
    }

    void unreadableAccountRowIsSkippedAndTakenOverBySignIn()
    {
        // One bad row used to make the whole list fail (a first start), and every new
        // sign-in added a row that the next start hid again.
        const std::string columns = "INSERT INTO account (list_id, username, password, timeShift, maxConnections, "
                                    "lastUpdate, status) VALUES ";
        m_store->execute(columns + "('good', 'other', 'other-pass', 0, 1, 0, 0)");
        // The text in timeShift is what makes this row unreadable. Its login is the one the panel
        // accepts, so the later sign-in can be matched to it.
        m_store->execute(columns + "('broken', ?, ?, 'not a number', 1, 0, 0)",
                         {m_fixture->username.toStdString(), m_fixture->password.toStdString()});
        StoredPlaylists stored = awaitTask(m_store->store().loadAllPlaylists());
        // The unreadable rows are handed over with the playlists, because the sign-in below needs
        // them to find the row it takes over.
        m_playlists.replace(std::move(stored.playlists), std::move(stored.unreadableRows));
        QCOMPARE(m_playlists.size(), std::size_t(1));
        QCOMPARE(m_playlists.front()->account.list_id, QStringLiteral("good"));
        QCOMPARE(m_playlists.unreadableRows().size(), std::size_t(1));
        QCOMPARE(m_playlists.unreadableRows().front().listId, QStringLiteral("broken"));

        const PlaylistPtr playlist = initPlaylist(initAccount(QStringLiteral("list_id")));
        QVERIFY(awaitTask(addPlaylist(m_store->store(), m_playlists, playlist, {m_fixture->username, m_fixture->password})));
        // The playlist began as list_id and has taken the id of the unreadable row. That row is
        // reused, so the table still holds 2 accounts and not 3.
        QCOMPARE(playlist->account.list_id, QStringLiteral("broken"));
        QCOMPARE(m_store->count("account"), qint64(2));
        QVERIFY(m_playlists.unreadableRows().empty());
        // A second load shows that the row itself was repaired, not merely dropped from the list
        // in memory.
        const StoredPlaylists again = awaitTask(m_store->store().loadAllPlaylists());
        QCOMPARE(again.playlists.size(), std::size_t(2));
        QVERIFY(again.unreadableRows.empty());
    }

    // A refused sign-in leaves no trace in memory or in the table, and the user is told exactly
    // once.
    void rejectedSignInAddsNothing()
    {
        QVERIFY(!awaitTask(submitNewPlaylist(m_store->store(), m_playlists, {QStringLiteral("viewer"), QStringLiteral("wrong")})));
        QVERIFY(m_playlists.empty());
        QCOMPARE(m_store->count("account"), qint64(0));
        QCOMPARE(m_messages.size(), 1);
    }

    // Both texts are trimmed before the comparison, so extra spaces are no change. The call still
    // reports success, without a message.
    void unchangedCredentialsSendNothing()
    {
        Account account = initAccount(QStringLiteral("L"));
        account.username = QStringLiteral("viewer");
        account.password = QStringLiteral("secret");
        const PlaylistPtr playlist = initPlaylist(account);
        m_playlists.append(playlist);
        QVERIFY(awaitTask(updatePlaylistCredentials(m_store->store(), m_playlists, playlist, {QStringLiteral("viewer "), QStringLiteral(" secret")})));
        QVERIFY(m_fixture->service().requests().isEmpty() && m_fixture->panel().requests().isEmpty());
        QVERIFY(m_messages.isEmpty());
    }

    // Accepted credentials are stored trimmed, at once: the download that follows may fail.
    void changedCredentialsStoredAtOnce()
    {
        Account account = initAccount(QStringLiteral("L"));
        account.username = QStringLiteral("before");
        account.password = QStringLiteral("old-pass");
        account.dns = m_fixture->panel().baseUrl();
        account.tarnovelle = false;
        const PlaylistPtr playlist = initPlaylist(account);
        m_playlists.append(playlist);
        // The table needs this row beforehand, since the new credentials are stored in it and read
        // back below.
        m_store->execute("INSERT INTO account (list_id, username, password, timeShift, maxConnections, lastUpdate, status)"
                         " VALUES ('L', 'before', 'old-pass', 0, 1, 0, 0)");
        // Breaks the download that follows the sign-in, while the sign-in itself still succeeds.
        m_fixture->panel().onAction(QStringLiteral("get_live_streams"), textResponse("not json"));

        // The result tells whether the credentials were accepted; it is true although the download
        // fails afterwards.
        QVERIFY(awaitTask(updatePlaylistCredentials(m_store->store(), m_playlists, playlist, {QStringLiteral("  viewer"), m_fixture->password + QLatin1Char(' ')})));

        QCOMPARE(playlist->account.username, QStringLiteral("viewer"));
        QCOMPARE(playlist->account.password, m_fixture->password);
        QCOMPARE(playlist->account.dns, std::optional<QString>(m_fixture->panel().baseUrl()));   // the rest stays
        // Read before the failure is waited for, so the new login is shown to be stored without
        // the download having succeeded.
        const DbRow row = m_store->query("SELECT username, password FROM account").front();
        QCOMPARE(QString::fromStdString(row["username"].get<std::string>()), QStringLiteral("viewer"));
        QCOMPARE(QString::fromStdString(row["password"].get<std::string>()), m_fixture->password);
        // The download runs on with the overlay and ends on the unreadable answer.
        QTRY_VERIFY(m_messages.contains(QStringLiteral("|The panel's list of live channels could not be read.\n\nTry later.")));
        // The download already used the new, trimmed name and not the one the playlist had before.
        QCOMPARE(m_fixture->panel().lastRequest(QStringLiteral("get_live_streams")).json.value("username", std::string()),
                 std::string("viewer"));
        QVERIFY(!m_overlay);
        // The failed download must not bring the old credentials back.
        QCOMPARE(QString::fromStdString(m_store->query("SELECT username FROM account").front()["username"]
                                            .get<std::string>()),
                 QStringLiteral("viewer"));
    }

private:
    // Created in this order by init, because the catalogue fixture is built on the panel fixture.
    std::unique_ptr<PanelFixture> m_fixture;
    std::unique_ptr<CatalogueFixture> m_panel;
    std::unique_ptr<TempStore> m_store;
    LoadedPlaylists m_playlists;
    QStringList m_messages;
    bool m_overlay = false;
};

TARNOVELLE_TEST(PlaylistAdmissionTest)
#include "tst_playlist_admission.moc"
