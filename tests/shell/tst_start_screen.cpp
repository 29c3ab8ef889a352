/*
 * Checks the state object behind the start screen: which route it chooses, which playlist brands
 * it, how it announces a newer version, which accounts it refreshes and how the intro ends in
 * navigation. Most tests fill the process-wide settings or the fixture's playlist list, build a
 * fresh state over them, call one step directly and read the result from the state or from
 * singletons such as the theme and the message bar. Coroutine steps are driven to their end with
 * QCoro::waitFor. Only the last test runs the timed sequence with a navigator, so the others see
 * the chosen route as pending and not as a page.
 */
#include "support/catalogue_fixture.h"
#include "support/fake_catalog_store.h"
#include "support/global_state.h"
#include "support/screen_harness.h"
#include "support/temp_store.h"
#include "support/test_registry.h"

#include "catalog/loaded_playlists.h"
#include "catalog/settings.h"
#include "shell/message_bar.h"
#include "shell/navigator.h"
#include "shell/start_screen_state.h"
#include "shell/url_opener.h"
#include "views/theme_state.h"

#include <QCoroTask>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

using namespace tarnovelle;

namespace {

// The status is set before initPlaylist takes the account, so the playlist starts out with it.
PlaylistPtr playlist(const QString &id, AccountStatus status = AccountStatus::OK)
{
    Account account = initAccount(id);
    account.status = status;
    return initPlaylist(account);
}

} // namespace

class StartScreenTest : public QObject {
    Q_OBJECT
    LoadedPlaylists m_playlists;
    testsupport::UnopenedStore m_store;
    // A screen alone: no navigator, the test's playlists and a store never opened.
    ScreenContext context(CatalogStore *store = nullptr)
    {
        // Only pointers go into the context, so a store passed in has to outlive the state built
        // on it.
        return ScreenContext{.playlists = &m_playlists, .store = store ? store : &m_store};
    }
private Q_SLOTS:
    // Qt Test calls this before each test function and each data row. One fixture object serves
    // them all, so playlists left in m_playlists by one test would otherwise reach the next.
    void init()
    {
        testsupport::resetGlobalState();
        m_playlists.clear();
    }

    // lastMode is a QVariant so that an invalid one can stand for "nothing recorded", which an
    // empty string could not express.
    void startRoute_data()
    {
        QTest::addColumn<bool>("hasPlaylists");
        QTest::addColumn<QVariant>("lastMode");
        QTest::addColumn<QString>("route");
        // Having no playlist outweighs the recorded mode: "/movie" is recorded here and the route
        // is still "/login".
        QTest::newRow("no playlist") << false << QVariant(QStringLiteral("/movie")) << "/login";
        QTest::newRow("none recorded") << true << QVariant() << "/channel";
        QTest::newRow("channel") << true << QVariant(QStringLiteral("/channel")) << "/channel";
        QTest::newRow("guide") << true << QVariant(QStringLiteral("/tv-guide")) << "/tv-guide";
        QTest::newRow("movie") << true << QVariant(QStringLiteral("/movie")) << "/movie";
        QTest::newRow("series") << true << QVariant(QStringLiteral("/series")) << "/series";
        QTest::newRow("settings") << true << QVariant(QStringLiteral("/settings")) << "/settings";
        // The match is case-sensitive: "/Movie" is not "/movie", and a recorded mode that matches
        // none leads to "/settings", while no record at all leads to "/channel".
        QTest::newRow("unlisted") << true << QVariant(QStringLiteral("/Movie")) << "/settings";
    }
    void startRoute()
    {
        QFETCH(bool, hasPlaylists);
        QFETCH(QVariant, lastMode);
        QFETCH(QString, route);
        globalSettings().lastModeOpened =
            lastMode.isValid() ? std::optional<QString>(lastMode.toString()) : std::nullopt;
        StartScreenState state(context(), {});
        std::vector<PlaylistPtr> list;
        if (hasPlaylists)
            list.push_back(playlist(QStringLiteral("a")));
        state.chooseStartRoute(list);
        QCOMPARE(state.pendingRoute(), route);
    }

