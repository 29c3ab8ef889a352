/*
 * Feeds hand-written JSON answers to the catalogue parser and compares the live streams, movies,
 * series and categories that come out, as well as the answers it has to refuse with
 * RecordReadError. Small helpers build the answers and flatten parsed lists into ids or short
 * texts, so that a whole result is compared in one line. Lists of items are parsed into a list the
 * caller owns, while categories are built from an answer together with a list that already holds
 * items. Answers of several megabytes go through two paths, a file read back a run at a time and a
 * parse from memory, and both must agree. The tests share no state, so their order does not
 * matter.
 */
#include "support/test_registry.h"

#include "catalog/answer_file.h"
#include "catalog/catalog_parser.h"

#include <QCoroTask>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <nlohmann/json.hpp>

using namespace tarnovelle;

namespace {

// Answers are written with ' for " to keep the tables readable.
QByteArray j(const char *text)
{
    QByteArray out(text);
    out.replace('\'', '"');
    return out;
}

// The list id L1 is what parsed items must carry as their list_id, and the category tests use the
// same id.
Account account()
{
    Account a = initAccount(QStringLiteral("L1"));
    a.username = QStringLiteral("u");
    a.password = QStringLiteral("p");
    return a;
}

// One live element with the given extra members (they override the defaults).
QByteArray liveElement(const char *members)
{
    // The defaults hold no stream_id, so callers supply one wherever the element should be valid.
    QByteArray base = j("'num':1,'name':'One','epg_channel_id':'one.uk','category_id':'3','tv_archive_duration':'0'");
    QByteArray extra = j(members);
    // The extra members come first and the defaults follow. Without extras the comma is left out
    // as well, since a leading comma would make the element invalid JSON.
    return "{" + (extra.isEmpty() ? base : extra + "," + base) + "}";
}

// Keeps the order of the list, so one comparison checks both ids and order. It serves series too,
// because their series_id is read into stream_id.
template <class T>
QList<qint64> ids(const CatalogList<T> &list)
{
    QList<qint64> out;
    for (const auto &item : list.items)
        out << item->stream_id;
    return out;
}

// Gives one text for each category as id:name:position:counter, for example 10:Action:4:3 for the
// category 10 named Action, in fourth place and with three items.
QStringList categorySummary(const CategoryList &list)
{
    QStringList out;
    for (const auto &c : list)
        out << QStringLiteral("%1:%2:%3:%4").arg(c->category_id).arg(c->category_name).arg(c->position).arg(c->counter);
    return out;
}

// A movie name that holds what could cut an answer in the wrong place: brackets, commas and
// quotes, escaped quotes and backslashes, and letters beyond ASCII (written as \u escapes).
QString trickyName(int i)
{
    switch (i % 3) {
    case 0:
        return QStringLiteral("M\"},{\"x\":[%1,\"").arg(i);
    case 1:
        return QStringLiteral("back\\slash ] } %1 \\").arg(i);
    default:
        return QStringLiteral("caf\u00e9 \u2014 %1 \U0001F3AC \\\"},").arg(i);
    }
}

// A movie answer of `count` elements (several megabytes for tens of thousands).
QByteArray largeMovieAnswer(int count)
{
    // Element i gets stream id i + 1, so ids start at 1 and none is zero, which would bring in
    // renumbering. The unknown member "extra" puts brackets inside texts and nests a list and an
    // object, so elements cannot be told apart by counting brackets alone.
    QByteArray answer = "[";
    for (int i = 0; i < count; ++i) {
        if (i > 0)
            answer += i % 7 == 0 ? ",\n  " : ",";
        answer += "{\"name\":" + QByteArray::fromStdString(nlohmann::json(trickyName(i).toStdString()).dump(-1, ' ', true))
            + ",\"stream_id\":" + QByteArray::number(i + 1) + ",\"category_id\":\"1\",\"rating_5based\":1,"
            + "\"extra\":[\"]\",{\"y\":\"[\"}]}";
    }
    // The answer ends in a bracket and a newline. The rows that damage the end rely on this: the
    // closing bracket is at size - 2.
    return answer + "]\n";
}

} // namespace

