/*
 * Fills a temporary catalogue with small playlists, opens the live TV screen state on it and works
 * the channel menu and the pickers through taps and key presses. Results are checked on several
 * sides: the screen's lists, the playlist's preferences, the Favorites counter and the stored
 * rows. A test calls addPlaylist() before openScreen(), because the screen loads what is
 * registered by then. The option menu is one shared instance, so cleanup() closes it between
 * tests. Changes started from a menu entry finish later and are polled for, while tasks awaited
 * directly can be compared at once.
 */
#include "support/test_registry.h"

#include "catalog/loaded_playlists.h"
#include "catalog/playlist_preference_ops.h"
#include "catalog/settings.h"
#include "catalog/store_queries.h"
#include "livetv/live_tv_scene.h"
#include "livetv/live_tv_screen_state.h"
#include "support/await_task.h"
#include "support/fake_clock.h"
#include "support/screen_harness.h"
#include "support/temp_store.h"
#include "views/option_menu_controller.h"

#include <QTest>

using namespace tarnovelle;
using testsupport::awaitTask;

namespace {

// The zone is explicit here and given to the clock again in init(), so the zone of the machine
// running the test plays no part.
const QDateTime noon(QDate(2026, 12, 16), QTime(12, 0), QTimeZone("Europe/Berlin"));

// Gives the first category with the id, skipping null entries, or null when there is none; the
// tests use the null to show that a category is not listed.
CategoryPtr withId(const CategoryList &categories, qint64 id)
{
    for (const CategoryPtr &c : categories)
        if (c && c->category_id == id)
            return c;
    return nullptr;
}

} // namespace

// The channel context menu, its favourite and "Hide category" entries, and the category and
// playlist pickers by keys, on a real catalogue file.
class LiveTvChannelMenuTest : public QObject {
    Q_OBJECT
private:
    // The order matters: members are destroyed from the last to the first, so the harness goes
    // before the counting store it points to, and that one before the store it wraps.
    std::unique_ptr<testsupport::FakeClock> m_clock;
    std::unique_ptr<testsupport::TempStore> m_store;
    // Stands between the screen and the store; its count lets a test prove that the channels were
    // read again exactly once.
    std::unique_ptr<livetvtest::CountedChannelReads> m_counted;
    std::unique_ptr<testsupport::ScreenHarness> m_harness;

    // Registers a playlist twice, in the harness's list and as rows in the store, under the same
    // list id. The returned pointer is the one the harness holds, so tests can compare it with the
    // screen's playlist and read its preferences.
    PlaylistPtr addPlaylist(const QString &listId, const QList<std::pair<int, std::string>> &categories)
    {
        Account account = initAccount(listId);
        account.dns = QStringLiteral("http://127.0.0.1:1");
        account.username = QStringLiteral("jo");
        account.password = QStringLiteral("pw");
        account.status = AccountStatus::OK;
        PlaylistPtr playlist = initPlaylist(account);
        m_harness->playlists.append(playlist);
        m_store->execute("INSERT INTO account (list_id, username, password, timeShift, maxConnections, lastUpdate,"
                         " status) VALUES (?, 'jo', 'pw', 0, 1, 0, 0)",
                         {listId.toStdString()});
        for (const auto &[id, name] : categories) {
            // The id serves as the position too, so categories sort by id: of 10, 11 and 12, the
            // last is 12.
            m_store->execute("INSERT INTO channels_categories (list_id, category_id, position, category_name)"
                             " VALUES (?, ?, ?, ?)",
                             {listId.toStdString(), id, id, name});
            // Two channels in each: stream ids id*10+1 and id*10+2.
            for (int n = 1; n <= 2; ++n) {
                // Category 10 named "News" gets "News 1" as stream 101 and "News 2" as 102. The
                // addresses end in these numbers, which is how the tests tell which channel plays.
                const int stream = id * 10 + n;
                m_store->execute("INSERT INTO channels (list_id, stream_id, position, name, url, category_id, num,"
                                 " epg_channel_id) VALUES (?, ?, ?, ?, ?, ?, ?, '')",
                                 {listId.toStdString(), stream, stream, name + " " + std::to_string(n),
                                  "http://127.0.0.1:1/live/jo/pw/" + std::to_string(stream) + ".ts", id, stream});
            }
        }
        return playlist;
    }

