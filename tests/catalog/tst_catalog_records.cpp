/*
 * Checks the catalog code from outside: how items and categories are filtered and ordered, how
 * records and playlist preferences turn into JSON maps and back, and which malformed input is
 * refused. Most cases are data-driven: a slot ending in _data fills a table, and the slot of the
 * same name runs once per row and fetches the columns by name. Items to sort are written as
 * compact text specs, while the conversion tests start from sample records. Maps are compared as
 * dumped text, so a changed member order or number kind fails as well as a changed value. The
 * refusal tests damage one member of valid data and expect RecordReadError.
 */
#include "support/test_registry.h"

#include "catalog/catalog_item.h"
#include "catalog/catalog_list.h"
#include "catalog/category.h"
#include "catalog/playlist_preferences.h"
#include "catalog/statement_record_reader.h"

#include <QTest>

#include <cmath>
#include <limits>

using namespace tarnovelle;

namespace {

// A table row must not use 999 as a real category id, because sortsItems would then leave both
// category options unset.
constexpr int kNoCategory = 999;   // the row gives neither `category` nor `categoryId`

// Items from "name:category:added:rating:favorite:progress;..." (empty added = none).
std::vector<MoviePtr> moviesFromSpec(const QString &spec)
{
    // Splits on semicolons, then colons, and lets a spec stop early. "b" alone gives category 1,
    // no added time, rating 0, not favourite and progress 0. "A10:1::4.5:1:0.5" gives category 1,
    // no added time, rating 4.5, favourite and progress 0.5.
    std::vector<MoviePtr> items;
    for (const QString &part : spec.split(u';', Qt::SkipEmptyParts)) {
        const QStringList f = part.split(u':');
        auto movie = std::make_shared<Movie>();
        movie->name = f.value(0);
        // The default passed to value() applies only when the field is past the end of the list. A
        // field that is present but blank converts to 0, so "x::5" lands in category 0, not 1.
        movie->category_id = f.value(1, QStringLiteral("1")).toLongLong();
        // Leaving added unset is different from storing 0: the "Added time" rows rely on items
        // that have no time at all.
        if (!f.value(2).isEmpty())
            movie->added = f.value(2).toLongLong();
        movie->rating = f.value(3, QStringLiteral("0")).toDouble();
        movie->favorite = f.value(4) == QLatin1String("1");
        movie->continueToWatch = f.value(5, QStringLiteral("0")).toDouble();
        items.push_back(movie);
    }
    return items;
}

QStringList names(const std::vector<MoviePtr> &items)
{
    QStringList out;
    for (const auto &item : items)
        out << item->name;
    return out;
}

RecordMap parsed(const char *json) { return RecordMap::parse(json); }

// JSON text of a map, so comparisons also check member order and print readably.
QString js(const RecordMap &map) { return QString::fromStdString(map.dump()); }

Channel sampleChannel()
{
    // The name holds a non-ASCII letter, so the round trip also covers text that cannot simply be
    // widened byte by byte.
    Channel channel(QStringLiteral("L1"), 7, QStringLiteral("Ché News"), QStringLiteral("http://p/live/u/p/7.ts"),
                    QStringLiteral("http://p/7.png"), 12, 1700000000, 101, QStringLiteral("news.uk"), 2, 3);
    channel.favorite = true;
    channel.position = 4;
    return channel;
}

Movie sampleMovie()
{
    // Two optional arguments are left empty while fields such as tmdb are set, so converting this
    // movie exercises both null and filled members.
    Movie movie(QStringLiteral("L1"), 8, QStringLiteral("Film"), QStringLiteral("http://p/movie/u/p/8.mkv"),
                std::nullopt, 3, std::nullopt);
    movie.rating = 4.5;
    movie.rating5based = 4.5;
    movie.tmdb = 550;
    movie.continueToWatch = 0.25;
    movie.containerExtension = QStringLiteral("mkv");
    movie.genres = QStringLiteral("Drama");
    movie.child = true;
    return movie;
}

Series sampleSeries()
{
    // The one time passed here is expected back in both added and age by recordsRoundTrip.
    Series series(QStringLiteral("L1"), 9, QStringLiteral("Show"), QStringLiteral("http://p/s.jpg"), 5, 1600000000);
    series.backdropPath = QStringLiteral("http://p/b.jpg");
    series.cast = QStringLiteral("A, B");
    series.runtime = QStringLiteral("");
    series.position = 2;
    series.rating = 7;
    return series;
}

QStringList keysOf(const RecordMap &map)
{
    // Collects the keys in the map's own iteration order without sorting them, which is what lets
    // the callers check member order.
    QStringList keys;
    for (const auto &[key, value] : map.items())
        keys << QString::fromStdString(key);
    return keys;
}

} // namespace

