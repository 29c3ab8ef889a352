#include "browse_fixture.h"

#include "support/fake_catalog_store.h"
#include "support/global_state.h"
#include "support/recorded_wake_lock.h"
#include "support/route_flags.h"
#include "support/test_registry.h"

#include "catalog/playlist_preference_ops.h"
#include "shell/route_arguments.h"
#include "views/theme_state.h"
#include "vod/register_vod_screens.h"

#include <QCoroTimer>
#include <QSignalSpy>
#include <QTest>

using namespace tarnovelle;
using namespace vodtest;

Q_DECLARE_METATYPE(tarnovelle::CategoryPtr)

namespace {

// 6 columns at this width (a card slot is 180 wide).
constexpr double sixColumns = 1100;
constexpr double fiveColumns = 950;

CategoryPtr categoryWithId(const CatalogBrowseScreenState &s, qint64 id)
{
    for (const CategoryPtr &c : s.categories())
        if (c->category_id == id)
            return c;
    return nullptr;
}

// A category the viewer hid, in the preferences and in the store, as after a synchronisation.
void hideStoredCategory(CatalogStore &store, const PlaylistPtr &p, qint64 id)
{
    p->preferences.m.hc.push_back(id);
    testsupport::awaitTask(store.updateCategoryHidden({.listId = p->account.list_id, .type = ContentType::vods, .flag = true,
                                                 .categoryId = id}));
}

QString focus(const CatalogBrowseScreenState &s)
{
    return QStringLiteral("%1,%2").arg(s.focusColumn()).arg(s.focusRow());
}

// A store whose movie queries wait for the test to let them answer, to make loads overlap.
struct GatedStore : testsupport::FakeCatalogStore {
    using FakeCatalogStore::FakeCatalogStore;

    struct Pending {
        qint64 categoryId;
        bool released = false;
    };
    std::vector<std::shared_ptr<Pending>> pending;

    QCoro::Task<MovieRows> queryVodRows(ItemQuery query) override
    {
        auto wait = std::make_shared<Pending>(Pending{query.categoryId.value_or(0)});
        pending.push_back(wait);
        while (!wait->released) {
            QTimer timer;
            timer.setSingleShot(true);
            timer.start(2);
            co_await timer;
        }
        co_return co_await real().queryVodRows(std::move(query));
    }
    void release(qint64 categoryId)
    {
        for (auto &p : pending)
            if (p->categoryId == categoryId)
                p->released = true;
    }
    void releaseAll()
    {
        for (auto &p : pending)
            p->released = true;
    }
};

} // namespace

class CatalogBrowseTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { testsupport::resetGlobalState(); }

    // First start with two playlists, the first without movies: the second opens with its
    // first real category, and the record names it.
    void firstStartOpensFirstPlaylistWithMovies()
    {
        testsupport::TempStore store;
        BrowseFixture f(store.store(), {storedPlaylist(store.store(), "p1", {}), storedPlaylist(store.store(), "p2", {{"Action", 3}, {"Drama", 2}})});
        CatalogBrowseScreenState &s = f.open();
        QCOMPARE(s.playlist()->account.list_id, QString("p2"));
        QCOMPARE(s.selectedCategory()->category_name, QString("Action"));
        QCOMPARE(names(s.items()), (QStringList{"Action 01", "Action 02", "Action 03"}));
        QVERIFY(s.loaded());
        QTRY_VERIFY(s.shown());
        QVERIFY(globalSettings().movieLastOpened);
        QCOMPARE(globalSettings().movieLastOpened->list_id, QString("p2"));
        QCOMPARE(globalSettings().movieLastOpened->category, qint64(100));
        QCOMPARE(globalSettings().lastModeOpened, std::optional<QString>("/movie"));
        // The shown categories start with the pseudo-categories, All among them.
        QCOMPARE(s.categories().front()->category_id < 0, true);
        QVERIFY(categoryWithId(s, kAllCategoryId));
    }

    // Browsing shows no video: the page switches the screen wake lock off when it starts and
    // again when the page above it (a player left in full screen) closes.
    void switchesTheWakeLockOffAtStartAndWhenUncovered()
    {
        testsupport::TempStore store;
        testsupport::RecordedWakeLock wakeLock;
        BrowseFixture f(store.store(), {storedPlaylist(store.store(), "p1", {{"Action", 3}})});
        f.open();
        QCOMPARE(wakeLock.calls, QList<bool>{false});
        f.root.navigator()->push(QStringLiteral("/movie/play"));
        screenWakeLock().setEnabled(true);
        f.root.navigator()->pop();
        QCOMPARE(f.top(), QStringLiteral("/movie"));
        QCOMPARE(wakeLock.calls, (QList<bool>{false, true, false}));
    }

    // Which playlist and category open for a remembered record and for route arguments.
    void openingChoice_data()
    {
        QTest::addColumn<QString>("remembered");
        QTest::addColumn<qint64>("rememberedCategory");
        QTest::addColumn<QString>("argument");
        QTest::addColumn<QString>("playlist");
        QTest::addColumn<QString>("category");
        QTest::newRow("remembered second playlist, third category") << "p2" << qint64(102) << "" << "p2" << "Comedy";
        QTest::newRow("remembered playlist gone") << "gone" << qint64(102) << "" << "p1" << "Classics";
        QTest::newRow("remembered category no longer shown") << "p2" << qint64(555) << "" << "p2" << "Action";
        QTest::newRow("remembered All") << "p2" << kAllCategoryId << "" << "p2" << "All movies";
        QTest::newRow("argument wins over the record") << "p2" << qint64(102) << "p1" << "p1" << "Classics";
        QTest::newRow("argument of a playlist whose categories are hidden") << "" << qint64(0) << "p3" << "p1" << "Classics";
        QTest::newRow("argument of an unknown playlist") << "" << qint64(0) << "nope" << "p1" << "Classics";
    }
    void openingChoice()
    {
        QFETCH(QString, remembered);
        QFETCH(qint64, rememberedCategory);
        QFETCH(QString, argument);
        QFETCH(QString, playlist);
        QFETCH(QString, category);
        testsupport::TempStore store;
        PlaylistPtr p3 = storedPlaylist(store.store(), "p3", {{"Hidden", 4}});
        hideStoredCategory(store.store(), p3, 100);
        BrowseFixture f(store.store(), {storedPlaylist(store.store(), "p1", {{"Classics", 2}}),
                         storedPlaylist(store.store(), "p2", {{"Action", 3}, {"Drama", 2}, {"Comedy", 4}}), p3});
        if (!remembered.isEmpty())
            globalSettings().movieLastOpened = LastOpened{remembered, rememberedCategory, std::nullopt};
        QVariantMap arguments;
        if (!argument.isEmpty())
            arguments.insert("playlist_id", argument);
        CatalogBrowseScreenState &s = f.open("/movie", arguments);
        QCOMPARE(s.playlist()->account.list_id, playlist);
        QCOMPARE(s.selectedCategory()->category_name, category);
    }

    void noPlaylistWithMoviesLeavesForSettings()
    {
        testsupport::TempStore store;
        PlaylistPtr hidden = storedPlaylist(store.store(), "p1", {{"Only", 2}});
        hideStoredCategory(store.store(), hidden, 100);
        BrowseFixture f(store.store(), {storedPlaylist(store.store(), "p0", {}), hidden});
        f.root.navigator()->push("/movie");
        testsupport::awaitTask(f.screen().openFirst());
        QCOMPARE(f.top(), QString("/settings"));
    }

    // The same option twice flips the direction; another option is ascending again; a new
    // page starts from the playlist's stored item sort.
    void sortOrder()
    {
        testsupport::TempStore store;
        PlaylistPtr p = storedPlaylist(store.store(), "p1", {{"Mixed", 3}});
        p->preferences.m.ss = QStringLiteral("Rating");
        BrowseFixture f(store.store(), {p});
        CatalogBrowseScreenState &s = f.open();
        QCOMPARE(s.sortName(), QString("Rating"));
        testsupport::awaitTask(s.changeSortOrder("Title"));
        QCOMPARE(names(s.items()), (QStringList{"Mixed 01", "Mixed 02", "Mixed 03"}));
        QVERIFY(!s.descending());
        testsupport::awaitTask(s.changeSortOrder("Title"));
        QVERIFY(s.descending());
        QCOMPARE(names(s.items()), (QStringList{"Mixed 03", "Mixed 02", "Mixed 01"}));
        testsupport::awaitTask(s.changeSortOrder("Default"));
        QVERIFY(!s.descending());
        QCOMPARE(s.sortName(), QString("Default"));

        // The header's select: column 4 chooses "Default", again flips it; column 0 opens the
        // category picker.
        f.press(KeySlot::Up);
        QCOMPARE(focus(s), QString("0,-1"));
        f.pressTimes(KeySlot::Right, 6);
        QCOMPARE(focus(s), QString("4,-1"));
        f.press(KeySlot::Select);
        QTRY_VERIFY(s.descending());
        f.pressTimes(KeySlot::Left, 4);
        f.press(KeySlot::Select);
        QVERIFY(s.categoryPickerOpen());
        QCOMPARE(f.back(), BackAnswer::Stay);
        QVERIFY(!s.categoryPickerOpen());

        f.root.navigator()->pop();
        CatalogBrowseScreenState &again = f.open();
        QCOMPARE(again.sortName(), QString("Rating"));
        QVERIFY(!again.descending());
    }

    // Columns: the width divided by the slot, at least 1; more than 10 gives 10 for the rest
    // of the run, without measuring again.
    void columnCount()
    {
        QCOMPARE(CatalogBrowseScreenState::columnsForWidth(100, 200), 1);
        QCOMPARE(CatalogBrowseScreenState::columnsForWidth(0, 200), 1);
        QCOMPARE(CatalogBrowseScreenState::columnsForWidth(1280, 200), 7);
        testsupport::TempStore store;
        {
            BrowseFixture narrow(store.store(), {storedPlaylist(store.store(), "p1", {{"Action", 23}})}, 60);
            CatalogBrowseScreenState &s = narrow.open();
            QCOMPARE(s.columnCount(), 1);
            QCOMPARE(s.rowCount(), 23);
        }
        BrowseFixture wide(store.store(), {storedPlaylist(store.store(), "p2", {{"Action", 23}})}, 2400);
        CatalogBrowseScreenState &s = wide.open();
        QCOMPARE(s.columnCount(), 10);
        QCOMPARE(s.rowCount(), 3);
        QVERIFY(browseColumns().fixed);
        wide.pageWidth = 500;
        wide.root.navigator()->pop();
        QCOMPARE(wide.open().columnCount(), 10);
    }

    // A grid of 23 items with 5 columns: 5 rows, moves at the row ends and the last row.
    void gridKeys()
    {
        testsupport::TempStore store;
        BrowseFixture f(store.store(), {storedPlaylist(store.store(), "p1", {{"Action", 23}})},
                        fiveColumns);
        CatalogBrowseScreenState &s = f.open();
        QCOMPARE(s.columnCount(), 5);
        QCOMPARE(s.rowCount(), 5);
        QCOMPARE(focus(s), QString("0,0"));
        f.press(KeySlot::Right);
        QCOMPARE(s.selectedItem()->name, QString("Action 02"));
        f.pressTimes(KeySlot::Right, 3);
        QCOMPARE(focus(s), QString("4,0"));
        f.press(KeySlot::Right);   // the end of a full row: the next row's first card
        QCOMPARE(focus(s), QString("0,1"));
        QCOMPARE(s.selectedItem()->name, QString("Action 06"));
        f.pressTimes(KeySlot::Right, 4);
        f.pressTimes(KeySlot::Down, 2);
        QCOMPARE(focus(s), QString("4,3"));
        f.press(KeySlot::Down);    // the last row holds three items
        QCOMPARE(focus(s), QString("2,4"));
        QCOMPARE(s.selectedItem()->name, QString("Action 23"));
        f.press(KeySlot::Right);   // on the last item: nothing
        QCOMPARE(focus(s), QString("2,4"));
        f.press(KeySlot::Down);
        QCOMPARE(focus(s), QString("2,4"));
        f.pressTimes(KeySlot::Left, 2);
        QCOMPARE(focus(s), QString("0,4"));
        // Back and left on the first column reach the menu bar; down returns where the focus was.
        QCOMPARE(f.back(), BackAnswer::Stay);
        QCOMPARE(s.focusColumn(), -1);
        QVERIFY(f.press(KeySlot::Down));
        QCOMPARE(focus(s), QString("0,4"));
        QVERIFY(f.press(KeySlot::Left));
        QCOMPARE(s.focusColumn(), -1);
        QVERIFY(f.press(KeySlot::Down));
        QCOMPARE(focus(s), QString("0,4"));
        f.press(KeySlot::Right);
        QCOMPARE(f.back(), BackAnswer::Stay);  // any other column: to the side menu
        QCOMPARE(s.focusColumn(), -1);
        QVERIFY(f.press(KeySlot::Down));    // the side menu hands the focus back to that card
        QCOMPARE(focus(s), QString("1,4"));
        f.press(KeySlot::Left);

        // Select opens the details of the card under the focus.
        QCOMPARE(focus(s), QString("0,4"));
        f.press(KeySlot::Select);
        QCOMPARE(f.top(), QString("/movie/info"));
        const QVariantMap arguments = f.topArguments();
        QCOMPARE((*routeArgument<MoviePtr>(arguments, "stream"))->name, QString("Action 21"));
        QCOMPARE(*routeArgument<PlaylistPtr>(arguments, "playlist"), s.playlist());
        QCOMPARE(arguments.value("favorite").value<CategoryPtr>()->category_id, kFavouritesCategoryId);
        QCOMPARE(arguments.value("continueToWatch").value<CategoryPtr>()->category_id, kContinueWatchingCategoryId);
    }

    // The All view with 6 columns: a row of 4 items shows them all and no More card; a row
    // of 12 shows 5 cards and the More card, whose select opens the category.
    void allViewKeys()
    {
        testsupport::TempStore store;
        BrowseFixture f(store.store(), {storedPlaylist(store.store(), "p1", {{"Small", 4}, {"Big", 12}, {"Five", 5}})},
                        sixColumns);
        globalSettings().movieLastOpened = LastOpened{"p1", kAllCategoryId, std::nullopt};
        CatalogBrowseScreenState &s = f.open();
        QVERIFY(s.allView());
        QCOMPARE(s.columnCount(), 6);
        QCOMPARE(s.rows().size(), std::size_t(3));   // no favourites, nothing watched
        QCOMPARE(s.rows()[0].shown.size(), std::size_t(4));
        QVERIFY(!s.rows()[0].more);
        QCOMPARE(s.rows()[0].emptySlots, 2);
        QCOMPARE(s.rows()[1].shown.size(), std::size_t(5));   // 10 loaded of 12
        QVERIFY(s.rows()[1].more);
        QCOMPARE(s.rows()[1].emptySlots, 0);
        QCOMPARE(s.rows()[2].shown.size(), std::size_t(5));   // exactly columns - 1: no More card
        QVERIFY(!s.rows()[2].more);
        QCOMPARE(s.rows()[2].emptySlots, 1);

        f.press(KeySlot::Down);
        QCOMPARE(focus(s), QString("0,1"));
        f.pressTimes(KeySlot::Right, 8);
        QCOMPARE(focus(s), QString("5,1"));   // the More card
        QSignalSpy more(s.cardFocus(), &CardFocusStream::cardFocused);
        f.press(KeySlot::Up);                 // back to the last card of the short row
        QCOMPARE(focus(s), QString("3,0"));
        QCOMPARE(s.selectedItem()->name, QString("Small 04"));
        f.pressTimes(KeySlot::Right, 3);
        QCOMPARE(focus(s), QString("3,0"));
        f.press(KeySlot::Down);
        f.pressTimes(KeySlot::Right, 2);
        QCOMPARE(focus(s), QString("5,1"));
        QCOMPARE(more.last().at(1).toBool(), true);
        QCOMPARE(more.last().at(2).toDouble(), 101.0);
        f.press(KeySlot::Select);
        QTRY_COMPARE(s.selectedCategory()->category_name, QString("Big"));
        QCOMPARE(focus(s), QString("0,0"));
        QCOMPARE(s.items().size(), std::size_t(12));
        QCOMPARE(s.selectedItem()->name, QString("Big 01"));
    }

    // The side menu takes the focus from the header's first column and from back; its keys
    // walk its entries and open another section.
    void sideMenuByKeys()
    {
        testsupport::TempStore store;
        BrowseFixture f(store.store(), {storedPlaylist(store.store(), "p1", {{"Action", 3}})});
        CatalogBrowseScreenState &s = f.open();
        f.press(KeySlot::Up);
        f.press(KeySlot::Left);
        QCOMPARE(focus(s), QString("-1,0"));
        QCOMPARE(s.sideMenu()->itemKeys().value(s.sideMenu()->cursor()), QString("/movie"));
        f.press(KeySlot::Down);
        QCOMPARE(focus(s), QString("0,0"));
        QCOMPARE(s.sideMenu()->cursor(), -1);
        f.press(KeySlot::Right);
        f.press(KeySlot::Back);
        QCOMPARE(s.focusColumn(), -1);
        QCOMPARE(f.back(), BackAnswer::Stay);   // back in the menu returns to the page, where it was
        QCOMPARE(focus(s), QString("1,0"));
        f.press(KeySlot::Right);
        f.press(KeySlot::Back);
        const int settings = int(s.sideMenu()->itemKeys().indexOf("settings"));
        QVERIFY(settings > s.sideMenu()->cursor());
        while (s.sideMenu()->cursor() < settings)
            f.press(KeySlot::Right);
        f.press(KeySlot::Select);
        QCOMPARE(f.top(), QString("/settings"));
    }

    // The item menu's favourite entry while Favorites is shown: the only, a middle and the
    // last favourite.
    void favouritesRefilter_data()
    {
        QTest::addColumn<QList<int>>("favourites");
        QTest::addColumn<int>("focusIndex");
        QTest::addColumn<QString>("focusAfter");
        QTest::addColumn<QString>("selectedAfter");
        QTest::newRow("the only favourite") << QList<int>{3} << 0 << "-1,0" << "";
        QTest::newRow("a middle one") << QList<int>{0, 2, 4, 6} << 1 << "1,0" << "Action 05";
        QTest::newRow("the last one") << QList<int>{0, 2, 4, 6} << 3 << "2,0" << "Action 05";
    }
    void favouritesRefilter()
    {
        QFETCH(QList<int>, favourites);
        QFETCH(int, focusIndex);
        QFETCH(QString, focusAfter);
        QFETCH(QString, selectedAfter);
        testsupport::TempStore store;
        PlaylistPtr p = storedPlaylist(store.store(), "p1", {{"Action", 8}});
        for (int i : favourites)
            p->preferences.m.fs.push_back(100000 + i);
        for (int i : favourites)   // the store's rows carry the flag, as after a synchronisation
            testsupport::awaitTask(store.store().updateFavoriteFlag(
                {.listId = "p1", .type = ContentType::vods, .flag = true, .streamId = 100000 + i}));
        BrowseFixture f(store.store(), {p});
        globalSettings().movieLastOpened = LastOpened{"p1", kFavouritesCategoryId, std::nullopt};
        CatalogBrowseScreenState &s = f.open();
        QCOMPARE(s.selectedCategory()->category_id, kFavouritesCategoryId);
        QCOMPARE(s.items().size(), std::size_t(favourites.size()));
        f.pressTimes(KeySlot::Right, focusIndex);
        f.press(KeySlot::LongSelect);
        QVERIFY(menu().isOpen());
        QCOMPARE(menu().labels().mid(0, 3), (QStringList{"Play", "More info", "Remove from favorites"}));
        QVERIFY(chooseMenuEntry("Remove from favorites"));
        QTRY_COMPARE(s.items().size(), std::size_t(favourites.size() - 1));
        QCOMPARE(s.selectedCategory()->counter, qint64(favourites.size() - 1));
        QCOMPARE(focus(s), focusAfter);
        if (!selectedAfter.isEmpty())
            QCOMPARE(s.selectedItem()->name, selectedAfter);
        // The store no longer counts it a favourite.
        QCOMPARE(store.query("SELECT COUNT(*) AS n FROM vods WHERE favorite = 1").front()["n"].get<int>(),
                 int(favourites.size() - 1));
    }

    // "Remove from 'continue to watch'" in a real category: the item stays without progress;
    // the pseudo-category's counter drops; the entry is offered only with progress.
    void dropWatchMarkInRealCategory()
    {
        testsupport::TempStore store;
        PlaylistPtr p = storedPlaylist(store.store(), "p1", {{"Action", 3}});
        BrowseFixture f(store.store(), {p});
        CatalogBrowseScreenState &s = f.open();
        QVERIFY(!menu().isOpen());
        f.press(KeySlot::LongSelect);
        QVERIFY(!menu().labels().contains("Remove from 'continue to watch'"));
        menu().close();
        CategoryPtr watching = s.pseudoCategory(kContinueWatchingCategoryId);
        testsupport::awaitTask(recordWatchProgress(store.store(), p->preferences.m, watching, 0.5, s.items()[1]));
        QCOMPARE(watching->counter, qint64(1));
        f.press(KeySlot::Right);
        f.press(KeySlot::LongSelect);
        QVERIFY(chooseMenuEntry("Remove from 'continue to watch'"));
        QTRY_COMPARE(watching->counter, qint64(0));
        QCOMPARE(s.items().size(), std::size_t(3));
        QCOMPARE(s.items()[1]->continueToWatch, 0.0);
    }

    // "Hide category" on the last category keeps it selected and reloads it; on another the
    // next takes its place with the focus on its first item.
    void hideCategory()
    {
        testsupport::TempStore store;
        BrowseFixture f(store.store(), {storedPlaylist(store.store(), "p1", {{"Action", 3}, {"Drama", 2}, {"Comedy", 4}})});
        CatalogBrowseScreenState &s = f.open();
        f.press(KeySlot::Right);
        f.press(KeySlot::LongSelect);
        QCOMPARE(menu().labels().last(), QString("Back"));
        QVERIFY(chooseMenuEntry("Hide category"));
        QTRY_COMPARE(focus(s), QString("0,0"));
        QCOMPARE(s.selectedCategory()->category_name, QString("Drama"));
        QCOMPARE(s.selectedItem()->name, QString("Drama 01"));
        QVERIFY(!categoryWithId(s, 100));
        QCOMPARE(s.playlist()->preferences.m.hc, std::vector<qint64>{100});

        testsupport::awaitTask(s.selectCategory(categoryWithId(s, 102), true, true));
        f.press(KeySlot::LongSelect);
        QVERIFY(chooseMenuEntry("Hide category"));
        QTRY_VERIFY(s.selectedCategory()->hidden);
        QCOMPARE(s.selectedCategory()->category_name, QString("Comedy"));
        QCOMPARE(s.items().size(), std::size_t(4));
    }

    // Favorites and Continue to watch hidden by the viewer: the details page still gets both.
    void hiddenPseudoCategoriesStillPassed()
    {
        testsupport::TempStore store;
        PlaylistPtr p = storedPlaylist(store.store(), "p1", {{"Action", 3}});
        p->preferences.m.hc = {kFavouritesCategoryId, kContinueWatchingCategoryId};
        BrowseFixture f(store.store(), {p});
        CatalogBrowseScreenState &s = f.open();
        QVERIFY(!categoryWithId(s, kFavouritesCategoryId));
        f.press(KeySlot::LongSelect);
        QVERIFY(chooseMenuEntry("Play"));
        QCOMPARE(f.top(), QString("/movie/play"));
        QCOMPARE(f.topArguments().value("continueToWatch").value<CategoryPtr>()->category_id,
                 kContinueWatchingCategoryId);
        QCOMPARE((*routeArgument<MoviePtr>(f.topArguments(), "stream"))->name, QString("Action 01"));
        f.root.navigator()->pop();
        f.press(KeySlot::LongSelect);
        QVERIFY(chooseMenuEntry("Add to favorites"));
        QTRY_COMPARE(s.pseudoCategory(kFavouritesCategoryId)->counter, qint64(1));
        QVERIFY(s.items()[0]->favorite);
        f.press(KeySlot::Select);
        QCOMPARE(f.top(), QString("/movie/info"));
        QCOMPARE(f.topArguments().value("favorite").value<CategoryPtr>(), s.pseudoCategory(kFavouritesCategoryId));
    }

    void seriesPage()
    {
        testsupport::TempStore store;
        BrowseFixture f(store.store(), {storedPlaylist(store.store(), "p1", {{"Shows", 2}}, true)});
        CatalogBrowseScreenState &s = f.open("/series");
        QVERIFY(s.series());
        QCOMPARE(s.items().size(), std::size_t(2));
        f.press(KeySlot::LongSelect);
        QVERIFY(!menu().labels().contains("Play"));
        QCOMPARE(menu().labels().first(), QString("More info"));
        menu().close();
        f.press(KeySlot::Select);
        QCOMPARE(f.top(), QString("/series/info"));
        QVERIFY(*routeArgument<SeriesPtr>(f.topArguments(), "stream"));
        QCOMPARE(globalSettings().seriesLastOpened->list_id, QString("p1"));
    }

    // Overlapping loads: a category chosen while another still loads, and a playlist chosen
    // while a category loads. The latest request's answer is what the page shows.
    void newestLoadWins()
    {
        testsupport::TempStore store;
        GatedStore gate(store.store());
        BrowseFixture f(gate, {storedPlaylist(store.store(), "p1", {{"Action", 3}, {"Drama", 2}}),
                               storedPlaylist(store.store(), "p2", {{"Comedy", 4}})});
        f.root.navigator()->push("/movie");
        CatalogBrowseScreenState &s = f.screen();
        s.openFirst();
        QTRY_COMPARE(gate.pending.size(), std::size_t(1));
        gate.releaseAll();
        QTRY_VERIFY(s.loaded());

        s.selectCategory(categoryWithId(s, 101), true, true);   // Drama, slow
        s.selectCategory(categoryWithId(s, kAllCategoryId), true, true);
        gate.release(kAllCategoryId);
        QTRY_VERIFY(s.allView());
        gate.release(101);
        QTest::qWait(50);   // does not happen: the older answer arrives and changes nothing
        QVERIFY(s.allView());

        s.selectCategory(categoryWithId(s, 100), true, true);   // Action, slow
        s.openPlaylist({.listId = QStringLiteral("p2")});
        QTRY_VERIFY(std::any_of(gate.pending.begin(), gate.pending.end(),
                                [](const auto &p) { return p->categoryId == 100 && !p->released; }));
        QTRY_COMPARE(int(std::count_if(gate.pending.begin(), gate.pending.end(), [](const auto &p) { return !p->released; })), 2);
        gate.release(100 /* Comedy of p2 shares the id */);
        QTRY_COMPARE(s.playlist()->account.list_id, QString("p2"));
        QTest::qWait(50);   // does not happen: the older answer changes nothing
        QCOMPARE(s.playlist()->account.list_id, QString("p2"));
        QCOMPARE(names(s.items()).first(), QString("Comedy 01"));
        QCOMPARE(globalSettings().movieLastOpened->list_id, QString("p2"));
    }

    // The pickers take up, down and select while open, so a keyboard alone picks a category
    // or a playlist; left, right and long select do nothing there.
    void pickersByKeys()
    {
        testsupport::TempStore store;
        BrowseFixture f(store.store(), {storedPlaylist(store.store(), "p1", {{"Action", 3}, {"Drama", 2}}), storedPlaylist(store.store(), "p2", {{"Comedy", 4}})});
        CatalogBrowseScreenState &s = f.open();
        f.press(KeySlot::Up);
        f.press(KeySlot::Select);
        QVERIFY(s.categoryPickerOpen());
        const auto rowOf = [&s](qint64 id) {
            return int(std::find(s.categories().begin(), s.categories().end(), categoryWithId(s, id)) - s.categories().begin());
        };
        // The keys start on the category shown.
        const int shown = rowOf(s.selectedCategory()->category_id);
        QCOMPARE(s.categoryPicker()->keyRow(), shown);
        QVERIFY(s.categoryPicker()->shownRows()[std::size_t(shown)].current);
        const int drama = rowOf(101);
        QVERIFY(drama > shown);
        f.pressTimes(KeySlot::Down, drama - shown);
        QCOMPARE(s.categoryPicker()->keyRow(), drama);
        f.press(KeySlot::Right);
        f.press(KeySlot::LongSelect);
        QCOMPARE(focus(s), QString("0,-1"));
        QVERIFY(!menu().isOpen());
        f.press(KeySlot::Select);
        QTRY_COMPARE(s.selectedCategory()->category_name, QString("Drama"));
        QVERIFY(!s.categoryPickerOpen());
        QCOMPARE(focus(s), QString("0,0"));

        s.togglePlaylistPicker();
        f.pressTimes(KeySlot::Down, 5);   // stays on the last playlist
        QCOMPARE(s.playlistPicker()->keyRow(), 1);
        f.press(KeySlot::Select);
        QTRY_COMPARE(s.playlist()->account.list_id, QString("p2"));
        QVERIFY(!s.playlistPickerOpen());
        QCOMPARE(s.selectedCategory()->category_name, QString("Comedy"));

        // Opened from the menu bar, a choice gives the keys to the grid, not back to the bar.
        QCOMPARE(f.back(), BackAnswer::Stay);
        QCOMPARE(s.focusColumn(), -1);
        s.sideMenu()->setCursor(int(s.sideMenu()->itemKeys().indexOf(QStringLiteral("categories"))));
        f.press(KeySlot::Select);
        QVERIFY(s.categoryPickerOpen());
        f.press(KeySlot::Select);
        QTRY_VERIFY(!s.categoryPickerOpen());
        QTRY_COMPARE(focus(s), QString("0,0"));
        QCOMPARE(s.sideMenu()->cursor(), -1);
    }

    void scrollDurations_data()
    {
        QTest::addColumn<int>("step");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("items");
        QTest::addColumn<int>("ms");
        QTest::newRow("after choosing a category") << 5 << 0 << 40 << 70;
        QTest::newRow("held far from both ends") << 6 << 20 << 29 << 1;
        QTest::newRow("held near the end") << 6 << 20 << 28 << 58;
        QTest::newRow("single press") << 1 << 20 << 100 << 350;
    }
    void scrollDurations()
    {
        QFETCH(int, step);
        QFETCH(int, row);
        QFETCH(int, items);
        QFETCH(int, ms);
        QCOMPARE(CatalogBrowseScreenState::scrollDurationMs(step, row, items), ms);
    }

    void vodRoutesAreRegisteredWithTheirFlags()
    {
        QCOMPARE(testsupport::registeredRoutes(&registerVodScreens),
                 (QStringList{"/movie: section page, 150 ms", "/series: section page, 150 ms",
                              "/movie/info: pushed page, 80 ms", "/series/info: pushed page, 350 ms",
                              "/web: pushed page, 80 ms"}));
    }
};

TARNOVELLE_TEST(CatalogBrowseTest)
#include "tst_catalog_browse.moc"
