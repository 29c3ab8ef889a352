/*
 * Checks how a playlist's preferences are merged, changed and stored, using a fake panel and a
 * temporary database. init builds the panel, its catalogue answers, the store and a playlist with
 * list id L, and cleanup takes them down again. A test then runs a preference operation to its end
 * with awaitTask and compares the places it may have written: the objects in memory, the text
 * under "L_settings", the copy uploaded to the panel and the database rows. A function ending in
 * _data supplies the table rows for the test of the same name, which Qt Test runs once per row.
 */
#include "support/test_registry.h"

#include "support/await_task.h"
#include "support/catalogue_fixture.h"
#include "support/fake_catalog_store.h"
#include "support/fake_clock.h"
#include "support/file_size_limit.h"
#include "support/fixture_server.h"
#include "support/panel_fixture.h"
#include "support/temp_store.h"

#include "catalog/playlist.h"
#include "catalog/playlist_preference_ops.h"
#include "catalog/preferences_store.h"
#include "core/app_config.h"

#include <QTest>

using namespace tarnovelle;
using namespace testsupport;

namespace {

// Preferences whose channel "hc" names the copy they came from.
nlohmann::ordered_json copyMarked(qint64 marker, qint64 d)
{
    // The same marker goes into two lists, so one number shows which copy was taken both in memory
    // and through the movie flags in the database. For example, copyMarked(2, 99) loses against a
    // stored copy with d 100; if it were taken, movie 2 would be flagged.
    PlaylistPreferences preferences(QStringLiteral("L"));
    preferences.c.hc = {marker};
    preferences.m.fs = {marker};
    preferences.d = d;
    return playlistPreferencesToJson(preferences);
}

using OptDouble = std::optional<double>;
using OptJson = std::optional<nlohmann::ordered_json>;

} // namespace

// The test tables hold these types in columns, and QFETCH reads them back through the meta-type
// system. The macro specialises a Qt template, so it has to stand at global scope, outside the
// unnamed namespace that holds the aliases.
Q_DECLARE_METATYPE(OptDouble)
Q_DECLARE_METATYPE(OptJson)

class PlaylistPreferencesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls this before each test function, and before each row of a data-driven one, so a
    // row does not inherit the database or the playlist of the row before. The panel fixture has
    // to come first: the catalogue fixture is built on it, and the account takes its credentials
    // and address from it.
    void init()
    {
        m_fixture = std::make_unique<PanelFixture>();
        m_catalogue = std::make_unique<CatalogueFixture>(*m_fixture);
        m_store = std::make_unique<TempStore>();
        Account account = initAccount(QStringLiteral("L"));
        account.username = m_fixture->username;
        account.password = m_fixture->password;
        account.dns = m_fixture->panel().baseUrl();
        account.tarnovelle = true;
        m_playlist = initPlaylist(account);
        // The account row, the categories and the items below all carry list id L, the same id as
        // the playlist, which is what ties the rows to it.
        m_store->execute("INSERT INTO account (list_id, username, password, timeShift, maxConnections, lastUpdate, status)"
                         " VALUES ('L', 'u', 'p', 0, 1, 0, 0)");
        for (const char *type : {"vods", "series"}) {
            m_store->execute(std::string("INSERT INTO ") + type
                             + "_categories (list_id, category_id, position, category_name) VALUES ('L', 1, 1, 'One')");
            // Ids 1 to 6 exist for both types, and the id doubles as the position. The tests rely
            // on this range: marker 9 names no row, while movies 4 and 5 and all six series are
            // read back later.
            for (int id = 1; id <= 6; ++id)
                m_store->execute(std::string("INSERT INTO ") + type
                                     + " (list_id, stream_id, position, name, url, category_id) VALUES ('L', ?, ?, ?, '', 1)",
                                 {id, id, "Item " + std::to_string(id)});
        }
    }
    // Takes the state down in the reverse order of init. The catalogue fixture was given the panel
    // fixture when it was built, so it must not outlive it; the playlist goes before the store it
    // was synchronised with.
    void cleanup()
    {
        m_playlist.reset();
        m_store.reset();
        m_catalogue.reset();
        m_fixture.reset();
    }

    // Each row pairs a stored copy with an answer of the service and names the marker that must be
    // in memory afterwards: 1 for the stored copy, 2 for the service's copy.
    void mergeTakesOneCopy_data()
    {
        QTest::addColumn<QString>("local");        // stored text, "" for none
        QTest::addColumn<int>("remoteStatus");
        QTest::addColumn<QByteArray>("remoteBody");
        QTest::addColumn<bool>("servedByService");
        QTest::addColumn<qint64>("expectedMarker"); // 9: the in-memory preferences stayed
        QTest::addColumn<int>("downloads");
        // Two copies at 100 make the tie, which the service's copy wins. The one at 99 is older
        // than the stored 100 and loses, but it is still taken when there is no readable stored
        // copy to compare it with.
        const QString local100 = QString::fromStdString(copyMarked(1, 100).dump());
        const QByteArray remote100 = QByteArray::fromStdString(copyMarked(2, 100).dump());
        const QByteArray remote99 = QByteArray::fromStdString(copyMarked(2, 99).dump());
        QTest::newRow("same d: remote wins") << local100 << 200 << remote100 << true << qint64(2) << 1;
        QTest::newRow("local newer") << local100 << 200 << remote99 << true << qint64(1) << 1;
        QTest::newRow("remote only") << QString() << 200 << remote99 << true << qint64(2) << 1;
        QTest::newRow("remote text null") << local100 << 200 << QByteArray("null") << true << qint64(1) << 1;
        QTest::newRow("remote unreadable") << local100 << 200 << QByteArray("{\"c\":") << true << qint64(1) << 1;
        QTest::newRow("remote failed") << local100 << 500 << remote100 << true << qint64(1) << 1;
        // The remote copy would win this tie if it were fetched. Marker 1 together with zero
        // downloads shows that it was not even asked for.
        QTest::newRow("panel playlist: never downloaded") << local100 << 200 << remote100 << false << qint64(1) << 0;
        QTest::newRow("local unreadable") << QStringLiteral("{oops") << 200 << remote99 << true << qint64(2) << 1;
        // Nested deep enough to overflow the parser's stack: read as unreadable, like any bad copy.
        const QByteArray deep = "{\"c\":" + QByteArray(100000, '[') + QByteArray(100000, ']') + "}";
        QTest::newRow("remote nested too deep") << local100 << 200 << deep << true << qint64(1) << 1;
        QTest::newRow("local nested too deep") << QString::fromLatin1(deep) << 200 << remote99 << true << qint64(2) << 1;
        // With no usable copy on either side there is nothing to take, so the 9 set by the test
        // must survive.
        QTest::newRow("neither") << QString() << 200 << QByteArray("null") << true << qint64(9) << 1;
    }
    void mergeTakesOneCopy()
    {
        QFETCH(QString, local);
        QFETCH(int, remoteStatus);
        QFETCH(QByteArray, remoteBody);
        QFETCH(bool, servedByService);
        QFETCH(qint64, expectedMarker);
        QFETCH(int, downloads);
        // A row without a stored copy skips the write instead of storing an empty text.
        if (!local.isEmpty())
            PreferencesStore::instance().setString(QStringLiteral("L_settings"), local);
        m_fixture->service().onAction(QStringLiteral("get_settings"), textResponse(remoteBody, remoteStatus, "application/json"));
        m_playlist->account.tarnovelle = servedByService;
        // These starting values differ from both markers and from both d values in the table, so
        // the outcomes can be told apart: a taken copy turns the 9 into 1 or 2, while d has to
        // remain 7.
        m_playlist->preferences.c.hc = {9};
        m_playlist->preferences.m.fs = {9};
        m_playlist->preferences.d = 7;

        awaitTask(syncPlaylistPreferences(m_store->store(), m_playlist));

        const PlaylistPreferences &p = m_playlist->preferences;
        QCOMPARE(p.c.hc, std::vector<qint64>{expectedMarker});
        QCOMPARE(p.d, qint64(7));   // the playlist's own stamp stays
        QCOMPARE(m_catalogue->requestCount(QStringLiteral("get_settings")), downloads);
        // Whichever copy was taken, the result must still belong to this playlist: the type and
        // the list id are filled in, and all three parts have a callback for later changes. The
        // copies made by copyMarked went through JSON, which cannot carry a callback.
        QCOMPARE(p.m.type, QStringLiteral("vods"));
        QCOMPARE(p.s.list_id, QStringLiteral("L"));
        QVERIFY(p.c.onChanged && p.m.onChanged && p.s.onChanged);
        // The database flags follow the taken copy.
        const auto favourites = m_store->query("SELECT stream_id FROM vods WHERE favorite = 1");
        // Markers 1 and 2 each name one of the six movies, so exactly one row is flagged. Marker 9
        // names none of them, so no row is.
        QCOMPARE(favourites.size(), expectedMarker <= 6 ? std::size_t(1) : std::size_t(0));
    }

    // Switches a movie and then a category on twice and off once. Each awaited change makes one
    // upload, also when it repeats the one before: two after the first pair, and 3 + 3 = 6 at the
    // end.
    void changesAreStoredAndUploaded()
    {
        FakeClock clock;
        m_playlist->account.tarnovelle = false;   // panel playlists upload too
        // The sync has to come first, because it leaves the preferences with the change callbacks
        // that mergeTakesOneCopy checks for. The changes below are expected to reach the stored
        // text and the panel.
        awaitTask(syncPlaylistPreferences(m_store->store(), m_playlist));
        ContentPreferences &movies = m_playlist->preferences.m;
        auto favourites = std::make_shared<Category>();
        favourites->category_id = kFavouritesCategoryId;
        auto movie = std::make_shared<Movie>();
        movie->stream_id = 5;

        awaitTask(setItemFavourite(m_store->store(), movies, favourites, true, movie));
        awaitTask(setItemFavourite(m_store->store(), movies, favourites, true, movie));
        // Marking the same movie twice is not folded into one entry: the list holds 5 twice and
        // the counter follows it to 2. The database has a single flag per movie, so it still reads
        // 1.
        QCOMPARE(movies.fs, (std::vector<qint64>{5, 5}));
        QCOMPARE(favourites->counter, qint64(2));
        QCOMPARE(m_catalogue->saveCount(), 2);
        QVERIFY((*m_catalogue->preferences())["m"]["fs"] == nlohmann::ordered_json({5, 5}));
        // The stamp is compared with the fake clock, so the check can ask for equality instead of
        // allowing for the time the test takes.
        QCOMPARE((*m_catalogue->preferences())["d"].get<qint64>(), clock.nowSecs());
        const auto stored = playlistPreferencesFromText(*PreferencesStore::instance().getString(QStringLiteral("L_settings")));
        QCOMPARE(stored->m.fs, (std::vector<qint64>{5, 5}));
        QCOMPARE(m_store->query("SELECT favorite FROM vods WHERE stream_id = 5").front()["favorite"].get<int>(), 1);

        awaitTask(setItemFavourite(m_store->store(), movies, favourites, false, movie));
        // One removal takes out both entries of the movie, so the counter falls from 2 straight to
        // 0.
        QVERIFY(movies.fs.empty());
        QCOMPARE(favourites->counter, qint64(0));
        QVERIFY(!movie->favorite);

        auto category = std::make_shared<Category>();
        category->category_id = 1;
        awaitTask(setCategoryHidden(movies, category, true));
        awaitTask(setCategoryHidden(movies, category, true));
        // Hidden categories follow the same rule as favourites: hiding twice stores the id twice,
        // and showing the category once removes both.
        QCOMPARE(movies.hc, (std::vector<qint64>{1, 1}));
        awaitTask(setCategoryHidden(movies, category, false));
        QVERIFY(movies.hc.empty() && !category->hidden);
        QCOMPARE(m_catalogue->saveCount(), 6);
    }

    // A favourite is in the preferences file and in the database, or in neither: a change that
    // either refused (a full disk, the store) is taken back, so that the heart the screens draw
    // is what is stored; once there is room again the next change is stored in both.
    void aFavouriteIsStoredInBothPlacesOrInNeither_data()
    {
        QTest::addColumn<QString>("refusedBy");
        QTest::newRow("the preferences file, on a full disk") << "file";
        QTest::newRow("the database") << "store";
    }
    void aFavouriteIsStoredInBothPlacesOrInNeither()
    {
        QFETCH(QString, refusedBy);
        // Passes the flag on to the wrapped store unless refuse is set; then it throws before
        // anything is written. Code 13 is SQLite's SQLITE_FULL. The function is a coroutine, so
        // the exception reaches the caller when the task is awaited.
        struct RefusingStore : FakeCatalogStore {
            using FakeCatalogStore::FakeCatalogStore;
            QCoro::Task<void> updateFavoriteFlag(UpdateFavoriteFlagArgs args) override
            {
                if (refuse)
                    throw DatabaseError("database or disk is full", 13);
                co_await FakeCatalogStore::updateFavoriteFlag(std::move(args));
            }
            bool refuse = false;
        } store(m_store->store());
        awaitTask(syncPlaylistPreferences(store, m_playlist));
        ContentPreferences &movies = m_playlist->preferences.m;
        auto favourites = std::make_shared<Category>();
        favourites->category_id = kFavouritesCategoryId;
        auto movie = std::make_shared<Movie>();
        movie->stream_id = 5;
        // Reads the favourites back from the stored text and not from memory. If no text was
        // stored yet the result is an empty list, which is also what a refused first change has to
        // leave behind.
        const auto storedFavourites = [] {
            const auto text = PreferencesStore::instance().getString(QStringLiteral("L_settings"));
            return text ? playlistPreferencesFromText(*text)->m.fs : std::vector<qint64>();
        };
        const auto flagInTheDatabase = [&] {
            return m_store->query("SELECT favorite FROM vods WHERE stream_id = 5").front()["favorite"].get<int>();
        };

        {
            // The block limits how long the disk is full. NoRoomForWrites exists only in the
            // "file" row and is destroyed at the closing brace, also when QVERIFY returns early,
            // so the second change has room to write.
            std::optional<NoRoomForWrites> full;
            if (refusedBy == QLatin1String("file"))
                full.emplace();
            store.refuse = refusedBy == QLatin1String("store");
            bool refused = false;
            try {
                awaitTask(setItemFavourite(store, movies, favourites, true, movie));
            } catch (const std::exception &) {
                refused = true;
            }
            QVERIFY(refused);
        }
        // Adding a favourite touches five things, and each must be back at its start: the movie's
        // own flag, the list, the category counter, the database row and the stored text.
        QVERIFY(!movie->favorite);
        QVERIFY(movies.fs.empty());
        QCOMPARE(favourites->counter, qint64(0));
        QCOMPARE(flagInTheDatabase(), 0);
        QVERIFY(storedFavourites().empty());

        store.refuse = false;
        // The same movie, list and counter are used again on purpose: a remnant of the refused
        // change would show up here as the list {5, 5} or a counter of 2.
        awaitTask(setItemFavourite(store, movies, favourites, true, movie));
        QVERIFY(movie->favorite);
        QCOMPARE(favourites->counter, qint64(1));
        QCOMPARE(flagInTheDatabase(), 1);
        QCOMPARE(storedFavourites(), std::vector<qint64>{5});
    }

    void movieProgressThresholds_data()
    {
        QTest::addColumn<OptDouble>("fraction");
        QTest::addColumn<double>("inMemory");
        QTest::addColumn<QString>("entry");      // "" for no entry
        QTest::addColumn<double>("stored");
        QTest::newRow("half") << OptDouble(0.5) << 0.5 << "0.500000" << 0.5;
        QTest::newRow("at 0.9 still continues") << OptDouble(0.9) << 0.9 << "0.900000" << 0.9;
        // Above 0.9 the three places part: memory goes to 0 and the entry is dropped, but the row
        // keeps the 0.95 it was given. Exactly 0.9 still gets an entry.
        QTest::newRow("0.95 is finished") << OptDouble(0.95) << 0.0 << "" << 0.95;
        QTest::newRow("zero") << OptDouble(0.0) << 0.0 << "" << 0.0;
        // A missing fraction is not the same as 0.0. Zero is written to the row, while a missing
        // one clears only memory and entry and leaves the row at the 0.3 set by the test.
        QTest::newRow("nothing forgets, database kept") << OptDouble() << 0.0 << "" << 0.3;
    }
    void movieProgressThresholds()
    {
        QFETCH(OptDouble, fraction);
        QFETCH(double, inMemory);
        QFETCH(QString, entry);
        QFETCH(double, stored);
        m_store->execute("UPDATE vods SET continueToWatch = 0.3 WHERE stream_id = 4");
        ContentPreferences &movies = m_playlist->preferences.m;
        movies.cw.set(4, "0.300000");
        // Movie 6 is not part of the change and keeps its entry, so the counter ends at 2 when
        // movie 4 has an entry and at 1 when it has lost it.
        movies.cw.set(6, "0.100000");
        auto continueWatching = std::make_shared<Category>();
        auto movie = std::make_shared<Movie>();
        movie->stream_id = 4;

        awaitTask(recordWatchProgress(m_store->store(), movies, continueWatching, fraction, movie));

        QCOMPARE(movie->continueToWatch, inMemory);
        const RecordMap *value = movies.cw.find(4);
        QCOMPARE(value ? QString::fromStdString(value->get<std::string>()) : QString(), entry);
        QCOMPARE(continueWatching->counter, qint64(entry.isEmpty() ? 1 : 2));
        QCOMPARE(m_store->query("SELECT continueToWatch FROM vods WHERE stream_id = 4").front()["continueToWatch"].get<double>(),
                 stored);
        // In JSON the entry is a member named by the decimal stream id.
        QCOMPARE(QString::fromStdString(movies.toJson()["cw"].value("4", std::string())), entry);
    }

    void seriesProgress_data()
    {
        QTest::addColumn<OptJson>("progress");
        QTest::addColumn<QString>("entry");   // dump of the "cw" entry, "" for none
        QTest::addColumn<QList<double>>("inMemory");   // season, episode, progress
        QTest::addColumn<QList<double>>("stored");
        // A progress of 0 is raised to 0.000001 in all three places, so an episode that was only
        // just opened still differs from one without progress.
        QTest::newRow("start of an episode") << OptJson({{"s", 2}, {"e", 5}, {"w", 0}})
                                             << R"({"s":2,"e":5,"w":"0.000001"})" << QList<double>{2, 5, 0.000001}
                                             << QList<double>{2, 5, 0.000001};
        QTest::newRow("a fraction") << OptJson({{"s", 1}, {"e", 2}, {"w", 0.25}})
                                                       << R"({"s":1,"e":2,"w":"0.250000"})"
                                                       << QList<double>{1, 2, 0.25} << QList<double>{1, 2, 0.25};
        // A movie beyond 0.9 goes back to 0 in memory, but a series keeps season 1, episode 3 and
        // 0.95 there and in the row. Only the entry disappears.
        QTest::newRow("beyond 0.9: no entry") << OptJson({{"s", 1}, {"e", 3}, {"w", 0.95}}) << ""
                                              << QList<double>{1, 3, 0.95} << QList<double>{1, 3, 0.95};
        // The season is the text "2" and not a number, so the whole change is ignored. Entry and
        // row keep 4, 4 and 0.4, and the new Series object keeps its initial -1, -1 and 0.
        QTest::newRow("season not whole: no change") << OptJson({{"s", "2"}, {"e", 5}, {"w", 0.5}})
                                                     << R"({"s":4,"e":4,"w":"0.400000"})"
                                                     << QList<double>{-1, -1, 0} << QList<double>{4, 4, 0.4};
        QTest::newRow("nothing forgets") << OptJson() << "" << QList<double>{-1, -1, 0} << QList<double>{4, 4, 0.4};
    }
    void seriesProgress()
    {
        QFETCH(OptJson, progress);
        QFETCH(QString, entry);
        QFETCH(QList<double>, inMemory);
        QFETCH(QList<double>, stored);
        m_store->execute("UPDATE series SET lastSeasonWatched = 4, lastEpisodeWatched = 4, continueToWatch = 0.4"
                         " WHERE stream_id = 3");
        SeriesPreferences &prefs = m_playlist->preferences.s;
        prefs.cw.set(3, {{"s", 4}, {"e", 4}, {"w", "0.400000"}});
        auto series = std::make_shared<Series>();
        series->stream_id = 3;

        // No category is passed here, so the call has to work without a counter to update.
        awaitTask(recordWatchProgress(m_store->store(), prefs, nullptr, progress, series));

        const RecordMap *value = prefs.cw.find(3);
        QCOMPARE(value ? QString::fromStdString(value->dump()) : QString(), entry);
        QCOMPARE((QList<double>{double(series->lastSeasonWatched), double(series->lastEpisodeWatched),
                                series->continueToWatch}),
                 inMemory);
        const DbRow row = m_store->query("SELECT * FROM series WHERE stream_id = 3").front();
        QCOMPARE((QList<double>{row["lastSeasonWatched"].get<double>(), row["lastEpisodeWatched"].get<double>(),
                                row["continueToWatch"].get<double>()}),
                 stored);
    }

    // Stores a whole set of entries at once and reads back all six rows. They start at 7/7/0.7, so
    // a row that was passed over would show. Series 1 to 3 get their own values; 4 to 6, whose
    // entries are skipped or absent, go back to 1/1/0.
    void seriesEntriesReachTheDatabase()
    {
        SeriesPreferences &prefs = m_playlist->preferences.s;
        prefs.list_id = QStringLiteral("L");
        prefs.cw.set(1, {{"s", 1}, {"e", 3}, {"w", "0.250000"}});
        prefs.cw.set(2, {{"s", 2}, {"e", 5}, {"w", 0}});
        prefs.cw.set(3, {{"s", 1}, {"e", 2}, {"w", "abc"}});   // no number: read as 0
        prefs.cw.set(4, "0.5");                                 // not an object: skipped
        prefs.cw.set(5, {{"s", "x"}, {"e", 1}, {"w", 0.5}});    // season not whole: skipped
        m_store->execute("UPDATE series SET lastSeasonWatched = 7, lastEpisodeWatched = 7, continueToWatch = 0.7");

        awaitTask(storeSeriesPreferences(m_store->store(), prefs));

        QStringList rows;
        for (const DbRow &row : m_store->query("SELECT * FROM series ORDER BY stream_id"))
            rows << QStringLiteral("%1:%2/%3/%4").arg(row["stream_id"].get<int>()).arg(row["lastSeasonWatched"].get<int>())
                        .arg(row["lastEpisodeWatched"].get<int>()).arg(row["continueToWatch"].get<double>());
        QCOMPARE(rows, (QStringList{"1:1/3/0.25", "2:2/5/1e-06", "3:1/2/1e-06", "4:1/1/0", "5:1/1/0", "6:1/1/0"}));
        // The texts were replaced by numbers in the entries.
        QCOMPARE(prefs.cw.find(1)->at("w").get<double>(), 0.25);
        // The text "abc" is first read as 0 and then raised to the same small minimum as the 0 of
        // series 2, which the rows above print as 1e-06.
        QCOMPARE(prefs.cw.find(3)->at("w").get<double>(), 0.000001);
    }

private:
    // Held by pointer so that init can build new ones for each test and cleanup can destroy them
    // in a chosen order.
    std::unique_ptr<PanelFixture> m_fixture;
    std::unique_ptr<CatalogueFixture> m_catalogue;
    std::unique_ptr<TempStore> m_store;
    PlaylistPtr m_playlist;
};

// The class is defined in a source file and uses Q_OBJECT, so the moc output has to be included
// below it.
TARNOVELLE_TEST(PlaylistPreferencesTest)
#include "tst_playlist_preferences.moc"