// Qt Test calls the slot with the suffix _data first and then runs the slot of the same name once
// for each row. The names given to addColumn must match those in QFETCH.
class CatalogParserTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void readsLiveStreams()
    {
        ChannelList list;
        parseChannelList(list, account(),
                         "[" + liveElement("'stream_id':0") + "," + liveElement("'stream_id':5,'added':'170'") + "," +
                             liveElement("'stream_id':0,'added':170,'stream_icon':'http://i/1.png',"
                                         "'direct_source':'http://s/1.ts','shift':2,'extra':{'x':[1,2]}") +
                             "]");
        // The first stream id 0 stays and the second becomes -1. The number follows the count of
        // zero ids and not the position: here the second zero is the third element, in the movie
        // test it is the second, and both get -1.
        QCOMPARE(ids(list), (QList<qint64>{0, 5, -1}));
        QCOMPARE(list.count, 3);
        QCOMPARE(list.items[1]->position, 1);
        QCOMPARE(list.items[2]->position, 2);
        // The time is accepted as text ('170') and as a number (170), with the same result.
        QCOMPARE(list.items[1]->added, std::optional<qint64>(170));
        QCOMPARE(list.items[2]->added, std::optional<qint64>(170));
        QVERIFY(!list.items[0]->added);
        QCOMPARE(list.items[0]->url, QString(""));
        QVERIFY(!list.items[0]->stream_icon);
        QCOMPARE(list.items[2]->url, QStringLiteral("http://s/1.ts"));
        QCOMPARE(list.items[2]->shift, 2);
        QCOMPARE(list.items[0]->list_id, QStringLiteral("L1"));
        QCOMPARE(list.items[0]->category_id, 3);
        QCOMPARE(list.items[0]->num, 1);
        QVERIFY(!list.items[0]->favorite && !list.items[0]->tmdb && list.items[0]->rating == 0);
    }

    void appliesEpgShiftSuffix_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<int>("panelShift");
        QTest::addColumn<QString>("expectedId");
        QTest::addColumn<int>("expectedShift");
        // The suffix replaces the panel's shift and is not added to it: 3 with .plus1 gives 1, not
        // 4.
        QTest::newRow("plus") << "one.uk.plus1" << 3 << "one.uk" << 1;
        QTest::newRow("minus, leading zero") << "news.minus05" << 0 << "news" << -5;
        // Both suffixes are cut from the id, but only the minus one sets the shift.
        QTest::newRow("minus wins") << "a.plus2.minus1" << 0 << "a" << -1;
        QTest::newRow("no digits") << "sport.plusone" << 3 << "sport.plusone" << 3;
        // Only .plus12 is taken as the suffix, so the shift is 12 and the remaining 3 stays in the
        // id, giving x3.
        QTest::newRow("two digits at most") << "x.plus123" << 0 << "x3" << 12;
        // The suffix may stand in the middle of the id. The first match gives the shift, 1, and
        // the second is only removed.
        QTest::newRow("every match removed") << "a.plus1.b.plus2" << 0 << "a.b" << 1;
        QTest::newRow("case-sensitive") << "a.PLUS1" << 4 << "a.PLUS1" << 4;
        QTest::newRow("no suffix") << "bbc.uk" << 7 << "bbc.uk" << 7;
    }

    void appliesEpgShiftSuffix()
    {
        QFETCH(QString, id);
        QFETCH(int, panelShift);
        QFETCH(QString, expectedId);
        QFETCH(int, expectedShift);
        ChannelList list;
        // Cutting the first character of the default element removes its opening brace, so its
        // members continue the object begun here and its closing brace ends it.
        const QByteArray element = "{\"stream_id\":1,\"epg_channel_id\":\"" + id.toUtf8() + "\",\"shift\":" +
                                   QByteArray::number(panelShift) + "," + liveElement("").mid(1);
        // The defaults come after the members under test, so drop their epg id.
        QByteArray answer = "[" + element + "]";
        // The comma in front goes with the member, which keeps the object valid. The id under test
        // is not hit, as no row uses exactly one.uk.
        answer.replace(",\"epg_channel_id\":\"one.uk\"", "");
        parseChannelList(list, account(), answer);
        QCOMPARE(list.items.at(0)->epg_channel_id, expectedId);
        QCOMPARE(list.items.at(0)->shift, expectedShift);
    }

    void readsMovies()
    {
        MovieList list;
        const Account a = account();
        parseMovieList(list,
                       j("[{'name':'M1','stream_id':0,'category_id':'10','rating_5based':4.5,'tmdb':550,"
                         "'container_extension':'mkv','direct_source':'','added':'1700000000'},"
                         "{'name':'M2','stream_id':0,'category_id':' 11 ','rating_5based':3,'stream_icon':null,"
                         "'tmdb':null}]"),
                       &a);
        // The second zero id becomes -1 here as well.
        QCOMPARE(ids(list), (QList<qint64>{0, -1}));
        const Movie &m1 = *list.items[0];
        // The one member rating_5based fills both rating fields.
        QCOMPARE(m1.rating, 4.5);
        QCOMPARE(m1.rating5based, 4.5);
        QCOMPARE(m1.tmdb, std::optional<qint64>(550));
        QCOMPARE(m1.containerExtension, std::optional<QString>(QStringLiteral("mkv")));
        QCOMPARE(m1.added, std::optional<qint64>(1700000000));
        QVERIFY(!m1.releaseDate);
        // Spaces around the number are ignored: ' 11 ' gives 11.
        QCOMPARE(list.items[1]->category_id, 11);
        QCOMPARE(list.items[1]->rating5based, 3.0);

        // Escaped keys and texts are decoded; plain ones are taken as they stand.
        parseMovieList(list, QByteArray("[{\"n\\u0061me\":\"Caf\\u00e9 \\\"X\\\"\",\"stream_id\":1,"
                                        "\"category_id\":\"1\",\"rating_5based\":1,\"stream_icon\":\"Ünï\"}]"),
                       &a);
        QCOMPARE(list.items.at(0)->name, QString::fromUtf8("Café \"X\""));
        QCOMPARE(list.items.at(0)->stream_icon, std::optional<QString>(QString::fromUtf8("Ünï")));

        // The list still holds the movie of the parse before, so a count of 0 shows that a parse
        // replaces the content and does not append. White space after the closing bracket is
        // allowed.
        parseMovieList(list, QByteArray("[]  \n"), &a);
        QCOMPARE(list.count, 0);
        parseMovieList(list);   // no text: an empty list
        QCOMPARE(list.count, 0);
        QVERIFY(list.items.empty());
        // Without an account the parse is refused, even for an answer that lists nothing.
        QVERIFY_THROWS_EXCEPTION(RecordReadError, parseMovieList(list, j("[]")));
    }

    void readsSeries()
    {
        SeriesList list;
        parseSeriesList(list, account(),
                        j("[{'series_id':0,'name':'S1','category_id':'abc','rating_5based':'4.2',"
                          "'backdrop_path':['http://b/1.jpg','http://b/2.jpg'],'cover':'','plot':'Plot',"
                          "'last_modified':'1600000000','episode_run_time':'','genre':'Drama'},"
                          "{'series_id':0,'name':'S2','category_id':'7','rating_5based':'n/a','backdrop_path':[],"
                          "'last_modified':5,'cast':'','youtube_trailer':'x'},"
                          "{'series_id':3,'name':'S3','category_id':'7','rating_5based':2,'backdrop_path':['']}]"));
        QCOMPARE(ids(list), (QList<qint64>{0, 0, 3}));   // series ids are never renumbered
        const Series &s1 = *list.items[0];
        // A category that is not a number becomes -1 for a series, whereas the same in a live
        // stream refuses the whole answer.
        QCOMPARE(s1.category_id, -1);
        QCOMPARE(s1.rating, 4.2);
        // Only the first picture of the list is kept. An empty list, or one whose first text is
        // empty, gives no picture at all, as the other two series show.
        QCOMPARE(s1.backdropPath, std::optional<QString>(QStringLiteral("http://b/1.jpg")));
        QVERIFY(!s1.stream_icon);
        QCOMPARE(s1.overview, std::optional<QString>(QStringLiteral("Plot")));
        QCOMPARE(s1.genres, std::optional<QString>(QStringLiteral("Drama")));
        QCOMPARE(s1.added, std::optional<qint64>(1600000000));
        // The member last_modified fills both added and age, and may be text or a number.
        QCOMPARE(s1.age, std::optional<qint64>(1600000000));
        // An empty run time stays as an empty text, while an empty cover or cast is read as no
        // value.
        QCOMPARE(s1.runtime, std::optional<QString>(QString("")));
        QCOMPARE(s1.url, QString(""));
        QCOMPARE(s1.lastSeasonWatched, -1);
        QVERIFY(!s1.youtubeTrailer);
        const Series &s2 = *list.items[1];
        // A rating that is not a number counts as 0 and does not refuse the answer.
        QCOMPARE(s2.rating, 0.0);
        QVERIFY(!s2.backdropPath);
        QVERIFY(!s2.cast);
        QCOMPARE(s2.age, std::optional<qint64>(5));
        QCOMPARE(s2.position, 1);
        QVERIFY(!list.items[2]->backdropPath);
    }

    void refusesBadAnswers_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QByteArray>("answer");

        // The movie lacks its rating and the series its category, both of which are required. Rows
        // that test something else must add the missing member, or they would be refused for the
        // wrong reason.
        const QByteArray movie = j("'name':'M','stream_id':1,'category_id':'1'");
        const QByteArray series = j("'name':'S','series_id':1,'rating_5based':1");
        QTest::newRow("not JSON") << "live" << QByteArray("[{");
        QTest::newRow("text after the list") << "movie" << QByteArray("[] x");
        QTest::newRow("empty text") << "movie" << QByteArray("");
        QTest::newRow("closing bracket twice") << "movie" << QByteArray("[] ]");
        // A member the parser has no use for must still be valid JSON.
        QTest::newRow("broken unknown member") << "movie" << "[{" + movie + j(",'rating_5based':4,'x':[1,,2]}]");
        QTest::newRow("broken literal") << "movie" << "[{" + movie + j(",'rating_5based':4,'container_extension':nul}]");
        QTest::newRow("top level object") << "live" << QByteArray("{}");
        QTest::newRow("element not an object") << "series" << QByteArray("[1]");
        QTest::newRow("bad element after good ones") << "live" << "[" + liveElement("'stream_id':1") + ",[]]";
        QTest::newRow("epg id null") << "live" << "[" + liveElement("'stream_id':1").replace("\"one.uk\"", "null") + "]";
        // A text value followed by more than a comma or the element's end is not JSON, whether
        // it is taken as it stands or decoded.
        QTest::newRow("text value followed by a colon") << "live" << "[" + liveElement("'stream_id':1").replace("\"tv_archive_duration\":\"0\"", "\"tv_archive_duration\":\"0\":1]") + "]";
        QTest::newRow("escaped text value followed by a colon") << "movie" << "[{" + movie + j(",'rating_5based':4,'container_extension':'m\\u006bv':2}]");
        QTest::newRow("archive as number") << "live" << "[" + liveElement("'stream_id':1").replace("\"tv_archive_duration\":\"0\"", "\"tv_archive_duration\":0") + "]";
        QTest::newRow("empty added text") << "live" << "[" + liveElement("'stream_id':1,'added':''") + "]";
        QTest::newRow("live category not numeric") << "live" << "[" + liveElement("'stream_id':1").replace("\"3\"", "\"x\"") + "]";
        QTest::newRow("stream id as text") << "live" << "[" + liveElement("'stream_id':'1'") + "]";
        // A real number is refused as an id even when its value is whole.
        QTest::newRow("stream id real") << "live" << "[" + liveElement("'stream_id':1.0") + "]";
        QTest::newRow("shift as text") << "live" << "[" + liveElement("'stream_id':1,'shift':'1'") + "]";
        QTest::newRow("movie without rating") << "movie" << "[{" + movie + "}]";
        QTest::newRow("movie rating as text") << "movie" << "[{" + movie + j(",'rating_5based':'4'") + "}]";
        QTest::newRow("movie tmdb as text") << "movie" << "[{" + movie + j(",'rating_5based':4,'tmdb':'5'") + "}]";
        QTest::newRow("series category as number") << "series" << "[{" + series + j(",'category_id':1") + "}]";
        QTest::newRow("series without category") << "series" << "[{" + series + "}]";
        QTest::newRow("series backdrop as text") << "series" << "[{" + series + j(",'category_id':'1','backdrop_path':'x'") + "}]";
        QTest::newRow("series rating null") << "series" << j("[{'name':'S','series_id':1,'category_id':'1','rating_5based':null}]");
        QTest::newRow("category id missing") << "categories" << j("[{'category_name':'News'}]");
        QTest::newRow("category id as number") << "categories" << j("[{'category_id':10,'category_name':'News'}]");
        QTest::newRow("categories not a list") << "categories" << j("{'category_id':'10'}");
    }

    void refusesBadAnswers()
    {
        QFETCH(QString, type);
        QFETCH(QByteArray, answer);
        const Account a = account();
        if (type == QLatin1String("live")) {
            ChannelList list;
            // The list starts with one channel, so the empty list checked below shows that a
            // refused answer also clears what was there before, and that good elements read ahead
            // of a bad one are not left behind.
            setCatalogListItems(list, {std::make_shared<Channel>()});
            QVERIFY_THROWS_EXCEPTION(RecordReadError, parseChannelList(list, a, answer));
            QCOMPARE(list.count, 0);
            QVERIFY(list.items.empty());
        } else if (type == QLatin1String("movie")) {
            MovieList list;
            QVERIFY_THROWS_EXCEPTION(RecordReadError, parseMovieList(list, answer, &a));
            QCOMPARE(list.count, 0);
        } else if (type == QLatin1String("series")) {
            SeriesList list;
            QVERIFY_THROWS_EXCEPTION(RecordReadError, parseSeriesList(list, a, answer));
            QCOMPARE(list.count, 0);
        } else {
            // The categories come back as a return value, so there is no list to look at after the
            // failure.
            QVERIFY_THROWS_EXCEPTION(RecordReadError,
                                     buildCategoryList(true, answer, a.list_id, MovieList{}, QStringLiteral("movies")));
        }
    }

    // A large answer is read a run of elements at a time; what it holds and how it fails must
    // be the same as for a small one, and the caller's copy of it stays as it was.
    void readsLargeAnswersInRuns_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<int>("count");   // -1: refused
        QTest::addColumn<bool>("inRuns");   // false: read whole

        const int n = 40000;
        const QByteArray good = largeMovieAnswer(n);
        // Stops before any row is added if the answer is not large enough. With 40000 elements, 4
        // MiB means about 105 bytes for each.
        QVERIFY(good.size() > 4 * 1024 * 1024);
        QByteArray broken = good;
        // Leaves the rating without a value in the element with stream id 30001, so everything
        // before it is sound and the fault shows only once that element is read.
        broken.replace("\"stream_id\":30001,", "\"stream_id\":30001,\"rating_5based\":,");
        QByteArray withoutRating = good;
        withoutRating.replace("\"stream_id\":35001,\"category_id\":\"1\",\"rating_5based\":1,",
                              "\"stream_id\":35001,\"category_id\":\"1\",");
        QByteArray badUtf8 = good;
        // The number here is the element's index, not its stream id. It must leave 1 when divided
        // by 3, as 39001 does, because only those names contain this text; otherwise nothing would
        // be replaced. The bytes FF and FE occur in no valid UTF-8.
        badUtf8.replace("slash ] } 39001", "slash ] } \xff\xfe");
        QTest::newRow("good") << good << n << true;
        // Works on a copy, since replace changes the array it is called on and the later rows need
        // the good answer. Damage to the outer list, such as this comma, means the answer is not
        // split into runs, while faults inside an element leave the split as it is.
        QTest::newRow("trailing comma") << QByteArray(good).replace(good.size() - 2, 1, ",]") << -1 << false;
        QTest::newRow("last element not an object") << QByteArray(good).replace(good.size() - 2, 1, ",5]") << -1 << true;
        QTest::newRow("text after the list") << good + "x" << -1 << false;
        // JSON allows only space, tab, line feed and carriage return between values. Form feed and
        // vertical tab count as white space in C, so a check based on isspace would let them
        // through.
        QTest::newRow("form feed after the list") << good + "\f" << -1 << false;
        QTest::newRow("vertical tab after the list") << good + " \v\n" << -1 << false;
        QTest::newRow("list left open") << good.left(good.size() - 2) << -1 << false;
        // This also changes names that contain the same characters, which does no harm: the
        // doubled commas between elements are enough to have the answer refused.
        QTest::newRow("two commas") << QByteArray(good).replace("},{", "},,{") << -1 << false;
        QTest::newRow("broken member in a late run") << broken << -1 << true;
        QTest::newRow("required member missing in a late run") << withoutRating << -1 << true;
        QTest::newRow("bad UTF-8 in the last run") << badUtf8 << -1 << true;
    }

    void readsLargeAnswersInRuns()
    {
        QFETCH(QByteArray, answer);
        QFETCH(int, count);
        QFETCH(bool, inRuns);
        // Checks that the row takes the path it is meant for, as both paths give the same result
        // and the rest of the test could not tell them apart.
        QCOMPARE(elementRunCount(answer) > 1, inRuns);
        const Account a = account();
        auto isElement = [](const Movie &movie, int i) {
            return movie.name == trickyName(i) && movie.stream_id == i + 1 && movie.position == i;
        };

        // Kept in a file, as the sync receives a list: checked whole, then read again a run at
        // a time from the mapped file, whose parts were given back by the check.
        QTemporaryDir folder;
        const std::shared_ptr<AnswerFile> file = AnswerFile::createIn(folder.path());
        QVERIFY(file && file->append(answer.constData(), answer.size()));
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files), QStringList());   // the file has no name
        CatalogAnswer kept(ContentType::vods, a.list_id, file);
        if (count < 0) {
            QVERIFY_THROWS_EXCEPTION(RecordReadError, kept.check());
            // After a failed check no records are handed out, not even those of the sound runs
            // before the fault.
            QVERIFY(kept.nextRecords().empty());
        } else {
            kept.check();
            QCOMPARE(int(kept.ids().size()), count);
            QCOMPARE(kept.counts().all, qint64(count));
            int read = 0;
            // An empty run marks the end. The index runs on across the runs, so a position that
            // started again at 0 with each run would fail here.
            for (auto records = kept.nextRecords(); !records.empty(); records = kept.nextRecords()) {
                for (const CatalogItemPtr &record : records) {
                    // The cast holds because the answer was made for vods, whose records are
                    // movies. The index is raised within the condition, hence read - 1 in the
                    // message.
                    if (!isElement(static_cast<const Movie &>(*record), read++))
                        QFAIL(qPrintable(QStringLiteral("element %1 kept in a file").arg(read - 1)));
                }
            }
            QCOMPARE(read, count);
        }

        MovieList list;
        if (count < 0) {
            QVERIFY_THROWS_EXCEPTION(RecordReadError, parseMovieList(list, answer, &a));
            QVERIFY(list.items.empty());
            return;
        }
        // Built from pointer and size to get bytes of its own. A plain copy of a QByteArray shares
        // its data, so a change made in place would show in both and the comparison would prove
        // nothing.
        const QByteArray original(answer.constData(), answer.size());
        parseMovieList(list, answer, &a);
        QVERIFY(answer == original);
        QCOMPARE(int(list.items.size()), count);
        for (int i = 0; i < count; ++i) {
            const Movie &movie = *list.items[std::size_t(i)];
            if (!isElement(movie, i))
                QFAIL(qPrintable(QStringLiteral("element %1: %2").arg(i).arg(movie.name)));
        }
    }

    void buildsCategoryLists_data()
    {
        QTest::addColumn<bool>("continueWatching");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("items");   // category ids of the parsed items; 'f' marks a favourite
        QTest::addColumn<QStringList>("expected");   // id:name:position:counter

        // Of the five categories only Action is left: 11 holds no item, x and the empty text are
        // no ids, and 12 has no name. The movie in 12 still counts under All movies, which makes
        // 4, and the favourite counts under both Favorites and Action.
        QTest::newRow("movies")
            << true
            << j("[{'category_id':'10','category_name':'Action'},{'category_id':'11','category_name':'Empty'},"
                 "{'category_id':'x','category_name':'Bad'},{'category_id':'12'},{'category_id':'','category_name':'E'}]")
            << "10,10,10f,12"
            << QStringList{"-2:Favorites:1:1", "-3:Continue to watch:2:0", "-1:All movies:3:4", "10:Action:4:3"};
        // Without the continue entry the later positions move up by one. Category 6 is dropped for
        // its null name, but its channel is still part of the 2 in All channels.
        QTest::newRow("channels, no continue")
            << false << j("[{'category_id':' 5 ','category_name':'News'},{'category_id':'6','category_name':null}]")
            << "5,6"
            << QStringList{"-2:Favorites:1:0", "-1:All channels:2:2", "5:News:3:1"};
        // With no category left, the entries for favourites and for all items are left out too.
        QTest::newRow("no category holds items") << false << j("[{'category_id':'1','category_name':'A'}]") << "2,3"
                                                 << QStringList{};
        QTest::newRow("empty answer") << true << QByteArray("[]") << "1" << QStringList{};
    }

    void buildsCategoryLists()
    {
        QFETCH(bool, continueWatching);
        QFETCH(QByteArray, answer);
        QFETCH(QString, items);
        QFETCH(QStringList, expected);
        MovieList list;
        std::vector<MoviePtr> movies;
        for (const QString &id : items.split(u',', Qt::SkipEmptyParts)) {
            auto movie = std::make_shared<Movie>();
            // The mark is cut off before the number is read: 10f gives category 10 and a
            // favourite.
            movie->category_id = QString(id).remove(u'f').toLongLong();
            movie->favorite = id.endsWith(u'f');
            movies.push_back(movie);
        }
        setCatalogListItems(list, movies);
        const QString word = continueWatching ? QStringLiteral("movies") : QStringLiteral("channels");
        const CategoryList categories = buildCategoryList(continueWatching, answer, QStringLiteral("L1"), list, word);
        QCOMPARE(categorySummary(categories), expected);
        for (const auto &c : categories)
            QVERIFY(c->list_id == QLatin1String("L1") && !c->hidden && !c->child);
    }

    void parsesOffTheInterfaceThread()
    {
        // The results leave the coroutine through these two variables and are checked after it
        // ends, because QVERIFY and QCOMPARE contain a plain return, which a coroutine does not
        // allow.
        bool failed = false;
        MovieList movies;
        auto run = [&]() -> QCoro::Task<void> {
            movies = co_await parseMovieListAsync(account(),
                                                  j("[{'name':'M','stream_id':4,'category_id':'1','rating_5based':1}]"));
            try {
                // An error raised while parsing is thrown again at the co_await, so the try block
                // has to enclose it.
                co_await parseSeriesListAsync(account(), QByteArray("[1]"));
            } catch (const RecordReadError &) {
                failed = true;
            }
        };
        // The lambda is kept in a named variable that outlives the wait. The coroutine reaches its
        // captures through that object, so a temporary destroyed earlier would leave them
        // dangling.
        QCoro::waitFor(run());
        QCOMPARE(ids(movies), (QList<qint64>{4}));
        QVERIFY(failed);
    }
};

// The class has Q_OBJECT and is defined in a .cpp file, so the moc output has to be included after
// it; without that the slots are not known to Qt Test and linking fails.
TARNOVELLE_TEST(CatalogParserTest)
#include "tst_catalog_parser.moc"
