/*
 * Turns page requests into SQL and reads channels, films, series, categories and accounts from the
 * store. An item page takes one of two ways: positionWalk() either gives a plan, for which
 * chooseRowids() first picks row ids and a second statement then reads just those rows, or gives
 * nothing, and buildItemQuery() writes one complete statement. Both run inside readRecords() on
 * the connection's thread, where StatementRecordReader builds the records. Categories, counts and
 * accounts come as column maps through readMaps() instead. The playlist functions at the end
 * translate a PlaylistQuery for the store and keep loaded categories in the playlist.
 */
#include "catalog/store_queries.h"

#include "catalog/sqlite_catalog_store.h"
#include "catalog/item_columns.h"
#include "catalog/logging.h"
#include "catalog/statement_record_reader.h"
#include "core/clock.h"

#include <QRegularExpression>

#include <sqlite3.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <limits>
#include <memory>

namespace tarnovelle {

// The match is exact, upper and lower case included: "Title" gives Name, while "title", an unknown
// name and no name at all give Position.
SortColumn sortColumnFromName(const std::optional<QString> &sortName)
{
    if (!sortName)
        return SortColumn::Position;
    if (*sortName == QLatin1String("Added time"))
        return SortColumn::Added;
    if (*sortName == QLatin1String("Rating"))
        return SortColumn::Rating;
    if (*sortName == QLatin1String("Title"))
        return SortColumn::Name;
    return SortColumn::Position;
}

// The order clause takes its column from these four fixed words, so a sort name from outside
// chooses among them and is not itself put into the SQL.
const char *sortColumnText(SortColumn column)
{
    switch (column) {
    case SortColumn::Added: return "added";
    case SortColumn::Rating: return "rating";
    case SortColumn::Name: return "name";
    case SortColumn::Position: break;
    }
    return "position";
}

// Gives a fragment that starts with AND, to be put behind an existing WHERE condition. Its
// placeholders are bare question marks, the category first and the search pattern second, and
// whoever binds must add the values in that order. Category 12 with a search needs two values
// after the list id; category -2 with a search needs only the pattern. An absent category and -1
// add no condition, since an empty optional equals no number.
QString buildWhereClause(std::optional<qint64> categoryId, bool series, const std::optional<QString> &search)
{
    QString clause;
    // A film counts as being watched strictly between the two bounds: 0.5 qualifies, while 0 (not
    // started) and 0.99 (as good as finished) do not.
    if (categoryId == -3 && !series) {
        clause = QStringLiteral("AND continueToWatch > 0 AND continueToWatch < 0.99 ");
    } else {
        if (categoryId == -2)
            clause = QStringLiteral("AND favorite = 1 ");
        // A series also qualifies by how far the viewer has come: season 2 with continueToWatch 0
        // is listed, season 1 episode 1 with 0 is not. The outer brackets keep the OR from
        // escaping the list_id condition in front of it.
        if (categoryId == -3 && series)
            clause = QStringLiteral("AND ((lastSeasonWatched > 1 OR lastEpisodeWatched > 1) OR "
                                    "(continueToWatch > 0 AND continueToWatch < 0.99)) ");
        if (categoryId && *categoryId >= 0)
            clause = QStringLiteral("AND category_id = ? ");
    }
    // LIKE has no escape character in SQLite unless one is named, so the backslashes that
    // containsPattern() writes depend on this ESCAPE part.
    if (search)
        clause += QStringLiteral(" AND name LIKE ? ESCAPE '\\' ");
    return clause;
}

// Makes a LIKE pattern that finds the text anywhere in a name: 50%_a becomes %50\%\_a%. An empty
// text becomes %%, which matches each name that is not null. Quotes need no care here because the
// pattern is bound, not written into the SQL.
QString containsPattern(const QString &text)
{
    QString pattern;
    pattern.reserve(text.size() + 2);
    pattern += QLatin1Char('%');
    for (const QChar c : text) {
        // The viewer's % and _ are letters of a name, not wildcards.
        if (c == QLatin1Char('%') || c == QLatin1Char('_') || c == QLatin1Char('\\'))
            pattern += QLatin1Char('\\');
        pattern += c;
    }
    pattern += QLatin1Char('%');
    return pattern;
}

// An unset direction means ascending. The direction word comes last, so a caller may append a
// second key such as ", position", which then sorts ascending even when the first key descends.
QString buildOrderByClause(std::optional<bool> descending, const std::optional<QString> &sortName)
{
    return QStringLiteral("ORDER BY ") + QLatin1String(sortColumnText(sortColumnFromName(sortName)))
        + (descending.value_or(false) ? QStringLiteral(" DESC") : QStringLiteral(" ASC"));
}

namespace {

// Channels have no rating column; ordering them by rating would fail the whole query, and
// every channel's rating is 0 anyway, so that choice keeps the panel's order.
std::optional<QString> effectiveSort(ContentType table, const std::optional<QString> &sort)
{
    if (table == ContentType::channels && sortColumnFromName(sort) == SortColumn::Rating)
        return std::nullopt;
    return sort;
}

} // namespace

// Decides whether a page is read in two steps and, if so, how its rows are chosen.
// buildItemQuery() and readRecords() each call it with the same query and must get the same
// answer, because the statement built for a walk has a first parameter that still waits for the
// row ids. The result must therefore depend on nothing but the arguments.
std::optional<PositionWalk> positionWalk(ContentType table, const ItemQuery &query)
{
    // Only the All page walks. A request without a category is not the same as -1 and also leaves
    // here.
    if (query.categoryId != -1)
        return std::nullopt;
    // For channels a rating sort has already become no sort at this point, so it passes the
    // position test below and still walks, in the requested direction.
    const std::optional<QString> sort = effectiveSort(table, query.sort);
    const bool byPosition = sortColumnFromName(sort) == SortColumn::Position;
    PositionWalk walk{.listId = query.listId, .descending = query.descending.value_or(false)};
    if (table == ContentType::channels) {
        // A channel All page has no per-category cut; a search, a limit or another order
        // reads through one statement.
        if (!byPosition || query.search || query.limit)
            return std::nullopt;
        // perCategory stays unset, which chooseRowids() takes as the whole list.
        return walk;
    }
    // For films and series the limit counts per category, not for the page: with a limit of 10,
    // categories of 25, 25 and 4 items give 24 rows. No limit means 10, and a negative one becomes
    // 0, which chooses nothing.
    walk.perCategory = std::max(0, query.limit.value_or(10));
    // By name there is no reorder statement; readRecords() sorts the finished records by the name
    // bytes it has read anyway.
    if (sortColumnFromName(sort) == SortColumn::Name && !query.search) {
        walk.byName = true;
        return walk;
    }
    if (!byPosition || query.search) {
        // Only the sort keys of the chosen rows go through the sort; the rows are read after it.
        const QString condition = buildWhereClause(query.categoryId, table == ContentType::series, query.search);
        // This statement filters and sorts the rows already chosen, so a search sees only each
        // category's first entries: with a limit of 10, a matching film in fifteenth place of its
        // category is not found. "WHERE 1" is there because the condition begins with AND or is
        // missing, and CROSS JOIN makes SQLite start from the ids and look each row up. The
        // closing position key orders equal sort values.
        BoundStatement reorder;
        reorder.sql = QStringLiteral("SELECT w.rowid FROM json_each(?1) j CROSS JOIN %1 w ON w.rowid = j.value"
                                     " WHERE 1 %2 %3, position")
                          .arg(QLatin1String(tableWord(table)), condition, buildOrderByClause(query.descending, sort));
        // Holds the place of ?1, which chooseRowids() fills with the id array. The bare question
        // mark of the search takes the next number, 2, so the pattern has to follow as the second
        // parameter.
        reorder.parameters << QString();
        if (query.search)
            reorder.parameters << containsPattern(*query.search);
        walk.reorder = std::move(reorder);
    }
    return walk;
}

namespace {

using PreparedStatement = std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt *)>;

// Must be called straight after the failed call: message and code are the connection's latest, and
// another call on the connection can replace them.
[[noreturn]] void fail(sqlite3 *db, const char *what)
{
    throw DatabaseError(std::string(what) + ": " + sqlite3_errmsg(db), sqlite3_extended_errcode(db));
}

// Gives an empty pointer on failure instead of throwing, so that prepareRead() can try a second
// text. The returned pointer finalizes the statement when it goes out of scope.
PreparedStatement prepareText(sqlite3 *db, const QByteArray &sql)
{
    sqlite3_stmt *prepared = nullptr;
    const int rc = sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &prepared, nullptr);
    return PreparedStatement(rc == SQLITE_OK ? prepared : nullptr, &sqlite3_finalize);
}

