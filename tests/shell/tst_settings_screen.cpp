/*
 * Drives the settings page through its state objects, without a window: the tests tap rows or send
 * keys, then read back columns, menus, dialogs and store calls. A Fixture opens the page on a
 * navigator over the given playlists. Columns 0, 1 and 2 hold sections, entries and actions, and a
 * tap in one fills the next. Dialogs are caught by a HookRecorder and option menus are read from
 * one shared controller, so global state is reset before each test. Where work ends on a timer or
 * in a coroutine, the tests wait for its result.
 */
#include "support/catalogue_fixture.h"
#include "support/fake_catalog_store.h"
#include "support/global_state.h"
#include "support/await_task.h"
#include "support/hook_recorder.h"
#include "support/temp_store.h"
#include "support/test_registry.h"

#include "catalog/catalog_store_writes.h"
#include "shell/root_app_state.h"
#include "shell/route_arguments.h"
#include "shell/settings_screens.h"
#include "views/option_menu_controller.h"
#include "views/theme_state.h"

#include <QAbstractItemModelTester>
#include <QCoroTimer>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

using namespace tarnovelle;

namespace {

// The username comes from the id ("a" gives "user-a") and so differs from the playlist name. That
// lets a test tell which of the two a text shows.
PlaylistPtr playlist(const QString &id, std::optional<QString> name = std::nullopt)
{
    Account account = initAccount(id);
    account.username = "user-" + id;
    account.playlistName = name;
    account.status = AccountStatus::OK;
    PlaylistPtr p = initPlaylist(account);
    p->channelCount = 3;
    p->movieCount = 2;
    return p;
}

QStringList titles(const SettingsPanelState &column)
{
    QStringList list;
    const SettingsRowsModel &rows = column.rows();
    for (int i = 0; i < rows.rowCount(); ++i)
        list << rows.data(rows.index(i), SettingsRowsModel::TitleRole).toString();
    return list;
}

// A root with the settings screens registered and the settings page open.
struct Fixture {
    // `store`: the one the screens are handed; by default one never opened.
    explicit Fixture(std::vector<PlaylistPtr> list, SettingsServices services = {}, CatalogStore *store = nullptr)
        : root(store ? *store : unopened, StartupServices{})
    {
        // The playlists are in place before the page opens, so its first tree already has their
        // rows.
        root.playlists().replace(list);
        registerSettingsScreens(root, std::move(services));
        root.navigator()->push("/channel");
        // Takes the place of "/channel", which leaves settings as the only page. The option menu
        // test counts on this depth of 1.
        root.navigator()->popAndPush("/settings");
    }
    // Looks the screen up afresh on each call, because some options rebuild the page and an older
    // reference then names the wrong screen. Call it only while settings is on top: for another
    // page's screen the cast gives null, which is dereferenced here.
    SettingsScreenState &screen() { return *qobject_cast<SettingsScreenState *>(root.navigator()->currentPage()->screen()); }
    // Waits until the key has been dealt with, so a test can check the state on its next line. A
    // step above 1 stands for a key held down.
    bool press(KeySlot slot, int step = 1) { return QCoro::waitFor(root.pageKeys()->send(slot, step)); }
    BackAnswer back() { return QCoro::waitFor(root.pageKeys()->back()); }
    QString top() const { return const_cast<RootAppState &>(root).navigator()->currentPage()->routeName(); }

    // Declared before `root`, which is built with it, so that it is also destroyed after `root`.
    testsupport::UnopenedStore unopened;
    RootAppState root;
};

// One instance serves the whole process, so a menu left open by one step is still open for the
// next.
OptionMenuController &menu() { return OptionMenuController::instance(); }

} // namespace

class SettingsScreenTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { testsupport::resetGlobalState(); }

    void columnRowsModel()
    {
        SettingsPanelState column;
        // Checks the model's own signals and indexes on each change below, and reports a broken
        // one as a test failure.
        QAbstractItemModelTester tester(column.rows(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        // Builds a node whose children are titled "General 0", "General 1" and so on. Only the
        // first child gets an icon, so both the set and the unset icon role can be read.
        auto node = [](QString title, int children) {
            auto n = std::make_shared<SettingsNode>();
            n->title = title;
            for (int i = 0; i < children; ++i) {
                auto child = std::make_shared<SettingsNode>();
                child->title = QStringLiteral("%1 %2").arg(title).arg(i);
                if (i == 0)
                    child->icon = 0xe8b8;
                n->children.push_back(child);
            }
            return SettingsNodePtr(n);
        };
        QSignalSpy highlight(&column, &SettingsPanelState::highlightedRowChanged);
        column.setNode(node("General", 3));
        QCOMPARE(column.rows()->rowCount(), 3);
        QCOMPARE(column.rows()->data(column.rows()->index(0), SettingsRowsModel::IconRole), QVariant(uint(0xe8b8)));
        QVERIFY(!column.rows()->data(column.rows()->index(1), SettingsRowsModel::IconRole).isValid());
        // Filling the column sent no highlight signal, so the first one counted belongs to this
        // move.
        column.moveDown(1);
        QCOMPARE(highlight.size(), 1);
        // A node without children leaves no row to highlight: the highlight falls back to -1, and
        // that counts as the second change.
        column.setNode(node("Subtitle", 0));
        QCOMPARE(column.rows()->rowCount(), 0);
        QCOMPARE(column.highlightedRow(), -1);
        QCOMPARE(highlight.size(), 2);
        column.setNode(nullptr);
        QVERIFY(!column.present());
    }

    // The settings show no video: the page switches the screen wake lock off when it starts and
    // again when a page above it closes.
    void switchesTheWakeLockOffAtStartAndWhenUncovered()
    {
        QList<bool> calls;
        SettingsServices services;
        services.setWakeLock = [&calls](bool on) { calls << on; };
        Fixture f({playlist("a")}, services);
        QCOMPARE(calls, QList<bool>{false});
        f.root.navigator()->push(QStringLiteral("/channel"));
        f.root.navigator()->pop();
        QCOMPARE(f.top(), QStringLiteral("/settings"));
        // The whole list is compared, so one call too many fails just as one too few does.
        QCOMPARE(calls, (QList<bool>{false, false}));
    }

    void treeAndColumns()
    {
        {
            // With no playlists the section still offers the row that adds one.
            Fixture f({});
            f.screen().tapRow(0, 0);
            QCOMPARE(titles(*f.screen().entriesColumn()), QStringList{"Add a new playlist"});
        }
        // The first two have no name and are shown by number, counted from 0. The third shows its
        // name instead.
        Fixture f({playlist("a"), playlist("b"), playlist("c", "Named")});
        SettingsScreenState &s = f.screen();
        QCOMPARE(titles(*s.sectionsColumn()), (QStringList{"Playlists", "General", "Subtitle"}));
        QVERIFY(!s.entriesColumn()->present());
        s.tapRow(0, 0);
        QCOMPARE(titles(*s.entriesColumn()),
                 (QStringList{"Add a new playlist", "Playlist 0", "Playlist 1", "Named"}));
        // Row 0 is the add entry, so playlist n sits on row n + 1: row 3 is the third playlist.
        s.tapRow(1, 3);
        QCOMPARE(titles(*s.actionsColumn()),
                 (QStringList{"Refresh playlist", "Change username & password", "Manage categories",
                              "Clear favorites", "Clear 'continue to watch'", "Delete playlist"}));
        QCOMPARE(s.entriesColumn()->highlightedRow(), 3);
        // Another section closes the actions and clears the entries' highlighted and opened rows.
        // Otherwise row 3 of the playlists would stay marked in the list of General options.
        s.tapRow(0, 1);
        QVERIFY(!s.actionsColumn()->present());
        QCOMPARE(titles(*s.entriesColumn()).first(), QString("Text size scaling"));
        QCOMPARE(s.entriesColumn()->highlightedRow(), -1);
        QCOMPARE(s.entriesColumn()->openedRow(), -1);

        // The actions that open pages push them over the settings page.
        s.tapRow(0, 0);
        s.tapRow(1, 0);
        QCOMPARE(f.top(), QString("/login"));
        QCOMPARE(f.root.navigator()->currentPage()->arguments().value("already_logged"), QVariant(true));
        f.root.navigator()->pop();
        // The section is not tapped again: the page kept its entries column open while the sign-in
        // page covered it.
        SettingsScreenState &again = f.screen();
        again.tapRow(1, 1);
        // Row 2 of the actions is "Manage categories". The page receives the playlist object
        // itself, here the first one, which sits on row 1 of the entries.
        again.tapRow(2, 2);
        QCOMPARE(f.top(), QString("/settings/categories"));
        QCOMPARE(routeArgument<PlaylistPtr>(f.root.navigator()->currentPage()->arguments(), "playlist").value(),
                 f.root.playlists()[0]);
    }

    void infoLines_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QStringList>("lines");
        const QString update = "Last update: 2026-03-04 05:06:07";
        const QString expires = "Expires: 2027-01-02 03:04:05";
        // A count of zero is still listed, as "Movies: 0" shows.
        QTest::newRow("OK") << int(AccountStatus::OK)
                            << QStringList{"Channels: 12", "Movies: 0", "TV Series: 7", update, expires};
        // An account that was not found loses its counts and its expiry line. Only the time of the
        // last update and the message remain.
        QTest::newRow("NOT_FOUND") << int(AccountStatus::NOT_FOUND)
                                   << QStringList{update, "Account NOT found. Check username and password."};
        QTest::newRow("EXPIRED") << int(AccountStatus::EXPIRED) << QStringList{update, expires, "Account expired"};
        // A disabled account shows the two dates without counts, and gets no message of its own.
        QTest::newRow("DISABLED") << int(AccountStatus::DISABLED) << QStringList{update, expires};
    }
    void infoLines()
    {
        QFETCH(int, status);
        QFETCH(QStringList, lines);
        PlaylistPtr p = playlist("a");
        p->account.status = AccountStatus(status);
        p->channelCount = 12;
        p->movieCount = 0;
        p->seriesCount = 7;
        // The 890 ms must be cut off, not rounded up: the line ends in 05:06:07.
        p->account.lastUpdate = QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7, 890));
        p->account.expiry = QDateTime(QDate(2027, 1, 2), QTime(3, 4, 5));
        QCOMPARE(playlistInfoLines(*p), lines);
        // An account without an expiry keeps the line, with a dash in place of the date. A
        // NOT_FOUND account has no such line to check.
        p->account.expiry.reset();
        if (AccountStatus(status) != AccountStatus::NOT_FOUND)
            QVERIFY(playlistInfoLines(*p).contains("Expires: -"));
    }

    void optionMenus_data()
    {
        QTest::addColumn<int>("entry");        // row of the section
        QTest::addColumn<int>("section");      // 1 General, 2 Subtitle
        QTest::addColumn<QString>("title");
        QTest::addColumn<QStringList>("labels");
        QTest::addColumn<int>("selected");
        QTest::addColumn<int>("choice");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QVariant>("saved");
        QTest::addColumn<bool>("reopens");
        // Steps of 10 from 80, so index 2 is 100% and index 4 is 120%. The last entry, "Back",
        // stands for no value.
        const QStringList sizes = {"80%", "90%", "100%", "110%", "120%", "130%", "140%", "150%", "Back"};
        QTest::newRow("text size") << 0 << 1 << "Text size scaling" << sizes << 2 << 4 << "textSizeScale"
                                   << QVariant(120) << true;
        // Picks the value already set: the saved number stays at 100 and the screen is not
        // rebuilt.
        QTest::newRow("text size unchanged") << 0 << 1 << "Text size scaling" << sizes << 2 << 2 << "textSizeScale"
                                             << QVariant(100) << false;
        QTest::newRow("channel numbers") << 1 << 1 << "Show channel numbers" << QStringList{"Yes", "No", "Back"} << 0
                                         << 1 << "showChannelsNumber" << QVariant(false) << false;
        QTest::newRow("titles") << 2 << 1 << "Show movies and tv series titles"
                                << QStringList{"Always", "When the cover is unavailable", "Back"} << 0 << 1
                                << "forceVodTitle" << QVariant(false) << false;
        // The field is true for 12 hours, so the 24 hour default is index 0 and choosing index 1
        // saves true.
        QTest::newRow("clock") << 3 << 1 << "Select clock format" << QStringList{"24 hours", "12 hours", "Back"} << 0
                               << 1 << "amPm" << QVariant(true) << false;
        QTest::newRow("subtitle size") << 0 << 2 << "Subtitle size scaling" << sizes << 2 << 0
                                       << "subtitleTextSizeScale" << QVariant(80) << true;
        // Steps of 20 from 0: the menu opens on index 3, which is 60%, and index 5 saves 100.
        QTest::newRow("subtitle opacity")
            << 1 << 2 << "Subtitle background opacity"
            << QStringList{"0%", "20%", "40%", "60%", "80%", "100%", "Back"} << 3 << 5 << "subtitleBackgroundOpacity"
            << QVariant(100) << true;
    }
    void optionMenus()
    {
        QFETCH(int, entry);
        QFETCH(int, section);
        QFETCH(QString, title);
        QFETCH(QStringList, labels);
        QFETCH(int, selected);
        QFETCH(int, choice);
        QFETCH(QString, field);
        QFETCH(QVariant, saved);
        QFETCH(bool, reopens);
        testsupport::TempStore store;
        saveSettings();
        Fixture f({});
        // Kept to compare addresses after the choice. Once the page has been rebuilt, this pointer
        // must not be followed.
        SettingsScreenState *before = &f.screen();
        before->tapRow(0, section);
        before->tapRow(1, entry);
        QVERIFY(menu().isOpen());
        QCOMPARE(menu().title(), title);
        QCOMPARE(menu().labels(), labels);
        QCOMPARE(menu().selectedIndex(), selected);
        menu().tapEntry(choice);
        // A changed percentage opens the page anew in place of the old one, so the screen differs
        // while the depth stays 1. The yes/no and clock choices keep the screen.
        QCOMPARE(&f.screen() != before, reopens);
        QCOMPARE(f.root.navigator()->depth(), 1);
        if (reopens)
            QVERIFY(!f.screen().entriesColumn()->present());
        // Puts the defaults back in memory before loading, so a changed value found below can only
        // have come from the store.
        globalSettings() = Settings{};
        loadStoredSettings();
        const auto json = settingsToJson(globalSettings());
        // Both sides are compared as text: the number 120 is dumped as "120" and a false flag as
        // "false", which is also what QVariant gives for them.
        QCOMPARE(QVariant(QString::fromStdString(json[field.toStdString()].dump())), QVariant(saved.toString()));
        // The theme holds a factor, not a percentage: 120 becomes 1.2.
        if (field == "textSizeScale")
            QCOMPARE(AppTheme::instance().textSizeFactor(), saved.toInt() / 100.0);
        // The theme is one shared instance, so the chosen size would otherwise carry over into
        // later tests.
        AppTheme::instance().setTextSizeScale(100);
    }

    void storedPercentOutsideTheList_data()
    {
        QTest::addColumn<int>("stored");
        QTest::addColumn<int>("selected");
        // A stored percentage that is not listed selects the nearest entry below it: 85 gives 80%
        // at index 0, and 145 gives 140% at index 6. Values under the list, such as 75 and 10,
        // take the first entry, and 200 takes the last, 150% at index 7.
        QTest::newRow("85") << 85 << 0;
        QTest::newRow("75") << 75 << 0;
        QTest::newRow("145") << 145 << 6;
        QTest::newRow("200") << 200 << 7;
        QTest::newRow("10") << 10 << 0;
    }
    void storedPercentOutsideTheList()
    {
        QFETCH(int, stored);
        QFETCH(int, selected);
        // Set before the page is built. The reset ahead of the next test takes it away again.
        globalSettings().textSizeScale = stored;
        Fixture f({});
        f.screen().chooseTextSize();
        QCOMPARE(menu().selectedIndex(), selected);
    }

    void deleting()
    {
        struct RecordingDelete : testsupport::FakeCatalogStore {
            using FakeCatalogStore::FakeCatalogStore;
            // Notes the id and finishes without suspending, so the checks after onConfirm() need
            // no waiting.
            QCoro::Task<void> deletePlaylistRows(DeletePlaylistRowsArgs args) override
            {
                forgotten << args.listId;
                co_return;
            }
            QStringList forgotten;
        };
        testsupport::UnopenedStore unopened;
        RecordingDelete store(unopened);
        testsupport::HookRecorder hooks;
        Fixture f({playlist("a", "First"), playlist("b", "Second")}, {}, &store);
        SettingsScreenState &s = f.screen();
        s.tapRow(0, 0);
        s.tapRow(1, 1);
        // Action row 5 is "Delete playlist", the last of the six.
        s.tapRow(2, 5);
        QCOMPARE(hooks.messages.size(), 1);
        // The question names the account's username, although the row shows the playlist as
        // "First".
        QCOMPARE(hooks.messages[0].title, std::optional<QString>("Do you want to delete user-a playlist?"));
        QVERIFY(hooks.messages[0].focusDismiss);
        // Running the callback stands for the user confirming: the recorder only keeps the
        // message.
        hooks.messages[0].onConfirm();
        QCOMPARE(store.forgotten, QStringList{"a"});
        QCOMPARE(f.root.playlists().size(), 1u);
        QCOMPARE(f.root.playlists()[0]->account.list_id, QString("b"));
        // "Second" has moved up to row 1 and the actions are closed, so the same two taps below
        // now reach playlist b.
        QCOMPARE(titles(*s.entriesColumn()), (QStringList{"Add a new playlist", "Second"}));
        QVERIFY(!s.actionsColumn()->present());
        QCOMPARE(f.top(), QString("/settings"));

        s.tapRow(1, 1);
        s.tapRow(2, 5);
        // With the last playlist gone, sign-in replaces the whole stack. `s` must not be used
        // after this, since its page has been closed.
        hooks.messages.last().onConfirm();
        QCOMPARE(f.top(), QString("/login"));
        QCOMPARE(f.root.navigator()->depth(), 1);
        QVERIFY(f.root.playlists().empty());
        QCOMPARE(store.forgotten, (QStringList{"a", "b"}));
    }

    void failedDeleteIsReported()
    {
        testsupport::HookRecorder hooks;
        struct FailingDelete : testsupport::FakeCatalogStore {
            using FakeCatalogStore::FakeCatalogStore;
            // As the store does: the failure arrives after a wait.
            QCoro::Task<void> deletePlaylistRows(DeletePlaylistRowsArgs) override
            {
                co_await QCoro::sleepFor(std::chrono::milliseconds(5));
                throw std::runtime_error("disk I/O error");
            }
        };
        testsupport::UnopenedStore unopened;
        FailingDelete store(unopened);
        Fixture f({playlist("a"), playlist("b")}, {}, &store);
        // The task is not awaited and the store fails only after its pause, so the message has to
        // be polled for.
        f.screen().deletePlaylist(f.root.playlists()[0]);
        QTRY_COMPARE(hooks.messages.size(), 1);
        QCOMPARE(hooks.messages[0].title, std::optional<QString>("The playlist could not be deleted"));
        // The message only informs: without a callback there is nothing to confirm.
        QVERIFY(!hooks.messages[0].onConfirm);
    }

    void clearing()
    {
        // Declared ahead of the store, which keeps references to both lists and must not outlive
        // them.
        QList<std::pair<QString, bool>> favouriteWrites;
        QList<QString> progressWrites;
        struct RecordingStore : testsupport::FakeCatalogStore {
            RecordingStore(CatalogStore &real, QList<std::pair<QString, bool>> &favourites, QList<QString> &progress)
                : FakeCatalogStore(real), favourites(favourites), progress(progress)
            {
            }
            QCoro::Task<void> updateFavoriteFlag(UpdateFavoriteFlagArgs a) override
            {
                // The second value is false only when the flag is off and no stream is named,
                // which is how a whole type is cleared at once. A write for a single stream would
                // show up as true.
                favourites << std::pair(QString(tableWord(a.type)), a.flag || a.streamId.has_value());
                co_return;
            }
            QCoro::Task<void> updateContinueWatching(UpdateContinueWatchingArgs a) override
            {
                progress << QString(tableWord(a.type));
                co_return;
            }
            QList<std::pair<QString, bool>> &favourites;
            QList<QString> &progress;
        };
        testsupport::UnopenedStore unopened;
        RecordingStore store(unopened, favouriteWrites, progressWrites);
        PlaylistPtr p = playlist("a");
        // An engaged but empty optional means loaded with nothing in it, which differs from not
        // loaded. The store is still asked to clear this type.
        p->channels.emplace();
        p->channelCategories.emplace();   // loaded, empty
        auto movie = std::make_shared<Movie>();
        movie->favorite = true;
        movie->continueToWatch = 0.5;
        p->movies = std::vector<MoviePtr>{movie};
        // Both special categories start at 1, so each clearing can be seen to zero its own counter
        // and leave the other.
        auto favourites = std::make_shared<Category>();
        favourites->category_id = kFavouritesCategoryId;
        favourites->counter = 1;
        auto watching = std::make_shared<Category>();
        watching->category_id = kContinueWatchingCategoryId;
        watching->counter = 1;
        p->movieCategories = CategoryList{favourites, watching};
        auto series = std::make_shared<Series>();
        series->favorite = true;
        series->lastSeasonWatched = 2;
        series->lastEpisodeWatched = 5;
        series->continueToWatch = 0.3;
        p->series = std::vector<SeriesPtr>{series};
        p->preferences.m.fs = {1, 2};
        p->preferences.s.cw.set(9, RecordMap::object());
        int saves = 0;
        // Counts the notifications: dropping two entries together must lead to one save, not two.
        p->preferences.m.onChanged = [&]() -> QCoro::Task<void> {
            ++saves;
            co_return;
        };
        testsupport::HookRecorder hooks;
        Fixture f({p}, {}, &store);
        f.screen().clearFavourites(p);
        // The objects in memory are already changed when the call returns, whereas the store
        // writes below are waited for.
        QVERIFY(!movie->favorite && !series->favorite);
        QCOMPARE(favourites->counter, 0);
        QCOMPARE(watching->counter, 1);
        QVERIFY(p->preferences.m.fs.empty());
        // Three writes, one for each of channels, movies and series, though no channel was a
        // favourite.
        QTRY_COMPARE(favouriteWrites.size(), 3);
        QCOMPARE(favouriteWrites[0], std::pair(QString("channels"), false));
        QCOMPARE(saves, 1);

        f.screen().clearContinueWatching(p);
        QCOMPARE(movie->continueToWatch, 0.0);
        // -1 stands for no season or episode watched. The fraction on the movie goes back to 0
        // instead.
        QCOMPARE(series->lastSeasonWatched, -1);
        QCOMPARE(series->lastEpisodeWatched, -1);
        QCOMPARE(watching->counter, 0);
        QVERIFY(p->preferences.s.cw.empty());
        // Channels have no watching progress to clear, so only two writes come, movies first.
        QTRY_COMPARE(progressWrites, (QStringList{"vods", "series"}));
    }

    // The playlist's refresh downloads it again from the loopback panel.
    void refreshing()
    {
        testsupport::PanelFixture panel;
        testsupport::CatalogueFixture catalogue(panel);
        // Nine movies against one channel and one series, so the count in the information line
        // cannot be mistaken for another type's.
        catalogue.setCatalogue(testsupport::generatedCatalogue(
            testsupport::PanelCatalogGenerator({.channels = 1, .movies = 9, .series = 1, .categoriesPerType = 1})));
        panel.acceptSignIn();
        testsupport::TempStore temp;
        // Fails the item writes while `failWrites` is set.
        struct FailingStore : testsupport::FakeCatalogStore {
            using FakeCatalogStore::FakeCatalogStore;
            bool failWrites = false;
            QCoro::Task<void> saveCatalogItems(SaveCatalogItemsArgs args) override
            {
                // This override is a plain function, not a coroutine: the exception leaves the
                // call itself, before there is a task to await. Otherwise the base's task is
                // handed on unchanged.
                if (failWrites)
                    throw std::runtime_error("disk full");
                return FakeCatalogStore::saveCatalogItems(std::move(args));
            }
        } store(temp.store());
        PlaylistPtr served = initPlaylist(panel.signedInAccount(QStringLiteral("a")));
        testsupport::HookRecorder hooks;
        Fixture f({served}, {}, &store);
        std::vector<std::vector<PlaylistPtr>> reported;
        // Another screen listening to the loaded playlists is told of the report.
        SettingsScreenState &s = f.screen();
        s.tapRow(0, 0);
        s.tapRow(1, 1);
        s.tapRow(2, 0);
        QTRY_VERIFY(!s.sectionIndex());   // rebuilt: the columns close
        // Child 0 of the tree is the playlists section, and its child 1 is the first playlist,
        // after the add entry.
        QVERIFY(s.tree()->children[0]->children[1]->infoLines.contains("Movies: 9"));

        // An answer that cannot be read: the refresh fails, and the playlists are reported.
        testsupport::PanelCatalogue unreadable = catalogue.catalogue();
        // Only the movie list is spoilt in this copy. The other answers stay readable, so the
        // failure comes from that one part.
        unreadable.vodStreams = "not json";
        catalogue.setCatalogue(unreadable);
        // Connected after the successful refresh, so that one is not counted. As the later local,
        // `other` is destroyed before `reported`, which ends the connection while the list still
        // exists.
        QObject other;
        QObject::connect(&f.root.playlists(), &LoadedPlaylists::playlistsChanged, &other,
                         [&] { reported.push_back(f.root.playlists().list()); });
        testsupport::awaitTask(s.refreshPlaylistFromSettings(f.root.playlists()[0]));
        QCOMPARE(reported.size(), 1u);
        // The failed refresh has not dropped the playlist from the list.
        QCOMPARE(reported[0].size(), 1u);

        // A store that fails its writes: the refresh ends with the overlay gone, as reported.
        catalogue.setCatalogue(testsupport::generatedCatalogue(
            testsupport::PanelCatalogGenerator({.channels = 1, .movies = 9, .series = 1, .categoriesPerType = 1})));
        // The catalogue is readable again, so only the store's writes can make this refresh fail.
        store.failWrites = true;
        testsupport::awaitTask(s.refreshPlaylistFromSettings(f.root.playlists()[0]));
        QVERIFY(!hooks.overlayVisible());
        // The count runs on from the last check: one report for each of the two failed refreshes.
        QCOMPARE(reported.size(), 2u);
    }

    void keyboard()
    {
        testsupport::HookRecorder hooks;
        Fixture f({playlist("a", "Home")});
        SettingsScreenState &s = f.screen();
        // The first row has the keys from the start.
        QCOMPARE(s.focusedColumn(), 0);
        QCOMPARE(s.sectionsColumn()->highlightedRow(), 0);
        f.press(KeySlot::Down);
        QCOMPARE(s.sectionsColumn()->highlightedRow(), 1);
        f.press(KeySlot::Up);
        QCOMPARE(s.sectionsColumn()->highlightedRow(), 0);
        // Already on the first row: Up stops there and does not wrap to the last.
        f.press(KeySlot::Up);
        QCOMPARE(s.sectionsColumn()->highlightedRow(), 0);
        // Right opens the highlighted section's column and moves into it, as Enter does.
        f.press(KeySlot::Right);
        QCOMPARE(s.focusedColumn(), 1);
        QCOMPARE(s.entriesColumn()->highlightedRow(), 0);
        QCOMPARE(titles(*s.entriesColumn()).first(), QString("Add a new playlist"));
        f.press(KeySlot::Left);
        QCOMPARE(s.focusedColumn(), 0);
        f.press(KeySlot::Select);   // "Playlists" opens and the keys move on into it
        QCOMPARE(s.focusedColumn(), 1);
        QCOMPARE(s.entriesColumn()->highlightedRow(), 0);
        f.press(KeySlot::Down);
        // On a playlist's row, Right opens its actions and moves the keys into them.
        f.press(KeySlot::Right);
        QCOMPARE(s.focusedColumn(), 2);
        QCOMPARE(s.actionsColumn()->highlightedRow(), 0);
        // Five presses lead from row 0 to row 5, the last of the six actions.
        for (int i = 0; i < 5; ++i)
            f.press(KeySlot::Down);
        QCOMPARE(s.actionsColumn()->highlightedRow(), 5);
        // If a held key wrapped, it would run round the list without end, so only a single press
        // may do so.
        f.press(KeySlot::Down, 3);   // held: stays on the last row
        QCOMPARE(s.actionsColumn()->highlightedRow(), 5);
        f.press(KeySlot::Down);   // single press: wraps
        QCOMPARE(s.actionsColumn()->highlightedRow(), 0);
        f.press(KeySlot::Up);   // stops on the first row
        QCOMPARE(s.actionsColumn()->highlightedRow(), 0);
        for (int i = 0; i < 5; ++i)
            f.press(KeySlot::Down);
        f.press(KeySlot::Select);
        QCOMPARE(hooks.messages.size(), 1);
        QCOMPARE(hooks.messages[0].title, std::optional<QString>("Do you want to delete user-a playlist?"));

        // Back steps one column left while there is one, here from 2 to 1, and the page stays.
        // From column 0 the page lets itself be closed.
        QCOMPARE(f.back(), BackAnswer::Stay);
        QCOMPARE(s.focusedColumn(), 1);
        f.press(KeySlot::Left);
        QCOMPARE(s.focusedColumn(), 0);
        QCOMPARE(f.back(), BackAnswer::MayClose);

        // General options from the keys alone.
        f.press(KeySlot::Down);
        f.press(KeySlot::Right);
        QCOMPARE(titles(*s.entriesColumn()).first(), QString("Text size scaling"));
        f.press(KeySlot::Down);
        f.press(KeySlot::Select);
        QVERIFY(menu().isOpen());
        QCOMPARE(menu().title(), QString("Show channel numbers"));
        // The menu is shared, so it is closed before more keys are sent to the page.
        menu().close();

        // Left on the first column reaches the menu bar, whose items run with select.
        f.press(KeySlot::Left);
        // The first Left goes from the entries to the sections, the second from there to the menu
        // bar.
        f.press(KeySlot::Left);
        QCOMPARE(s.focusedColumn(), int(SettingsScreenState::menuBarFocus));
        QCOMPARE(s.sideMenu()->itemKeys(), (QStringList{"/channel", "/movie", "/tv-guide", "settings"}));
        // The cursor starts on the page's own item, the last of the four, so Right has nowhere
        // further to go.
        QCOMPARE(s.sideMenu()->cursor(), 3);
        f.press(KeySlot::Right);
        QCOMPARE(s.sideMenu()->cursor(), 3);
        f.press(KeySlot::Down);
        // Down leaves the bar for the first column, and the cursor goes back to -1, which marks no
        // item.
        QCOMPARE(s.focusedColumn(), 0);
        QCOMPARE(s.sideMenu()->cursor(), -1);
        // The first Left enters the bar at index 3 and the other three move to index 0,
        // "/channel", which Select then opens.
        for (int i = 0; i < 4; ++i)
            f.press(KeySlot::Left);
        f.press(KeySlot::Select);
        QCOMPARE(f.top(), QString("/channel"));
    }

    void keysReturnAfterAPageAbove()
    {
        Fixture f({playlist("a")});
        f.root.navigator()->push("/settings/login");
        // Stands for a page above that took the keys and let go of them. Settings must claim them
        // again when uncovered, or the Down below would reach no receiver.
        f.root.pageKeys()->setReceiver(nullptr);
        f.root.navigator()->pop();
        f.press(KeySlot::Down);   // from the first row, where the keys start
        QCOMPARE(f.screen().sectionsColumn()->highlightedRow(), 1);
    }

    void sideMenuRefreshAndFadeIn()
    {
        Fixture f({playlist("a")});
        SettingsScreenState &s = f.screen();
        // The page counts as shown only some time after its first frame is reported, hence the
        // wait below.
        QVERIFY(!s.shown());
        s.firstFrameDrawn();
        QTRY_VERIFY(s.shown());
        // When the menu's playlists come back, timed from the last refresh.
        QElapsedTimer sinceRefresh;
        QList<qint64> restored;
        QObject watcher;   // ends the connection before what it records
        // The signal also comes when the list is emptied, so only a change that leaves playlists
        // in it counts as a restore.
        connect(s.sideMenu(), &SideMenuState::entriesChanged, &watcher, [&] {
            if (!s.menuPlaylists().empty())
                restored << sinceRefresh.elapsed();
        });
        s.refreshSideMenu();
        QVERIFY(s.menuPlaylists().empty());
        // A second refresh while the first one's restore is pending; a busy machine may draw
        // the pause out past the restore, then the first refresh is made again.
        for (int attempt = 0;; ++attempt) {
            QTest::qWait(SettingsScreenState::menuRefreshMs / 2);   // the input: a pause shorter than the restore's
            // Still empty means the restore is pending, which is the state needed below. Otherwise
            // it has already fired, and another refresh starts a new one.
            if (s.menuPlaylists().empty())
                break;
            // Allows five repeats before the test gives up, so a very slow machine cannot keep it
            // looping.
            QVERIFY(attempt < 5);
            s.refreshSideMenu();
        }
        // Drops times noted by restores during the attempts above, which belong to earlier
        // refreshes.
        restored.clear();
        // Started before the refresh, so the measured time can only be longer than the real delay,
        // not shorter.
        sinceRefresh.start();
        s.refreshSideMenu();   // the pending restore starts over
        QVERIFY(s.menuPlaylists().empty());
        QTRY_COMPARE(s.menuPlaylists().size(), 1u);
        QCOMPARE(s.sideMenu()->playlists().size(), 1u);
        // A coarse timer may fire up to 5 % early, and the elapsed time is cut to whole milliseconds.
        QCOMPARE(restored.size(), 1);
        // If the first restore were still running, it would fire about half a delay early and miss
        // this bound. For a delay of 1000 ms the limit would be 1000 * 95 / 100 - 1 = 949.
        QVERIFY2(restored.front() >= SettingsScreenState::menuRefreshMs * 95 / 100 - 1, qPrintable(QString::number(restored.front())));
    }
};

TARNOVELLE_TEST(SettingsScreenTest)
#include "tst_settings_screen.moc"
