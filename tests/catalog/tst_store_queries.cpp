/*
 * Checks the catalogue queries of a CatalogStore against a small hand-made playlist, and against a
 * 3,000-row one where the way a page is built matters. Before each run init() makes a new store
 * and fills it, so a run may add or damage rows without affecting the next. A run builds an
 * ItemQuery, waits for the store's task through awaitTask and compares stream ids or whole
 * records. The expected side is either written out by hand or read from the same rows with plain
 * SQL, which serves as the reference for order and values.
 */
#include "support/test_registry.h"

#include "support/await_task.h"
#include "support/fake_clock.h"
#include "support/sample_records.h"
#include "support/temp_store.h"

#include "catalog/playlist.h"
#include "catalog/store_queries.h"

#include <QTest>

#include <algorithm>

using namespace tarnovelle;
using namespace testsupport;

namespace {

// Playlist "L": movie categories 10 (12 movies), 20 (3) and 30 (2, hidden); favourites 2
// and 14; progress on 3 (0.5), 4 (0.99), 13 (0.98). Series and channels alongside, and a
// playlist "M" whose rows must never show up in L's answers.
void fillCatalogue(TempStore &store)
{
    // Both accounts are stored first, L before M. loadAllPlaylistsCountsVisibleItems later expects
    // exactly these two, in this order.
    for (const char *list : {"L", "M"})
        store.execute("INSERT INTO account (list_id, username, password, timeShift, maxConnections, lastUpdate, status)"
                      " VALUES (?, 'u', 'p', 0, 1, 0, 0)",
                      {list});
    for (const char *table : {"vods_categories", "series_categories", "channels_categories"}) {
        // The category id gives both position and name: 20 is stored at position 2 as "Cat 20".
        // Only 30 carries the hidden flag.
        for (int c : {10, 20, 30})
            store.execute(std::string("INSERT INTO ") + table
                              + " (list_id, category_id, position, category_name, hidden) VALUES ('L', ?, ?, ?, ?)",
                          {c, c / 10, "Cat " + std::to_string(c), c == 30 ? 1 : 0});
        // M reuses category id 10 on purpose. A query that matched on the category alone, without
        // the list id, would mix the two playlists.
        store.execute(std::string("INSERT INTO ") + table
                      + " (list_id, category_id, position, category_name) VALUES ('M', 10, 1, 'Other')");
    }
    // Movies: ids 1-12 in 10 ("Night 1".."Night 12"), 13-15 in 20, 16-17 in 30. `added` and
    // `rating` run against the position so that every sort gives a different order.
    for (int id = 1; id <= 17; ++id) {
        // Category 10 gets twelve movies so that it exceeds the ten per category that the All
        // query returns by default, while 20 and 30 stay below it.
        const int category = id <= 12 ? 10 : id <= 15 ? 20 : 30;
        const std::string name = (id <= 12 ? "Night " : id <= 15 ? "River " : "Storm ") + std::to_string(id);
        // The values sit on both sides of the upper bound for Continue to watch: 0.98 still counts
        // as started, 0.99 already counts as finished.
        const double progress = id == 3 ? 0.5 : id == 4 ? 0.99 : id == 13 ? 0.98 : 0;
        // The products are reduced modulo 17, which shares no factor with 7 or 5, so the 17 movies
        // get 17 different `added` values and 17 different ratings. Sorting by either has no ties,
        // so the expected order is unambiguous. Movie 1, for example, gets added 993 and movie 5
        // gets 999.
        store.execute("INSERT INTO vods (list_id, stream_id, position, name, url, category_id, added, rating, favorite,"
                      " continueToWatch) VALUES ('L', ?, ?, ?, '', ?, ?, ?, ?, ?)",
                      {id, id - 1, name, category, 1000 - id * 7 % 17, (id * 5 % 17) / 3.0, id == 2 || id == 14, progress});
    }
    // This row has the same id, name and category as L's first movie and is both a favourite and
    // half watched. It would surface in L's category, Favorites, Continue to watch and search
    // answers if one of them forgot the list id.
    store.execute("INSERT INTO vods (list_id, stream_id, position, name, url, category_id, favorite, continueToWatch)"
                  " VALUES ('M', 1, 0, 'Night 1', '', 10, 1, 0.5)");
    // Series: 1 untouched, 2 season 2, 3 episode 3, 4 progress 0.5, 5 progress 0.995.
    const int seasons[] = {1, 2, 1, 1, 1}, episodes[] = {1, 1, 3, 1, 1};
    // Series 2 and 3 have no progress and count as started only through their season or episode.
    // Series 5 is still at season 1, episode 1, so its 0.995 decides alone and keeps it out.
    const double progress[] = {0, 0, 0, 0.5, 0.995};
    for (int id = 1; id <= 5; ++id)
        store.execute("INSERT INTO series (list_id, stream_id, position, name, url, category_id, lastSeasonWatched,"
                      " lastEpisodeWatched, continueToWatch) VALUES ('L', ?, ?, ?, '', 10, ?, ?, ?)",
                      {id, id - 1, "Saga " + std::to_string(id), seasons[id - 1], episodes[id - 1], progress[id - 1]});
    // Channels: 1-3 in 10, 4-5 in 20; 5 is a favourite.
    const char *channelNames[] = {"News One", "Sport", "news two", "Movies", "Kids"};
    // "News One" and "news two" differ in case, which lets a search for "NEWS" show that case is
    // ignored.
    for (int id = 1; id <= 5; ++id)
        store.execute("INSERT INTO channels (list_id, stream_id, position, name, url, category_id, num, epg_channel_id,"
                      " favorite) VALUES ('L', ?, ?, ?, '', ?, ?, 'e', ?)",
                      {id, id - 1, channelNames[id - 1], id <= 3 ? 10 : 20, id, id == 5});
}

// Both ends are included, so range(1, 3) gives 1, 2, 3; when from is greater than to the list is
// empty.
QList<qint64> range(int from, int to)
{
    QList<qint64> ids;
    for (int i = from; i <= to; ++i)
        ids << i;
    return ids;
}

// Picks the store call by table name and keeps only the stream ids, in the order the store
// returned them. A name other than "channels" or "vods" runs the series query.
QList<qint64> runQuery(CatalogStore &store, const QString &table, const ItemQuery &query)
{
    if (table == QLatin1String("channels"))
        return streamIdsOf(awaitTask(store.queryChannelRows(query)));
    if (table == QLatin1String("vods"))
        return streamIdsOf(awaitTask(store.queryVodRows(query)));
    return streamIdsOf(awaitTask(store.querySeriesRows(query)));
}

// Playlist "B": 3,000 items of each type in categories 1-3, positions shuffled against the
// stored order; texts that repeat, are empty or missing, or hold letters beyond ASCII, numbers
// stored as integers in real columns. Enough rows that a page is built in several pieces.
constexpr int kLargeCount = 3000;

// Writes the rows with INSERT ... SELECT over a generated number series, so each value is a
// function of the row number i. The moduli differ from column to column, which gives many
// combinations of null, empty and filled values.
void fillLargePlaylist(TempStore &store)
{
    store.execute("INSERT INTO account (list_id, username, password, timeShift, maxConnections, lastUpdate, status)"
                  " VALUES ('B', 'u', 'p', 0, 1, 0, 0)");
    for (const char *table : {"vods_categories", "series_categories", "channels_categories"})
        for (int c = 1; c <= 3; ++c)
            store.execute(std::string("INSERT INTO ") + table
                              + " (list_id, category_id, position, category_name) VALUES ('B', ?, ?, 'Big')",
                          {c, c});
    // The recursive part yields i = 1 to 3000 and stops there. It is put in front of each of the
    // three INSERT statements below.
    const std::string numbers = "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < "
        + std::to_string(kLargeCount) + ") ";
    // These expressions fill the first ten columns of each INSERT, so the column lists must keep
    // that order. 7919 is a prime that does not divide 3000, so the positions are 0 to 2999, each
    // used once: i = 1 lands at 1919 and i = 3000 at 0. Unique positions make ORDER BY position a
    // complete order. The category 1 + i % 3 puts exactly 1,000 rows in each of the three
    // categories.
    const std::string common
        = "'B', i, (i * 7919) % " + std::to_string(kLargeCount)
        + ", 'Title ' || (i % 50) || CASE WHEN i % 7 = 0 THEN ' Café' ELSE '' END,"
          " CASE WHEN i % 11 = 0 THEN '' ELSE 'http://127.0.0.1/s/' || i END,"
          " CASE WHEN i % 5 = 0 THEN NULL ELSE 'http://127.0.0.1/i/' || (i % 40) || '.png' END, 1 + i % 3,"
          " CASE WHEN i % 6 = 0 THEN NULL ELSE 1600000000 + i END, i % 9 = 0, (i % 10) / 10.0";
    // Five more columns that movies and series share, appended straight after the common ones. The
    // rating is null, a whole number or a fraction depending on i % 4, so a reader has to accept
    // all three.
    const std::string media
        = ", CASE i % 4 WHEN 0 THEN NULL WHEN 1 THEN i % 10 ELSE (i % 97) / 10.0 END,"
          " CASE WHEN i % 2 THEN NULL ELSE i END, 'http://127.0.0.1/b/' || i || '.jpg',"
          " CASE i % 3 WHEN 0 THEN NULL WHEN 1 THEN '' ELSE 'Drama / Comédie' END,"
          " 'A long plot that runs well past forty-eight bytes, «' || i || '» — and on.'";
    // The movie-only columns follow the shared ones in the order of this column list. The date
    // pieces stay valid for each i: months 01 to 09 and days 10 to 19.
    store.execute(numbers + "INSERT INTO vods (list_id, stream_id, position, name, url, stream_icon, category_id, added,"
                            " favorite, continueToWatch, rating, tmdb, backdropPath, genres, overview,"
                            " containerExtension, rating5based, releaseDate) SELECT "
                  + common + media
                  + ", CASE WHEN i % 8 = 0 THEN NULL ELSE 'mkv' END, i % 5, '2020-0' || (1 + i % 9) || '-1' || (i % 10)"
                    " FROM n");
    // "cast" is quoted because CAST is an SQL keyword. The runtime gets an empty string appended
    // so that the number is stored as text.
    store.execute(numbers + "INSERT INTO series (list_id, stream_id, position, name, url, stream_icon, category_id, added,"
                            " favorite, continueToWatch, rating, tmdb, backdropPath, genres, overview, \"cast\","
                            " director, releaseDate, age, youtubeTrailer, runtime, lastSeasonWatched,"
                            " lastEpisodeWatched) SELECT "
                  + common + media
                  + ", 'Anna Keller, Émile Durand ' || (i % 13), CASE WHEN i % 4 = 0 THEN NULL ELSE 'John Smith' END,"
                    " '199' || (i % 10) || '-05-01', CASE WHEN i % 3 = 0 THEN NULL ELSE 1500000000 + i END, '',"
                    " (20 + i % 41) || '', 1 + i % 3, 1 + i % 4 FROM n");
    // Channels take the common expressions without the media ones. The shift runs from -2 to 2, so
    // negative values and zero are read too, and the archive duration alternates between 0 and 7.
    store.execute(numbers + "INSERT INTO channels (list_id, stream_id, position, name, url, stream_icon, category_id,"
                            " added, favorite, continueToWatch, num, epg_channel_id, shift, tv_archive_duration)"
                            " SELECT "
                  + common + ", i, CASE WHEN i % 4 = 0 THEN '' ELSE 'ch' || (i % 30) || '.uk' END, i % 5 - 2,"
                             " (i % 2) * 7 FROM n");
}

// Turns a record into text, so that whole pages compare as string lists and a mismatch shows the
// differing record.
QString js(const RecordMap &map) { return QString::fromStdString(map.dump()); }

// Each record's map, read from the store by the query and by the row readers.
template <class T>
QStringList mapsOf(const std::vector<std::shared_ptr<T>> &items)
{
    QStringList maps;
    for (const auto &item : items)
        maps << js(item->toJson());
    return maps;
}

using OptInt = std::optional<qint64>;
using OptText = std::optional<QString>;

} // namespace