PreparedStatement prepareOrFail(sqlite3 *db, const QString &sql)
{
    PreparedStatement prepared = prepareText(db, sql.toUtf8());
    if (!prepared)
        fail(db, "prepare");
    return prepared;
}

// Prepares and binds one read. A first download drops a table's secondary indexes while it
// writes; a read that names one of them then runs without it, with the same rows.
PreparedStatement prepareRead(sqlite3 *db, const BoundStatement &statement)
{
    PreparedStatement prepared = prepareText(db, statement.sql.toUtf8());
    // SQLite refuses to prepare a statement whose INDEXED BY names an index that does not exist.
    // The second try drops just that phrase, so "INDEXED BY vods_name_sort WHERE" leaves "WHERE".
    // If this fails too, the error reported is that of the second try.
    if (!prepared && statement.sql.contains(QLatin1String(" INDEXED BY "))) {
        static const QRegularExpression indexedBy(QStringLiteral(" INDEXED BY \\w+"));
        prepared = prepareText(db, QString(statement.sql).remove(indexedBy).toUtf8());
    }
    if (!prepared)
        fail(db, "prepare");
    // Parameters count from 1 in SQLite and from 0 in the list. They are bound as text throughout,
    // a category id included, so comparing it with stored numbers relies on the column's affinity.
    // SQLITE_TRANSIENT makes SQLite copy the bytes, which is needed because the byte array ends
    // with each pass of the loop.
    for (int i = 0; i < statement.parameters.size(); ++i) {
        const QByteArray value = statement.parameters.at(i).toUtf8();
        if (sqlite3_bind_text(prepared.get(), i + 1, value.constData(), int(value.size()), SQLITE_TRANSIENT)
            != SQLITE_OK)
            fail(db, "bind");
    }
    return prepared;
}

// Gives false only at the regular end of the rows. A step that fails throws, so a broken read
// cannot pass for a short result.
bool nextRow(sqlite3 *db, sqlite3_stmt *prepared)
{
    const int step = sqlite3_step(prepared);
    if (step != SQLITE_DONE && step != SQLITE_ROW)
        fail(db, "step");
    return step == SQLITE_ROW;
}

void bindText(sqlite3 *db, sqlite3_stmt *statement, int index, const QByteArray &value)
{
    if (sqlite3_bind_text(statement, index, value.constData(), int(value.size()), SQLITE_TRANSIENT) != SQLITE_OK)
        fail(db, "bind");
}

