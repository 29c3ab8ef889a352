#include "browse_fixture.h"

#include "support/fake_catalog_store.h"
#include "support/metadata_fixture.h"
#include "support/test_registry.h"

#include "vod/catalog_search_panel_state.h"

#include <QCoroTimer>
#include <QSignalSpy>
#include <QTest>

using namespace tarnovelle;
using namespace vodtest;
using json = nlohmann::ordered_json;

namespace {

// Waits on the event loop until `released` is set.
QCoro::Task<void> waitFor(const std::shared_ptr<bool> &released)
{
    while (!*released) {
        QTimer timer;
        timer.setSingleShot(true);
        timer.start(2);
        co_await timer;
    }
}

// A store that records each search it answers, holds its answers while the gate is shut, and
// runs `onAnswer` as each search's rows are in, just before the panel gets them.
struct SearchRecordingStore : testsupport::FakeCatalogStore {
    using FakeCatalogStore::FakeCatalogStore;

    QCoro::Task<MovieRows> queryVodRows(ItemQuery query) override
    {
        if (query.search)
            searches << query.listId + ":" + *query.search;
        if (auto gate = searchGate; gate && query.search)
            co_await waitFor(gate);
        const bool search = query.search.has_value();
        MovieRows rows = co_await real().queryVodRows(std::move(query));
        if (search && onAnswer)
            onAnswer();
        co_return rows;
    }

    QStringList searches;
    std::shared_ptr<bool> searchGate;
    std::function<void()> onAnswer;
};

// A panel over real playlists in the store, with the metadata service on loopback.
struct PanelFixture {
    PanelFixture(CatalogStore &realStore, std::vector<PlaylistPtr> list, bool series = false)
        : store(realStore), playlists(std::move(list))
    {
        panel = std::make_unique<CatalogSearchPanelState>(store, &playlists, series);
        QObject::connect(panel.get(), &CatalogSearchPanelState::resultChosen,
                         [this](PlaylistPtr p, CatalogItemPtr item) { chosen << p->account.list_id + ":" + item->name; });
        QObject::connect(panel.get(), &CatalogSearchPanelState::closeRequested, [this] { ++backs; });
        keys.setReceiver(panel.get());
        panel->setActive(true);
        QTRY_COMPARE(panel->selectedPosition(), -1);
    }
    QStringList resultNames() const { return names(panel->results()); }
    // The titles the metadata service was asked for, in order.
    QStringList lookups() const
    {
        QStringList titles;
        for (const testsupport::RecordedRequest &request : metadata.requestsTo(QStringLiteral("/3/search/movie")))
            titles << request.query.queryItemValue(QStringLiteral("query"), QUrl::FullyDecoded);
        return titles;
    }
    void search(const QString &text)
    {
        panel->queryTextChanged(text);
        QTRY_VERIFY(!panel->searchPending());
    }
    bool press(KeySlot slot, int step = 1) { return QCoro::waitFor(keys.send(slot, step)); }

    testsupport::MetadataFixture metadata;
    SearchRecordingStore store;
    std::vector<PlaylistPtr> playlists;
    PageKeys keys;
    QStringList chosen;
    int backs = 0;
    std::unique_ptr<CatalogSearchPanelState> panel;
};

} // namespace

class CatalogSearchPanelTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Two texts within the pause run one search, for the second; letter case does not matter;
    // two playlists' results merge by lower-cased name; an empty query empties the list.
    void searchRuns()
    {
        testsupport::TempStore store;
        PanelFixture f(store.store(), {storedPlaylist(store.store(), "p1", {{"matrix", 2}, {"Other", 1}}), storedPlaylist(store.store(), "p2", {{"Matrix", 2}})});
        f.panel->queryTextChanged("ma");
        f.panel->queryTextChanged("MAT");
        QTRY_COMPARE(f.resultNames().size(), 4);
        QCOMPARE(f.store.searches, (QStringList{"p1:mat", "p2:mat"}));
        QCOMPARE(f.resultNames().mid(0, 4).join(",").toLower(), QString("matrix 01,matrix 01,matrix 02,matrix 02"));
        QSignalSpy jumps(f.panel.get(), &CatalogSearchPanelState::scrollRequested);
        QVERIFY(jumps.wait(1000));
        QCOMPARE(jumps.last(), (QVariantList{0, 0, 0.0}));   // back to the first row at once
        QVERIFY(!f.panel->nothingFound());
        // A text that finds nothing says so ("Nothing found!"); an empty field does not.
        f.search("zzz");
        QTRY_VERIFY(f.panel->nothingFound());
        QVERIFY(f.resultNames().isEmpty());
        f.search("");
        QTRY_VERIFY(!f.panel->nothingFound());
        QVERIFY(f.resultNames().isEmpty());
        QCOMPARE(f.store.searches.size(), 4);
        QCOMPARE(f.panel->resultsModel()->count(), 0);
    }

    // A newer search wins over an older one that is still waiting for the store.
    void newestSearchWins()
    {
        testsupport::TempStore store;
        PanelFixture f(store.store(), {storedPlaylist(store.store(), "p1", {{"Alpha", 2}, {"Beta", 1}})});
        f.store.searchGate = std::make_shared<bool>(false);
        auto slow = f.store.searchGate;
        QCoro::Task<void> older = f.panel->runCatalogSearch(QString("alpha"));
        f.store.searchGate.reset();
        testsupport::awaitTask(f.panel->runCatalogSearch(QString("beta")));
        QCOMPARE(f.resultNames(), QStringList{"Beta 01"});
        *slow = true;
        testsupport::awaitTask(std::move(older));   // the older answer arrives and is dropped
        QCOMPARE(f.resultNames(), QStringList{"Beta 01"});
    }

    // A search of thousands of titles orders them off the interface thread: an event posted as
    // the store's rows come in is handled before the results show, and the order is by
    // lower-cased name, however the names are written.
    void largeSearchLeavesTheWindowFree()
    {
        testsupport::TempStore store;
        PlaylistPtr p = storedPlaylist(store.store(), "p1", {{"Alpha", 2500}}, false, [](CatalogItem &item) {
            if (item.stream_id % 2)
                item.name = item.name.toUpper();
        });
        PanelFixture f(store.store(), {p});
        bool handled = false;
        std::size_t shownWhenHandled = 0;
        f.store.onAnswer = [&] {
            QTimer::singleShot(0, f.panel.get(), [&] {
                handled = true;
                shownWhenHandled = f.panel->results().size();
            });
        };
        testsupport::awaitTask(f.panel->runCatalogSearch(QString("ALPHA")));
        QVERIFY(handled);
        QCOMPARE(shownWhenHandled, std::size_t(0));
        const QStringList shown = f.resultNames();
        QCOMPARE(shown.size(), 2500);
        QStringList expected = shown;
        std::sort(expected.begin(), expected.end(),
                  [](const QString &a, const QString &b) { return a.toLower() < b.toLower(); });
        QCOMPARE(shown, expected);
        QCOMPARE(shown.first(), QString("Alpha 01"));
        QCOMPARE(shown.at(1), QString("ALPHA 02"));
        QCOMPARE(f.panel->resultsModel()->count(), 2500);
    }

    // A newer query typed while an older one's thousands of results are still being ordered
    // wins: the older list is never shown. Closing the search lets every result go.
    void newestQueryWinsOverALargeOne()
    {
        testsupport::TempStore store;
        QList<int> shownCounts;
        PanelFixture f(store.store(), {storedPlaylist(store.store(), "p1", {{"Beta", 1}, {"Alpha", 2500}})});
        QObject::connect(f.panel->resultsModel(), &QAbstractItemModel::modelReset,
                         [&] { shownCounts << f.panel->resultsModel()->count(); });
        std::optional<QCoro::Task<void>> newer;
        bool typed = false;
        f.store.onAnswer = [&] {
            if (!std::exchange(typed, true))
                QTimer::singleShot(0, f.panel.get(), [&] { newer.emplace(f.panel->runCatalogSearch(QString("beta"))); });
        };
        testsupport::awaitTask(f.panel->runCatalogSearch(QString("alpha")));
        QTRY_VERIFY(newer.has_value());
        testsupport::awaitTask(std::move(*newer));
        QCOMPARE(f.store.searches, (QStringList{"p1:alpha", "p1:beta"}));
        QCOMPARE(f.resultNames(), QStringList{"Beta 01"});
        QCOMPARE(shownCounts, QList<int>{1});

        f.search("alpha");
        QTRY_COMPARE(f.resultNames().size(), 2500);
        const std::weak_ptr<CatalogItem> last = f.panel->results().back();
        f.panel->setActive(false);
        QVERIFY(f.panel->results().empty());
        QCOMPARE(f.panel->resultsModel()->count(), 0);
        QTRY_VERIFY(last.expired());
    }

    // Down and up between the query field and the results; the scroll time of a held key.
    void keys()
    {
        testsupport::TempStore store;
        PanelFixture f(store.store(), {storedPlaylist(store.store(), "p1", {{"Film", 3}})});
        QVERIFY(f.press(KeySlot::Down));   // no results: the field keeps the focus
        QTRY_COMPARE(f.panel->selectedPosition(), -1);
        f.search("film");
        QTRY_COMPARE(f.resultNames().size(), 3);
        QSignalSpy scrolls(f.panel.get(), &CatalogSearchPanelState::scrollRequested);
        f.press(KeySlot::Down);
        QCOMPARE(f.panel->selectedPosition(), 0);
        QVERIFY(f.panel->previewShown());
        QCOMPARE(f.panel->preview()->title(), QString("Film 01"));
        f.press(KeySlot::Down, 3);
        QCOMPARE(scrolls.last().at(1).toInt(), 83);
        QCOMPARE(scrolls.last().at(2).toReal(), 0.0);   // fewer than 7 results: at the top
        f.press(KeySlot::Down);
        QCOMPARE(f.panel->selectedPosition(), 2);
        f.press(KeySlot::Down);            // the last result: nothing
        QCOMPARE(f.panel->selectedPosition(), 2);
        f.press(KeySlot::Up);
        f.press(KeySlot::Up);
        QCOMPARE(f.panel->selectedPosition(), 0);
        f.press(KeySlot::Up);              // back into the field
        QCOMPARE(f.panel->selectedPosition(), -2);
        QTRY_COMPARE(f.panel->selectedPosition(), -1);
        QVERIFY(!f.panel->previewShown());
        QCOMPARE(f.panel->highlightPosition(), 0);
        QVERIFY(f.press(KeySlot::Left));
        QVERIFY(!f.press(KeySlot::Back));   // the owner closes the panel

        f.panel->submitQuery();            // Enter in the field: the first result
        QCOMPARE(f.panel->selectedPosition(), 0);
        f.press(KeySlot::Select);
        QTRY_COMPARE(f.chosen, QStringList{"p1:Film 01"});
        QVERIFY(f.playlists[0]->movieCategories.has_value());

        f.panel->setActive(false);
        QVERIFY(f.resultNames().isEmpty());
        QVERIFY(!f.panel->preview()->hasItem());
    }

    // The preview: title and poster at once, metadata half a second later; the rating from the
    // catalogue or the vote; the info line; only the highlighted item's lookup is kept.
    void preview()
    {
        testsupport::TempStore store;
        PlaylistPtr p = storedPlaylist(store.store(), "p1", {{"Heist", 2}});
        PanelFixture f(store.store(), {p});
        f.metadata.setGenres(json::array({{{"id", 28}, {"name", "Action"}}, {{"id", 53}, {"name", "Thriller"}}}));
        f.metadata.addMovie(json{{"id", 1},
                                 {"title", "Heist 01"},
                                 {"overview", "A thief who steals secrets."},
                                 {"release_date", "2010-07-15"},
                                 {"genres", json::array({{{"id", 28}, {"name", "Action"}}, {{"id", 53}, {"name", "Thriller"}}})},
                                 {"vote_average", 8.8}});
        f.metadata.addMovie(json{{"id", 2}, {"title", "Heist 02"}, {"vote_average", 6.0}});
        f.search("heist");
        QTRY_COMPARE(f.resultNames().size(), 2);
        f.panel->results()[0]->rating = 3.5;
        f.panel->results()[1]->rating = 0;

        f.metadata.holdSearch("Heist 01");
        f.press(KeySlot::Down);
        SearchPreviewState &preview = *f.panel->preview();
        QCOMPARE(preview.title(), QString("Heist 01"));
        QVERIFY(!preview.metadataKnown());
        QVERIFY(preview.lookupPending());
        QTRY_COMPARE(f.metadata.heldSearches("Heist 01"), 1);
        QCOMPARE(f.lookups(), QStringList{"Heist 01"});
        f.press(KeySlot::Down);   // the highlight moves on before the first lookup answers
        f.metadata.releaseSearch("Heist 01");
        QTRY_VERIFY(preview.metadataKnown());
        QCOMPARE(f.lookups(), (QStringList{"Heist 01", "Heist 02"}));
        QCOMPARE(preview.title(), QString("Heist 02"));
        QCOMPARE(preview.overview(), QString());   // the first item's answer was dropped
        QCOMPARE(preview.ratingText(), QString("6.0 / 10"));   // half the vote of 6.0, shown out of ten
        QCOMPARE(preview.infoLine(), QString());
        QTRY_COMPARE(preview.categoryName(), QString("Heist"));

        f.press(KeySlot::Up);
        QTRY_VERIFY(preview.metadataKnown());
        QCOMPARE(preview.ratingText(), QString("7.0 / 10"));
        QCOMPARE(preview.infoLine(), QString("2010-07-15 \u2022 Action, Thriller"));
        QCOMPARE(preview.overview(), QString("A thief who steals secrets."));
    }
};

TARNOVELLE_TEST(CatalogSearchPanelTest)
#include "tst_catalog_search_panel.moc"