    // Returns once the playlist has been opened, so categories and channels can be read straight
    // away. The caller owns the screen and, holding it in a local variable, drops it before
    // cleanup() takes the store away.
    std::unique_ptr<LiveTvScreenState> openScreen()
    {
        auto screen = std::make_unique<LiveTvScreenState>(m_harness->context());
        screen->start();
        awaitTask(screen->openPlaylist());
        return screen;
    }
    OptionMenuController &menu() { return OptionMenuController::instance(); }
    // Asks the store directly, past the counting wrapper, so it sees what was written and not the
    // screen's own record. The row must exist, as front() is taken unchecked.
    qint64 storedFavourite(const QString &listId, qint64 streamId)
    {
        return m_store
            ->query("SELECT favorite FROM channels WHERE list_id = ? AND stream_id = ?",
                    {listId.toStdString(), streamId})
            .front()["favorite"]
            .get<qint64>();
    }

private Q_SLOTS:
    // Runs before each test and each data row, so a favourite or hidden category from one does not
    // reach the next.
    void init()
    {
        m_clock = std::make_unique<testsupport::FakeClock>(noon, QTimeZone("Europe/Berlin"));
        m_store = std::make_unique<testsupport::TempStore>();
        m_harness = std::make_unique<testsupport::ScreenHarness>();
        m_counted = std::make_unique<livetvtest::CountedChannelReads>(m_store->store());
        // A plain pointer: m_counted must outlive the harness's use of it.
        m_harness->store = m_counted.get();
        globalSettings() = Settings{};
    }
    void cleanup()
    {
        menu().close();
        // Users go before what they use: the harness, then the counting store, then the real one.
        m_harness.reset();
        m_counted.reset();
        m_store.reset();
        m_clock.reset();
    }

    // The entries for the channel under the cursor: Play only for another channel than the one
    // selected; the favourite entry names what it will do; nothing opens outside the list.
    void menuEntries()
    {
        addPlaylist(QStringLiteral("L"), {{10, "News"}});
        auto screen = openScreen();
        const std::vector<ChannelPtr> channels = screen->channels();
        QCOMPARE(channels.size(), size_t(2));

        screen->showChannelMenu(channels[1]);
        QVERIFY(menu().isOpen());
        QCOMPARE(menu().title(), QStringLiteral("News 2"));
        QCOMPARE(menu().labels(), (QStringList{"Play", "Add to favorites", "Hide category", "Back"}));
        // Play is entry 0 here, as News 2 is not the selected channel yet.
        menu().tapEntry(0);
        QCOMPARE(screen->selectedChannel(), channels[1]);
        QVERIFY(screen->streamAddress()->endsWith(QStringLiteral("/102.ts")));

        // The playing channel: no Play; once a favourite, the entry takes it away.
        screen->showChannelMenu(channels[1]);
        // Without Play the entries move up by one, so entry 0 is now the favourite one.
        QCOMPARE(menu().labels(), (QStringList{"Add to favorites", "Hide category", "Back"}));
        menu().tapEntry(0);
        QTRY_VERIFY(channels[1]->favorite);
        QTRY_VERIFY(screen->channels() != channels);   // the category was read again
        // The local list still holds the old records, so the menu is asked for with the newly read
        // one.
        screen->showChannelMenu(screen->channels()[1]);
        QCOMPARE(menu().labels().front(), QStringLiteral("Remove from favorites"));
        menu().close();

        // The long select reaches the menu through the channel list's keys; not from the preview.
        screen->setFocusColumn(LiveColumn::Preview);
        // Called directly, so the refusal comes from showChannelMenu() itself and not from the key
        // handling.
        screen->showChannelMenu(channels[0]);
        QVERIFY(!menu().isOpen());
        screen->setFocusColumn(LiveColumn::ChannelList);
        QVERIFY(m_harness->press(KeySlot::LongSelect));
        QVERIFY(menu().isOpen());
        QCOMPARE(menu().title(), screen->channelList()->model()->channelAt(screen->channelList()->currentIndex())->name);
    }