// Unlike SQL's =, null equals null here, which lets the items without a category form one group.
// Values of different kinds differ, so the number 5 and the text 5 are two categories.
bool sameValue(sqlite3_value *a, sqlite3_value *b)
{
    const int type = sqlite3_value_type(a);
    if (type != sqlite3_value_type(b))
        return false;
    switch (type) {
    case SQLITE_NULL: return true;
    case SQLITE_INTEGER: return sqlite3_value_int64(a) == sqlite3_value_int64(b);
    case SQLITE_FLOAT: return sqlite3_value_double(a) == sqlite3_value_double(b);
    default: break;
    }
    const int size = sqlite3_value_bytes(a);
    return size == sqlite3_value_bytes(b)
        && std::memcmp(sqlite3_value_blob(a), sqlite3_value_blob(b), std::size_t(size)) == 0;
}

struct ChosenRow {
    qint64 position;
    qint64 rowid;
};

// Each category's first n entries of the (list_id, category_id, position) index, in index
// order (category, position, rowid): the walk reads on through a category shorter than n and
// seeks past the rest of a longer one.
void walkCategories(sqlite3 *db, const QString &word, const QByteArray &listId, int n, std::vector<ChosenRow> &chosen)
{
    const QString columns = QStringLiteral("SELECT category_id, position, rowid FROM %1 WHERE list_id = ?1").arg(word);
    const QString order = QStringLiteral(" ORDER BY category_id, position, rowid");
    // Both statements read in the same order, but the first starts at the beginning of the list
    // and the second just above a given category. With n = 10, a category of 500 items followed by
    // one of 4 costs ten rows, one seek and then the 4 rows, after which reading runs straight on
    // into the next category.
    const PreparedStatement first = prepareOrFail(db, columns + order);
    const PreparedStatement after = prepareOrFail(db, columns + QStringLiteral(" AND category_id > ?2") + order);
    bindText(db, first.get(), 1, listId);
    bindText(db, after.get(), 1, listId);
    std::unique_ptr<sqlite3_value, void (*)(sqlite3_value *)> category(nullptr, &sqlite3_value_free);
    int taken = 0;
    sqlite3_stmt *reading = first.get();
    while (nextRow(db, reading)) {
        sqlite3_value *rowCategory = sqlite3_column_value(reading, 0);
        if (!category || !sameValue(category.get(), rowCategory)) {
            // A column value is valid only until its statement steps on or is reset, so comparing
            // it with later rows needs a copy of its own.
            category.reset(sqlite3_value_dup(rowCategory));
            if (!category)
                throw DatabaseError("out of memory");
            taken = 0;
        }
        // The row is taken before the count is tested, so n must be at least 1; with 0 a row per
        // category would still come through. chooseRowids() calls this only for a positive number.
        chosen.push_back({sqlite3_column_int64(reading, 1), sqlite3_column_int64(reading, 2)});
        if (++taken < n)
            continue;
        // A statement must be reset before it can be bound again, and it may be the very one being
        // read. The list id bound as ?1 survives the reset. Binding a null category as it is would
        // end the walk early, since a comparison with null is true for no row.
        sqlite3_reset(after.get());
        // Items without a category come first in the index; every category id (a number or
        // a text) lies above minus infinity.
        const int bound = sqlite3_value_type(category.get()) == SQLITE_NULL
            ? sqlite3_bind_double(after.get(), 2, -std::numeric_limits<double>::infinity())
            : sqlite3_bind_value(after.get(), 2, category.get());
        if (bound != SQLITE_OK)
            fail(db, "bind");
        // The next row belongs to a later category, so the remembered one is dropped and the count
        // begins again at zero.
        reading = after.get();
        category.reset();
    }
}

} // namespace

// Gives the ids in the order of the page, with one exception: for a page by name they come in
// ascending position, and readRecords() sorts after reading. A perCategory of 0 chooses nothing
// and leads to an empty result.
std::vector<qint64> chooseRowids(sqlite3 *db, ContentType table, const PositionWalk &walk)
{
    const QString word = QLatin1String(tableWord(table));
    const QByteArray listId = walk.listId.toUtf8();
    std::vector<ChosenRow> chosen;
    // Tests whether a number is set, not whether it is zero: unset means the whole list, while a
    // set 0 falls through both branches.
    if (!walk.perCategory) {
        const PreparedStatement all
            = prepareOrFail(db, QStringLiteral("SELECT position, rowid FROM %1 WHERE list_id = ?1").arg(word));
        bindText(db, all.get(), 1, listId);
        while (nextRow(db, all.get()))
            chosen.push_back({sqlite3_column_int64(all.get(), 0), sqlite3_column_int64(all.get(), 1)});
    } else if (*walk.perCategory > 0) {
        walkCategories(db, word, listId, *walk.perCategory, chosen);
    }
    std::vector<qint64> rowids;
    rowids.reserve(chosen.size());
    // The order of the ids does not matter on this way, since the reorder statement sorts them
    // itself and drops those that fail the search. The plan is const, so its statement is copied
    // before the array goes into the first parameter.
    if (walk.reorder) {
        for (const ChosenRow &row : chosen)
            rowids.push_back(row.rowid);
        BoundStatement reorder = *walk.reorder;
        reorder.parameters[0] = rowidArray(rowids);
        rowids.clear();
        const PreparedStatement prepared = prepareRead(db, reorder);
        while (nextRow(db, prepared.get()))
            rowids.push_back(sqlite3_column_int64(prepared.get(), 0));
        return rowids;
    }
    // A page by name is put in ascending position even when descending is asked, because each
    // row's place later decides between equal names, and that second key always ascends. The sort
    // is stable, so rows with equal positions keep the order in which they were read, in both
    // directions.
    if (walk.descending && !walk.byName)
        std::stable_sort(chosen.begin(), chosen.end(),
                         [](const ChosenRow &a, const ChosenRow &b) { return a.position > b.position; });
    else
        std::stable_sort(chosen.begin(), chosen.end(),
                         [](const ChosenRow &a, const ChosenRow &b) { return a.position < b.position; });
    for (const ChosenRow &row : chosen)
        rowids.push_back(row.rowid);
    return rowids;
}

