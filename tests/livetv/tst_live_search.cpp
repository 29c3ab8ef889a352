#include "support/await_task.h"
#include "support/fake_catalog_store.h"
#include "support/temp_store.h"
#include "support/test_registry.h"

#include "catalog/catalog_store_writes.h"
#include "catalog/settings.h"
#include "livetv/channel_preview_panel_state.h"
#include "livetv/live_search_panel_state.h"
#include "livetv/live_tv_scene.h"
#include "livetv/live_tv_screen_state.h"
#include "shell/navigator.h"

#include <QCoroTimer>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <stdexcept>

using namespace tarnovelle;
using testsupport::awaitTask;

namespace {

// Waits on the event loop until `released` is set.
QCoro::Task<void> waitFor(std::shared_ptr<bool> released)
{
    while (!*released)
        co_await QCoro::sleepFor(std::chrono::milliseconds(2));
}

PlaylistPtr playlist(const QString &listId)
{
    Account account = initAccount(listId);
    account.username = "user-" + listId;
    account.password = "pass-" + listId;
    account.status = AccountStatus::OK;
    return initPlaylist(account);
}

ChannelPtr channel(const QString &listId, qint64 streamId, const QString &name, qint64 categoryId)
{
    return std::make_shared<Channel>(listId, streamId, name, QStringLiteral("http://127.0.0.1:1/live/%1.ts").arg(streamId),
                                     std::nullopt, categoryId, 1000 + streamId, streamId, QStringLiteral("e%1").arg(streamId));
}

CategoryPtr category(const QString &listId, qint64 id, const QString &name, qint64 counter, bool hidden = false)
{
    auto c = std::make_shared<Category>();
    c->list_id = listId;
    c->category_id = id;
    c->category_name = name;
    c->counter = counter;
    c->hidden = hidden;
    return c;
}

// A playlist with one category of channels, written to the store.
PlaylistPtr storedPlaylist(CatalogStore &store, const QString &listId, qint64 categoryId, const QStringList &names)
{
    PlaylistPtr p = playlist(listId);
    std::vector<CatalogItemPtr> items;
    for (int i = 0; i < names.size(); ++i)
        items.push_back(channel(listId, categoryId * 100 + i, names[i], categoryId));
    awaitTask(store.saveAccount({.playlist = p}));
    awaitTask(store.saveCategories({.categories = {category(listId, categoryId, "Category " + listId, names.size())},
                              .playlist = p,
                              .type = ContentType::channels}));
    awaitTask(store.saveCatalogItems({.type = ContentType::channels, .items = items, .playlist = p}));
    p->channelCount = names.size();
    return p;
}

QStringList names(const std::vector<ChannelPtr> &channels)
{
    QStringList out;
    for (const ChannelPtr &c : channels)
        out << (c ? c->name : QStringLiteral("?"));
    return out;
}

// Whether the preview's programme list is the day of the channel whose programme on air has
// this title: it lists that programme and no other channel's.
bool previewListNames(LiveTvScreenState &state, const QString &title)
{
    const PreviewProgrammeModel *list = state.preview()->programmes();
    bool found = false;
    for (int row = 0; row < list->rowCount(); ++row) {
        const QString shown = list->data(list->index(row), PreviewProgrammeModel::TitleRole).toString();
        if (shown.startsWith(QStringLiteral("On air ")) && shown != title)
            return false;
        found |= shown == title;
    }
    return found;
}

// The store's channel reads recorded ("list id:search"); an answer can be held back or made to
// fail per search text, so searches end in any order.
struct GatedStore : testsupport::FakeCatalogStore {
    using FakeCatalogStore::FakeCatalogStore;
    QCoro::Task<ChannelRows> queryChannelRows(ItemQuery query) override
    {
        const QString text = query.search.value_or(QString());
        queried << query.listId + ":" + text;
        if (std::shared_ptr<bool> gate = gates.value(text))
            co_await waitFor(gate);
        if (failing.contains(text))
            throw std::runtime_error("the store is gone");
        auto querying = real().queryChannelRows(std::move(query));
        co_return co_await std::move(querying);
    }

