#include "support/fake_catalog_store.h"
#include "support/fixture_server.h"
#include "support/temp_store.h"
#include "support/await_task.h"
#include "support/fake_clock.h"
#include "support/guide_sample.h"
#include "support/recorded_wake_lock.h"
#include "support/route_flags.h"
#include "support/test_registry.h"

#include "catalog/settings.h"
#include "livetv/register_livetv_screens.h"
#include "livetv/tv_guide_screen_state.h"
#include "shell/navigator.h"
#include "shell/root_app_state.h"
#include "views/option_menu_controller.h"

#include <QCoroTimer>
#include <QSignalSpy>
#include <QTest>

#include <chrono>

using namespace tarnovelle;
using testsupport::awaitTask;

namespace {

CategoryPtr category(qint64 id, const QString &name, qint64 counter, bool hidden = false)
{
    auto c = std::make_shared<Category>();
    c->category_id = id;
    c->category_name = name;
    c->counter = counter;
    c->hidden = hidden;
    return c;
}

PlaylistPtr playlist(const QString &id)
{
    Account account = initAccount(id);
    account.status = AccountStatus::OK;
    // The panel refuses every connection: the guide shows no programmes.
    account.dns = QStringLiteral("http://127.0.0.1:%1").arg(testsupport::closedPort());
    PlaylistPtr p = initPlaylist(account);
    p->channelCount = 10;
    return p;
}

} // namespace

class TvGuideScreenTest : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<testsupport::FakeClock> m_clock;
    // The store's channel categories (by list id, the whole list) and channels (by category)
    // are the test's; each channel read is recorded and answered a moment later, and each
    // favourite mark written is recorded (stream id, flag). The programmes are the real store's
    // (none).
    struct GuideCatalogue : testsupport::FakeCatalogStore {
        using FakeCatalogStore::FakeCatalogStore;
        QCoro::Task<CategoryList> queryCategoryRows(QString listId, QString, ContentType) override
        {
            co_return categories.value(listId);
        }
        QCoro::Task<ChannelRows> queryChannelRows(ItemQuery query) override
        {
            queried << query.categoryId.value_or(-99);
            co_await QCoro::sleepFor(std::chrono::milliseconds(1));   // a store answer arrives later
            co_return channelsByCategory.value(query.categoryId.value_or(-99));
        }
        QCoro::Task<void> updateFavoriteFlag(UpdateFavoriteFlagArgs args) override
        {
            favourites << std::make_pair(args.streamId.value_or(0), args.flag);
            return FakeCatalogStore::updateFavoriteFlag(std::move(args));
        }
        QHash<QString, CategoryList> categories;
        QHash<qint64, std::vector<ChannelPtr>> channelsByCategory;
        QList<qint64> queried;
        QList<std::pair<qint64, bool>> favourites;
    };

    std::unique_ptr<testsupport::TempStore> m_temp;
    std::unique_ptr<GuideCatalogue> m_store;
    std::unique_ptr<RootAppState> m_root;

    TvGuideScreenState &open(std::vector<PlaylistPtr> playlists)
    {
        m_root->playlists().replace(playlists);
        // The guide alone: a route pushed over it opens no other screen.
        m_root->registerScreen(QStringLiteral("/tv-guide"), RouteFlags{.sectionPage = true, .keyRepeatInterval = 150},
                               QUrl(QStringLiteral("qrc:/Tarnovelle/LiveTv/TvGuideScreen.qml")),
                               [](const ScreenContext &context) { return new TvGuideScreenState(context); });
        m_root->navigator()->push(QStringLiteral("/tv-guide"));
        TvGuideScreenState &s2 = screen();
        awaitTask(s2.openFirst());
        return s2;
    }
    TvGuideScreenState &screen()
    {
        return *qobject_cast<TvGuideScreenState *>(m_root->navigator()->currentPage()->screen());
    }
    bool press(KeySlot slot, int step = 1) { return awaitTask(m_root->pageKeys()->send(slot, step)); }
    BackAnswer back() { return awaitTask(m_root->pageKeys()->back()); }
    QString top() { return m_root->navigator()->currentPage()->routeName(); }