// Writes the ids as a JSON array for json_each: 7 and 42 give [7,42], and no ids give [].
QString rowidArray(const std::vector<qint64> &rowids)
{
    // A 64-bit number takes at most 20 characters with its sign, and one more is counted for the
    // comma, plus two for the brackets. Two ids thus get 44 bytes, of which [7,42] uses 6. This
    // bound is why the result of to_chars needs no error check.
    std::string array(rowids.size() * 21 + 2, '\0');
    char *out = array.data();
    *out++ = '[';
    for (std::size_t i = 0; i < rowids.size(); ++i) {
        if (i)
            *out++ = ',';
        out = std::to_chars(out, array.data() + array.size(), rowids[i]).ptr;
    }
    *out++ = ']';
    return QString::fromLatin1(array.data(), qsizetype(out - array.data()));
}

// Writes the reading statement in one of four forms: by chosen row ids, a search over the whole
// list, the whole list in another order, or the plain form. In the third, LIMIT -1 limits nothing,
// but it keeps SQLite from merging the inner select into the join, where its order could be lost.
BoundStatement buildItemQuery(ContentType table, const ItemQuery &query)
{
    const QString word = QLatin1String(tableWord(table));
    const QString condition = buildWhereClause(query.categoryId, table == ContentType::series, query.search);
    const std::optional<QString> sort = effectiveSort(table, query.sort);
    const QString order = buildOrderByClause(query.descending, sort);

    BoundStatement statement;
    if (positionWalk(table, query)) {
        // The chosen rowids come as a JSON array in ?1 (chooseRowids), in the page's order;
        // each row is read once, into its place among them, with the columns its record reads.
        QString columns;
        // Only the record's own columns are named here, so the wide rest of a row is not copied
        // out.
        for (const char *column : recordColumns(table))
            columns += QStringLiteral(", w.\"%1\"").arg(QLatin1String(column));
        // The slot is the id's index in the array: for [7,42] the row with id 42 has slot 1. It
        // must stay the first result column, because readRecords() tells the reader to take the
        // places from column 0.
        statement.sql = QStringLiteral("SELECT j.key AS slot%1 FROM json_each(?1) j CROSS JOIN %2 w"
                                       " ON w.rowid = j.value")
                            .arg(columns, word);
        // Keeps ?1 in the list until readRecords() has chosen the ids and writes the array over
        // it.
        statement.parameters << QString();
        return statement;
    }

    // In the forms below the limit counts for the whole result, unlike the limit per category of a
    // walk.
    const QString limit = query.limit ? QStringLiteral("LIMIT ") + QString::number(*query.limit) : QString();
    // With category -1 only channels get this far, since films and series have left through the
    // walk; without a category all three types can.
    const bool wholeListSearch = query.search && (!query.categoryId || *query.categoryId == -1);
    if (wholeListSearch) {
        // The same rows and order as the plain form, but the name test runs over the
        // (list_id, name) index and only matching rows are read from the table.
        const char *nameIndex = table == ContentType::channels ? "ch_name_sort"
            : table == ContentType::vods                      ? "vods_name_sort"
                                                               : "series_name_sort";
        // The search condition stands in the inner select, next to the index that serves it, while
        // order and limit stand outside and apply to the matching rows. The parameters are still
        // the list id and then the pattern.
        statement.sql = QStringLiteral("SELECT * FROM %1 WHERE rowid IN (SELECT rowid FROM %1 INDEXED BY %2"
                                       " WHERE list_id = ? %3) %4 %5")
                            .arg(word, QLatin1String(nameIndex), condition, order, limit);
    } else if (query.categoryId == -1 && !query.limit) {
        // The whole list in another order than the position: only the rowids go through the
        // sort, the rows are read after it.
        statement.sql = QStringLiteral("SELECT w.* FROM (SELECT rowid AS r FROM %1 WHERE list_id = ? %2 %3 LIMIT -1) s"
                                       " CROSS JOIN %1 w ON w.rowid = s.r")
                            .arg(word, condition, order);
    } else {
        // Serves a single category, the favourites, the titles being watched, and a limited
        // channel list without a search.
        statement.sql = QStringLiteral("SELECT * FROM ") + word + QStringLiteral(" WHERE list_id = ? ") + condition
            + QLatin1Char(' ') + order + QLatin1Char(' ') + limit;
    }
    // The values follow the order of the question marks: list id, category, pattern. The category
    // test has to stay the same as in buildWhereClause(); if the two differed, the pattern would
    // be bound in the category's place.
    statement.parameters << query.listId;
    if (query.categoryId && *query.categoryId >= 0)
        statement.parameters << QString::number(*query.categoryId);
    if (query.search)
        statement.parameters << containsPattern(*query.search);
    return statement;
}