    QStringList queried;
    QHash<QString, std::shared_ptr<bool>> gates;
    QSet<QString> failing;
};

// A search panel over these loaded playlists and a store (a GatedStore in front of `real`
// when none is given).
struct SearchFixture {
    SearchFixture(std::vector<PlaylistPtr> loaded, CatalogStore &real, CatalogStore *store = nullptr)
        : gated(real), queried(gated.queried), gates(gated.gates), failing(gated.failing)
    {
        playlists.replace(std::move(loaded));
        panel = std::make_unique<LiveSearchPanelState>(store ? *store : gated, &playlists);
        QObject::connect(panel.get(), &LiveSearchPanelState::resultChosen,
                         [this](ChannelPtr c, PlaylistPtr p, CategoryPtr cat) {
                             opened << QStringLiteral("%1:%2:%3").arg(p->account.list_id, c->name).arg(cat->category_id);
                         });
        QObject::connect(panel.get(), &LiveSearchPanelState::closeRequested, [this] { ++closes; });
        keys.setReceiver(panel.get());
        panel->setVisible(true);
        QTRY_COMPARE(panel->highlighted(), -1);
    }
    QStringList results() const { return names(panel->results()); }
    void search(const QString &text)
    {
        panel->scheduleLiveSearch(text);
        QTRY_VERIFY(!panel->searchPending());
    }
    bool press(KeySlot slot, int step = 1) { return awaitTask(keys.send(slot, step)); }

    LoadedPlaylists playlists;
    GatedStore gated;
    QStringList &queried;
    QHash<QString, std::shared_ptr<bool>> &gates;
    QSet<QString> &failing;
    PageKeys keys;
    QStringList opened;
    int closes = 0;
    std::unique_ptr<LiveSearchPanelState> panel;
};

// Live TV over two playlists: A with Films (Film One, Film Two), B with News (News Three,
// News Four) and Sport (Sport Five, Sport News). The store answers later, as a real one does,
// and every channel has one programme on air named after its guide id ("On air e1" ...).
struct TwoPlaylistScreen {
    struct Catalogue : testsupport::FakeCatalogStore {
        using FakeCatalogStore::FakeCatalogStore;
        QCoro::Task<CategoryList> queryCategoryRows(QString listId, QString, ContentType) override
        {
            co_return categories.value(listId);
        }
        QCoro::Task<ChannelRows> queryChannelRows(ItemQuery query) override
        {
            co_await QCoro::sleepFor(std::chrono::milliseconds(1));
            if (!query.search)
                co_return byCategory.value(query.categoryId.value_or(-99));
            ChannelRows hits;
            for (const ChannelRows &rows : byCategory)
                for (const ChannelPtr &c : rows)
                    if (c->list_id == query.listId && c->name.toLower().contains(*query.search))
                        hits.push_back(std::make_shared<Channel>(*c));   // a record of its own, as the store gives
            co_return hits;
        }
        QHash<QString, CategoryList> categories{
            {"A", {category("A", -1, "All", 2), category("A", 10, "Films", 2)}},
            {"B", {category("B", -1, "All", 5), category("B", 20, "News", 3), category("B", 21, "Sport", 2)}}};
        QHash<qint64, ChannelRows> byCategory{{10, {channel("A", 1, "Film One", 10), channel("A", 2, "Film Two", 10)}},
                                              {20, {channel("B", 3, "News Three", 20), channel("B", 4, "News Four", 20)}},
                                              {21, {channel("B", 5, "Sport Five", 21), channel("B", 6, "Sport News", 21)}}};
    };

    static EpgProgrammeList onAir()
    {
        EpgProgrammeList programmes;
        const QDateTime now = QDateTime::currentDateTime();
        for (int id = 1; id <= 6; ++id) {
            EpgProgramme p;
            p.id = QStringLiteral("e%1").arg(id);
            p.title = QStringLiteral("On air ") + p.id;
            p.start = now.addSecs(-1800);
            p.stop = now.addSecs(1800);
            programmes.push_back(p);
        }
        return programmes;
    }