// Qt Test keeps data columns in QVariant, which needs these types known to the meta-type system.
// The macro specialises a Qt template, so it has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(OptInt)
Q_DECLARE_METATYPE(OptText)
Q_DECLARE_METATYPE(std::optional<int>)

class StoreQueriesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls this before each test function and again for each data row. That is why the
    // rows of one table can all insert the same ids.
    void init()
    {
        m_store = std::make_unique<TempStore>();
        fillCatalogue(*m_store);
    }
    void cleanup() { m_store.reset(); }

    // Each row gives the query's fields and the ids expected, in order. The negative category ids
    // are the pseudo categories: -1 All, -2 Favorites, -3 Continue to watch.
    void itemQueries_data()
    {
        // Column names and types must match the QFETCH lines in itemQueries(), and each row
        // streams its values in this order.
        QTest::addColumn<QString>("table");
        QTest::addColumn<OptInt>("categoryId");
        QTest::addColumn<OptText>("search");
        QTest::addColumn<OptText>("sort");
        QTest::addColumn<bool>("descending");
        QTest::addColumn<std::optional<int>>("limit");
        QTest::addColumn<QList<qint64>>("expected");
        const OptText none;
        const std::optional<int> noLimit;
        QTest::newRow("category in position order") << "vods" << OptInt(10) << none << none << false << noLimit << range(1, 12);
        QTest::newRow("category with limit") << "vods" << OptInt(10) << none << none << false << std::optional<int>(3) << range(1, 3);
        // Titles compare as text, not as numbers: "Night 9" is the highest, and "Night 12" comes
        // after "Night 2" when descending.
        QTest::newRow("category by title descending")
            << "vods" << OptInt(10) << none << OptText("Title") << true << noLimit
            << QList<qint64>{9, 8, 7, 6, 5, 4, 3, 2, 12, 11, 10, 1};
        QTest::newRow("unknown category") << "vods" << OptInt(99) << none << none << false << noLimit << QList<qint64>{};
        // Category 10 is cut from twelve to ten, the others are complete. Movies 16 and 17 belong
        // to the hidden category 30, so this query does not filter out hidden categories.
        QTest::newRow("All: ten per category") << "vods" << OptInt(-1) << none << none << false << noLimit
                                               << range(1, 10) + range(13, 17);
        // The limit applies to each category, not to the page: 3 + 3 + 2 gives eight movies.
        QTest::newRow("All: limit three per category") << "vods" << OptInt(-1) << none << none << false
                                                       << std::optional<int>(3) << range(1, 3) + range(13, 17);
        // Night 11 and Night 12 match but lie beyond the first ten of their category.
        QTest::newRow("All: search after ranking") << "vods" << OptInt(-1) << OptText("NIGHT 1") << none << false
                                                   << noLimit << QList<qint64>{1, 10};
        QTest::newRow("Favorites") << "vods" << OptInt(-2) << none << none << false << noLimit << QList<qint64>{2, 14};
        QTest::newRow("Continue to watch: 0 < p < 0.99") << "vods" << OptInt(-3) << none << none << false << noLimit
                                                         << QList<qint64>{3, 13};
        // Without a category the search covers the whole playlist, and a text that fits nothing in
        // a category simply leaves that category out.
        QTest::newRow("search without category, any case")
            << "vods" << OptInt() << OptText("rIVER") << none << false << noLimit << QList<qint64>{13, 14, 15};
        // Here the limit applies to the whole answer. "r" occurs in the River and Storm titles but
        // in no Night title, and the three highest are Storm 17, Storm 16 and River 15.
        QTest::newRow("search by title with limit") << "vods" << OptInt() << OptText("r") << OptText("Title") << true
                                                    << std::optional<int>(3) << QList<qint64>{17, 16, 15};
        QTest::newRow("channels: search in All") << "channels" << OptInt(-1) << OptText("NEWS") << none << false
                                                 << noLimit << QList<qint64>{1, 3};
        // The quote would end a string literal if the text were pasted into the SQL. Bound as a
        // parameter it is just a title that matches nothing, and the row count at the end of
        // itemQueries() shows that the table still stands.
        QTest::newRow("search text is only ever a parameter")
            << "vods" << OptInt() << OptText("'; DROP TABLE vods; --") << none << false << noLimit << QList<qint64>{};
        QTest::newRow("series: Continue to watch counts season and episode")
            << "series" << OptInt(-3) << none << none << false << noLimit << QList<qint64>{2, 3, 4};
        QTest::newRow("channels: All is every channel") << "channels" << OptInt(-1) << none << none << false << noLimit
                                                        << range(1, 5);
        // For channels the limit counts over the whole page. Two per category would have given 1,
        // 2, 4 and 5.
        QTest::newRow("channels: All with a limit") << "channels" << OptInt(-1) << none << none << false
                                                    << std::optional<int>(2) << range(1, 2);
        QTest::newRow("channels: Favorites") << "channels" << OptInt(-2) << none << none << false << noLimit
                                             << QList<qint64>{5};
        QTest::newRow("channels: category and search") << "channels" << OptInt(10) << OptText("news") << OptText("Title")
                                                       << true << noLimit << QList<qint64>{3, 1};
        // Channels have no rating column: the choice keeps the panel's order instead of failing.
        QTest::newRow("channels: rating sort") << "channels" << OptInt(-1) << none << OptText("Rating") << false
                                               << noLimit << range(1, 5);
    }
    void itemQueries()
    {
        QFETCH(QString, table);
        QFETCH(OptInt, categoryId);
        QFETCH(OptText, search);
        QFETCH(OptText, sort);
        QFETCH(bool, descending);
        QFETCH(std::optional<int>, limit);
        QFETCH(QList<qint64>, expected);
        const ItemQuery query{.listId = QStringLiteral("L"), .categoryId = categoryId, .search = search, .sort = sort,
                              .descending = descending, .limit = limit};
        QCOMPARE(runQuery(m_store->store(), table, query), expected);
        // 17 movies of L plus the one of M: running a query must leave the table as it was.
        QCOMPARE(m_store->count("vods"), qint64(18));
    }

    // Looks at the built statement without running it: which values are bound, in which order, and
    // which part is written into the SQL itself.
    void boundParameters()
    {
        const BoundStatement statement = buildItemQuery(
            ContentType::channels, {.listId = QStringLiteral("L"), .categoryId = 12, .search = QStringLiteral("ab"),
                                    .sort = QStringLiteral("Title"), .descending = true});
        // The parameters follow the placeholders: list id, category, search pattern. The category
        // number is bound as text, and the sort is absent because a column name cannot be bound.
        QCOMPARE(statement.parameters, (QStringList{"L", "12", "%ab%"}));
        QVERIFY(statement.sql.contains(QLatin1String("ORDER BY name DESC")));
        // A pseudo category is expressed by the form of the statement, so the list id is the only
        // value bound. Binding -1 as a category id would match no stored category.
        for (qint64 pseudo : {-1, -2, -3})
            QCOMPARE(buildItemQuery(ContentType::channels, {.listId = QStringLiteral("L"), .categoryId = pseudo})
                         .parameters.size(),
                     1);
    }

    // A viewer's % and _ match themselves; before the escape "100%" found every name with 100 in it.
    void searchWildcardsAreLetters_data()
    {
        QTest::addColumn<QString>("search");
        QTest::addColumn<QList<qint64>>("expected");
        // Unescaped, the trailing % would stand for any text and also find "100 Hits", which is
        // channel 2.
        QTest::newRow("percent") << "100%" << QList<qint64>{1};
        // As a wildcard, _ would match the space in "Top 10" as well and return 3 and 4.
        QTest::newRow("underscore") << "Top_" << QList<qint64>{3};
        // The search text is the three characters a, backslash, b. The escape character has to be
        // escaped too, or it would swallow the letter after it.
        QTest::newRow("backslash") << "a\\b" << QList<qint64>{5};
        QTest::newRow("plain text still any case") << "top" << QList<qint64>{3, 4};
        QTest::newRow("lone percent") << "%" << QList<qint64>{1};
    }
    void searchWildcardsAreLetters()
    {
        QFETCH(QString, search);
        QFETCH(QList<qint64>, expected);
        const char *names[] = {"100% Hits", "100 Hits", "Top_10", "Top 10", "a\\b"};
        // The rows go into M, which has no channels of its own, so the ids found can only come
        // from these five names.
        for (int id = 1; id <= 5; ++id)
            m_store->execute("INSERT INTO channels (list_id, stream_id, position, name, url, category_id, num,"
                             " epg_channel_id) VALUES ('M', ?, ?, ?, '', 10, ?, 'e')",
                             {id, id - 1, names[id - 1], id});
        // The search runs once without a category and once in All, since the pattern has to be
        // escaped in either form of the query.
        QCOMPARE(runQuery(m_store->store(), QStringLiteral("channels"), {.listId = QStringLiteral("M"), .search = search}), expected);
        QCOMPARE(runQuery(m_store->store(), QStringLiteral("channels"), {.listId = QStringLiteral("M"), .categoryId = -1, .search = search}),
                 expected);
    }

    // The All form that runs must give the rows of the ROW_NUMBER statement, in its order.
    void perCategoryFormMatchesWindowStatement_data()
    {
        QTest::addColumn<OptText>("sort");
        QTest::addColumn<bool>("descending");
        QTest::addColumn<OptText>("search");
        QTest::addColumn<std::optional<int>>("limit");
        // Four sorts in two directions give eight rows, each named after its combination, such as
        // "Title desc". The limit stays unset, so the default per category applies.
        for (const char *sort : {"Default", "Title", "Added time", "Rating"})
            for (bool descending : {false, true})
                QTest::addRow("%s %s", sort, descending ? "desc" : "asc")
                    << OptText(sort) << descending << OptText() << std::optional<int>();
        // No Night title contains an r, so category 10 contributes nothing and the answer is 13,
        // 14, 16, 17.
        QTest::newRow("search, limit 2") << OptText("Title") << false << OptText("r") << std::optional<int>(2);
    }
    void perCategoryFormMatchesWindowStatement()
    {
        QFETCH(OptText, sort);
        QFETCH(bool, descending);
        QFETCH(OptText, search);
        QFETCH(std::optional<int>, limit);
        const ItemQuery query{.listId = QStringLiteral("L"), .categoryId = -1, .search = search, .sort = sort,
                              .descending = descending, .limit = limit};
        // Values are bound by position: the list id first, then the pattern, and only if the query
        // has a search. A pattern without its placeholder, or the reverse, would not fit the
        // statement.
        DbParams params{"L"};
        if (search)
            params.push_back(containsPattern(*search).toStdString());
        QList<qint64> expected;
        for (const DbRow &row : m_store->query(perCategoryWindowStatement(ContentType::vods, query).toStdString(), params))
            expected << row["stream_id"].get<qint64>();
        // Two empty lists would compare as equal, so an empty reference must fail here.
        QVERIFY(!expected.isEmpty());
        QCOMPARE(runQuery(m_store->store(), QStringLiteral("vods"), query), expected);
    }

    // Rows the window statement may pick either way (positions tied across a category's n-th
    // place), a category shorter than n, n = 0. Each category
    // gives exactly its first n by position (ties by the order they were stored), in position order.
    void perCategoryFormEdgeRows_data()
    {
        // M already holds movie 1 in category 10; the other ids are added by the test itself. A
        // limit of 0 means no rows at all, which differs from leaving the limit unset.
        QTest::addColumn<int>("limit");
        QTest::addColumn<QList<qint64>>("expected");
        QTest::newRow("none") << 0 << QList<qint64>{};
        QTest::newRow("one") << 1 << QList<qint64>{1, 20, 30};
        // Ids 20, 21 and 22 share position 5, so the cut after two falls inside the tie. 20 and 21
        // win because they were stored first.
        QTest::newRow("two, a tie across the cut") << 2 << QList<qint64>{1, 20, 21, 30, 31};
        QTest::newRow("three") << 3 << QList<qint64>{1, 20, 21, 22, 30, 31, 32};
        QTest::newRow("more than any category") << 9 << QList<qint64>{1, 20, 21, 22, 23, 30, 31, 32};
    }
    void perCategoryFormEdgeRows()
    {
        QFETCH(int, limit);
        QFETCH(QList<qint64>, expected);
        // Both new categories get position 2, so the categories themselves are tied as well.
        for (int category : {40, 50})
            m_store->execute("INSERT INTO vods_categories (list_id, category_id, position, category_name)"
                             " VALUES ('M', ?, 2, 'More')",
                             {category});
        // Category 40: positions 5, 5, 5, 6 (ids 20-23); 50: 7, 8, 9 (ids 30-32).
        const std::pair<int, int> ties[] = {{20, 5}, {21, 5}, {22, 5}, {23, 6}};
        // The insertion order matters: it is what decides between equal positions.
        for (const auto &[id, position] : ties)
            m_store->execute("INSERT INTO vods (list_id, stream_id, position, name, url, category_id) VALUES ('M', ?, ?, ?, '', 40)",
                             {id, position, "Tie " + std::to_string(id)});
        for (int id = 30; id <= 32; ++id)
            m_store->execute("INSERT INTO vods (list_id, stream_id, position, name, url, category_id) VALUES ('M', ?, ?, ?, '', 50)",
                             {id, id - 23, "More " + std::to_string(id)});
        // The choice of rows must be the same whether the page stays in position order or is
        // ordered by title afterwards.
        for (const OptText &sort : {OptText(), OptText("Title")}) {
            const MovieRows rows
                = awaitTask(m_store->store().queryVodRows({.listId = QStringLiteral("M"), .categoryId = -1, .sort = sort, .limit = limit}));
            QList<qint64> ids = streamIdsOf(rows);
            // Sorting the ids separates the two questions: which rows were chosen is compared
            // here, their order is checked below.
            std::sort(ids.begin(), ids.end());
            QCOMPARE(ids, expected);
            // Only the default order promises ascending positions. The comparison is strict, so
            // is_sorted accepts the equal positions of 20 to 22.
            if (!sort)
                QVERIFY(std::is_sorted(rows.begin(), rows.end(),
                                       [](const MoviePtr &a, const MoviePtr &b) { return a->position < b->position; }));
        }
    }

    // The All page by title is sorted after the rows are read; it must follow the stored
    // texts' order (UTF-8 bytes) as ORDER BY name does: characters beyond the basic plane
    // after U+FFFD, capitals before small letters, equal names by position.
    void allByTitleFollowsTheStoredTextOrder()
    {
        // With this category M has two, so titles from different categories have to be merged into
        // one order.
        m_store->execute("INSERT INTO vods_categories (list_id, category_id, position, category_name) VALUES ('M', 40, 2, 'More')");
        // A QString holds UTF-16, where a character beyond the basic plane starts with a surrogate
        // in the range D800 to DBFF and would sort before U+FFFD. In UTF-8 the lead bytes are F0
        // and EF, which gives the opposite order. The second and third names tell the two
        // comparisons apart.
        const char *names[] = {"Zebra", "Z\xEF\xBF\xBD", "Z\xF0\x9F\x98\x80", "zeta", "\xC3\x89mile", "Eve", "Twin", "Twin"};
        // Positions fall while ids rise, so the twins 46 and 47 stand at positions 14 and 13, and
        // 47 must come first in both directions. They also lie in different categories. Neither
        // category reaches ten movies, so All leaves none out and a plain SELECT over the playlist
        // is a valid reference.
        for (int i = 0; i < 8; ++i)
            m_store->execute("INSERT INTO vods (list_id, stream_id, position, name, url, category_id) VALUES ('M', ?, ?, ?, '', ?)",
                             {40 + i, 20 - i, names[i], i % 2 ? 40 : 10});
        for (bool descending : {false, true}) {
            QList<qint64> expected;
            for (const DbRow &row : m_store->query(std::string("SELECT stream_id FROM vods WHERE list_id = 'M' ORDER BY name ")
                                                   + (descending ? "DESC" : "ASC") + ", position"))
                expected << row["stream_id"].get<qint64>();
            QCOMPARE(runQuery(m_store->store(), QStringLiteral("vods"), {.listId = QStringLiteral("M"), .categoryId = -1,
                                                       .sort = QStringLiteral("Title"), .descending = descending}),
                     expected);
        }
    }

    // A page large enough to be built in pieces gives every value the row readers give, in
    // the order of the statement of record: whichever thread built a row's record.
    void largePagesReadEveryValue_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<OptInt>("categoryId");
        QTest::addColumn<OptText>("sort");
        QTest::addColumn<QString>("order");
        QTest::newRow("movies: All") << "vods" << OptInt(-1) << OptText() << "position";
        // Only 100 different titles exist among the 3,000 movies, so the position after the name
        // is needed to fix the order of equal ones.
        QTest::newRow("movies: All by title") << "vods" << OptInt(-1) << OptText("Title") << "name DESC, position";
        QTest::newRow("movies: one category") << "vods" << OptInt(2) << OptText() << "position";
        QTest::newRow("series: All") << "series" << OptInt(-1) << OptText() << "position";
        QTest::newRow("channels: All") << "channels" << OptInt(-1) << OptText() << "position";
    }
    // Builds the same page twice, once with SELECT * and the row readers, once with the store's
    // query, and compares the serialised records one by one.
    void largePagesReadEveryValue()
    {
        QFETCH(QString, table);
        QFETCH(OptInt, categoryId);
        QFETCH(OptText, sort);
        QFETCH(QString, order);
        fillLargePlaylist(*m_store);
        // A data row with a sort asks for descending titles, matching the "name DESC" in its order
        // column.
        const bool byTitle = sort.has_value();
        // Without a limit, All would return ten movies per category. 3,000 is more than a
        // category's 1,000 rows, so nothing is cut off.
        const ItemQuery query{.listId = QStringLiteral("B"), .categoryId = categoryId, .sort = sort,
                              .descending = byTitle, .limit = kLargeCount};
        std::string sql = "SELECT * FROM " + table.toStdString() + " WHERE list_id = 'B'";
        // Each data row sets a category, so the optional can be dereferenced. A negative id stands
        // for All and adds no condition.
        if (*categoryId >= 0)
            sql += " AND category_id = " + std::to_string(*categoryId);
        QStringList expected;
        QStringList got;
        for (const DbRow &row : m_store->query(sql + " ORDER BY " + order.toStdString())) {
            if (table == QLatin1String("vods"))
                expected << js(movieToJson(movieFromRow(row)));
            else if (table == QLatin1String("series"))
                expected << js(seriesToJson(seriesFromRow(row)));
            else
                expected << js(channelToJson(channelFromRow(row)));
        }
        if (table == QLatin1String("vods"))
            got = mapsOf(awaitTask(m_store->store().queryVodRows(query)));
        else if (table == QLatin1String("series"))
            got = mapsOf(awaitTask(m_store->store().querySeriesRows(query)));
        else
            got = mapsOf(awaitTask(m_store->store().queryChannelRows({.listId = QStringLiteral("B"), .categoryId = -1})));
        // Checked before the contents, so that a short page is reported by its size: 1,000 for one
        // category, 3,000 for All.
        QCOMPARE(got.size(), *categoryId >= 0 ? kLargeCount / 3 : kLargeCount);
        QCOMPARE(got, expected);
    }

    // Two unreadable rows far apart in one large page: the query fails with the first one's
    // error, as reading the rows one after another would.
    void largePageFailsOnItsFirstUnreadableRow()
    {
        fillLargePlaylist(*m_store);
        // The second pass swaps the two columns. An implementation that reported the first bad
        // column, or whichever piece failed first, could pass in one arrangement but should not in
        // both.
        for (const auto &[first, second] : {std::pair{"tmdb", "added"}, std::pair{"added", "tmdb"}}) {
            // Positions are unique within B, so each UPDATE spoils exactly one row, and the name
            // of the column in the error tells which of the two was reported.
            m_store->execute(std::string("UPDATE vods SET ") + first + " = 'not a number' WHERE list_id = 'B' AND position = 700");
            m_store->execute(std::string("UPDATE vods SET ") + second + " = 'not a number' WHERE list_id = 'B' AND position = 2600");
            // Stays empty if nothing is thrown, and the comparison below then fails.
            QString error;
            try {
                awaitTask(m_store->store().queryVodRows({.listId = QStringLiteral("B"), .categoryId = -1, .limit = kLargeCount}));
            } catch (const RecordReadError &e) {
                error = QString::fromUtf8(e.what());
            }
            QCOMPARE(error, QStringLiteral("value of \"%1\" must be an integer").arg(QLatin1String(first)));
            // Null is readable in both columns, so this repairs the spoiled rows and the next pass
            // starts with only its own two errors.
            m_store->execute("UPDATE vods SET tmdb = NULL, added = NULL WHERE list_id = 'B'");
        }
        // After both failures the store still answers, and the page is complete again.
        QCOMPARE(awaitTask(m_store->store().queryVodRows({.listId = QStringLiteral("B"), .categoryId = -1, .limit = kLargeCount})).size(),
                 std::size_t(kLargeCount));
    }

    // Each expected text is the category id, name and item count, with "hidden" added for a hidden
    // category. The pseudo categories come first, then the stored ones by position.
    void categoryRows_data()
    {
        QTest::addColumn<QString>("listId");
        QTest::addColumn<int>("type");
        QTest::addColumn<QStringList>("expected");
        // The 17 of All includes the two movies in hidden category 30: the flag marks the row but
        // takes nothing from the total.
        QTest::newRow("movies") << "L" << int(ContentType::vods)
                                << QStringList{"-2 Favorites 2", "-3 Continue to watch 2", "-1 All movies 17",
                                               "10 Cat 10 12", "20 Cat 20 3", "30 Cat 30 2 hidden"};
        // Categories without items stay in the list with a count of 0.
        QTest::newRow("series") << "L" << int(ContentType::series)
                                << QStringList{"-2 Favorites 0", "-3 Continue to watch 3", "-1 All TV series 5",
                                               "10 Cat 10 5", "20 Cat 20 0", "30 Cat 30 0 hidden"};
        QTest::newRow("channels have no Continue to watch")
            << "L" << int(ContentType::channels)
            << QStringList{"-2 Favorites 1", "-1 All channels 5", "10 Cat 10 3", "20 Cat 20 2", "30 Cat 30 0 hidden"};
        // M has a series category but no series. The All row disappears, while Favorites and
        // Continue to watch remain with 0.
        QTest::newRow("no items: no All row") << "M" << int(ContentType::series)
                                              << QStringList{"-2 Favorites 0", "-3 Continue to watch 0", "10 Other 0"};
    }
    void categoryRows()
    {
        QFETCH(QString, listId);
        QFETCH(int, type);
        QFETCH(QStringList, expected);
        // Indexed by the numeric value of ContentType, so the labels must follow the order
        // channels, movies, series. The label becomes part of the All row's name, as in "All
        // movies".
        static const char *labels[] = {"channels", "movies", "TV series"};
        QStringList got;
        for (const CategoryPtr &c : awaitTask(m_store->store().queryCategoryRows(listId, QLatin1String(labels[type]), ContentType(type))))
            got << QStringLiteral("%1 %2 %3%4").arg(c->category_id).arg(c->category_name).arg(c->counter)
                       .arg(c->hidden ? QStringLiteral(" hidden") : QString());
        QCOMPARE(got, expected);
    }

    // Loads one playlist's movie categories twice, first only the visible ones and then the full
    // list, and checks that each request gets its own answer.
    void visibleCategoriesFollowTheirOwnType()
    {
        PlaylistPtr playlist = initPlaylist(initAccount(QStringLiteral("L")));
        playlist->preferences.m.hc = {30};
        playlist->preferences.c.hc = {10};
        QStringList names;
        for (const CategoryPtr &c : awaitTask(loadCategoriesOfType(m_store->store(), playlist, true, ContentType::vods)))
            names << c->category_name;
        // The ids set above differ, so an answer that used the wrong one would lose Cat 10.
        QCOMPARE(names, (QStringList{"Favorites", "Continue to watch", "All movies", "Cat 10", "Cat 20"}));
        // The full list is the cache itself, filled once.
        const CategoryList all = awaitTask(loadCategoriesOfType(m_store->store(), playlist, false, ContentType::vods));
        // Three pseudo categories and three stored ones. The visible request before it must not
        // have shortened the list that is kept.
        QCOMPARE(all.size(), std::size_t(6));
        // Compares addresses, not values: the caller receives the very objects the playlist holds.
        QCOMPARE(all.front().get(), playlist->movieCategories->front().get());
    }

    void loadAllPlaylistsCountsVisibleItems()
    {
        FakeClock clock;
        // The expiry lies a minute ahead of the fake clock, so the account counts as valid at load
        // time. M keeps its missing expiry as the contrasting case.
        m_store->execute("UPDATE account SET expiry = ?, status = 3 WHERE list_id = 'L'", {clock.nowSecs() + 60});
        const std::vector<PlaylistPtr> playlists = awaitTask(m_store->store().loadAllPlaylists()).playlists;
        QCOMPARE(playlists.size(), std::size_t(2));
        const Playlist &l = *playlists[0];
        QCOMPARE(l.account.list_id, QStringLiteral("L"));
        QCOMPARE(l.account.status, AccountStatus::OK);          // expiry ahead; the stored 3 is ignored
        QCOMPARE(playlists[1]->account.status, AccountStatus::DISABLED);   // no expiry
        // 12 + 3 movies in the visible categories 10 and 20. The All row of categoryRows() counts
        // 17, because it includes hidden categories.
        QCOMPARE(l.movieCount, qint64(15));                             // category 30 is hidden
        QCOMPARE(l.seriesCount, qint64(5));
        QCOMPARE(l.channelCount, qint64(5));
        // Loading the playlists brings only the counts; the item and category lists stay null.
        QVERIFY(!l.movies && !l.movieCategories);

        // Hiding the categories is enough to bring the count to 0, although the movie rows are
        // unchanged.
        m_store->execute("UPDATE vods_categories SET hidden = 1 WHERE list_id = 'L'");
        QCOMPARE(awaitTask(m_store->store().loadAllPlaylists()).playlists.front()->movieCount, qint64(0));
    }

private:
    // Owns the store of the current run: created in init(), released in cleanup(), never shared
    // between runs.
    std::unique_ptr<TempStore> m_store;
};

// Registers the class with the test program. The include after it brings in the meta-object code,
// which is needed here because the Q_OBJECT class is defined in a source file and not in a header.
TARNOVELLE_TEST(StoreQueriesTest)
#include "tst_store_queries.moc"