    // "Add to favorites" on a row that does not play reads the category again; the cursor stays
    // on the row just changed, not on the channel that plays.
    void theCursorStaysOnTheChangedRow()
    {
        addPlaylist(QStringLiteral("L"), {{10, "News"}});
        auto screen = openScreen();
        screen->tapChannel(screen->channels()[0]);
        QVERIFY(screen->streamAddress()->endsWith(QStringLiteral("/101.ts")));
        QVERIFY(m_harness->press(KeySlot::Down));
        QCOMPARE(screen->channelList()->currentIndex(), 1);
        QVERIFY(m_harness->press(KeySlot::LongSelect));
        QCOMPARE(menu().title(), QStringLiteral("News 2"));
        // Taken after the screen has opened and the tap is done, so that only reads caused by the
        // menu entry are counted.
        const int queries = m_counted->count;
        // Looked up by label because Play, offered for a row that is not selected, shifts the
        // favourite entry from 0 to 1.
        menu().tapEntry(int(menu().labels().indexOf(QStringLiteral("Add to favorites"))));
        QTRY_COMPARE(m_counted->count, queries + 1);
        QTRY_VERIFY(screen->channels()[1]->favorite);
        QCOMPARE(screen->channelList()->currentIndex(), 1);
        QVERIFY(screen->streamAddress()->endsWith(QStringLiteral("/101.ts")));
    }

    // A favourite set from the menu reaches the store and the Favorites category's counter,
    // also while the viewer has hidden Favorites (it is then not in the shown list).
    void favouriteReachesFavorites_data()
    {
        QTest::addColumn<bool>("favouritesHidden");
        QTest::newRow("Favorites shown") << false;
        QTest::newRow("Favorites hidden") << true;
    }
    void favouriteReachesFavorites()
    {
        QFETCH(bool, favouritesHidden);
        PlaylistPtr playlist = addPlaylist(QStringLiteral("L"), {{10, "News"}, {11, "Sports"}});
        // Loaded before anything is hidden, to get hold of the Favorites record itself.
        const CategoryList whole = awaitTask(loadCategoriesOfType(m_store->store(), playlist, false, ContentType::channels));
        const CategoryPtr favourites = withId(whole, kFavouritesCategoryId);
        QVERIFY(favourites);
        if (favouritesHidden)
            awaitTask(setCategoryHidden(playlist->preferences.c, favourites, true));
        auto screen = openScreen();
        QCOMPARE(bool(withId(screen->categories(), kFavouritesCategoryId)), !favouritesHidden);
        // The same object and not an equal one, which is why its counter can be watched below
        // while the screen changes it.
        QCOMPARE(screen->favouritesCategory(), favourites);

        const ChannelPtr channel = screen->channels()[0];
        awaitTask(screen->toggleFavourite(channel));
        QCOMPARE(favourites->counter, qint64(1));
        QCOMPARE(playlist->preferences.c.fs, (std::vector<qint64>{channel->stream_id}));
        QCOMPARE(storedFavourite(QStringLiteral("L"), channel->stream_id), qint64(1));
        QVERIFY(screen->channels()[0]->favorite);

        // Takes the record from the current list, whose favourite mark was just seen set, so this
        // call switches it off again.
        awaitTask(screen->toggleFavourite(screen->channels()[0]));
        QCOMPARE(favourites->counter, qint64(0));
        QCOMPARE(storedFavourite(QStringLiteral("L"), channel->stream_id), qint64(0));
    }