    LiveTvScreenState &state() { return screen.state; }
    PageKeys &keys() { return screen.keys; }
    bool press(KeySlot slot) { return awaitTask(screen.keys.send(slot, 1)); }
    // Opens the search from the menu bar (the entry left of live TV's) and types the text.
    void searchFromTheMenuBar(const QString &text)
    {
        state().setFocusColumn(LiveColumn::SideMenu);
        press(KeySlot::Left);
        press(KeySlot::Select);
        QVERIFY(state().searchOpen());
        QTRY_COMPARE(state().search()->highlighted(), -1);
        state().search()->scheduleLiveSearch(text);
    }

    PlaylistPtr a = playlist("A");
    PlaylistPtr b = playlist("B");
    livetvtest::LiveTvScreenUnderTest screen{
        [](CatalogStore &real) { return std::make_unique<Catalogue>(real); }, {a, b}, onAir()};
};

} // namespace

class LiveSearchTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { globalSettings() = Settings{}; }

    // The channels of every playlist in the store, merged and in natural order of their
    // lower-cased names; % and _ are letters; clearing the field announces an empty list.
    void searchesEveryPlaylist()
    {
        testsupport::TempStore store;
        const std::vector<PlaylistPtr> loaded({storedPlaylist(store.store(), "p1", 10, {"NEWS 24", "Channel 10", "Sports", "Kids_TV"}),
                                   storedPlaylist(store.store(), "p2", 20, {"World News", "Channel 2", "100% Music", "KidsXTV"})});
        SearchFixture f(loaded, store.store());
        QSignalSpy jumps(f.panel.get(), &LiveSearchPanelState::scrollRequested);
        f.panel->scheduleLiveSearch("ne");
        f.panel->scheduleLiveSearch("News");   // within the pause: one search, for this text
        QTRY_COMPARE(f.results(), (QStringList{"NEWS 24", "World News"}));
        QCOMPARE(f.queried, (QStringList{"p1:news", "p2:news"}));
        QVERIFY(jumps.wait(1000));
        QCOMPARE(jumps.last(), (QVariantList{0, 0, 0.0}));   // the first row, at once
        QCOMPARE(f.panel->resultsModel()->rowCount(), 2);

        f.search("channel");
        QTRY_COMPARE(f.results(), (QStringList{"Channel 2", "Channel 10"}));
        f.search("0%");
        QTRY_COMPARE(f.results(), QStringList{"100% Music"});
        f.search("s_t");
        QTRY_COMPARE(f.results(), QStringList{"Kids_TV"});
        QVERIFY(!f.panel->nothingFound());
        // A text that finds nothing says so ("Nothing found!"); an empty field does not.
        f.search("zzz");
        QTRY_VERIFY(f.panel->nothingFound());
        QVERIFY(f.panel->empty());

        QSignalSpy announced(f.panel.get(), &LiveSearchPanelState::resultsChanged);
        f.queried.clear();
        f.search("");
        QTRY_COMPARE(announced.count(), 1);
        QVERIFY(f.results().isEmpty());
        QVERIFY(f.panel->empty());
        QVERIFY(!f.panel->nothingFound());
        QVERIFY(f.queried.isEmpty());   // an empty text asks no store
    }

    // The newest search's list is shown whichever search ends last; a failed search leaves
    // the list as it was; a hidden panel takes no late answer.
    void newestSearchWins()
    {
        testsupport::TempStore store;
        const std::vector<PlaylistPtr> loaded({storedPlaylist(store.store(), "p1", 10, {"Alpha One", "Beta One"}),
                                   storedPlaylist(store.store(), "p2", 20, {"Alpha Two", "Beta Two"})});
        SearchFixture f(loaded, store.store());
        for (const char *text : {"alpha", "beta"})
            f.gates.insert(text, std::make_shared<bool>(false));

        // The newer search ends first, the older one after it.
        QCoro::Task<void> older = f.panel->runLiveSearch(QString("alpha"));
        QCoro::Task<void> newer = f.panel->runLiveSearch(QString("beta"));
        *f.gates["beta"] = true;
        awaitTask(std::move(newer));
        QCOMPARE(f.results(), (QStringList{"Beta One", "Beta Two"}));
        *f.gates["alpha"] = true;
        awaitTask(std::move(older));
        QCOMPARE(f.results(), (QStringList{"Beta One", "Beta Two"}));
        // The stale search asked no further playlist once it was overtaken.
        QCOMPARE(f.queried, (QStringList{"p1:alpha", "p1:beta", "p2:beta"}));

        // The older search ends first: its list never shows, the newer one's does.
        *f.gates["alpha"] = false;
        *f.gates["beta"] = false;
        older = f.panel->runLiveSearch(QString("beta"));
        newer = f.panel->runLiveSearch(QString("alpha"));
        *f.gates["beta"] = true;
        awaitTask(std::move(older));
        QCOMPARE(f.results(), (QStringList{"Beta One", "Beta Two"}));
        *f.gates["alpha"] = true;
        awaitTask(std::move(newer));
        QCOMPARE(f.results(), (QStringList{"Alpha One", "Alpha Two"}));

        f.failing.insert("gone");
        awaitTask(f.panel->runLiveSearch(QString("gone")));
        QCOMPARE(f.results(), (QStringList{"Alpha One", "Alpha Two"}));

        *f.gates["beta"] = false;
        older = f.panel->runLiveSearch(QString("beta"));
        f.panel->setVisible(false);
        QVERIFY(f.results().isEmpty());
        *f.gates["beta"] = true;
        awaitTask(std::move(older));
        QVERIFY(f.results().isEmpty());
        // Shown again: an empty list and the field focused.
        f.panel->setVisible(true);
        QCOMPARE(f.panel->highlighted(), -2);
        QTRY_COMPARE(f.panel->highlighted(), -1);
        QVERIFY(f.panel->empty());
    }

    // The keys between the field and the results.
    void keys()
    {
        testsupport::TempStore store;
        const std::vector<PlaylistPtr> loaded({storedPlaylist(store.store(), "p1", 10, {"Film 1", "Film 2", "Film 3"})});
        SearchFixture f(loaded, store.store());
        QVERIFY(f.press(KeySlot::Down));   // no results: the field keeps the focus
        QCOMPARE(f.panel->highlighted(), -2);
        QTRY_COMPARE(f.panel->highlighted(), -1);
        QVERIFY(f.press(KeySlot::Select));   // select in the field: the same
        QTRY_COMPARE(f.panel->highlighted(), -1);
        f.search("film");
        QTRY_COMPARE(f.results().size(), 3);

        QSignalSpy scrolls(f.panel.get(), &LiveSearchPanelState::scrollRequested);
        f.panel->submitField();            // Enter in the field: the first result
        QCOMPARE(f.panel->highlighted(), 0);
        QVERIFY(f.panel->listFocused());
        QCOMPARE(f.panel->resultsModel()->currentRow(), 0);
        QVERIFY(f.press(KeySlot::Down, 3));
        QCOMPARE(f.panel->highlighted(), 1);
        QCOMPARE(scrolls.last(), (QVariantList{1, 116, 0.0}));   // 350 ms over the repeat step
        f.press(KeySlot::Down);
        f.press(KeySlot::Down);            // the last result: nothing
        QCOMPARE(f.panel->highlighted(), 2);
        QCOMPARE(f.panel->resultsModel()->currentRow(), 2);
        f.press(KeySlot::Up);
        f.press(KeySlot::Up);
        QCOMPARE(f.panel->highlighted(), 0);
        f.press(KeySlot::Up);              // back into the field
        QTRY_COMPARE(f.panel->highlighted(), -1);
        QVERIFY(f.press(KeySlot::Left));
        QVERIFY(f.press(KeySlot::Right));
        QVERIFY(!f.press(KeySlot::Back));   // the owner closes the search
        QCOMPARE(f.panel->highlighted(), -1);
        f.panel->tapBack();
        QCOMPARE(f.closes, 1);
    }

    // A chosen result goes to the owner with its playlist and its category from the whole
    // list (a hidden one too); a result whose playlist or category is gone opens nothing.
    void openingAResult()
    {
        PlaylistPtr p1 = playlist("p1");
        PlaylistPtr p2 = playlist("p2");
        const std::vector<PlaylistPtr> loaded({p1, p2});
        const ChannelPtr hiddenOne = channel("p2", 7, "Hidden Seven", 21);
        const ChannelPtr orphan = channel("p2", 8, "Orphan Eight", 99);
        const ChannelPtr stray = channel("gone", 9, "Stray Nine", 21);
        // p2's answer holds a channel of a category it does not list and one of another list.
        struct Answers : testsupport::FakeCatalogStore {
            using FakeCatalogStore::FakeCatalogStore;
            QCoro::Task<ChannelRows> queryChannelRows(ItemQuery query) override
            {
                if (query.listId == QStringLiteral("p2"))
                    co_return ChannelRows{hiddenOne, orphan, stray};
                co_return ChannelRows{};
            }
            QCoro::Task<CategoryList> queryCategoryRows(QString listId, QString label, ContentType) override
            {
                categoryLoads << listId + ":" + label;
                co_return CategoryList{category("p2", 20, "Shown", 3), category("p2", 21, "Hidden", 3, true)};
            }
            ChannelPtr hiddenOne, orphan, stray;
            QStringList categoryLoads;
        };
        testsupport::TempStore store;
        Answers answers(store.store());
        answers.hiddenOne = hiddenOne;
        answers.orphan = orphan;
        answers.stray = stray;
        SearchFixture f(loaded, store.store(), &answers);
        f.search("e");
        QTRY_COMPARE(f.results(), (QStringList{"Hidden Seven", "Orphan Eight", "Stray Nine"}));
        f.panel->submitField();
        QVERIFY(f.press(KeySlot::Select));
        QCOMPARE(f.opened, QStringList{"p2:Hidden Seven:21"});
        // The whole list, hidden categories too, read once.
        QCOMPARE(answers.categoryLoads, QStringList{"p2:channels"});
        QCOMPARE(f.panel->highlighted(), -1);
        f.panel->tapResult(1);   // its category is gone
        f.panel->tapResult(2);   // its playlist is no longer loaded
        f.panel->tapResult(7);   // no such row
        // A tap that opens goes the same way after them: once it has, they have opened nothing.
        f.panel->tapResult(0);
        QTRY_COMPARE(f.opened.size(), 2);
        QCOMPARE(f.opened.last(), QStringLiteral("p2:Hidden Seven:21"));
    }

    // The live TV screen: Search in the side menu shows the panel, which takes the keys; a
    // result of another playlist switches playlist and category, selects the channel and
    // leaves playback alone; shown again, the search starts empty.
    void liveTvOpensAResult()
    {
        TwoPlaylistScreen screen;
        LiveTvScreenState &state = screen.state();
        PageKeys &keys = screen.keys();
        QCOMPARE(state.playlist(), screen.a);
        state.tapChannel(state.channels()[0]);
        const QString playing = state.streamAddressText();
        QVERIFY(!playing.isEmpty());
        QTRY_VERIFY(state.preview()->titleLine().endsWith(QStringLiteral("On air e1")));

        auto press = [&](KeySlot slot) { return awaitTask(keys.send(slot, 1)); };
        press(KeySlot::Left);     // the side menu, on live TV's entry
        QCOMPARE(state.focusColumn(), LiveColumn::SideMenu);
        press(KeySlot::Left);     // the entry before it: Search
        press(KeySlot::Select);
        QVERIFY(state.searchOpen());
        QVERIFY(state.search()->visible());
        QTRY_COMPARE(state.search()->highlighted(), -1);
        state.search()->scheduleLiveSearch("news");
        QTRY_COMPARE(names(state.search()->results()), (QStringList{"News Four", "News Three", "Sport News"}));
        press(KeySlot::Down);
        press(KeySlot::Down);
        press(KeySlot::Down);
        QCOMPARE(state.search()->highlighted(), 2);
        QCOMPARE(state.focusColumn(), LiveColumn::SideMenu);   // the keys went to the search, not to the side menu
        press(KeySlot::Select);
        QVERIFY(!state.searchOpen());
        QVERIFY(!state.search()->visible());
        QTRY_COMPARE(state.selectedCategory() ? state.selectedCategory()->category_id : 0, qint64(21));
        QTRY_COMPARE(state.selectedChannel() ? state.selectedChannel()->name : QString(), QString("Sport News"));
        QCOMPARE(state.playlist(), screen.b);
        QVERIFY(state.selectedChannel() == state.channels()[1]);   // the listed record
        QCOMPARE(state.channelList()->currentIndex(), 1);   // select now plays the channel found
        QCOMPARE(state.focusColumn(), LiveColumn::ChannelList);
        QCOMPARE(state.streamAddressText(), playing);   // playback did not change
        // The caption and the programme list under it both name the channel found, once its
        // day is in, while the other channel still plays.
        QTRY_VERIFY2(state.preview()->titleLine().endsWith(QStringLiteral("On air e6")),
                     qPrintable(state.preview()->titleLine()));
        QVERIFY(previewListNames(state, QStringLiteral("On air e6")));
        QCOMPARE(state.streamAddressText(), playing);
        // Select on the channel found plays it; the caption stays on it.
        press(KeySlot::Select);
        QVERIFY(state.streamAddressText() != playing);
        QVERIFY(!state.fullScreen());
        QVERIFY2(state.preview()->titleLine().endsWith(QStringLiteral("On air e6")), qPrintable(state.preview()->titleLine()));

        // A result of the category that plays, then full screen: the banner names the channel
        // that plays, not the one found.
        const QString nowPlaying = state.streamAddressText();
        state.toggleSearch();
        QTRY_COMPARE(state.search()->highlighted(), -1);
        state.search()->scheduleLiveSearch("five");
        QTRY_COMPARE(names(state.search()->results()), QStringList{"Sport Five"});
        press(KeySlot::Down);
        press(KeySlot::Select);
        QTRY_COMPARE(state.selectedChannel() ? state.selectedChannel()->name : QString(), QString("Sport Five"));
        QTRY_VERIFY2(state.preview()->titleLine().endsWith(QStringLiteral("On air e5")),
                     qPrintable(state.preview()->titleLine()));
        QVERIFY(previewListNames(state, QStringLiteral("On air e5")));
        state.setFullScreen(true);
        QCOMPARE(state.streamAddressText(), nowPlaying);
        QCOMPARE(state.preview()->overlay()->banner()->channelName(), QStringLiteral("Sport News"));
        QVERIFY2(state.preview()->titleLine().endsWith(QStringLiteral("On air e6")), qPrintable(state.preview()->titleLine()));
        QVERIFY(previewListNames(state, QStringLiteral("On air e6")));
        state.setFullScreen(false);

        // Back closes the search; shown again it starts empty with the field focused.
        state.toggleSearch();
        state.search()->scheduleLiveSearch("film");
        QTRY_COMPARE(state.search()->results().size(), size_t(2));
        QCOMPARE(awaitTask(keys.back()), BackAnswer::Stay);
        QVERIFY(!state.searchOpen());
        state.toggleSearch();
        QVERIFY(state.search()->empty());
        QTRY_COMPARE(state.search()->highlighted(), -1);
    }

    // Nothing plays yet: Enter on the result found, selected in its category, plays that
    // channel in the preview, as Enter on any other row does; it does not go full screen on a
    // player without a stream. A second Enter, on the channel now playing, goes full screen.
    void enterOnAResultWithNothingPlayingPlaysIt()
    {
        TwoPlaylistScreen screen;
        LiveTvScreenState &state = screen.state();
        QVERIFY(!state.streamAddress());
        screen.searchFromTheMenuBar(QStringLiteral("sport news"));
        QTRY_COMPARE(names(state.search()->results()), QStringList{"Sport News"});
        screen.press(KeySlot::Down);
        screen.press(KeySlot::Select);
        QTRY_COMPARE(state.selectedChannel() ? state.selectedChannel()->name : QString(), QString("Sport News"));
        QTRY_COMPARE(state.channelList()->currentIndex(), 1);
        QCOMPARE(state.focusColumn(), LiveColumn::ChannelList);
        QVERIFY(!state.streamAddress());

        screen.press(KeySlot::Select);
        QVERIFY(!state.fullScreen());
        QCOMPARE(state.streamAddressText(), state.channels()[1]->url);
        QVERIFY(state.isPlayingChannel(*state.channels()[1]));
        QVERIFY2(state.preview()->titleLine().endsWith(QStringLiteral("On air e6")), qPrintable(state.preview()->titleLine()));
        screen.press(KeySlot::Select);
        QVERIFY(state.fullScreen());
        QCOMPARE(state.preview()->overlay()->banner()->channelName(), QStringLiteral("Sport News"));
    }
};

TARNOVELLE_TEST(LiveSearchTest)
#include "tst_live_search.moc"
