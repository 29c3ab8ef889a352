#include "support/await_task.h"
#include "support/catalogue_fixture.h"
#include "support/global_state.h"
#include "support/property_changes.h"
#include "support/screen_harness.h"
#include "support/temp_store.h"
#include "support/test_registry.h"

#include "catalog/api_client.h"
#include "core/app_hooks.h"
#include "shell/key_navigation_host_state.h"
#include "shell/login_screen_state.h"
#include "views/app_overlays.h"
#include "views/confirm_dialog_controller.h"
#include "views/loading_overlay_controller.h"
#include "views/text_entry_hooks.h"
#include "views/text_input_field_state.h"
#include "shell/navigator.h"
#include "shell/route_arguments.h"

#include <QCoroTask>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

#include <optional>

using namespace tarnovelle;
using Row = LoginFormState::Row;
using testsupport::awaitTask;

namespace {

// The harness under the names these tests use.
struct Screen : testsupport::ScreenHarness {
    Navigator &nav = navigator;
};

// The playlist service and a panel on loopback that accept the fixture's credentials and serve
// a small catalogue, and the store the sign-in writes to.
struct SignInService {
    SignInService()
    {
        catalogue.setCatalogue(testsupport::generatedCatalogue(
            testsupport::PanelCatalogGenerator({.channels = 1, .movies = 1, .series = 1, .categoriesPerType = 1})));
        fixture.acceptSignIn();
    }
    testsupport::PanelFixture fixture;
    testsupport::CatalogueFixture catalogue{fixture};
    testsupport::TempStore store;
};

void press(PageKeys &keys, KeySlot slot)
{
    QCoro::waitFor(keys.send(slot, 1));
}

} // namespace

class LoginScreensTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { testsupport::resetGlobalState(); }

    void newPlaylistKeys()
    {
        Screen s;
        s.nav.push(QStringLiteral("/login"));
        LoginScreenState state(s.context());
        state.start();
        state.firstFrameDrawn();
        // Opened by the start screen: the username field is selected and open for typing.
        QCOMPARE(state.selectedRow(), Row::Username);
        QVERIFY(state.textEntryActive());
        QVERIFY(state.showWelcome());
        press(s.keys, KeySlot::Up);
        QCOMPARE(state.selectedRow(), Row::Username);

        // Down closes the typing and, a moment later, opens the field moved onto.
        press(s.keys, KeySlot::Down);
        QCOMPARE(state.selectedRow(), Row::Password);
        QVERIFY(!state.textEntryActive());
        QTRY_VERIFY(state.textEntryActive());
        QCOMPARE(state.selectedRow(), Row::Password);
        int reclaims = 0;
        reclaimOverlayHandlersHook() = [&reclaims](bool) { ++reclaims; };
        const auto unhook = qScopeGuard([] { reclaimOverlayHandlersHook() = nullptr; });
        press(s.keys, KeySlot::Down);
        QCOMPARE(state.selectedRow(), Row::Button);
        QVERIFY(!state.textEntryActive());
        // Down on the button (once the button has taken the keys back) selects the username
        // field without opening it; Select opens it.
        QTRY_VERIFY(reclaims > 0);
        press(s.keys, KeySlot::Down);
        QCOMPARE(state.selectedRow(), Row::Username);
        QTest::qWait(3 * LoginFormState::delayMs);   // does not happen: the field stays closed
        QVERIFY(!state.textEntryActive());
        press(s.keys, KeySlot::Left);
        press(s.keys, KeySlot::Back);
        QCOMPARE(state.selectedRow(), Row::Username);
        press(s.keys, KeySlot::Select);
        QTRY_VERIFY(state.textEntryActive());
        // Up from the button opens the password field again.
        press(s.keys, KeySlot::Down);
        press(s.keys, KeySlot::Down);
        QTRY_VERIFY(state.selectedRow() == Row::Button && reclaims > 1);
        press(s.keys, KeySlot::Up);
        QCOMPARE(state.selectedRow(), Row::Password);
        QVERIFY(!state.textEntryActive());
        QTRY_VERIFY(state.textEntryActive());
    }

    // Presses quicker than the field's moment: only the row the keys stopped on opens, so the
    // button that two quick Downs reach leaves the typing off, and Down from it opens nothing.
    void onlyTheNewestMoveOpensAField()
    {
        Screen s;
        s.nav.push(QStringLiteral("/login"));
        LoginScreenState state(s.context());
        state.start();
        state.firstFrameDrawn();
        press(s.keys, KeySlot::Down);
        press(s.keys, KeySlot::Down);
        QCOMPARE(state.selectedRow(), Row::Button);
        QTest::qWait(3 * LoginFormState::delayMs);   // does not happen: nothing opens on the button
        QVERIFY(!state.textEntryActive());
        press(s.keys, KeySlot::Down);
        QCOMPARE(state.selectedRow(), Row::Username);
        QTest::qWait(3 * LoginFormState::delayMs);   // does not happen: the field stays closed
        QVERIFY(!state.textEntryActive());
        // Down and straight back up: the username field opens, the password field never did.
        press(s.keys, KeySlot::Down);
        press(s.keys, KeySlot::Up);
        QCOMPARE(state.selectedRow(), Row::Username);
        QTRY_VERIFY(state.textEntryActive());
        QCOMPARE(state.selectedRow(), Row::Username);
    }

    void alreadyLoggedReachesBackButton()
    {
        Screen s;
        s.nav.push(QStringLiteral("/settings"));
        s.nav.push(QStringLiteral("/login"), {{QStringLiteral("already_logged"), true}});
        LoginScreenState state(s.context());
        testsupport::PropertyChanges changes(state);
        state.start();
        state.firstFrameDrawn();
        QCOMPARE(state.selectedRow(), Row::BackButton);
        QVERIFY(!state.showWelcome());
        QVERIFY(state.showBackButton());
        // Only what the route's arguments changed is announced, each property on its own.
        QCOMPARE(changes.take(), (QStringList{"selectedRow", "showBackButton", "showWelcome"}));
        press(s.keys, KeySlot::Down);
        QCOMPARE(state.selectedRow(), Row::Username);
        QCOMPARE(changes.take(), (QStringList{"selectedRow", "textEntryActive"}));
        // The field moved onto opens for typing a moment later.
        QTRY_VERIFY(state.textEntryActive());
        QCOMPARE(changes.take(), QStringList{"textEntryActive"});
        press(s.keys, KeySlot::Up);
        QCOMPARE(state.selectedRow(), Row::BackButton);
        QVERIFY(!state.textEntryActive());
        QTest::qWait(3 * LoginFormState::delayMs);   // does not happen: the back button opens nothing
        QVERIFY(!state.textEntryActive());
        press(s.keys, KeySlot::Select);
        QCOMPARE(s.nav.depth(), 1);
        QCOMPARE(s.nav.currentPage()->routeName(), QStringLiteral("/settings"));
    }

    void fieldSubmissionsMoveOn()
    {
        Screen s;
        s.nav.push(QStringLiteral("/login"));
        LoginScreenState state(s.context());
        state.fieldSubmitted(Row::Username);
        QCOMPARE(state.selectedRow(), Row::Password);
        state.fieldSubmitted(Row::Password);
        QCOMPARE(state.selectedRow(), Row::Button);
    }

    void submitOpensTheSection_data()
    {
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("route");
        QTest::newRow("signed in") << true << "/channel";
        QTest::newRow("refused") << false << "/login";
    }
    void submitOpensTheSection()
    {
        QFETCH(bool, ok);
        QFETCH(QString, route);
        SignInService service;
        Screen s;
        s.store = &service.store.store();
        s.nav.push(QStringLiteral("/login"));
        LoginScreenState state(s.context());
        QSignalSpy submitted(&state, &LoginFormState::submitted);
        state.start();
        state.credentialsChanged(service.fixture.username, QVariant());
        state.credentialsChanged(QVariant(), ok ? service.fixture.password : QStringLiteral("wrong"));
        state.selectRow(Row::Button);
        press(s.keys, KeySlot::Select);
        QVERIFY(submitted.wait(10000));
        QCOMPARE(submitted[0][0].toBool(), ok);
        QCOMPARE(s.playlists.size(), std::size_t(ok ? 1 : 0));
        QTRY_COMPARE(s.nav.currentPage()->routeName(), route);
        QCOMPARE(s.nav.depth(), 1);
    }

    // Back leaves a sign-in's wait under the loading overlay, on the first screen too (which
    // stays, as there is nothing below it): the overlay goes, nothing is said, the form takes
    // the keys again, and nothing is sent for the sign-in, whether it was waiting its turn
    // (behind a refresh list that is downloading) or on the wire (the service hangs).
    void backLeavesTheSignInsWait_data()
    {
        QTest::addColumn<bool>("onTheWire");
        QTest::newRow("waiting behind a list") << false;
        QTest::newRow("the service hangs") << true;
    }
    void backLeavesTheSignInsWait()
    {
        QFETCH(bool, onTheWire);
        SignInService service;
        testsupport::FixtureServer &playlistService = service.fixture.service();
        testsupport::ScriptedResponse stalled;
        stalled.stall = true;
        if (onTheWire)
            playlistService.onAction(QString(), stalled);
        testsupport::ScriptedResponse held = testsupport::jsonResponse(nlohmann::ordered_json::array());
        held.holdUntil = QStringLiteral("list");
        service.fixture.panel().onAction(QStringLiteral("get_live_streams"), held);
        std::optional<QCoro::Task<ApiResponse>> list;
        if (!onTheWire) {
            list.emplace(callPlayerApi(nlohmann::ordered_json{{"action", "get_live_streams"}},
                                       service.fixture.signedInAccount(), false, 20));
            QTRY_COMPARE_WITH_TIMEOUT(service.fixture.panel().heldCount(QStringLiteral("list")), 1, 5000);
        }
        bindAppOverlayHooks();
        Screen s;
        s.store = &service.store.store();
        s.nav.push(QStringLiteral("/login"));
        LoginScreenState state(s.context());
        QSignalSpy submitted(&state, &LoginFormState::submitted);
        state.start();
        KeyNavigationHostState host;
        host.setPageKeys(&s.keys);
        host.setPage(s.nav.currentPage());
        state.credentialsChanged(service.fixture.username, service.fixture.password);
        state.selectRow(Row::Button);
        press(s.keys, KeySlot::Select);
        QVERIFY(LoadingOverlayController::instance().loadingVisible());
        if (onTheWire)
            QTRY_COMPARE_WITH_TIMEOUT(playlistService.requestCount(QString()), 1, 5000);

        host.dispatch(Qt::Key_Escape, KeyKind::Press);
        host.dispatch(Qt::Key_Escape, KeyKind::Release);
        QTRY_VERIFY_WITH_TIMEOUT(!LoadingOverlayController::instance().loadingVisible(), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(submitted.size(), 1, 5000);
        QCOMPARE(submitted[0][0].toBool(), false);
        QVERIFY(!ConfirmDialogController::instance().isOpen());
        QCOMPARE(s.nav.depth(), 1);
        QCOMPARE(s.playlists.size(), std::size_t(0));
        host.dispatch(Qt::Key_Up, KeyKind::Press);
        QCOMPARE(state.selectedRow(), Row::Password);

        if (list) {
            service.fixture.panel().release(QStringLiteral("list"));
            QCOMPARE(awaitTask(std::move(*list)).statusCode, 200);
            QCOMPARE(playlistService.requestCount(QString()), 0);
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(playlistService.openConnections(), 0, 5000);
            QCOMPARE(playlistService.requestCount(QString()), 1);
        }
        QVERIFY(!apiRequestInFlight());
    }

    void firstRouteFollowsTheCounts()
    {
        Playlist playlist(initAccount(QStringLiteral("L")));
        QCOMPARE(firstRouteAfterSignIn(playlist), QStringLiteral("/settings"));
        playlist.seriesCount = 1;
        QCOMPARE(firstRouteAfterSignIn(playlist), QStringLiteral("/series"));
        playlist.movieCount = 3;
        QCOMPARE(firstRouteAfterSignIn(playlist), QStringLiteral("/movie"));
        playlist.channelCount = 1;
        QCOMPARE(firstRouteAfterSignIn(playlist), QStringLiteral("/channel"));
    }

    void submitUsesWhatTheFieldsShowNow()
    {
        // A fast typist presses Enter before the fields' pause has passed: the sign-in must
        // still get the whole texts, for both screens.
        SignInService service;
        Screen s;
        s.store = &service.store.store();
        s.nav.push(QStringLiteral("/login"));
        LoginScreenState state(s.context());
        QSignalSpy submitted(&state, &LoginFormState::submitted);
        state.start();
        TextInputFieldState username;
        TextInputFieldState password;
        QObject::connect(&username, &TextInputFieldState::changed, &state,
                         [&](const QString &text) { state.credentialsChanged(text, QVariant()); });
        QObject::connect(&password, &TextInputFieldState::changed, &state,
                         [&](const QString &text) { state.credentialsChanged(QVariant(), text); });
        username.edit(QStringLiteral("viewer"));
        password.edit(QStringLiteral("s3cret"));
        password.edit(QStringLiteral("s3cret-pass"));
        password.submit();
        state.fieldSubmitted(Row::Password);
        QCOMPARE(state.selectedRow(), Row::Button);
        QCOMPARE(service.fixture.password, QStringLiteral("s3cret-pass"));
        press(s.keys, KeySlot::Select);
        QVERIFY(!password.changePending());
        // The service accepts only the whole password.
        QVERIFY(submitted.wait(10000));
        QCOMPARE(submitted[0][0].toBool(), true);
        QCOMPARE(s.playlists.size(), std::size_t(1));
        QCOMPARE(s.playlists[0]->account.username, QStringLiteral("viewer"));
    }

    void editScreen()
    {
        SignInService service;
        service.fixture.username = QStringLiteral("olduser");
        service.fixture.password = QStringLiteral("newpass");
        Screen s;
        s.store = &service.store.store();
        Account account = initAccount(QStringLiteral("id"));
        account.username = QStringLiteral("olduser");
        account.password = QStringLiteral("oldpass");
        account.dns = service.fixture.panel().baseUrl();
        account.tarnovelle = false;
        PlaylistPtr playlist = initPlaylist(account);
        s.playlists.replace({playlist});
        // The download the accepted sign-in starts shows the loading overlay until it ends.
        bool loading = false;
        bool loadingShown = false;
        showLoadingHook() = [&](bool visible, std::optional<QString>) {
            loading = visible;
            loadingShown = loadingShown || visible;
        };
        const auto unhook = qScopeGuard([] { showLoadingHook() = nullptr; });
        s.nav.push(QStringLiteral("/settings"));
        s.nav.push(QStringLiteral("/settings/login"), {{QStringLiteral("playlist"), routeValue(playlist)}});

        int reported = 0;
        QObject::connect(&s.playlists, &LoadedPlaylists::playlistsChanged, &s.observer, [&] { ++reported; });
        EditLoginScreenState state(s.context());
        state.start();
        QVERIFY(!state.formShown());
        QCOMPARE(state.selectedRow(), Row::BackButton);
        state.firstFrameDrawn();
        QVERIFY(state.formShown());
        QCOMPARE(state.initialUsername(), QStringLiteral("olduser"));
        QCOMPARE(state.buttonLabel(), QStringLiteral("Update data"));

        press(s.keys, KeySlot::Up);
        QCOMPARE(state.selectedRow(), Row::BackButton);
        // Down opens the username field, which shows the stored username.
        press(s.keys, KeySlot::Down);
        QCOMPARE(state.selectedRow(), Row::Username);
        QTRY_VERIFY(state.textEntryActive());
        QCOMPARE(state.initialUsername(), QStringLiteral("olduser"));
        press(s.keys, KeySlot::Down);
        press(s.keys, KeySlot::Down);
        QCOMPARE(state.selectedRow(), Row::Button);
        press(s.keys, KeySlot::Down);   // nothing below the button
        QCOMPARE(state.selectedRow(), Row::Button);

        state.credentialsChanged(QVariant(), QStringLiteral("newpass"));
        press(s.keys, KeySlot::Select);
        QTRY_COMPARE_WITH_TIMEOUT(s.nav.depth(), 1, 10000);
        QCOMPARE(playlist->account.list_id, QStringLiteral("id"));
        QCOMPARE(playlist->account.username, QStringLiteral("olduser"));
        QCOMPARE(playlist->account.password, QStringLiteral("newpass"));
        QCOMPARE(reported, 1);
        QTRY_VERIFY_WITH_TIMEOUT(loadingShown && !loading, 10000);   // before the store goes
    }

    void editScreenWithoutPlaylistCloses()
    {
        Screen s;
        s.nav.push(QStringLiteral("/settings"));
        s.nav.push(QStringLiteral("/settings/login"), {{QStringLiteral("other"), 1}});
        EditLoginScreenState state(s.context());
        state.firstFrameDrawn();
        QCOMPARE(s.nav.depth(), 1);
    }
};

TARNOVELLE_TEST(LoginScreensTest)
#include "tst_login_screens.moc"