    // "Hide category" hides the selected category: the one after it takes its place at once,
    // its channels shown and marked in the picker; the last one gives way to the one before it.
    void hideCategory()
    {
        PlaylistPtr playlist = addPlaylist(QStringLiteral("L"), {{10, "News"}, {11, "Sports"}, {12, "Music"}});
        auto screen = openScreen();
        QCOMPARE(screen->selectedCategory()->category_id, qint64(10));
        const qint64 news = 10;
        // Later sizes are compared with this one, as the list also holds categories that
        // addPlaylist() did not add, such as Favorites.
        const size_t before = screen->categories().size();
        // Collects the label of every marked row, so comparing with a single name also shows that
        // no second row is marked.
        const auto shownMark = [&screen] {
            QStringList marked;
            for (const PickerRow &row : screen->categoryPicker()->shownRows())
                if (row.current)
                    marked << row.label;
            return marked;
        };
        const auto channelCategories = [&screen] {
            QList<qint64> ids;
            for (const ChannelPtr &channel : screen->channels())
                ids << channel->category_id;
            return ids;
        };

        screen->showChannelMenu(screen->channels()[0]);
        QCOMPARE(menu().labels().last(1), QStringList{"Back"});
        menu().tapEntry(int(menu().labels().indexOf(QStringLiteral("Hide category"))));
        // The tap returns before the category is hidden, hence the polling; the channels of the
        // next category may come later still and are polled for on their own.
        QTRY_COMPARE(screen->categories().size(), before - 1);
        QVERIFY(!withId(screen->categories(), news));
        QCOMPARE(screen->selectedCategory()->category_id, qint64(11));
        QTRY_COMPARE(channelCategories(), (QList<qint64>{11, 11}));
        QCOMPARE(playlist->preferences.c.hc, (std::vector<qint64>{news}));
        QCOMPARE(screen->categoryPicker()->categories(), screen->categories());
        QCOMPARE(shownMark(), QStringList{"Sports"});

        // The last category: the one before it is shown.
        awaitTask(screen->selectCategory(screen->categories().back(), playlist));
        QCOMPARE(screen->selectedCategory()->category_id, qint64(12));
        // Nothing follows Music and News is already hidden, so the choice falls back from 12 to
        // 11.
        awaitTask(screen->hideCategory());
        QCOMPARE(screen->categories().size(), before - 2);
        QCOMPARE(screen->selectedCategory()->category_id, qint64(11));
        QCOMPARE(channelCategories(), (QList<qint64>{11, 11}));
        QCOMPARE(shownMark(), QStringList{"Sports"});
    }

    // An open picker takes up, down and select: a keyboard alone chooses a category or a
    // playlist; back closes the picker.
    void pickersByKeys()
    {
        PlaylistPtr first = addPlaylist(QStringLiteral("A"), {{10, "News"}, {11, "Sports"}});
        PlaylistPtr second = addPlaylist(QStringLiteral("B"), {{20, "Films"}});
        auto screen = openScreen();
        QCOMPARE(screen->playlist(), first);

        screen->toggleCategoryPicker();
        QVERIFY(screen->categoryPicker()->open());
        const std::vector<PickerRow> rows = screen->categoryPicker()->shownRows();
        const auto sports = std::find_if(rows.begin(), rows.end(),
                                         [](const PickerRow &row) { return row.label == QStringLiteral("Sports"); });
        QVERIFY(sports != rows.end());
        // One press more than the row's index, since the first Down only enters the list at row 0:
        // a row at index 3 takes four presses.
        for (int i = 0; i <= int(sports - rows.begin()); ++i)
            QVERIFY(m_harness->press(KeySlot::Down));
        // The key counts as handled, yet the highlight must not move: the Select after it still
        // has to choose Sports.
        QVERIFY(m_harness->press(KeySlot::Left));   // the picker stays where it is
        QVERIFY(m_harness->press(KeySlot::Select));
        QVERIFY(!screen->categoryPickerOpen());
        QCOMPARE(screen->selectedCategory()->category_id, qint64(11));
        QTRY_COMPARE(screen->channels().front()->category_id, qint64(11));

        screen->togglePlaylistPicker();
        QVERIFY(screen->playlistPicker()->open());
        // Stay means that back was used up by closing the picker and the screen itself is not
        // left.
        QCOMPARE(m_harness->back(), BackAnswer::Stay);
        QVERIFY(!screen->playlistPickerOpen());
        screen->togglePlaylistPicker();
        QVERIFY(m_harness->press(KeySlot::Down));
        // By the same count as above, the first Down stands on playlist A and this one on B.
        QVERIFY(m_harness->press(KeySlot::Down));
        QVERIFY(m_harness->press(KeySlot::Select));
        QVERIFY(!screen->playlistPickerOpen());
        QTRY_COMPARE(screen->playlist(), second);
        // Changing the playlist also replaces the category: 11 belongs to A, and 20 is the one
        // added to B.
        QTRY_COMPARE(screen->selectedCategory()->category_id, qint64(20));
    }
};

TARNOVELLE_TEST(LiveTvChannelMenuTest)
#include "tst_live_tv_channel_menu.moc"