    // The blocks share the theme singleton, the settings and playlist b, so their order matters:
    // each one starts from the accent and the changes that the one before left behind.
    void brandPlaylistAndAccent()
    {
        PlaylistPtr a = playlist(QStringLiteral("a"));
        PlaylistPtr b = playlist(QStringLiteral("b"));
        b->account.color = QStringLiteral("#00ff00");
        b->account.message = QStringLiteral("Hello");
        b->account.allowCustomization = true;
        m_playlists.replace({a, b});

        {   // nothing recorded: the first playlist brands, the accent stays
            // Blue is neither b's colour nor the default accent, so finding it again shows that
            // the accent was not touched.
            AppTheme::instance().setAccentColour(QStringLiteral("#0000ff"));
            StartScreenState state(context(), {});
            state.initStartScreen();
            QCOMPARE(state.brandPlaylist(), a);
            QCOMPARE(AppTheme::instance().accentColour(), QColor(QStringLiteral("#0000ff")));
            QCOMPARE(state.tagline(), StartScreenState::fixedTagline);
        }
        {   // the recorded playlist brands with its colour and message
            globalSettings().lastPlaylistOpened = QStringLiteral("b");
            StartScreenState state(context(), {});
            state.initStartScreen();
            QCOMPARE(state.brandPlaylist(), b);
            QCOMPARE(AppTheme::instance().accentColour(), QColor(QStringLiteral("#00ff00")));
            QCOMPARE(state.tagline(), QStringLiteral("Hello"));
            // Changed after initStartScreen and read through the same state: the tagline is worked
            // out from the account at each call, and the message counts only while customization
            // is allowed.
            b->account.allowCustomization = false;
            QCOMPARE(state.tagline(), StartScreenState::fixedTagline);
        }
        {   // a recorded playlist that no longer exists: no brand, the default accent again
            // An id that matches nothing differs from no id at all: the first playlist does not
            // step in. The accent is still b's green from the block above, so the default colour
            // here proves a reset.
            globalSettings().lastPlaylistOpened = QStringLiteral("gone");
            StartScreenState state(context(), {});
            state.initStartScreen();
            QVERIFY(!state.brandPlaylist());
            QCOMPARE(AppTheme::instance().accentColour(), QColor(QStringLiteral("#d8313d")));
            QCOMPARE(state.logo(), QUrl(QStringLiteral("qrc:/Tarnovelle/Shell/assets/images/logo.png")));
        }
    }

    // The archive is announced as downloading only once the desktop's opener has it; without one
    // that starts (xdg-open missing, or not runnable) the message gives its address.
    void updateCheck_data()
    {
        QTest::addColumn<QVariant>("body");
        QTest::addColumn<QString>("opener");
        QTest::addColumn<QString>("message");
        const QString archive = QStringLiteral("https://updates.invalid/tarnovelle/tarnovelle_player_mac.zip");
        const QString unopened =
            "New version found, but the desktop could not open its download. Download it from " + archive;
        QTest::newRow("same version") << QVariant(QStringLiteral("1.0.0")) << "starts" << "";
        // A version text may end in a line break, which must not count as a difference: "1.0.0\n"
        // equals the running "1.0.0".
        QTest::newRow("same with line break") << QVariant(QStringLiteral("1.0.0\n")) << "starts" << "";
        QTest::newRow("newer") << QVariant(QStringLiteral("1.1.0\n")) << "starts"
                               << "New version found. Downloading update...";
        QTest::newRow("newer, no opener") << QVariant(QStringLiteral("1.1.0\n")) << "missing" << unopened;
        QTest::newRow("newer, opener not runnable") << QVariant(QStringLiteral("1.1.0\n")) << "not runnable" << unopened;
        // An invalid body makes fetchText return nullopt, and a failed fetch stays silent.
        QTest::newRow("no answer") << QVariant() << "starts" << "";
    }
    // Runs one check against a faked version fetch, with either a recording opener or the real one
    // under a replaced PATH, then looks at the message bar and the recorded URLs.
    void updateCheck()
    {
        QFETCH(QVariant, body);
        QFETCH(QString, opener);
        QFETCH(QString, message);
        QList<QUrl> opened;
        // "starts": an opener that records; otherwise the desktop's own, looked for on a search
        // path that holds no xdg-open, or one that cannot be run.
        QTemporaryDir searchDir;
        const QByteArray searchPath = qgetenv("PATH");
        // A failing QCOMPARE or QVERIFY returns from the function at once, so PATH and the global
        // opener are restored by a guard and not at the end. The recording opener refers to the
        // local list of URLs and must not stay installed after it.
        const auto restorePath = qScopeGuard([&] {
            qputenv("PATH", searchPath);
            urlOpener() = &openWithSystemOpener;
        });
        if (opener == QLatin1String("starts")) {
            urlOpener() = [&](const QUrl &url) {
                opened << url;
                return true;
            };
        } else {
            urlOpener() = &openWithSystemOpener;
            // The temporary directory becomes the whole search path, so an xdg-open installed on
            // the machine running the test cannot be found.
            qputenv("PATH", searchDir.path().toUtf8());
            if (opener == QLatin1String("not runnable")) {
                QFile file(searchDir.filePath(QStringLiteral("xdg-open")));
                QVERIFY(file.open(QIODevice::WriteOnly));
                // No execute permission is set on the file, which is what makes it found but not
                // runnable. It is closed, and so written out, at the end of this block.
                file.write("#!/bin/sh\n");
            }
        }
        // The message bar is shared by the whole process; a message still on show would upset the
        // checks of shown() below.
        MessageBar::instance().dismiss();
        QStringList asked;
        StartScreenServices services;
        services.updateEndpoint = QStringLiteral("https://updates.invalid/tarnovelle");
        services.appVersion = QStringLiteral("1.0.0");
        // The URL is taken by value because a coroutine's frame may outlive a caller's argument.
        // The captured locals last long enough, as waitFor below runs the task to its end.
        services.fetchText = [&](QString url) -> QCoro::Task<std::optional<QString>> {
            asked << url;
            if (body.isValid())
                co_return body.toString();
            co_return std::nullopt;
        };
        StartScreenState state(context(), services);
        QCoro::waitFor(state.checkForUpdate());
        // One request is expected in every row, to the endpoint with "/version.txt" appended.
        QCOMPARE(asked, QStringList{QStringLiteral("https://updates.invalid/tarnovelle/version.txt")});
        if (!message.isEmpty()) {
            // The message follows after a pause, so it is polled for and not expected as soon as
            // the check ends.
            QTRY_VERIFY(MessageBar::instance().shown());
            QCOMPARE(MessageBar::instance().text(), message);
            if (opener == QLatin1String("starts"))
                QTRY_COMPARE(opened, QList<QUrl>{QUrl(QStringLiteral("https://updates.invalid/tarnovelle/tarnovelle_player_mac.zip"))});
        } else {
            QTest::qWait(300);   // does not happen: past the announcement's pause, nothing is opened
            QVERIFY(opened.isEmpty());
            QVERIFY(!MessageBar::instance().shown());
        }
    }