// The window-function form as the statement of record; tests compare the fast form with it.
QString perCategoryWindowStatement(ContentType table, const ItemQuery &query)
{
    // The condition stands outside the ranked select, so a search tests only rows that passed the
    // cut by position, just as the reorder statement of a walk does. The sort inside orders the
    // rows but has no say in which of them are kept.
    const QString condition = buildWhereClause(query.categoryId, table == ContentType::series, query.search);
    const QString order = buildOrderByClause(query.descending, query.sort);
    return QStringLiteral("SELECT * FROM (\n    SELECT *, ROW_NUMBER() OVER (PARTITION BY category_id ORDER BY position) as row_num\n"
                          "    FROM ")
        + QLatin1String(tableWord(table)) + QStringLiteral(" WHERE list_id = ? ") + order
        + QStringLiteral(") ranked WHERE row_num <= ") + QString::number(query.limit.value_or(10)) + QLatin1Char(' ')
        + condition + QLatin1Char(' ');
}

namespace {

// Numbers keep their kind, and text and blobs both become strings, so a reader of the map cannot
// tell those two apart.
RecordMap columnValue(sqlite3_stmt *statement, int column)
{
    switch (sqlite3_column_type(statement, column)) {
    case SQLITE_INTEGER: return std::int64_t(sqlite3_column_int64(statement, column));
    case SQLITE_FLOAT: return sqlite3_column_double(statement, column);
    case SQLITE_NULL: return nullptr;
    default: break;
    }
    // The text is fetched before its size, because fetching may convert the value and the byte
    // count has to be that of the converted form. Passing the size along keeps zero bytes inside a
    // text.
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(statement, column));
    return std::string(text ? text : "", std::size_t(sqlite3_column_bytes(statement, column)));
}

// Runs one read on the worker and hands every row, as a column map, to `onRow` there.
void readRows(sqlite3 *db, const BoundStatement &statement, const std::function<void(const RecordMap &)> &onRow)
{
    const PreparedStatement prepared = prepareRead(db, statement);
    const int columns = sqlite3_column_count(prepared.get());
    std::vector<std::string> names;
    names.reserve(std::size_t(columns));
    for (int c = 0; c < columns; ++c)
        names.emplace_back(sqlite3_column_name(prepared.get(), c));
    // One map serves all rows and is overwritten column by column, so onRow has to copy what it
    // wants to keep. Two result columns with the same name share an entry, and the later one wins.
    RecordMap row = RecordMap::object();
    while (nextRow(db, prepared.get())) {
        for (int c = 0; c < columns; ++c)
            row[names[std::size_t(c)]] = columnValue(prepared.get(), c);
        onRow(row);
    }
}

// The order of `ORDER BY name [DESC], position` over rows whose places run in position order:
// names compared as the store compares them (their bytes, the shorter first on a common
// start), equal names by place. Gives the row numbers in that order.
std::vector<std::size_t> orderByName(const KeptTexts &names, const std::vector<qint64> &places, bool descending)
{
    // The first sixteen bytes ride along in the key, most significant first (zeros after a
    // shorter name), so that most comparisons need not leave the array.
    struct Key {
        // For the name ab the first number is 0x6162000000000000 and the second 0.
        std::uint64_t head[2];
        // Points into the kept texts, which therefore must not change or go away during the sort.
        const unsigned char *bytes;
        std::uint32_t size;
        qint64 place;
        // The row's number in reading order, which is also its index among the records.
        std::size_t row;
    };
    static constexpr std::uint32_t headSize = 16;
    std::vector<Key> keys;
    keys.reserve(names.spans.size());
    const auto *base = reinterpret_cast<const unsigned char *>(names.bytes.data());
    for (std::size_t row = 0; row < names.spans.size(); ++row) {
        const auto [offset, size] = names.spans[row];
        Key key{{0, 0}, base + offset, size, places[row], row};
        // Eight bytes are shifted into each number. Past the end of the name zeros are shifted in,
        // so no byte beyond the name is read.
        for (std::uint32_t i = 0; i < headSize; ++i)
            key.head[i / 8] = (key.head[i / 8] << 8) | (i < size ? key.bytes[i] : 0);
        keys.push_back(key);
    }
    auto compareNames = [](const Key &a, const Key &b) {
        // With the first byte most significant, comparing the numbers gives the same order as
        // comparing the bytes one by one.
        for (int h = 0; h < 2; ++h) {
            if (a.head[h] != b.head[h])
                return a.head[h] < b.head[h] ? -1 : 1;
        }
        // Equal heads: the names agree on their common start up to there.
        const std::uint32_t common = std::min(a.size, b.size);
        // Names of 20 and 18 bytes share 18, of which 16 are known to be equal, so two bytes are
        // left to compare. When the shorter name ends within the head nothing is left, and the
        // size decides; this also separates a name that ends from one that goes on with zero
        // bytes.
        const std::uint32_t known = std::min(headSize, common);
        if (const int rest = std::memcmp(a.bytes + known, b.bytes + known, common - known))
            return rest;
        return a.size == b.size ? 0 : a.size < b.size ? -1 : 1;
    };
    // Descending turns only the comparison of names around; equal names still come in ascending
    // place. Places differ from row to row, so no two keys are equal and an unstable sort is
    // enough.
    std::sort(keys.begin(), keys.end(), [&](const Key &a, const Key &b) {
        const int byName = compareNames(a, b);
        if (byName != 0)
            return descending ? byName > 0 : byName < 0;
        return a.place < b.place;
    });
    std::vector<std::size_t> rows;
    rows.reserve(keys.size());
    for (const Key &key : keys)
        rows.push_back(key.row);
    return rows;
}

