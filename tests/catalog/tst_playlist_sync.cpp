/*
 * Runs whole playlist synchronisations against a fake panel and a temporary SQLite store, and
 * checks what was stored, shown and requested. init serves a generated catalogue and redirects the
 * loading and message hooks into lists, so a test can compare the texts a viewer would have seen.
 * The tests then submit or refresh a playlist, often with one answer or one store call made to
 * fail, and read the result back through queries, table counts and the panel's request counts.
 * Expected ids mostly come from the served answers through Served. The last test applies
 * preferences to lists in memory, without a panel run.
 */
#include "support/global_state.h"
#include "support/test_registry.h"

#include "support/await_task.h"
#include "support/catalogue_fixture.h"
#include "support/fake_catalog_store.h"
#include "support/fixture_server.h"
#include "support/panel_fixture.h"
#include "support/sample_records.h"
#include "support/temp_store.h"

#include "catalog/catalog_parser.h"
#include "catalog/catalog_store_writes.h"
#include "catalog/loaded_playlists.h"
#include "catalog/playlist.h"
#include "catalog/playlist_admission.h"
#include "catalog/playlist_preference_ops.h"
#include "catalog/playlist_sync.h"
#include "catalog/preferences_store.h"
#include "catalog/store_cache.h"
#include "catalog/store_queries.h"
#include "core/app_config.h"
#include "core/app_hooks.h"

#include <QFileInfo>
#include <QTest>

#include <sqlite3.h>

using namespace tarnovelle;
using namespace testsupport;

namespace {

// Keeps the order of the list, so a comparison with the result checks the order of the categories
// as well as which ones are there.
QList<qint64> idsOfCategories(const CategoryList &categories)
{
    QList<qint64> ids;
    for (const CategoryPtr &c : categories)
        ids << c->category_id;
    return ids;
}

using OptInt = std::optional<int>;

// A playlist that is already saved, as every playlist is that is refreshed without the check.
void storeAccount(CatalogStore &store, const PlaylistPtr &playlist)
{
    awaitTask(store.saveAccount({.playlist = playlist}));
}

// What the panel served: stream ids in answer order, grouped by category.
struct Served {
    QList<qint64> ids;
    QList<qint64> categories;   // of each id, in the same order
    QStringList names;

    // The key is a parameter because series carry their id under "series_id" while channels and
    // movies use "stream_id". The ids are JSON numbers, but category ids arrive as texts and have
    // to be converted before they can be compared.
    explicit Served(const QByteArray &answer, const char *idKey)
    {
        for (const auto &element : nlohmann::ordered_json::parse(answer.toStdString())) {
            ids << element[idKey].get<qint64>();
            categories << std::stoll(element["category_id"].get<std::string>());
            names << QString::fromStdString(element["name"].get<std::string>());
        }
    }
    // Walks the answer from front to back, so the result can be compared directly with a category
    // page that has to keep the panel's order.
    QList<qint64> inCategory(qint64 category) const
    {
        QList<qint64> out;
        for (int i = 0; i < ids.size(); ++i)
            if (categories[i] == category)
                out << ids[i];
        return out;
    }
    // Returns an index into the answer, not a stream id, and -1 if nothing is found. mainRoad uses
    // the result as an index straight away, so its catalogue needs at least two movies outside the
    // hidden category.
    int firstOutside(qint64 category, int from = 0) const
    {
        for (int i = from; i < ids.size(); ++i)
            if (categories[i] != category)
                return i;
        return -1;
    }
    // The category ids that hold items, in answer order (ids 1, 2, ...).
    QList<qint64> usedCategories(qint64 count) const
    {
        // Categories without items are left out, because the expected category lists built from
        // this must contain only those that hold something.
        QList<qint64> used;
        for (qint64 c = 1; c <= count; ++c)
            if (categories.contains(c))
                used << c;
        return used;
    }
};

} // namespace

Q_DECLARE_METATYPE(OptInt)

class PlaylistSyncTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The global state is reset before anything else, so that the fixtures and hooks set up below
    // are not undone by it. The sign-in answer is taken from the catalogue fixture, which
    // therefore has to exist first.
    void init()
    {
        testsupport::resetGlobalState();
        m_fixture = std::make_unique<PanelFixture>();
        m_panel = std::make_unique<CatalogueFixture>(*m_fixture);
        // The tests repeat these sizes as literal expectations: 20 channels, 40 movies and 10
        // series, in up to 4 categories per type.
        m_catalogue = generatedCatalogue(PanelCatalogGenerator({.channels = 20, .movies = 40, .series = 10,
                                                                .categoriesPerType = 4}));
        m_panel->setCatalogue(m_catalogue);
        m_fixture->acceptSignIn(m_panel->signInAnswer(true));
        m_store = std::make_unique<TempStore>();
        m_loading.clear();
        m_messages.clear();
        // Records each change of the loading overlay in order. Hiding it is recorded as
        // "<hidden>", so a last entry with that text proves that the overlay was gone when the run
        // ended.
        showLoadingHook() = [this](bool visible, std::optional<QString> text) {
            m_loading << (visible ? text.value_or(QStringLiteral("Loading...")) : QStringLiteral("<hidden>"));
        };
        // A message is recorded as title, bar, text. One without a title therefore starts with the
        // bar, as many of the expected texts below do.
        showMessageHook() = [this](const MessageOptions &o) {
            m_messages << o.title.value_or(QString()) + QLatin1Char('|') + o.message.value_or(QString());
        };
    }
    // The store goes first, and the catalogue fixture goes before the panel fixture it was built
    // on.
    void cleanup()
    {
        m_store.reset();
        m_panel.reset();
        m_fixture.reset();
    }

    // Sign in, synchronise, then read back what the panel served with the service's
    // favourites, hidden categories and progress applied.
    void mainRoad()
    {
        // The expectations are read from the same answers the panel serves, so the test does not
        // depend on which ids or categories the generator happens to choose.
        const Served movies(m_catalogue.vodStreams, "stream_id");
        const Served channels(m_catalogue.liveStreams, "stream_id");
        const Served series(m_catalogue.series, "series_id");
        // The category of the first item is the one to hide, which guarantees that the hidden
        // category is not empty and that the counts at the end really shrink.
        const qint64 hiddenMovies = movies.categories[0];
        const qint64 hiddenChannels = channels.categories[0];
        const int favourite = movies.firstOutside(hiddenMovies);
        // Starting behind the favourite gives a different movie, so the favourites page and the
        // continue-watching page cannot pass by showing the same one.
        const int watched = movies.firstOutside(hiddenMovies, favourite + 1);
        const qint64 watchedSeries = series.ids[1];

        PlaylistPreferences remote(QStringLiteral("whatever"));
        remote.c.hc = {hiddenChannels};
        remote.m.hc = {hiddenMovies};
        // The favourite is listed twice, and 999999 is added as an id for something the store need
        // not hold. The favourites page below must still show the movie exactly once and nothing
        // else.
        remote.m.fs = {movies.ids[favourite], movies.ids[favourite], 999999};
        remote.m.cw.set(movies.ids[watched], "0.500000");
        remote.s.cw.set(watchedSeries, {{"s", 2}, {"e", 3}, {"w", "0.250000"}});
        remote.d = 50;
        m_panel->setPreferences(playlistPreferencesToJson(remote));

        LoadedPlaylists playlists;
        const PlaylistPtr added =
            awaitTask(submitNewPlaylist(m_store->store(), playlists, {QStringLiteral("  viewer "), m_fixture->password + QLatin1Char(' ')}));

        QVERIFY(added);
        QCOMPARE(playlists.size(), std::size_t(1));
        const PlaylistPtr playlist = playlists.front();
        // The playlist returned and the one added to the loaded playlists are the same object, not
        // two copies. Its user name has lost the spaces typed around it.
        QCOMPARE(playlist, added);
        QCOMPARE(playlist->account.username, QStringLiteral("viewer"));
        // A UUID in text form has 36 characters. Its version digit is at index 14: eight digits, a
        // dash, four digits and another dash come before it.
        QCOMPARE(playlist->account.list_id.size(), 36);
        QCOMPARE(playlist->account.list_id.at(14), QLatin1Char('1'));   // version 1
        // Straight after the download the counts cover everything that was stored, hidden
        // categories included.
        QCOMPARE((QList<qint64>{playlist->channelCount, playlist->movieCount, playlist->seriesCount}),
                 (QList<qint64>{20, 40, 10}));
        QVERIFY(m_messages.isEmpty());
        // The filter leaves out other overlay texts, so only the steps and their order are fixed:
        // account, channels, movies, series.
        QCOMPARE(m_loading.filter(QStringLiteral("Downloading")),
                 (QStringList{"Downloading account info...", "Downloading channels...", "Downloading movies...",
                              "Downloading TV series..."}));
        QCOMPARE(m_loading.last(), QStringLiteral("<hidden>"));
        // The store's cache, kept small while the download was written, is the reading one again.
        QCOMPARE(storeCacheSize(), -kReadingCacheKiB);

        // A category page holds that category's movies in the order the panel served them.
        const qint64 shown = movies.categories[favourite];
        const MovieRows page = awaitTask(queryPlaylistMovies(m_store->store(), playlist, {.categoryId = shown}));
        QCOMPARE(streamIdsOf(page), movies.inCategory(shown));
        QCOMPARE(page.front()->name, movies.names[movies.ids.indexOf(page.front()->stream_id)]);
        // The negative ids select the special pages: -2 gives the favourites, -3 the items in
        // progress and -1 the whole list.
        QCOMPARE(streamIdsOf(awaitTask(queryPlaylistMovies(m_store->store(), playlist, {.categoryId = -2}))),
                 QList<qint64>{movies.ids[favourite]});
        QCOMPARE(streamIdsOf(awaitTask(queryPlaylistMovies(m_store->store(), playlist, {.categoryId = -3}))), QList<qint64>{movies.ids[watched]});
        QCOMPARE(streamIdsOf(awaitTask(queryPlaylistSeries(m_store->store(), playlist, {.categoryId = -3}))), QList<qint64>{watchedSeries});
        // The full page is compared with all served channels, so hiding a category removes it from
        // the category list but not its channels from this page.
        QCOMPARE(streamIdsOf(awaitTask(queryPlaylistChannels(m_store->store(), playlist, {.categoryId = -1}))), channels.ids);

        // The special categories come first, then the panel's own in ascending order. The channel
        // list further down has no -3, since only movies and series have progress to continue.
        QList<qint64> visibleMovies = QList<qint64>{-2, -3, -1} + movies.usedCategories(4);
        visibleMovies.removeAll(hiddenMovies);
        QCOMPARE(idsOfCategories(awaitTask(loadCategoriesOfType(m_store->store(), playlist, true, ContentType::vods))), visibleMovies);
        QList<qint64> visibleChannels = QList<qint64>{-2, -1} + channels.usedCategories(4);
        visibleChannels.removeAll(hiddenChannels);
        QCOMPARE(idsOfCategories(awaitTask(loadCategoriesOfType(m_store->store(), playlist, true, ContentType::channels))),
                 visibleChannels);
        QCOMPARE(m_store->query("SELECT category_id FROM vods_categories WHERE hidden = 1").front()["category_id"].get<qint64>(),
                 hiddenMovies);

        // The next start counts only the visible categories.
        const std::vector<PlaylistPtr> stored = awaitTask(m_store->store().loadAllPlaylists()).playlists;
        // Loading the playlists again counts from the database. If the hidden movie category held
        // 12 of the 40 movies, the count would now be 28; no series category was hidden, so the
        // series stay at 10.
        QCOMPARE(stored.size(), std::size_t(1));
        QCOMPARE((QList<qint64>{stored[0]->channelCount, stored[0]->movieCount, stored[0]->seriesCount}),
                 (QList<qint64>{20 - channels.inCategory(hiddenChannels).size(), 40 - movies.inCategory(hiddenMovies).size(),
                                10}));
        QCOMPARE(stored[0]->account.username, QStringLiteral("viewer"));
    }

    void accountRefusal_data()
    {
        QTest::addColumn<int>("checkStatus");         // the service's answer to the account check
        QTest::addColumn<QString>("serviceStatus");   // "status" of its user_info
        QTest::addColumn<int>("lastCheckedDaysAgo");
        QTest::addColumn<bool>("skipAccountInfo");
        QTest::addColumn<bool>("result");
        QTest::addColumn<bool>("emptied");
        QTest::addColumn<bool>("saved");
        QTest::addColumn<bool>("downloaded");
        // The same failed check ends differently by the age of the last confirmation. At 4 days
        // the lists are emptied and nothing is saved; at 2 days nothing is downloaded either, but
        // the lists are left alone and the account is saved.
        QTest::newRow("no answer, unconfirmed 4 days") << 503 << "Active" << 4 << false << false << true << false << false;
        QTest::newRow("no answer, confirmed 2 days ago") << 503 << "Active" << 2 << false << false << false << true << false;
        QTest::newRow("service disables it") << 200 << "Banned" << 0 << false << false << true << false << false;
        // An answer that confirms the account outweighs the age of the last check: 5 days is older
        // than the refused 4, yet the run goes through.
        QTest::newRow("service confirms it") << 200 << "Active" << 5 << false << true << false << true << true;
        QTest::newRow("check skipped: expired still downloads") << 503 << "Active" << 30 << true << true << false
                                                                 << true << true;
    }
    // Sets up the service's answer and the account's history, runs one sync and checks the return
    // value, the playlist, the tables and the requests. Each row changes only what the account
    // check can see, so the rest of the run is the same.
    void accountRefusal()
    {
        QFETCH(int, checkStatus);
        QFETCH(QString, serviceStatus);
        QFETCH(int, lastCheckedDaysAgo);
        QFETCH(bool, skipAccountInfo);
        QFETCH(bool, result);
        QFETCH(bool, emptied);
        QFETCH(bool, saved);
        QFETCH(bool, downloaded);
        m_fixture->acceptSignIn(m_panel->signInAnswer(true, serviceStatus));
        // This replaces the accepted sign-in set just above, so the serviceStatus of such a row
        // has no effect.
        if (checkStatus != 200)
            m_fixture->answerSignIn(checkStatus, QByteArray());
        Account account = initAccount(QStringLiteral("L"));
        account.username = m_fixture->username;
        account.password = m_fixture->password;
        account.tarnovelle = true;
        // Where the check runs, the account starts out valid for ten more days, so a refusal can
        // only come from the service's answer or from the age of the last check. Where it is
        // skipped, the account is expired on purpose.
        account.status = skipAccountInfo ? AccountStatus::EXPIRED : AccountStatus::OK;
        account.expiry = QDateTime::currentDateTime().addDays(skipAccountInfo ? -1 : 10);
        account.lastChecked = QDateTime::currentDateTime().addDays(-lastCheckedDaysAgo);
        PlaylistPtr playlist = initPlaylist(account);
        // A run without the check expects an account that is already saved. The saved column of
        // that row is therefore true because of this line as well.
        if (skipAccountInfo)
            storeAccount(m_store->store(), playlist);

        const bool ran = awaitTask(syncPlaylist(m_store->store(), playlist, {.skipAccountInfo = skipAccountInfo}));

        QCOMPARE(ran, result);
        // An emptied playlist holds lists that are present and empty. After a successful run the
        // series categories are absent instead, since the downloaded data goes to the store and is
        // not kept in the playlist.
        QCOMPARE(playlist->channels.has_value() && playlist->channels->empty(), emptied);
        QCOMPARE(playlist->seriesCategories.has_value(), emptied);
        QCOMPARE(m_store->count("account"), qint64(saved ? 1 : 0));
        QCOMPARE(m_panel->requestCount(QStringLiteral("get_live_streams")), downloaded ? 1 : 0);
        QCOMPARE(m_store->count("vods"), qint64(downloaded ? 40 : 0));
        QCOMPARE(m_loading.last(), QStringLiteral("<hidden>"));
    }

    // Without an answer from the service the stored choices still apply, and changes made in
    // that session reach the stored copy.
    void offlineStartKeepsStoredPreferences()
    {
        // The stored copy hides category 1. The playlist created below is not given this choice,
        // so finding it there afterwards means the run has read it from the stored text.
        PlaylistPreferences local(QStringLiteral("L"));
        local.c.hc = {1};
        local.d = 10;
        PreferencesStore::instance().setString(QStringLiteral("L_settings"),
                                               QString::fromStdString(playlistPreferencesToJson(local).dump()));
        ScriptedResponse dropped;
        dropped.drop = true;
        m_fixture->service().onAction(QString(), dropped);
        Account account = initAccount(QStringLiteral("L"));
        account.username = m_fixture->username;
        account.password = m_fixture->password;
        account.tarnovelle = true;
        account.status = AccountStatus::OK;
        account.expiry = QDateTime::currentDateTime().addDays(10);
        // Confirmed one day ago, the account survives a missing answer (see accountRefusal), which
        // leaves the preferences as the only thing this test is about.
        account.lastChecked = QDateTime::currentDateTime().addDays(-1);
        PlaylistPtr playlist = initPlaylist(account);

        // The run reports false, but it still has to load the stored preferences before it gives
        // up. The download of the remote copy is not attempted.
        QVERIFY(!awaitTask(syncPlaylist(m_store->store(), playlist, {.channels = false, .movies = false, .series = false,
                                                   .showProgress = false})));
        QCOMPARE(playlist->preferences.c.hc, std::vector<qint64>{1});
        QCOMPARE(m_panel->requestCount(QStringLiteral("get_settings")), 0);

        auto category = std::make_shared<Category>();
        category->category_id = 3;
        awaitTask(setCategoryHidden(playlist->preferences.c, category, true));
        const auto stored = playlistPreferencesFromText(*PreferencesStore::instance().getString(QStringLiteral("L_settings")));
        // The new id is added to the stored choice instead of replacing it: {1} becomes {1, 3}.
        // Had the run not loaded the stored copy first, the 1 would be lost here.
        QCOMPARE(stored->c.hc, (std::vector<qint64>{1, 3}));
    }

    // An answer the parser rejects ends the run: the overlay goes away and the viewer is told.
    void unreadableAnswerHidesOverlay()
    {
        // Three items of each type keep the case small. Only the movie list is bad, so the results
        // show what happens to the type before it and the type after it.
        PanelCatalogue broken = generatedCatalogue(PanelCatalogGenerator({.channels = 3, .movies = 3, .series = 3,
                                                                          .categoriesPerType = 1}));
        broken.vodStreams = "[{\"name\":\"x\",\"stream_id\":1,\"category_id\":\"1\"}]";   // no rating_5based
        m_panel->setCatalogue(broken);
        PlaylistPtr playlist = storedServicePlaylist();

        QVERIFY(!awaitTask(syncPlaylist(m_store->store(), playlist, {.skipAccountInfo = true})));
        QCOMPARE(m_loading.last(), QStringLiteral("<hidden>"));
        QCOMPARE(m_messages, QStringList{"|The panel's list of movies could not be read.\n\n"
                                         "The catalogue is incomplete. Try later."});
        QCOMPARE(m_store->count("channels"), qint64(3));   // what was done stays done
        // The small cache used while writing has to be undone on this path too, not just after a
        // successful run.
        QCOMPARE(storeCacheSize(), -kReadingCacheKiB);
        // Types are handled in the order channels, movies, series. The run ended at the movies, so
        // the series were not requested.
        QCOMPARE(m_panel->requestCount(QStringLiteral("get_series")), 0);
    }

    void failedCategoriesSkipOneType()
    {
        // A refused list of categories is milder than an answer that cannot be read: only its own
        // type is skipped, and the run goes on and returns true.
        m_fixture->service().onAction(QStringLiteral("get_live_categories"), textResponse("oops", 500));
        Account account = initAccount(QStringLiteral("L"));
        account.username = m_fixture->username;
        account.password = m_fixture->password;
        account.tarnovelle = true;
        account.lastUpdate = QDateTime::currentDateTime().addDays(-3);
        PlaylistPtr playlist = initPlaylist(account);
        // A count that differs from the 20 channels served and from 0. Finding 7 afterwards proves
        // that a skipped type keeps the old count.
        playlist->channelCount = 7;
        storeAccount(m_store->store(), playlist);

        QVERIFY(awaitTask(syncPlaylist(m_store->store(), playlist, {.skipAccountInfo = true})));
        QCOMPARE(playlist->channelCount, qint64(7));
        // Neither count can be negative, so a sum of 0 means that both tables are empty: the
        // channels are not stored without their categories.
        QCOMPARE(m_store->count("channels") + m_store->count("channels_categories"), qint64(0));
        QCOMPARE(playlist->movieCount, qint64(40));
        // The account was last updated three days ago, so a difference below a minute means that
        // the run renewed the time even though one type was skipped.
        QVERIFY(playlist->account.lastUpdate.secsTo(QDateTime::currentDateTime()) < 60);
        QCOMPARE(m_messages, QStringList{"|The panel did not give the list of live channel categories (status 500). "
                                         "The live channels were not stored.\n\n"
                                         "The catalogue is incomplete. Try later."});
    }

    // A run says what failed: a list that did not come, or the disk full while a list was
    // stored; the types before it stay stored, and the catalogue is called incomplete. A list
    // the panel refused with its own title and text keeps that message: the report adds to it
    // and never replaces it with a text of its own.
    void failedRunSaysWhatFailed_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<bool>("ranToItsEnd");
        QTest::addColumn<QStringList>("messages");
        // The panel's own message as the hook records it: title, bar, text. In most rows it comes
        // first in the expected list because it is shown at once, before the run makes its report.
        const QString panel = QStringLiteral("Service error|get_series failed (503).");
        QTest::newRow("a list that did not come")
            << "series dropped" << true
            << QStringList{"|The list of TV series did not come from the panel.\n\nThe catalogue is incomplete. Try later."};
        // When the only list asked for is missing, the remark about an incomplete catalogue is
        // dropped and just the advice to try later remains.
        QTest::newRow("the only list asked did not come")
            << "only series dropped" << true << QStringList{"|The list of TV series did not come from the panel.\n\nTry later."};
        // A full disk ends the run, unlike a missing list, so this is the row that expects false.
        QTest::newRow("the disk full")
            << "disk full at movies" << false
            << QStringList{"|The disk is full: the movies could not be stored.\n\nThe catalogue is incomplete. Try later."};
        const QString seriesRefused = QStringLiteral("The panel did not give the list of TV series (status 503).");
        QTest::newRow("the panel's own message")
            << "series refused by the panel" << true
            << QStringList{panel, panel + "\n\n" + seriesRefused + "\n\nThe catalogue is incomplete. Try later."};
        // Here the panel's message already says everything, so no second box follows it.
        QTest::newRow("the panel's own message for the only list asked")
            << "only series refused by the panel" << true << QStringList{panel};
        // The report names the movies before the series, which is the order of the run, although
        // the panel's own message at the top is about the series.
        QTest::newRow("the panel's own message and a list that did not come")
            << "series refused by the panel, movies dropped" << true
            << QStringList{panel, panel + "\n\nThe list of movies did not come from the panel.\n" + seriesRefused
                                      + "\n\nThe catalogue is incomplete. Try later."};
        // Each refusal's box replaced the one before: the last box keeps both, and names both lists.
        QTest::newRow("two lists refused by the panel, each with its own message")
            << "movie categories refused by the panel, series refused by the panel" << true
            << QStringList{"Service error|get_vod_categories failed (503).", panel,
                           "Service error|get_vod_categories failed (503).\n\nget_series failed (503).\n\n"
                           "The panel did not give the list of movie categories (status 503). The movies were not "
                           "stored.\n"
                               + seriesRefused + "\n\nThe catalogue is incomplete. Try later."};
        // With different titles the box keeps the first one, and the second title moves into the
        // text, directly above the message it belongs to.
        QTest::newRow("two refusals with titles of their own")
            << "movie categories refused by the panel in maintenance, series refused by the panel" << true
            << QStringList{"Maintenance|get_vod_categories failed (503).", panel,
                           "Maintenance|get_vod_categories failed (503).\n\nService error\nget_series failed (503).\n\n"
                           "The panel did not give the list of movie categories (status 503). The movies were not "
                           "stored.\n"
                               + seriesRefused + "\n\nThe catalogue is incomplete. Try later."};
    }
    void failedRunSaysWhatFailed()
    {
        QFETCH(QString, failure);
        QFETCH(bool, ranToItsEnd);
        QFETCH(QStringList, messages);
        // The parts of the failure text work as switches: each condition below looks for a phrase
        // in it. "only series dropped" both drops the series and turns the other types off, so
        // rewording a row can change what it sets up.
        SyncOptions options{.skipAccountInfo = true};
        ScriptedResponse dropped;
        dropped.drop = true;
        if (failure.contains(QLatin1String("series dropped")))
            m_fixture->service().onAction(QStringLiteral("get_series"), dropped);
        if (failure.contains(QLatin1String("movies dropped")))
            m_fixture->service().onAction(QStringLiteral("get_vod_streams"), dropped);
        if (failure.contains(QLatin1String("series refused by the panel"))) {
            m_fixture->service().onAction(
                QStringLiteral("get_series"),
                jsonResponse(nlohmann::ordered_json{{"title", "Service error"}, {"body", "get_series failed (503)."}}, 503));
        }
        const bool movieCategoriesRefused = failure.contains(QLatin1String("movie categories refused"));
        if (movieCategoriesRefused) {
            // Only the title depends on the maintenance phrase; text and status stay the same, so
            // the two double refusals differ in nothing else.
            const char *title = failure.contains(QLatin1String("maintenance")) ? "Maintenance" : "Service error";
            m_fixture->service().onAction(
                QStringLiteral("get_vod_categories"),
                jsonResponse(nlohmann::ordered_json{{"title", title}, {"body", "get_vod_categories failed (503)."}}, 503));
        }
        // Channels and movies are switched off, which leaves the series as the only list of the
        // run.
        if (failure.startsWith(QLatin1String("only")))
            options.channels = options.movies = false;
        // The store takes the channels, then no page more: as a full disk does, every write
        // that needs room fails.
        struct FullAtMovies : FakeCatalogStore {
            using FakeCatalogStore::FakeCatalogStore;
            QCoro::Task<void> saveCatalogItems(SaveCatalogItemsArgs args) override
            {
                // The limit is set just before the movies are written, when the channels are
                // already stored. Setting it earlier would make the channels fail instead.
                if (full && args.type == ContentType::vods) {
                    // SQLite refuses to grow a database beyond max_page_count and reports it as
                    // full. Setting the limit to the current page count therefore gives the error
                    // of a full disk without filling one.
                    const DbRows pages = co_await db->query("PRAGMA page_count");
                    co_await db->execute("PRAGMA max_page_count = "
                                         + std::to_string(pages.front().begin()->get<qint64>()));
                }
                co_await FakeCatalogStore::saveCatalogItems(std::move(args));
            }
            bool full = false;
            CatalogDatabase *db = nullptr;
        } store(m_store->store());
        // Both members are set after construction, because the inherited constructor only takes
        // the store to wrap.
        store.full = failure.contains(QLatin1String("disk full"));
        store.db = &m_store->db();
        PlaylistPtr playlist = storedServicePlaylist();

        QCOMPARE(awaitTask(syncPlaylist(store, playlist, options)), ranToItsEnd);
        QCOMPARE(m_messages, messages);
        QCOMPARE(m_loading.last(), QStringLiteral("<hidden>"));
        QCOMPARE(m_store->count("channels"), qint64(options.channels ? 20 : 0));
        // Some rows may still fit into pages the file already has, so the test asks for an
        // incomplete movie table and not for an empty one. In the other rows the movies are stored
        // whole or not at all.
        if (store.full)
            QVERIFY(m_store->count("vods") < 40);
        else
            QCOMPARE(m_store->count("vods"),
                     qint64(options.movies && !failure.contains("movies dropped") && !movieCategoriesRefused ? 40 : 0));
        // This holds in every row: the series were dropped or refused, or the full disk ended the
        // run before their turn.
        QCOMPARE(m_store->count("series"), qint64(0));
    }

    // Once a run has stored its lists they are in the database file itself, the write-ahead
    // log emptied: a later start does not depend on the log, and it does not grow run by run.
    void storedListsReachTheDatabaseFile()
    {
        PlaylistPtr playlist = storedServicePlaylist();
        QVERIFY(awaitTask(syncPlaylist(m_store->store(), playlist, {.skipAccountInfo = true})));

        const QString path = m_store->databasePath();
        QCOMPARE(QFileInfo(path + QStringLiteral("-wal")).size(), qint64(0));
        // The file alone, without its log, holds every row.
        const QString copy = m_store->dir() + QStringLiteral("/copy.db");
        // Only the main file is copied. Rows that were still in the log would be missing from the
        // copy and show up as lower counts.
        QVERIFY(QFile::copy(path, copy));
        sqlite3 *db = nullptr;
        // The copy is opened through SQLite directly and read-only, so neither the store's
        // connection nor its cache can supply rows that the file lacks.
        QCOMPARE(sqlite3_open_v2(QFile::encodeName(copy).constData(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
        sqlite3_stmt *statement = nullptr;
        QCOMPARE(sqlite3_prepare_v2(db, "SELECT (SELECT count(*) FROM channels), (SELECT count(*) FROM vods), "
                                        "(SELECT count(*) FROM series)", -1, &statement, nullptr),
                 SQLITE_OK);
        QCOMPARE(sqlite3_step(statement), SQLITE_ROW);
        const QList<int> counts{sqlite3_column_int(statement, 0), sqlite3_column_int(statement, 1),
                                sqlite3_column_int(statement, 2)};
        // The statement has to be finalised before the connection is closed, since sqlite3_close
        // refuses while one is open. The counts were copied out before that and are compared last,
        // so a mismatch does not leave the copy open.
        sqlite3_finalize(statement);
        sqlite3_close(db);
        QCOMPARE(counts, (QList<int>{20, 40, 10}));
    }

    // A large answer is checked whole, then read again a run of elements at a time while it
    // is stored: a category whose items all come after the first run is kept, preferences
    // reach records of the last run, and a fault in the last element refuses the answer
    // before anything of it replaces the stored catalogue.
    void largeAnswerStoredRunByRun()
    {
        // Large enough for the answer to be split into several runs, which the check on
        // elementRunCount below confirms. With a smaller list the test could pass without reading
        // a second run.
        constexpr int movieCount = 8000;
        PanelCatalogue catalogue = generatedCatalogue(PanelCatalogGenerator({.channels = 3, .movies = movieCount,
                                                                             .series = 3, .categoriesPerType = 4}));
        auto movies = nlohmann::ordered_json::parse(catalogue.vodStreams.toStdString());
        // Moves the last five movies, at indexes 7995 to 7999, into category 5. Its first item
        // therefore comes at the very end of the answer.
        for (int i = movieCount - 5; i < movieCount; ++i)
            movies[i]["category_id"] = "5";
        auto categories = nlohmann::ordered_json::parse(catalogue.vodCategories.toStdString());
        // The generated catalogue only has categories 1 to 4, so the fifth must be added to the
        // category answer as well.
        categories.push_back({{"category_id", "5"}, {"category_name", "Late"}, {"parent_id", 0}});
        catalogue.vodStreams = QByteArray::fromStdString(movies.dump());
        catalogue.vodCategories = QByteArray::fromStdString(categories.dump());
        QVERIFY(elementRunCount(catalogue.vodStreams) >= 3);
        m_panel->setCatalogue(catalogue);
        const Served served(catalogue.vodStreams, "stream_id");

        Account account = initAccount(QStringLiteral("L"));
        account.username = m_fixture->username;
        account.password = m_fixture->password;
        account.tarnovelle = true;
        PlaylistPtr playlist = initPlaylist(account);
        // The favourite is the last movie and the one in progress is the one before it, index
        // 7998, so both preferences concern the end of the answer.
        playlist->preferences.m.fs = {served.ids.last()};
        playlist->preferences.m.cw.set(served.ids[movieCount - 2], "0.500000");
        storeAccount(m_store->store(), playlist);

        QVERIFY(awaitTask(syncPlaylist(m_store->store(), playlist, {.skipAccountInfo = true})));
        QCOMPARE(playlist->movieCount, qint64(movieCount));
        // The limit is raised to the full number, so that one query can return all 8000 ids and
        // their order is checked across the borders between runs.
        QCOMPARE(streamIdsOf(awaitTask(queryPlaylistMovies(m_store->store(), playlist, {.limit = movieCount, .categoryId = -1}))), served.ids);
        QCOMPARE(streamIdsOf(awaitTask(queryPlaylistMovies(m_store->store(), playlist, {.categoryId = 5}))),
                 served.ids.mid(movieCount - 5));
        QVERIFY(idsOfCategories(awaitTask(loadCategoriesOfType(m_store->store(), playlist, true, ContentType::vods)))
                    .contains(5));
        QCOMPARE(streamIdsOf(awaitTask(queryPlaylistMovies(m_store->store(), playlist, {.categoryId = -2}))),
                 QList<qint64>{served.ids.last()});
        QCOMPARE(streamIdsOf(awaitTask(queryPlaylistMovies(m_store->store(), playlist, {.categoryId = -3}))),
                 QList<qint64>{served.ids[movieCount - 2]});

        PanelCatalogue broken = catalogue;
        broken.vodStreams = QByteArray::fromStdString(movies.dump());
        // Renames the field in its last occurrence only. The quoted name is 15 characters long and
        // so is its replacement, so the answer stays valid JSON of the same size and the missing
        // field is noticed only when the last element is checked.
        broken.vodStreams.replace(broken.vodStreams.lastIndexOf("\"rating_5based\""), 15, "\"rating_5basex\"");
        m_panel->setCatalogue(broken);
        QVERIFY(!awaitTask(syncPlaylist(m_store->store(), playlist, {.skipAccountInfo = true})));
        QCOMPARE(m_messages, QStringList{"|The panel's list of movies could not be read.\n\n"
                                         "The catalogue is incomplete. Try later."});
        // All 8000 ids and the favourite are still those of the first run. If runs were stored
        // before the whole answer had been checked, part of the old list would already have been
        // replaced.
        QCOMPARE(streamIdsOf(awaitTask(queryPlaylistMovies(m_store->store(), playlist, {.limit = movieCount, .categoryId = -1}))), served.ids);
        QCOMPARE(streamIdsOf(awaitTask(queryPlaylistMovies(m_store->store(), playlist, {.categoryId = -2}))),
                 QList<qint64>{served.ids.last()});
        QCOMPARE(m_panel->requestCount(QStringLiteral("get_vod_categories")), 1);
    }

    void applyPreferencesToDownload()
    {
        // Works on plain lists in memory: three movies of category 1, then a series. No store or
        // panel takes part, so the result comes from applyContentPreferences alone.
        std::vector<MoviePtr> movies;
        for (int id : {5, 6, 7}) {
            movies.push_back(std::make_shared<Movie>());
            movies.back()->stream_id = id;
            movies.back()->category_id = 1;
        }
        CategoryList categories;
        for (qint64 id : {kFavouritesCategoryId, kContinueWatchingCategoryId, kAllCategoryId, qint64(1)}) {
            categories.push_back(std::make_shared<Category>());
            categories.back()->category_id = id;
            // The counters start at a wrong value on purpose, so a counter that is merely left
            // alone would be noticed as 99.
            categories.back()->counter = 99;
        }
        ContentPreferences preferences(QStringLiteral("L"), QStringLiteral("vods"));
        // Movie 5 is listed twice, and 9 is not among the three movies. The favourites counter has
        // to come to 2, so it is not simply the length of this list.
        preferences.fs = {5, 5, 9};
        preferences.hc = {1};
        preferences.cw.set(6, "0.400000");
        preferences.cw.set(7, "half");   // not a number: skipped
        applyContentPreferences(movies, preferences, categories);
        QVERIFY(movies[0]->favorite && !movies[1]->favorite);
        QCOMPARE(movies[1]->continueToWatch, 0.4);
        QCOMPARE(movies[2]->continueToWatch, 0.0);
        // Continue watching counts 1, because of its two entries only movie 6 has a readable
        // number. The category for everything counts the 3 movies themselves.
        QCOMPARE((QList<qint64>{categories[0]->counter, categories[1]->counter, categories[2]->counter}),
                 (QList<qint64>{2, 1, 3}));
        QVERIFY(categories[3]->hidden);

        std::vector<SeriesPtr> series{std::make_shared<Series>()};
        series[0]->stream_id = 4;
        ContentPreferences seriesPreferences(QStringLiteral("L"), QStringLiteral("series"));
        seriesPreferences.cw.set(4, {{"s", 1}, {"e", 3}, {"w", "0.250000"}});
        // With an empty list there are no special categories to count into, and the progress must
        // reach the series all the same.
        CategoryList none;
        applyContentPreferences(series, seriesPreferences, none);
        QCOMPARE((QList<double>{double(series[0]->lastSeasonWatched), double(series[0]->lastEpisodeWatched),
                                series[0]->continueToWatch}),
                 (QList<double>{1, 3, 0.25}));
        // The entry itself is changed as well: its text "0.250000" has become the number 0.25.
        QCOMPARE(seriesPreferences.cw.find(4)->at("w").get<double>(), 0.25);
    }

private:
    // SQLite gives a negative cache_size as an amount in KiB instead of a number of pages, which
    // is why the tests compare it with the negated constant.
    qint64 storeCacheSize() { return m_store->query("PRAGMA cache_size").front()["cache_size"].get<qint64>(); }

    // init fills these for each test. The two hooks write into m_loading and m_messages through
    // this, so both lists are cleared before the hooks are set.
    std::unique_ptr<PanelFixture> m_fixture;
    std::unique_ptr<CatalogueFixture> m_panel;
    std::unique_ptr<TempStore> m_store;
    PanelCatalogue m_catalogue;
    QStringList m_loading;
    QStringList m_messages;

    // A playlist of the fixture's service account, already saved, as a refreshed one is.
    PlaylistPtr storedServicePlaylist()
    {
        // The account is marked as served by the service and uses the panel fixture's credentials.
        // It is saved before it is returned, so callers can start a run with skipAccountInfo at
        // once.
        Account account = initAccount(QStringLiteral("L"));
        account.username = m_fixture->username;
        account.password = m_fixture->password;
        account.tarnovelle = true;
        PlaylistPtr playlist = initPlaylist(account);
        storeAccount(m_store->store(), playlist);
        return playlist;
    }
};

TARNOVELLE_TEST(PlaylistSyncTest)
#include "tst_playlist_sync.moc"