    // A working fetchText is supplied and only the endpoint is left unset, so the absence of a
    // request can be put down to the endpoint.
    void noEndpointNoCheck()
    {
        bool asked = false;
        StartScreenServices services;
        services.fetchText = [&](QString) -> QCoro::Task<std::optional<QString>> {
            asked = true;
            co_return std::nullopt;
        };
        StartScreenState state(context(), services);
        QCoro::waitFor(state.checkForUpdate());
        QVERIFY(!asked);
    }

    void startChecksRefreshOnlyActivePlaylists()
    {
        // Both accounts are the loopback panel's; each signs in with its list id as its name.
        testsupport::PanelFixture fixture;
        testsupport::CatalogueFixture catalogue(fixture);
        // The id doubles as the username, which lets the panel's recorded requests be traced back
        // to the playlist that caused them.
        const auto served = [&fixture](const QString &id, AccountStatus status) {
            PlaylistPtr p = playlist(id, status);
            p->account.username = id;
            p->account.password = QStringLiteral("pw");
            p->account.dns = fixture.panel().baseUrl();
            p->account.tarnovelle = false;
            return p;
        };
        m_playlists.replace({served(QStringLiteral("ok"), AccountStatus::OK), served(QStringLiteral("x"), AccountStatus::EXPIRED)});
        int reported = 0;
        // Rebuilt tables: the start waits for the refresh before it chooses the route.
        testsupport::TempStore temp;
        struct RebuiltStore : testsupport::FakeCatalogStore {
            using FakeCatalogStore::FakeCatalogStore;
            bool tablesWereRebuilt() const override { return true; }
        } rebuilt(temp.store());
        StartScreenState state(context(&rebuilt), {});
        // Keeps the list size seen at the latest change signal; it stays 0 if the refresh never
        // reports.
        QObject::connect(&m_playlists, &LoadedPlaylists::playlistsChanged, &state,
                         [&] { reported = int(m_playlists.size()); });
        QCoro::waitFor(state.runStartChecks());
        QStringList refreshed;
        // Collects each username once, in order of first appearance, since one refresh may send
        // several requests. Requests without a JSON object as body are skipped; an object without
        // a username would add an empty name and fail the comparison below.
        for (const testsupport::RecordedRequest &request : fixture.panel().requests()) {
            if (!request.json.is_object())
                continue;
            const QString name = QString::fromStdString(request.json.value("username", std::string()));
            if (!refreshed.contains(name))
                refreshed << name;
        }
        QCOMPARE(refreshed, QStringList{QStringLiteral("ok")});
        // The expired playlist is not refreshed but is still in the list when the change is
        // reported, so the size is 2 and not 1.
        QCOMPARE(reported, 2);
        QCOMPARE(state.pendingRoute(), QStringLiteral("/channel"));
    }

    // The root page is pushed first so that there is something for the start to replace. With no
    // playlists loaded the route at the end is "/login".
    void introStepsThenNavigation()
    {
        testsupport::ScreenHarness h;
        h.store = &m_store;
        Navigator &nav = h.navigator;
        nav.push(QStringLiteral("/"));
        StartScreenState state(h.context(), {});
        state.start();
        QTRY_VERIFY_WITH_TIMEOUT(state.stepShown().at(StartScreenState::stepCount - 1), 3000);
        // Compared right after the last step shows, with no wait between: the steps must be
        // complete before the page changes.
        QCOMPARE(nav.currentPage()->routeName(), QStringLiteral("/"));
        QTRY_COMPARE_WITH_TIMEOUT(nav.currentPage()->routeName(), QStringLiteral("/login"), 4000);
        // A depth of 1 means that the login page took the place of "/", so Back cannot return to
        // the intro.
        QCOMPARE(nav.depth(), 1);
    }
};

// The moc include after the registration is needed because the Q_OBJECT class is defined in a
// source file and not in a header.
TARNOVELLE_TEST(StartScreenTest)
#include "tst_start_screen.moc"