// Gives the first column with exactly this name, or -1, which StatementRecordReader takes as no
// column to keep.
int columnNamed(sqlite3_stmt *statement, const char *name)
{
    for (int c = 0; c < sqlite3_column_count(statement); ++c) {
        if (std::strcmp(sqlite3_column_name(statement, c), name) == 0)
            return c;
    }
    return -1;
}

// Builds, chooses, reads and orders one page in a single piece of work on the connection. The
// result lives in a shared vector because the work fills it while this coroutine is suspended; it
// is moved out only after the await has ended.
template <class T>
QCoro::Task<std::vector<std::shared_ptr<T>>> readRecords(CatalogDatabase &db, ContentType table, ItemQuery query)
{
    auto records = std::make_shared<std::vector<std::shared_ptr<T>>>();
    // Named locals only: GCC 12 mishandles temporaries that live across a co_await.
    std::function<void(sqlite3 *)> work = [table, query = std::move(query), records](sqlite3 *connection) {
        BoundStatement statement = buildItemQuery(table, query);
        const std::optional<PositionWalk> walk = positionWalk(table, query);
        std::size_t chosen = 0;
        if (walk) {
            const std::vector<qint64> rowids = chooseRowids(connection, table, *walk);
            chosen = rowids.size();
            // Replaces the placeholder that buildItemQuery() left as the first parameter, and has
            // to happen before prepareRead() binds it.
            statement.parameters[0] = rowidArray(rowids);
        }
        const PreparedStatement prepared = prepareRead(connection, statement);
        // Without a walk the statement's own order is the order of the page, so the records go out
        // as they were read.
        if (!walk) {
            *records = StatementRecordReader<T>(prepared.get()).readAll();
            return;
        }
        // Each row goes to its place in the chosen order (by position), whatever order the rows
        // come in; a page by name is then ordered from the names' stored bytes.
        StatementRecordReader<T> reader(prepared.get(), 0, walk->byName ? columnNamed(prepared.get(), "name") : -1);
        std::vector<std::shared_ptr<T>> read = reader.readAll();
        const std::vector<qint64> &places = reader.places();
        // Records, places and kept names share one numbering, the reading order, so a number from
        // orderByName() fits all three. Each number occurs once, which makes it fine to move the
        // records out.
        if (walk->byName) {
            for (const std::size_t row : orderByName(reader.keptTexts(), places, walk->descending))
                records->push_back(std::move(read[row]));
            return;
        }
        // Starts with a null for each chosen id and fills in the rows as they come. With three ids
        // and rows for places 2 and 0, the middle entry stays null and is removed below, so
        // callers get two records in the right order and no null pointer.
        records->resize(chosen);
        for (std::size_t i = 0; i < read.size(); ++i) {
            if (places[i] >= 0 && std::size_t(places[i]) < chosen)
                (*records)[std::size_t(places[i])] = std::move(read[i]);
        }
        std::erase(*records, nullptr);
    };
    co_await db.withConnection(std::move(work));
    co_return std::move(*records);
}

// Collects all rows before the caller goes on, so it suits small results such as counts,
// categories and accounts rather than item pages.
QCoro::Task<std::vector<RecordMap>> readMaps(CatalogDatabase &db, BoundStatement statement)
{
    auto rows = std::make_shared<std::vector<RecordMap>>();
    std::function<void(sqlite3 *)> work = [statement = std::move(statement), rows](sqlite3 *connection) {
        readRows(connection, statement, [&](const RecordMap &row) { rows->push_back(row); });
    };
    co_await db.withConnection(std::move(work));
    co_return std::move(*rows);
}

// The first row's integer column, or 0 when no row comes back.
QCoro::Task<qint64> readCount(CatalogDatabase &db, QString sql, QString listId, const char *column)
{
    BoundStatement statement{std::move(sql), {std::move(listId)}};
    const std::vector<RecordMap> rows = co_await readMaps(db, std::move(statement));
    if (rows.empty())
        co_return 0;
    // A missing column or a value that is not a number also counts as 0.
    const auto found = rows.front().find(column);
    co_return (found != rows.front().end() && found->is_number()) ? found->get<qint64>() : 0;
}

// A count statement of the category list: the first row's counter, or nothing without a row.
QCoro::Task<std::optional<qint64>> readCounter(CatalogDatabase &db, QString sql, QString listId)
{
    // Nothing and 0 differ here: the category counts group by list_id, and a grouped count gives
    // no row at all when no item matches.
    BoundStatement statement{std::move(sql), {std::move(listId)}};
    const std::vector<RecordMap> rows = co_await readMaps(db, std::move(statement));
    if (rows.empty())
        co_return std::nullopt;
    co_return rows.front().value("counter", qint64(0));
}

// Makes an entry that has no row in the category table; its id serves as its position too.
CategoryPtr pseudoCategory(const QString &listId, qint64 id, const QString &name, qint64 counter)
{
    auto category = std::make_shared<Category>();
    category->list_id = listId;
    category->category_id = id;
    category->position = id;
    category->category_name = name;
    category->counter = counter;
    return category;
}

// Gives a reference into the playlist, so that loadCategoriesOfType() can both test the cache and
// fill it.
std::optional<CategoryList> &categoryCache(Playlist &playlist, ContentType type)
{
    switch (type) {
    case ContentType::channels: return playlist.channelCategories;
    case ContentType::vods: return playlist.movieCategories;
    case ContentType::series: break;
    }
    return playlist.seriesCategories;
}