private Q_SLOTS:
    void init()
    {
        globalSettings() = Settings{};
        m_clock = std::make_unique<testsupport::FakeClock>(QDateTime(QDate(2026, 12, 14), QTime(20, 0), QTimeZone::utc()));
        m_temp = std::make_unique<testsupport::TempStore>();
        m_store = std::make_unique<GuideCatalogue>(m_temp->store());
        m_root = std::make_unique<RootAppState>(*m_store, StartupServices{});
        // A: only hidden or empty categories. B: Favorites (hidden), All, News, Sports.
        m_store->categories["A"] = {category(-1, "All", 0), category(10, "Empty", 0), category(11, "Hidden", 5, true)};
        m_store->categories["B"] = {category(-2, "Favorites", 1, true), category(-1, "All", 30), category(20, "News", 20),
                             category(21, "Sports", 10)};
        m_store->channelsByCategory[20] = testsupport::sampleGuideChannels(20, 20);
        m_store->channelsByCategory[21] = testsupport::sampleGuideChannels(10, 21);
    }
    void cleanup()
    {
        OptionMenuController::instance().close();
        m_root.reset();
        m_store.reset();
        m_temp.reset();
        m_clock.reset();
    }

    // The guide shows no video: it switches the screen wake lock off when it starts and again
    // when the page above it (a player left in full screen) closes.
    void switchesTheWakeLockOffAtStartAndWhenUncovered()
    {
        testsupport::RecordedWakeLock wakeLock;
        open({playlist("B")});
        QCOMPARE(wakeLock.calls, QList<bool>{false});
        m_root->navigator()->push(QStringLiteral("/channel"));
        screenWakeLock().setEnabled(true);
        m_root->navigator()->pop();
        QCOMPARE(top(), QStringLiteral("/tv-guide"));
        QCOMPARE(wakeLock.calls, (QList<bool>{false, true, false}));
    }

    void opensTheFirstQualifyingPlaylistAndRemembersIt()
    {
        globalSettings().channelLastOpened = LastOpened{"A", 11, std::nullopt};
        TvGuideScreenState &s = open({playlist("A"), playlist("B")});
        QCOMPARE(s.playlist()->account.list_id, QStringLiteral("B"));
        QCOMPARE(s.selectedCategory()->category_id, qint64(20));   // the first real category
        QCOMPARE(s.channels().size(), size_t(20));
        QCOMPARE(s.grid()->channelCount(), 20);
        // The hidden Favorites stay out of the shown list.
        QCOMPARE(s.categories().size(), size_t(3));
        QVERIFY(s.loaded());
        QTRY_VERIFY(s.shown());
        QCOMPARE(globalSettings().channelLastOpened->list_id, QStringLiteral("B"));
        QCOMPARE(globalSettings().channelLastOpened->category, qint64(20));
        QCOMPARE(globalSettings().lastModeOpened.value_or(QString()), QStringLiteral("/tv-guide"));

        // All loads its channels but is not remembered.
        m_store->channelsByCategory[-1] = testsupport::sampleGuideChannels(30, 20);
        awaitTask(s.selectCategory(s.categories()[0], s.playlist()));
        QCOMPARE(s.channels().size(), size_t(30));
        QCOMPARE(globalSettings().channelLastOpened->category, qint64(20));

        // The same playlist again without a category changes nothing.
        m_store->queried.clear();
        awaitTask(s.openPlaylist({.listId = QStringLiteral("B")}));
        QVERIFY(m_store->queried.isEmpty());
    }

    void nothingToShowLeavesForTheSettings()
    {
        TvGuideScreenState &s = open({playlist("A")});
        QVERIFY(!s.playlist());
        QCOMPARE(top(), QStringLiteral("/settings"));
    }

    void keysRouteToPickersGridAndSideMenu()
    {
        TvGuideScreenState &s = open({playlist("B")});
        // While a picker is open the arrows reach its rows, not the grid; back closes it.
        // It opens with the keys on the category shown.
        s.toggleCategoryPicker();
        const int shown = int(std::find_if(s.categories().begin(), s.categories().end(),
                                           [&s](const CategoryPtr &c) { return c->category_id == s.selectedCategory()->category_id; })
                              - s.categories().begin());
        QCOMPARE(s.categoryPicker()->keyRow(), shown);
        QVERIFY(shown < 2);
        QVERIFY(press(KeySlot::Down));
        QCOMPARE(s.grid()->focusedRow(), 0);
        QCOMPARE(s.categoryPicker()->keyRow(), shown + 1);
        QCOMPARE(back(), BackAnswer::Stay);
        QVERIFY(!s.categoryPickerOpen());
        // Select chooses the key-highlighted row: Sports, the third shown category.
        s.toggleCategoryPicker();
        for (int row = shown; row < 2; ++row)
            QVERIFY(press(KeySlot::Down));
        QVERIFY(press(KeySlot::Select));
        QTRY_COMPARE(s.selectedCategory()->category_id, qint64(21));
        QTRY_VERIFY(!s.categoryPickerOpen());
        QTRY_COMPARE(s.grid()->channelCount(), 10);
        awaitTask(s.selectCategory(s.categories()[1], s.playlist()));

        QVERIFY(press(KeySlot::Down));
        QCOMPARE(s.grid()->focusedRow(), 1);
        // Long select before any live search: no menu.
        QVERIFY(press(KeySlot::LongSelect));
        QVERIFY(!OptionMenuController::instance().isOpen());

        // Back with nothing open: the side menu takes the keys, on the guide's own entry.
        QCOMPARE(back(), BackAnswer::Stay);
        QVERIFY(s.sideMenuFocused());
        QCOMPARE(s.sideMenu()->itemKeys().value(s.sideMenu()->cursor()), QStringLiteral("/tv-guide"));
        QVERIFY(press(KeySlot::Down));   // back to the grid, where the focus was
        QVERIFY(!s.sideMenuFocused());
        QCOMPARE(s.grid()->focusedRow(), 1);
        QCOMPARE(back(), BackAnswer::Stay);
        QVERIFY(press(KeySlot::Left));   // along the menu towards "Live TV"
        const QString entry = s.sideMenu()->itemKeys().value(s.sideMenu()->cursor());
        QVERIFY(entry != QStringLiteral("/tv-guide"));
        QVERIFY(press(KeySlot::Select));
        QCOMPARE(top(), entry);
    }

    // Up from the first row reaches the day button, up or left from there the menu bar, and
    // down from the bar returns to the button, where the focus was.
    void theDayButtonLeadsToTheMenuBar()
    {
        TvGuideScreenState &s = open({playlist("B")});
        QTRY_VERIFY(s.grid()->channelCount() > 0);
        QVERIFY(s.grid()->rowsLit());
        QVERIFY(press(KeySlot::Up));
        QVERIFY(s.grid()->dayButtonFocused());
        QVERIFY(press(KeySlot::Up));
        QVERIFY(s.sideMenuFocused());
        QVERIFY(!s.grid()->dayButtonLit());   // one focus: the bar's
        QVERIFY(press(KeySlot::Down));
        QVERIFY(!s.sideMenuFocused());
        QVERIFY(s.grid()->dayButtonLit());
        QVERIFY(press(KeySlot::Left));
        QVERIFY(s.sideMenuFocused());
        QVERIFY(press(KeySlot::Down));
        QVERIFY(press(KeySlot::Down));
        QVERIFY(s.grid()->rowsLit());
        // An open picker has the keys: the grid shows no focus meanwhile.
        s.toggleCategoryPicker();
        QVERIFY(!s.grid()->rowsLit());
        s.toggleCategoryPicker();
        QVERIFY(s.grid()->rowsLit());
    }

    void channelMenuFavouritesAndHiding()
    {
        TvGuideScreenState &s = open({playlist("B")});
        const ChannelPtr searched = testsupport::sampleGuideChannels(3, 20)[2];
        s.openSearchResult(searched, s.playlist(), s.selectedCategory());
        QCOMPARE(s.selectedChannel()->stream_id, qint64(3));
        QVERIFY(s.selectedChannel() != searched);   // the listed record
        QTRY_COMPARE(s.grid()->focusedRow(), 2);

        QVERIFY(press(KeySlot::LongSelect));
        OptionMenuController &menu = OptionMenuController::instance();
        QVERIFY(menu.isOpen());
        QCOMPARE(menu.title(), QStringLiteral("Channel 3"));
        QCOMPARE(menu.labels().mid(0, 2), (QStringList{"Add to favorites", "Hide category"}));
        // The Favorites category comes from the whole list, also while it is hidden: its count
        // follows the mark.
        const CategoryPtr favourites = m_store->categories["B"].front();
        favourites->counter = 0;
        menu.tapEntry(0);
        QTRY_COMPARE(m_store->favourites.size(), 1);
        QCOMPARE(m_store->favourites[0], std::make_pair(qint64(3), true));
        QCOMPARE(favourites->counter, 1);

        // Hiding the last category shows the one before it at once, marked in the picker.
        awaitTask(s.selectCategory(s.categories().back(), s.playlist()));
        QCOMPARE(s.selectedCategory()->category_id, qint64(21));
        awaitTask(s.hideCategory());
        QCOMPARE(s.categories().size(), size_t(2));
        QCOMPARE(s.selectedCategory()->category_id, qint64(20));
        QCOMPARE(s.channels().size(), size_t(20));
        QCOMPARE(s.grid()->channelCount(), 20);
        const std::vector<PickerRow> &marks = s.categoryPicker()->shownRows();
        QCOMPARE(std::count_if(marks.begin(), marks.end(), [](const PickerRow &row) { return row.current; }), 1);
        QVERIFY(std::find_if(marks.begin(), marks.end(), [](const PickerRow &row) { return row.current; })->label
                == QStringLiteral("News"));
        // Hiding the first category selects the one now at its place.
        awaitTask(s.selectCategory(s.categories()[0], s.playlist()));
        awaitTask(s.hideCategory());
        QCOMPARE(s.categories().size(), size_t(1));
        QCOMPARE(s.selectedCategory()->category_id, qint64(20));
    }

    // A result of another category: its row is focused at once when the shown list has that
    // channel too (the first row when not), and the chosen channel's row in its own category
    // once that category's channels arrive.
    void searchResultOfAnotherCategory_data()
    {
        QTest::addColumn<bool>("alsoShown");   // the shown category lists the same channel
        QTest::addColumn<int>("rowAtOnce");
        QTest::newRow("channel in both lists") << true << 6;
        QTest::newRow("channel only in its own category") << false << 0;
    }
    void searchResultOfAnotherCategory()
    {
        QFETCH(bool, alsoShown);
        QFETCH(int, rowAtOnce);
        if (!alsoShown) {
            for (const ChannelPtr &c : m_store->channelsByCategory[21])
                c->stream_id += 100;
        }
        TvGuideScreenState &s = open({playlist("B")});
        const CategoryPtr sports = s.categories().back();
        // A record of its own, as the search makes it.
        const auto result = std::make_shared<Channel>(*m_store->channelsByCategory[21][6]);
        s.openSearchResult(result, s.playlist(), sports);
        QCOMPARE(s.grid()->focusedRow(), rowAtOnce);
        QTRY_COMPARE(s.selectedCategory()->category_id, qint64(21));
        QTRY_COMPARE(s.grid()->channelCount(), 10);
        QCOMPARE(s.grid()->focusedRow(), 6);
        QCOMPARE(s.selectedChannel(), m_store->channelsByCategory[21][6]);   // the listed record
        QVERIFY(!s.searchOpen());

        // Another category chosen afterwards starts at its first row.
        awaitTask(s.selectCategory(s.categories()[1], s.playlist()));   // News
        QCOMPARE(s.grid()->channelCount(), 20);
        QCOMPARE(s.grid()->focusedRow(), 0);
    }

    // The guide's search panel: shown by the search toggle, it takes the keys; a chosen result
    // closes it and its category loads in the guide.
    void searchPanelOpensAResult()
    {
        TvGuideScreenState &s = open({playlist("B")});
        auto hit = std::make_shared<Channel>(*m_store->channelsByCategory[21][4]);
        hit->list_id = QStringLiteral("B");
        m_store->channelsByCategory[-99] = {hit};   // a query without a category: the search
        QCOMPARE(back(), BackAnswer::Stay);       // the menu bar, whose Search entry opens it
        QVERIFY(s.sideMenuFocused());
        s.toggleSearch();
        QVERIFY(s.search()->visible());
        QTRY_COMPARE(s.search()->highlighted(), -1);
        s.search()->scheduleLiveSearch("channel");
        QTRY_COMPARE(s.search()->results().size(), size_t(1));
        QVERIFY(press(KeySlot::Down));
        QCOMPARE(s.search()->highlighted(), 0);
        QCOMPARE(s.grid()->focusedRow(), 0);
        press(KeySlot::Select);
        QVERIFY(!s.searchOpen());
        QVERIFY(!s.search()->visible());
        QVERIFY(!s.sideMenuFocused());
        QTRY_COMPARE(s.selectedCategory()->category_id, qint64(21));
        QTRY_COMPARE(s.grid()->channelCount(), 10);
    }

    void searchResultsThatMatchNothingAreHarmless()
    {
        TvGuideScreenState &s = open({playlist("B")});
        // While the search is open the keys go to it, not to the grid, and back closes it.
        s.toggleSearch();
        QVERIFY(s.searchOpen());
        QTRY_COMPARE(s.search()->highlighted(), -1);   // the field has the focus
        QSignalSpy searchMoved(s.search(), &LiveSearchPanelState::highlightedChanged);
        QVERIFY(press(KeySlot::Down));   // no results: the field takes the focus again
        QVERIFY(!searchMoved.isEmpty());
        QCOMPARE(s.grid()->focusedRow(), 0);
        QCOMPARE(back(), BackAnswer::Stay);
        QVERIFY(!s.searchOpen());
        // A category that is not in the list (the search's own record) can be hidden safely.
        awaitTask(s.selectCategory(category(21, "Sports", 10), s.playlist()));
        awaitTask(s.hideCategory());
        QCOMPARE(s.categories().size(), size_t(3));
        // An empty channel list: nothing is selected.
        m_store->channelsByCategory[21] = {};
        awaitTask(s.selectCategory(s.categories().back(), s.playlist()));
        QVERIFY(s.channels().empty());
        s.openSearchResult(testsupport::sampleGuideChannels(1)[0], nullptr, nullptr);
        QVERIFY(!s.selectedChannel());
        QVERIFY(press(KeySlot::Down) == false);
        QVERIFY(press(KeySlot::Right));
    }

    void liveTvRoutesAreRegisteredWithTheirFlags()
    {
        QCOMPARE(testsupport::registeredRoutes(&registerLiveTvScreens),
                 (QStringList{"/channel: section page, 80 ms", "/tv-guide: section page, 150 ms"}));
    }
};

TARNOVELLE_TEST(TvGuideScreenTest)
#include "tst_tv_guide_screen.moc"