// Qt Test runs the private slots as test functions. A slot named like another plus _data is not a
// test itself but supplies the rows for it, so the two names must be changed together.
class CatalogRecordsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void sortsItems_data()
    {
        QTest::addColumn<QString>("items");
        QTest::addColumn<int>("categoryId");
        QTest::addColumn<bool>("viaCategory");
        QTest::addColumn<QString>("sortName");
        QTest::addColumn<bool>("descending");
        QTest::addColumn<QStringList>("expected");

        // Shared by the filter and sort rows. Category 1 holds b, A10 and c, and category 2 holds
        // a9. The added times are 300, none, 100 and 200, and the ratings 2, 4.5, 3 and 1, in the
        // order b, A10, a9, c. A10 and c are favourites, and only A10 (0.5) and a9 (1.2) have
        // progress. Changing one value can alter the expected lists of several rows.
        const QString mixed = QStringLiteral("b:1:300:2:0:0;A10:1::4.5:1:0.5;a9:2:100:3:0:1.2;c:1:200:1:1:0");
        // The id -1 applies no category filter. Digits compare by value and letters without case,
        // so a9 precedes A10, where a plain character comparison would put A10 first.
        QTest::newRow("title natural, case-blind") << QStringLiteral("b;A10;a9") << -1 << false << "Title" << false
                                                   << QStringList{"a9", "A10", "b"};
        QTest::newRow("episodes") << QStringLiteral("Episode 10;Episode 9;Episode 1") << -1 << false << "Title" << false
                                  << QStringList{"Episode 1", "Episode 9", "Episode 10"};
        QTest::newRow("run inside text") << QStringLiteral("a10b;a7b;a7a") << -1 << false << "Title" << false
                                         << QStringList{"a7a", "a7b", "a10b"};
        // Runs of equal value are ordered by their zeros, fewest first: x1, x01, x001. All of them
        // still precede x2, because the value is decided before the zeros are.
        QTest::newRow("leading zeros after") << QStringLiteral("x01;x1;x001;x2") << -1 << false << "Title" << false
                                             << QStringList{"x1", "x01", "x001", "x2"};
        // After the shared "a", the whole runs 1 and 10 are compared, so a1b precedes a10.
        // Comparing character by character would reverse them, since '0' sorts before 'b'.
        QTest::newRow("longer run after letter") << QStringLiteral("a10;a1b;a1") << -1 << false << "Title" << false
                                                 << QStringList{"a1", "a1b", "a10"};
        QTest::newRow("prefix first") << QStringLiteral("abc;ab;abd") << -1 << false << "Title" << false
                                      << QStringList{"ab", "abc", "abd"};
        QTest::newRow("title descending") << QStringLiteral("b;A10;a9") << -1 << false << "Title" << true
                                          << QStringList{"b", "A10", "a9"};
        QTest::newRow("all default keeps order") << mixed << -1 << false << "Default" << false
                                                 << QStringList{"b", "A10", "a9", "c"};
        // An unrecognised sort name is not an error; it behaves like "Default" and leaves the list
        // order alone.
        QTest::newRow("unknown sort keeps order") << mixed << -1 << false << "Whatever" << false
                                                  << QStringList{"b", "A10", "a9", "c"};
        QTest::newRow("added, missing first") << mixed << -1 << false << "Added time" << false
                                              << QStringList{"A10", "a9", "c", "b"};
        QTest::newRow("added descending, missing last") << mixed << -1 << false << "Added time" << true
                                                        << QStringList{"b", "c", "a9", "A10"};
        QTest::newRow("rating") << mixed << -1 << false << "Rating" << false << QStringList{"c", "b", "a9", "A10"};
        // The id -2 selects by the favorite flag instead of by category_id, and the result keeps
        // list order.
        QTest::newRow("favourites") << mixed << -2 << false << "Default" << false << QStringList{"A10", "c"};
        // The id -3 selects items with progress above zero. a9 at 1.2 is included, so the 0.9
        // limit that setWatchProgress applies plays no part in this filter.
        QTest::newRow("continue, no upper bound") << mixed << -3 << false << "Default" << false
                                                  << QStringList{"A10", "a9"};
        QTest::newRow("real category") << mixed << 1 << false << "Title" << false << QStringList{"A10", "b", "c"};
        QTest::newRow("category object") << mixed << 2 << true << "Default" << false << QStringList{"a9"};
        // Only -1, -2 and -3 have a special meaning here. Another negative id matches nothing, as
        // no item carries it.
        QTest::newRow("other negative id") << mixed << -4 << false << "Default" << false << QStringList{};
        QTest::newRow("no category") << mixed << kNoCategory << false << "Default" << false << QStringList{};
    }

    void sortsItems()
    {
        QFETCH(QString, items);
        QFETCH(int, categoryId);
        QFETCH(bool, viaCategory);
        QFETCH(QString, sortName);
        QFETCH(bool, descending);
        QFETCH(QStringList, expected);

        MovieList list;
        setCatalogListItems(list, moviesFromSpec(items));
        // Taken before sorting, so that the later comparison can reveal a sort done in place.
        const QStringList before = names(list.items);
        SortItemsOptions<Movie> options;
        options.sortName = sortName;
        options.descending = descending;
        // A row sets either the category object or the plain id, never both. With 999 neither is
        // set, and the expected result is an empty list, not the full one.
        if (categoryId != kNoCategory) {
            if (viaCategory) {
                options.category = std::make_shared<Category>();
                options.category->category_id = categoryId;
            } else {
                options.categoryId = categoryId;
            }
        }
        const auto sorted = sortCatalogItems(list, options);
        QCOMPARE(names(sorted), expected);
        QCOMPARE(names(list.items), before);   // the list's own order is untouched
        // The search compares shared pointers, so a copy with equal fields would not be found.
        if (!sorted.empty())                   // results are the list's own records
            QVERIFY(std::find(list.items.begin(), list.items.end(), sorted.front()) != list.items.end());
    }

    void naturalCompareIsConsistent()
    {
        // The result's sign must flip when the arguments swap, or a sort built on it would have no
        // valid ordering. "a01" and "a1" have the same numeric value yet must not compare as 0.
        QCOMPARE(naturalCompare(QStringLiteral("a"), QStringLiteral("a")), 0);
        QVERIFY(naturalCompare(QStringLiteral("Episode 9"), QStringLiteral("Episode 10")) < 0);
        QVERIFY(naturalCompare(QStringLiteral("Episode 10"), QStringLiteral("Episode 9")) > 0);
        QVERIFY(naturalCompare(QStringLiteral("a01"), QStringLiteral("a1")) > 0);
        QVERIFY(naturalCompare(QStringLiteral("a1"), QStringLiteral("a01")) < 0);
    }

    void sortsVisibleCategories()
    {
        auto make = [](qint64 id, const char *name, bool hidden = false) {
            auto c = std::make_shared<Category>();
            c->category_id = id;
            c->category_name = QString::fromUtf8(name);
            c->hidden = hidden;
            return c;
        };
        // The three negative ids stand in neither name nor id order, so the results show that they
        // keep their list positions ahead of the others.
        const CategoryList list{make(-2, "Favorites"), make(-3, "Continue to watch"), make(-1, "All movies"),
                                make(5, "a"), make(6, "B"), make(7, "Hidden", true), make(8, "C")};
        auto namesOf = [](const CategoryList &l) {
            QStringList out;
            for (const auto &c : l)
                out << c->category_name;
            return out;
        };
        // Unlike item titles, category names sort with case: B and C come before a. The hidden
        // category is dropped, and the negative ids are not sorted by name.
        QCOMPARE(namesOf(sortVisibleCategories(list, QStringLiteral("Title"))),
                 (QStringList{"Favorites", "Continue to watch", "All movies", "B", "C", "a"}));
        QCOMPARE(namesOf(sortVisibleCategories(list, QStringLiteral("Default"))),
                 (QStringList{"Favorites", "Continue to watch", "All movies", "a", "B", "C"}));
        // The list is const, but its elements are shared pointers, so the category behind one can
        // still be changed. Hiding the first shows that entries with negative ids can be dropped
        // too.
        list[0]->hidden = true;
        QCOMPARE(sortVisibleCategories(list, QStringLiteral("Default")).front(), list[1]);
    }

    void mapsHaveTheirKeysInOrder()
    {
        // The sixteen members that the item maps share, in the order they are written.
        // Type-specific members follow them, so adding a common member means changing this list
        // and the store row lists that need it.
        const QStringList head{"list_id", "stream_id", "name", "url", "stream_icon", "category_id", "added",
                               "rating", "favorite", "child", "tmdb", "continueToWatch", "backdropPath",
                               "genres", "overview", "position"};
        QCOMPARE(keysOf(catalogItemToJson(sampleMovie())), head);
        QCOMPARE(keysOf(channelToJson(sampleChannel())),
                 (head + QStringList{"num", "epg_channel_id", "shift", "tv_archive_duration"}));
        // The store row is narrower than the JSON map: rating, tmdb, continueToWatch,
        // backdropPath, genres and overview are left out for a channel.
        QCOMPARE(keysOf(channelToStoreRow(sampleChannel())),
                 (QStringList{"list_id", "stream_id", "name", "url", "stream_icon", "category_id", "added",
                              "favorite", "child", "position", "num", "epg_channel_id", "shift",
                              "tv_archive_duration"}));
        QCOMPARE(keysOf(movieToJson(sampleMovie())),
                 (head + QStringList{"containerExtension", "rating5based", "releaseDate"}));
        // A series writes backdropPath last, after its own members, so the key is taken out of the
        // common head and added again at the end.
        QStringList seriesKeys = head;
        seriesKeys.removeAll(QStringLiteral("backdropPath"));
        QCOMPARE(keysOf(seriesToJson(sampleSeries())),
                 (seriesKeys + QStringList{"cast", "director", "releaseDate", "age", "youtubeTrailer", "runtime",
                                           "backdropPath"}));
        QCOMPARE(keysOf(categoryToStoreRow(Category{})),
                 (QStringList{"list_id", "category_id", "position", "category_name", "hidden", "child"}));

        // The virtual map follows the record's own kind.
        const CatalogItemPtr item = std::make_shared<Channel>(sampleChannel());
        QCOMPARE(js(item->toJson()), js(channelToJson(sampleChannel())));
        QCOMPARE(js(item->toStoreRow()), js(channelToStoreRow(sampleChannel())));
        const RecordMap map = channelToJson(sampleChannel());
        // Flags are written as the integers 1 and 0, not as JSON booleans. This has to match the
        // reader, which accepts only the integer 1 as true.
        QCOMPARE(js(map["favorite"]), js(RecordMap(1)));
        QCOMPARE(js(map["child"]), js(RecordMap(0)));
        QVERIFY(map["tmdb"].is_null());
    }

    void recordsRoundTrip()
    {
        const RecordMap channel = channelToJson(sampleChannel());
        // Going from map to record to map and comparing text catches a member that is lost,
        // reordered or changed in kind on the way.
        QCOMPARE(js(channelToJson(channelFromRow(channel))), js(channel));
        const RecordMap movie = movieToJson(sampleMovie());
        QCOMPARE(js(movieToJson(movieFromRow(movie))), js(movie));
        const RecordMap seriesMap = seriesToJson(sampleSeries());
        const Series series = seriesFromRow(seriesMap);
        QCOMPARE(js(seriesToJson(series)), js(seriesMap));
        // The watched season and episode are not among the keys of the series map, so a series
        // read from one holds -1 for both.
        QCOMPARE(series.lastSeasonWatched, -1);
        QCOMPARE(series.lastEpisodeWatched, -1);
        QCOMPARE(series.position, 2);
        QCOMPARE(series.added, std::optional<qint64>(1600000000));
        QCOMPARE(series.age, std::optional<qint64>(1600000000));

        Category category{QStringLiteral("L1"), 12, 3, QStringLiteral("News"), 40, true, false};
        const RecordMap categoryMap = categoryToJson(category);
        QCOMPARE(js(categoryToJson(categoryFromRow(categoryMap))), js(categoryMap));
        // The store row has no counter key, and reading such a row gives 0 instead of failing.
        QCOMPARE(categoryFromRow(categoryToStoreRow(category)).counter, 0);

        // JSON text survives a dump and parse with integers and reals told apart.
        const RecordMap again = RecordMap::parse(movie.dump());
        QCOMPARE(js(again), js(movie));
        QVERIFY(again["rating"].is_number_float());
        QVERIFY(again["stream_id"].is_number_integer());
    }

    // Stored texts become the very string the UTF-8 decoder makes of them, whatever their
    // length and wherever a byte above 127 sits (ASCII is widened without decoding).
    void textsReadAsTheDecoderReadsThem_data()
    {
        QTest::addColumn<QByteArray>("utf8");
        QTest::newRow("empty") << QByteArray("");
        // The lengths fall on both sides of 8 and 16, so code that widens ASCII in blocks is
        // tested just before, at and just after a block edge.
        for (int size : {1, 7, 8, 9, 15, 16, 17, 64}) {
            const QByteArray ascii(size, 'a');
            QTest::addRow("ascii %d", size) << ascii;
            QTest::addRow("euro sign after %d", size) << ascii + "\xE2\x82\xAC";
            QTest::addRow("e acute before %d", size) << "\xC3\xA9" + ascii;
            // The byte 0xFF cannot occur in valid UTF-8. The test demands whatever the Qt decoder
            // produces for it, not an error.
            QTest::addRow("invalid byte after %d", size) << ascii + "\xFF";
            // The explicit length 4 is needed because the literal contains a zero byte; without it
            // the array would end after 0x7F and the last two bytes would go untested.
            QTest::addRow("control and zero bytes, %d", size) << ascii + QByteArray("\x01\x7F\0z", 4);
        }
        // This character takes two UTF-16 units, so the 5 input bytes become a string of size 3.
        QTest::newRow("four-byte character") << QByteArray("Z\xF0\x9F\x98\x80");
    }
    void textsReadAsTheDecoderReadsThem()
    {
        QFETCH(QByteArray, utf8);
        const QString expected = QString::fromUtf8(utf8);
        const QString text = textFromUtf8(utf8.constData(), std::size_t(utf8.size()));
        QCOMPARE(text, expected);
        QCOMPARE(text.size(), expected.size());
        // QString treats a null and an empty string as equal, so the comparison above cannot tell
        // them apart and nullness needs its own check.
        QCOMPARE(text.isNull(), expected.isNull());
    }

    void readsLenientRowValues()
    {
        // Null url and shift fall back to an empty text and 0, and the missing stream_icon stays
        // unset. The flags 2 and "1" read as false without an error, unlike the wrongly typed
        // members in refusesBadRows.
        const Channel channel = channelFromRow(parsed(
            R"({"stream_id":1,"num":2,"category_id":3,"name":"n","list_id":"L","epg_channel_id":"e",
                "url":null,"shift":null,"favorite":2,"child":"1","position":5})"));
        QCOMPARE(channel.url, QString(""));
        QCOMPARE(channel.shift, 0);
        QCOMPARE(channel.favorite, false);   // only the integer 1 is true
        QCOMPARE(channel.child, false);
        QCOMPARE(channel.position, 5);
        QVERIFY(!channel.stream_icon);
        // The rating is the JSON integer 4 and must be accepted as a real, while a null
        // rating5based becomes 0. The row has no url, which is allowed as well.
        const Movie movie = movieFromRow(parsed(
            R"({"stream_id":1,"category_id":3,"name":"n","list_id":"L","rating5based":null,"rating":4,"favorite":1})"));
        QCOMPARE(movie.rating5based, 0.0);
        QCOMPARE(movie.rating, 4.0);
        QCOMPARE(movie.favorite, true);
    }

    void refusesBadRows_data()
    {
        QTest::addColumn<QString>("reader");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");   // JSON text; "absent" drops the key

        QTest::newRow("required integer missing") << "channel" << "num" << "absent";
        QTest::newRow("required integer null") << "movie" << "stream_id" << "null";
        QTest::newRow("integer given as text") << "series" << "category_id" << "\"5\"";
        // A real is refused, not truncated: 1.5 must not become stream id 1.
        QTest::newRow("integer given as real") << "channel" << "stream_id" << "1.5";
        QTest::newRow("text given as integer") << "movie" << "name" << "5";
        QTest::newRow("required text missing") << "channel" << "epg_channel_id" << "absent";
        QTest::newRow("optional text of another kind") << "series" << "cast" << "[1]";
        QTest::newRow("optional integer of another kind") << "series" << "age" << "\"12\"";
        // Numeric members accept integers and reals but not digits inside a text.
        QTest::newRow("number of another kind") << "movie" << "rating" << "\"4.5\"";
        QTest::newRow("category position missing") << "category" << "position" << "absent";
        QTest::newRow("category name as integer") << "category" << "category_name" << "1";
        QTest::newRow("row is not an object") << "category" << "" << "";
    }

    void refusesBadRows()
    {
        QFETCH(QString, reader);
        QFETCH(QString, key);
        QFETCH(QString, value);

        // Each case begins with a complete row that the reader accepts, so the single change made
        // below is the only possible cause of the exception.
        RecordMap row;
        if (reader == QLatin1String("channel"))
            row = channelToJson(sampleChannel());
        else if (reader == QLatin1String("movie"))
            row = movieToJson(sampleMovie());
        else if (reader == QLatin1String("series"))
            row = seriesToJson(sampleSeries());
        else
            row = categoryToJson(Category{QStringLiteral("L"), 1, 1, QStringLiteral("c"), 0, false, false});
        // With no key given, the whole row is replaced by an array and the value column is
        // ignored.
        if (key.isEmpty())
            row = RecordMap::array();
        else if (value == QLatin1String("absent"))
            row.erase(key.toStdString());
        else
            row[key.toStdString()] = RecordMap::parse(value.toStdString());

        auto read = [&] {
            if (reader == QLatin1String("channel"))
                channelFromRow(row);
            else if (reader == QLatin1String("movie"))
                movieFromRow(row);
            else if (reader == QLatin1String("series"))
                seriesFromRow(row);
            else
                categoryFromRow(row);
        };
        QVERIFY_THROWS_EXCEPTION(RecordReadError, read());
    }

    void setsWatchProgress_data()
    {
        QTest::addColumn<double>("fraction");
        QTest::addColumn<double>("stored");
        QTest::newRow("inside") << 0.5 << 0.5;
        // The limit is inclusive: 0.9 is kept, while 0.95 is stored as 0, not cut down to 0.9.
        QTest::newRow("upper bound") << 0.9 << 0.9;
        QTest::newRow("zero") << 0.0 << 0.0;
        QTest::newRow("above 0.9") << 0.95 << 0.0;
        QTest::newRow("negative") << -0.1 << 0.0;
        // Comparisons with NaN are false, so a check that only rejects values below 0 or above 0.9
        // would let it through.
        QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << 0.0;
    }

    void setsWatchProgress()
    {
        QFETCH(double, fraction);
        QFETCH(double, stored);
        Movie movie = sampleMovie();
        setWatchProgress(movie, fraction);
        QCOMPARE(movie.continueToWatch, stored);

        Series series = sampleSeries();
        // The episode comes before the season in the arguments. The fraction is stored as given:
        // 0.97 stays, although setWatchProgress would turn it into 0.
        resetSeriesProgress(series, 3, 2, 0.97);
        QCOMPARE(series.lastEpisodeWatched, 3);
        QCOMPARE(series.lastSeasonWatched, 2);
        QCOMPARE(series.continueToWatch, 0.97);
    }

    void preferencesRoundTrip()
    {
        PlaylistPreferences fresh(QStringLiteral("L1"));
        const RecordMap json = fresh.toJson();
        // Compared as literal text, so member names, their order and the defaults of a fresh
        // object are all fixed here. A change to any of them breaks this comparison.
        QCOMPARE(QString::fromStdString(json.dump()),
                 QStringLiteral("{\"list_id\":\"L1\","
                                "\"c\":{\"list_id\":\"L1\",\"type\":\"channels\",\"sc\":\"Default\",\"ss\":\"Default\","
                                "\"hc\":[],\"fs\":[],\"cw\":{},\"sl\":null},"
                                "\"m\":{\"list_id\":\"L1\",\"type\":\"vods\",\"sc\":\"Default\",\"ss\":\"Default\","
                                "\"hc\":[],\"fs\":[],\"cw\":{},\"sl\":null},"
                                "\"s\":{\"list_id\":\"L1\",\"type\":\"series\",\"sc\":\"Default\",\"ss\":\"Default\","
                                "\"hc\":[],\"fs\":[],\"cw\":{},\"sl\":null},\"d\":0}"));
        QCOMPARE(js(playlistPreferencesFromJson(json).toJson()), js(json));

        PlaylistPreferences prefs(QStringLiteral("L1"));
        // Progress is stored as text with six decimals, and the numeric id 8 becomes the text key
        // "8" in JSON.
        prefs.m.cw.set(8, RecordMap(progressText(0.5).toStdString()));
        // The repeated 5 is deliberate input: the list must come back with its duplicate and in
        // the same order.
        prefs.m.fs = {5, 5, 9};
        prefs.c.hc = {3};
        // An entry may also be an object instead of a plain text, and its members must survive the
        // trip.
        prefs.s.cw.set(42, RecordMap{{"s", 1}, {"e", 3}, {"w", progressText(0.25).toStdString()}});
        prefs.s.sl = QStringLiteral("kept");
        prefs.d = 1700000000;
        const RecordMap written = prefs.toJson();
        QCOMPARE(js(written["m"]["cw"]["8"]), js(RecordMap("0.500000")));
        const auto back = playlistPreferencesFromText(QString::fromStdString(written.dump()));
        QVERIFY(back);
        QCOMPARE(js(back->toJson()), js(written));
        // Must come before the dereference below, since QVERIFY leaves the test when the entry is
        // not found.
        QVERIFY(back->s.cw.find(42));
        QCOMPARE(js((*back->s.cw.find(42))["e"]), js(RecordMap(3)));
        QCOMPARE(back->forType(ContentType::vods).fs, (std::vector<qint64>{5, 5, 9}));
        QCOMPARE(back->d, 1700000000);

        // Stored objects may lack "list_id" and "d".
        RecordMap bare = fresh.toJson();
        bare.erase("list_id");
        bare.erase("d");
        bare["m"].erase("list_id");
        bare["m"].erase("type");
        const PlaylistPreferences read = playlistPreferencesFromJson(bare);
        QCOMPARE(read.list_id, QStringLiteral("na"));
        QCOMPARE(read.d, 0);
        QCOMPARE(read.m.list_id, QStringLiteral("na"));
        QCOMPARE(read.m.type, QStringLiteral("na"));
        // The JSON text null means no preferences and gives an empty result, whereas broken JSON
        // or an array throws, as refusesBadPreferences checks.
        QVERIFY(!playlistPreferencesFromText(QStringLiteral("null")));
    }

    void refusesBadPreferences_data()
    {
        QTest::addColumn<QString>("path");    // member to change: "c", "m.sc", "s.hc", ...
        QTest::addColumn<QString>("value");   // JSON text; "absent" drops the member

        QTest::newRow("content missing") << "c" << "absent";
        QTest::newRow("sort choice missing") << "m.sc" << "absent";
        QTest::newRow("sort choice of another kind") << "c.ss" << "1";
        QTest::newRow("hidden list of another kind") << "s.hc" << "{}";
        QTest::newRow("favourite id as text") << "m.fs" << "[\"5\"]";
        QTest::newRow("progress not an object") << "m.cw" << "[]";
        QTest::newRow("progress key not a number") << "s.cw" << "{\"x\":{}}";
        // Leaving out "d" or "list_id" is accepted with a default, but a value of the wrong kind
        // is still refused.
        QTest::newRow("time of another kind") << "d" << "\"1\"";
        QTest::newRow("list id of another kind") << "list_id" << "5";
    }

    void refusesBadPreferences()
    {
        QFETCH(QString, path);
        QFETCH(QString, value);
        RecordMap json = PlaylistPreferences(QStringLiteral("L1")).toJson();
        const QStringList parts = path.split(u'.');
        // Has to be a reference, so that the edit below changes json itself. "m.sc" selects the
        // object under "m", and a path without a dot selects the top level.
        RecordMap &owner = parts.size() == 2 ? json[parts[0].toStdString()] : json;
        const std::string key = parts.last().toStdString();
        if (value == QLatin1String("absent"))
            owner.erase(key);
        else
            owner[key] = RecordMap::parse(value.toStdString());
        QVERIFY_THROWS_EXCEPTION(RecordReadError, playlistPreferencesFromJson(json));
        // Does not depend on the current row: a JSON syntax error must surface as RecordReadError
        // too, so callers need to catch only one type.
        QVERIFY_THROWS_EXCEPTION(RecordReadError, playlistPreferencesFromText(QStringLiteral("{not json")));
        QVERIFY_THROWS_EXCEPTION(RecordReadError, playlistPreferencesFromText(QStringLiteral("[]")));
    }
};

// The include that follows brings in moc's output for the Q_OBJECT class. It is needed because the
// class is defined in a .cpp file, and it must come after the class definition.
TARNOVELLE_TEST(CatalogRecordsTest)
#include "tst_catalog_records.moc"