// Without withDescending the requested direction is dropped, and the order clause then falls back
// to ascending.
ItemQuery itemQuery(const Playlist &playlist, const PlaylistQuery &query, bool withDescending)
{
    return ItemQuery{.listId = playlist.account.list_id,
                     .categoryId = query.categoryId,
                     .search = query.search,
                     .sort = query.sort,
                     .descending = withDescending ? query.descending : std::nullopt,
                     .limit = query.limit};
}

} // namespace

QCoro::Task<ChannelRows> SqliteCatalogStore::queryChannelRows(ItemQuery query)
{
    // Throws DatabaseError when the store is not open. The local pointer keeps the connection
    // alive while the coroutine is suspended, even if the store lets go of it meanwhile.
    const std::shared_ptr<CatalogDatabase> db = connection();
    auto rows = co_await readRecords<Channel>(*db, ContentType::channels, std::move(query));
    co_return rows;
}

QCoro::Task<MovieRows> SqliteCatalogStore::queryVodRows(ItemQuery query)
{
    const std::shared_ptr<CatalogDatabase> db = connection();
    auto rows = co_await readRecords<Movie>(*db, ContentType::vods, std::move(query));
    co_return rows;
}

QCoro::Task<SeriesRows> SqliteCatalogStore::querySeriesRows(ItemQuery query)
{
    const std::shared_ptr<CatalogDatabase> db = connection();
    auto rows = co_await readRecords<Series>(*db, ContentType::series, std::move(query));
    co_return rows;
}

// The order of the list is fixed: favourites, titles being watched (not for channels), all items,
// then the stored categories by position. The first two appear even with a count of 0.
QCoro::Task<CategoryList> SqliteCatalogStore::queryCategoryRows(QString listId, QString label, ContentType type)
{
    const std::shared_ptr<CatalogDatabase> held = connection();
    CatalogDatabase &db = *held;
    const QString table = QLatin1String(tableWord(type));
    CategoryList categories;

    QString favouritesSql = QStringLiteral("  SELECT COUNT(*) as counter\n  FROM ") + table
        + QStringLiteral("\n  WHERE list_id = ?\n  AND favorite = 1\n  GROUP BY list_id\n  LIMIT 1;\n    ");
    const std::optional<qint64> favourites = co_await readCounter(db, std::move(favouritesSql), listId);
    categories.push_back(pseudoCategory(listId, kFavouritesCategoryId, QStringLiteral("Favorites"), favourites.value_or(0)));

    if (type != ContentType::channels) {
        // These are the conditions buildWhereClause() uses for category -3. They have to change
        // together, or the number shown would not match the page behind it.
        const QString condition = type == ContentType::vods
            ? QStringLiteral("AND continueToWatch > 0 AND continueToWatch < 0.99")
            : QStringLiteral("AND \n  ((lastSeasonWatched > 1 OR lastEpisodeWatched > 1)\n"
                             "  OR (continueToWatch > 0 AND continueToWatch < 0.99))");
        QString watchingSql = QStringLiteral("  SELECT COUNT(*) as counter\n  FROM ") + table
            + QStringLiteral("\n  WHERE list_id = ?\n  ") + condition
            + QStringLiteral("\n  GROUP BY list_id\n  LIMIT 1;\n    ");
        const std::optional<qint64> watching = co_await readCounter(db, std::move(watchingSql), listId);
        categories.push_back(pseudoCategory(listId, kContinueWatchingCategoryId, QStringLiteral("Continue to watch"),
                                            watching.value_or(0)));
    }

    QString allSql = QStringLiteral("  SELECT COUNT(*) as counter\n  FROM ") + table
        + QStringLiteral("\n  WHERE list_id = ?\n  GROUP BY list_id\n  LIMIT 1;\n    ");
    const std::optional<qint64> all = co_await readCounter(db, std::move(allSql), listId);
    // The grouped count gives no row for a list without items of this type, so the All entry is
    // then left out instead of showing 0.
    if (all)
        categories.push_back(pseudoCategory(listId, kAllCategoryId, QStringLiteral("All ") + label, *all));

    // The left join keeps categories that have no row in the count table and gives them 0. Hidden
    // categories are included as well; loadCategoriesOfType() filters them when asked.
    BoundStatement categoryRows{QStringLiteral("SELECT c.*, IFNULL(s.counter, 0) AS counter\nFROM ") + table
             + QStringLiteral("_categories c\nLEFT JOIN ") + table
             + QStringLiteral("_categories_count s\nON s.list_id = c.list_id AND s.category_id = c.category_id\n"
                              "WHERE c.list_id = ?\nORDER BY position\n  "),
        {listId}};
    const std::vector<RecordMap> rows = co_await readMaps(db, std::move(categoryRows));
    for (const RecordMap &row : rows)
        categories.push_back(std::make_shared<Category>(categoryFromRow(row)));
    co_return categories;
}

namespace {

// Items of visible categories of one type; items of hidden or unknown categories don't count.
QCoro::Task<qint64> countVisibleItems(CatalogDatabase &db, QString listId, ContentType type)
{
    // The inner join is what leaves out items of unknown categories, and items whose category is
    // null, since null equals nothing. Ungrouped, the count gives one row even when it is 0.
    const QString t = QLatin1String(tableWord(type));
    const QString sql = QStringLiteral("SELECT COUNT(") + t + QStringLiteral(".list_id) as count FROM \n  ") + t
        + QStringLiteral("_categories\n  INNER JOIN ") + t + QStringLiteral("\n  ON ") + t
        + QStringLiteral("_categories.list_id = ") + t + QStringLiteral(".list_id AND ") + t
        + QStringLiteral("_categories.category_id = ") + t + QStringLiteral(".category_id\n  WHERE ") + t
        + QStringLiteral("_categories.list_id = ?\n  AND ") + t + QStringLiteral("_categories.hidden = 0\n  ;");
    const qint64 count = co_await readCount(db, sql, std::move(listId), "count");
    co_return count;
}

} // namespace

Account readStoredAccount(const RecordMap &row)
{
    // The status is worked out anew at each load, whatever the row holds: an expiry later than now
    // gives OK, while an expiry equal to now, a past one or none at all gives DISABLED.
    Account account = accountFromJson(row);
    account.status = (account.expiry && *account.expiry > Clock::instance().now()) ? AccountStatus::OK
                                                                                   : AccountStatus::DISABLED;
    return account;
}

namespace {

std::optional<UnreadableAccountRow> unreadableAccountRow(const RecordMap &row, const RecordReadError &error)
{
    // Reads leniently, because the row has already failed a strict read: a value that is missing
    // or not text becomes an empty string instead of another exception.
    auto text = [&](const char *key) {
        const auto it = row.find(key);
        return it != row.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
    };
    UnreadableAccountRow skipped{text("list_id"), text("username"), text("password")};
    // Comes before the log line on purpose: the password is registered by the time redact() goes
    // over the error text.
    registerSecret(skipped.password);
    qCWarning(lcCatalog).noquote() << "account row" << skipped.listId
                                   << "skipped, it cannot be read:" << redact(QString::fromUtf8(error.what()));
    // Without a list id the row is only logged and not reported to the caller.
    if (skipped.listId.isEmpty())
        return std::nullopt;
    return skipped;
}

} // namespace

QCoro::Task<StoredPlaylists> SqliteCatalogStore::loadAllPlaylists()
{
    const std::shared_ptr<CatalogDatabase> held = connection();
    CatalogDatabase &db = *held;
    BoundStatement accounts{QStringLiteral("SELECT * FROM account;"), {}};
    // The accounts are read completely first; the counts then run as three further reads for each
    // playlist.
    const std::vector<RecordMap> rows = co_await readMaps(db, std::move(accounts));
    StoredPlaylists stored;
    for (const RecordMap &row : rows) {
        PlaylistPtr playlist;
        // Only turning the row into a playlist is covered. A DatabaseError from the counts below
        // is not caught and ends the whole load.
        try {
            playlist = initPlaylist(readStoredAccount(row));
        } catch (const RecordReadError &error) {
            // One bad row must not hide the others (the viewer would see a first start).
            if (std::optional<UnreadableAccountRow> skipped = unreadableAccountRow(row, error))
                stored.unreadableRows.push_back(std::move(*skipped));
            continue;
        }
        const QString listId = playlist->account.list_id;
        playlist->channelCount = co_await countVisibleItems(db, listId, ContentType::channels);
        playlist->movieCount = co_await countVisibleItems(db, listId, ContentType::vods);
        playlist->seriesCount = co_await countVisibleItems(db, listId, ContentType::series);
        stored.playlists.push_back(std::move(playlist));
    }
    co_return stored;
}

QCoro::Task<ChannelRows> queryPlaylistChannels(CatalogStore &store, PlaylistPtr playlist, PlaylistQuery query)
{
    // Channels ignore a requested direction: false drops it, so they come in ascending order.
    ItemQuery itemArgs = itemQuery(*playlist, query, false);
    auto rows = co_await store.queryChannelRows(std::move(itemArgs));
    co_return rows;
}

QCoro::Task<MovieRows> queryPlaylistMovies(CatalogStore &store, PlaylistPtr playlist, PlaylistQuery query)
{
    ItemQuery itemArgs = itemQuery(*playlist, query, true);
    auto rows = co_await store.queryVodRows(std::move(itemArgs));
    co_return rows;
}

QCoro::Task<SeriesRows> queryPlaylistSeries(CatalogStore &store, PlaylistPtr playlist, PlaylistQuery query)
{
    ItemQuery itemArgs = itemQuery(*playlist, query, true);
    auto rows = co_await store.querySeriesRows(std::move(itemArgs));
    co_return rows;
}

// The first call for a type loads its categories and keeps them in the playlist; later calls
// answer from there without asking the store. The full list is what gets cached, so calls with and
// without visibleOnly share it.
QCoro::Task<CategoryList> loadCategoriesOfType(CatalogStore &store, PlaylistPtr playlist, bool visibleOnly,
                                               ContentType type)
{
    // Indexed by the value of the type, so the order must follow that of ContentType. The word
    // ends up in the name of the All entry, as in "All movies".
    static const char *const labels[] = {"channels", "movies", "TV series"};
    const QString label = QLatin1String(labels[int(type)]);
    if (!categoryCache(*playlist, type)) {
        CategoryList loaded = co_await store.queryCategoryRows(playlist->account.list_id, label, type);
        categoryCache(*playlist, type) = std::move(loaded);
    }
    // Taken only after the await, once the cache is certain to be filled.
    const CategoryList &cached = *categoryCache(*playlist, type);
    if (!visibleOnly)
        co_return cached;
    // The filter builds a new list on each call and leaves the cache whole. Both lists point to
    // the same category objects.
    const auto visible = isCategoryVisible(*playlist, type);
    CategoryList result;
    for (const CategoryPtr &category : cached)
        if (visible(*category))
            result.push_back(category);
    co_return result;
}

} // namespace tarnovelle
