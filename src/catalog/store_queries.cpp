#include "catalog/store_queries.h"

#include "catalog/catalog_store.h"
#include "catalog/item_columns.h"
#include "catalog/logging.h"
#include "core/clock.h"

#include <QRegularExpression>

#include <sqlite3.h>

#include <algorithm>
#include <memory>

namespace tarnovelle {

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

QString buildWhereClause(std::optional<qint64> categoryId, bool series, const std::optional<QString> &search)
{
    QString clause;
    if (categoryId == -3 && !series) {
        clause = QStringLiteral("AND continueToWatch > 0 AND continueToWatch < 0.99 ");
    } else {
        if (categoryId == -2)
            clause = QStringLiteral("AND favorite = 1 ");
        if (categoryId == -3 && series)
            clause = QStringLiteral("AND ((lastSeasonWatched > 1 OR lastEpisodeWatched > 1) OR "
                                    "(continueToWatch > 0 AND continueToWatch < 0.99)) ");
        if (categoryId && *categoryId >= 0)
            clause = QStringLiteral("AND category_id = ? ");
    }
    if (search)
        clause += QStringLiteral(" AND name LIKE ? ESCAPE '\\' ");
    return clause;
}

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

BoundStatement buildItemQuery(ContentType table, const ItemQuery &query)
{
    const QString word = QLatin1String(tableWord(table));
    const QString condition = buildWhereClause(query.categoryId, table == ContentType::series, query.search);
    const std::optional<QString> sort = effectiveSort(table, query.sort);
    const QString order = buildOrderByClause(query.descending, sort);

    BoundStatement statement;
    if (table != ContentType::channels && query.categoryId == -1) {
        // Each category's first n items by position, then the search filter, in the chosen
        // order. This returns the rows of the window-function form (ROW_NUMBER partitioned
        // by category) but reads only the (list_id, category_id, position) index to choose
        // them: for each category the n-th entry in index order (position, then rowid) bounds
        // a range of the index, which holds the rowid. Position breaks ties of the sort.
        const int n = std::max(0, query.limit.value_or(10));
        // The category ids by skipping from one to the next in the index instead of reading
        // every entry; the last step gives NULL, which stands for the items without one.
        const QString categories
            = QStringLiteral("WITH RECURSIVE d(cid) AS (SELECT MIN(category_id) FROM %1 WHERE list_id = ?1 UNION ALL"
                             " SELECT (SELECT MIN(category_id) FROM %1 WHERE list_id = ?1 AND category_id > d.cid)"
                             " FROM d WHERE d.cid IS NOT NULL)\n")
                  .arg(word);
        // The n-th entry of one category in index order; a shorter category takes all rows.
        const QString nth = QStringLiteral("COALESCE((SELECT %2 FROM %1 WHERE list_id = ?1 AND category_id IS d.cid"
                                           " ORDER BY position, rowid LIMIT 1 OFFSET %3), 9223372036854775807)")
                                .arg(word);
        // (LIMIT -1 keeps a FROM subquery as it stands: SQLite would otherwise fold it into
        // the outer query, or drop its ORDER BY.)
        const QString chosen
            = QStringLiteral("SELECT x.rowid AS i FROM (SELECT cid, %2 AS p, %3 AS q FROM d LIMIT -1) c\n"
                             "  JOIN %1 x ON x.list_id = ?1 AND x.category_id IS c.cid AND x.position <= c.p"
                             " AND (x.position < c.p OR x.rowid <= c.q) AND %4")
                  .arg(word, nth.arg(QStringLiteral("position"), QString::number(n - 1)),
                       nth.arg(QStringLiteral("rowid"), QString::number(n - 1)),
                       n > 0 ? QStringLiteral("1") : QStringLiteral("0"));
        if (!query.search && sortColumnFromName(sort) == SortColumn::Position) {
            // The sort key is in the index too: only rowids are sorted, and the rows are read
            // once, in the sorted order.
            statement.sql = categories
                + QStringLiteral("SELECT w.* FROM (%2 ORDER BY x.position%3 LIMIT -1) s\n"
                                 "CROSS JOIN %1 w ON w.rowid = s.i")
                      .arg(word, chosen, query.descending.value_or(false) ? QStringLiteral(" DESC") : QString());
        } else {
            // The other keys and the search need the row: each chosen row is read once and
            // sorted whole.
            statement.sql = categories
                + QStringLiteral("SELECT w.* FROM (%2 LIMIT -1) k CROSS JOIN %1 w ON w.rowid = k.i\n"
                                 "WHERE 1 %3 %4, position")
                      .arg(word, chosen, condition, order);
        }
        statement.parameters << query.listId;
        if (query.search)
            statement.parameters << containsPattern(*query.search);
        return statement;
    }

    const QString limit = query.limit ? QStringLiteral("LIMIT ") + QString::number(*query.limit) : QString();
    const bool wholeListSearch = query.search && (!query.categoryId || *query.categoryId == -1);
    if (wholeListSearch) {
        // The same rows and order as the plain form, but the name test runs over the
        // (list_id, name) index and only matching rows are read from the table.
        const char *nameIndex = table == ContentType::channels ? "ch_name_sort"
            : table == ContentType::vods                      ? "vods_name_sort"
                                                               : "series_name_sort";
        statement.sql = QStringLiteral("SELECT * FROM %1 WHERE rowid IN (SELECT rowid FROM %1 INDEXED BY %2"
                                       " WHERE list_id = ? %3) %4 %5")
                            .arg(word, QLatin1String(nameIndex), condition, order, limit);
    } else if (query.categoryId == -1 && !query.limit) {
        // The whole list: only the rowids go through the sort, the rows are read after it.
        statement.sql = QStringLiteral("SELECT w.* FROM (SELECT rowid AS r FROM %1 WHERE list_id = ? %2 %3 LIMIT -1) s"
                                       " CROSS JOIN %1 w ON w.rowid = s.r")
                            .arg(word, condition, order);
    } else {
        statement.sql = QStringLiteral("SELECT * FROM ") + word + QStringLiteral(" WHERE list_id = ? ") + condition
            + QLatin1Char(' ') + order + QLatin1Char(' ') + limit;
    }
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
    const QString condition = buildWhereClause(query.categoryId, table == ContentType::series, query.search);
    const QString order = buildOrderByClause(query.descending, query.sort);
    return QStringLiteral("SELECT * FROM (\n    SELECT *, ROW_NUMBER() OVER (PARTITION BY category_id ORDER BY position) as row_num\n"
                          "    FROM ")
        + QLatin1String(tableWord(table)) + QStringLiteral(" WHERE list_id = ? ") + order
        + QStringLiteral(") ranked WHERE row_num <= ") + QString::number(query.limit.value_or(10)) + QLatin1Char(' ')
        + condition + QLatin1Char(' ');
}

namespace {

RecordMap columnValue(sqlite3_stmt *statement, int column)
{
    switch (sqlite3_column_type(statement, column)) {
    case SQLITE_INTEGER: return std::int64_t(sqlite3_column_int64(statement, column));
    case SQLITE_FLOAT: return sqlite3_column_double(statement, column);
    case SQLITE_NULL: return nullptr;
    default: break;
    }
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(statement, column));
    return std::string(text ? text : "", std::size_t(sqlite3_column_bytes(statement, column)));
}

[[noreturn]] void fail(sqlite3 *db, const char *what)
{
    throw DatabaseError(std::string(what) + ": " + sqlite3_errmsg(db), sqlite3_extended_errcode(db));
}

using PreparedStatement = std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt *)>;

PreparedStatement prepareText(sqlite3 *db, const QByteArray &sql)
{
    sqlite3_stmt *prepared = nullptr;
    const int rc = sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &prepared, nullptr);
    return PreparedStatement(rc == SQLITE_OK ? prepared : nullptr, &sqlite3_finalize);
}

// Prepares and binds one read. A first download drops a table's secondary indexes while it
// writes; a read that names one of them then runs without it, with the same rows.
PreparedStatement prepareRead(sqlite3 *db, const BoundStatement &statement)
{
    PreparedStatement prepared = prepareText(db, statement.sql.toUtf8());
    if (!prepared && statement.sql.contains(QLatin1String(" INDEXED BY "))) {
        static const QRegularExpression indexedBy(QStringLiteral(" INDEXED BY \\w+"));
        prepared = prepareText(db, QString(statement.sql).remove(indexedBy).toUtf8());
    }
    if (!prepared)
        fail(db, "prepare");
    for (int i = 0; i < statement.parameters.size(); ++i) {
        const QByteArray value = statement.parameters.at(i).toUtf8();
        if (sqlite3_bind_text(prepared.get(), i + 1, value.constData(), int(value.size()), SQLITE_TRANSIENT)
            != SQLITE_OK)
            fail(db, "bind");
    }
    return prepared;
}

bool nextRow(sqlite3 *db, sqlite3_stmt *prepared)
{
    const int step = sqlite3_step(prepared);
    if (step != SQLITE_DONE && step != SQLITE_ROW)
        fail(db, "step");
    return step == SQLITE_ROW;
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
    RecordMap row = RecordMap::object();
    while (nextRow(db, prepared.get())) {
        for (int c = 0; c < columns; ++c)
            row[names[std::size_t(c)]] = columnValue(prepared.get(), c);
        onRow(row);
    }
}

std::shared_ptr<CatalogDatabase> database()
{
    if (!catalogDatabase)
        throw DatabaseError("the catalogue store is not open");
    return catalogDatabase;
}

// Records are built on the worker straight from the statement's columns; the caller
// receives the finished list.
template <class T>
QCoro::Task<std::vector<std::shared_ptr<T>>> readRecords(BoundStatement statement)
{
    auto records = std::make_shared<std::vector<std::shared_ptr<T>>>();
    // Named locals only: GCC 12 mishandles temporaries that live across a co_await.
    std::function<void(sqlite3 *)> work = [statement = std::move(statement), records](sqlite3 *db) {
        const PreparedStatement prepared = prepareRead(db, statement);
        StatementRecordReader<T> reader(prepared.get());
        while (nextRow(db, prepared.get())) {
            auto record = std::make_shared<T>();
            reader.readInto(*record);
            records->push_back(std::move(record));
        }
    };
    const std::shared_ptr<CatalogDatabase> db = database();
    co_await db->withConnection(std::move(work));
    co_return std::move(*records);
}

QCoro::Task<std::vector<RecordMap>> readMaps(BoundStatement statement)
{
    auto rows = std::make_shared<std::vector<RecordMap>>();
    std::function<void(sqlite3 *)> work = [statement = std::move(statement), rows](sqlite3 *db) {
        readRows(db, statement, [&](const RecordMap &row) { rows->push_back(row); });
    };
    const std::shared_ptr<CatalogDatabase> db = database();
    co_await db->withConnection(std::move(work));
    co_return std::move(*rows);
}

// The first row's integer column, or 0 when no row comes back.
QCoro::Task<qint64> readCount(QString sql, QString listId, const char *column)
{
    BoundStatement statement{std::move(sql), {std::move(listId)}};
    const std::vector<RecordMap> rows = co_await readMaps(std::move(statement));
    if (rows.empty())
        co_return 0;
    const auto found = rows.front().find(column);
    co_return (found != rows.front().end() && found->is_number()) ? found->get<qint64>() : 0;
}

// A count statement of the category list: the first row's counter, or nothing without a row.
QCoro::Task<std::optional<qint64>> readCounter(QString sql, QString listId)
{
    BoundStatement statement{std::move(sql), {std::move(listId)}};
    const std::vector<RecordMap> rows = co_await readMaps(std::move(statement));
    if (rows.empty())
        co_return std::nullopt;
    co_return rows.front().value("counter", qint64(0));
}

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

std::optional<CategoryList> &categoryCache(Playlist &playlist, ContentType type)
{
    switch (type) {
    case ContentType::channels: return playlist.channelCategories;
    case ContentType::vods: return playlist.movieCategories;
    case ContentType::series: break;
    }
    return playlist.seriesCategories;
}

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

QCoro::Task<ChannelRows> defaultQueryChannelRows(ItemQuery query)
{
    BoundStatement statement = buildItemQuery(ContentType::channels, query);
    auto rows = co_await readRecords<Channel>(std::move(statement));
    co_return rows;
}

QCoro::Task<MovieRows> defaultQueryVodRows(ItemQuery query)
{
    BoundStatement statement = buildItemQuery(ContentType::vods, query);
    auto rows = co_await readRecords<Movie>(std::move(statement));
    co_return rows;
}

QCoro::Task<SeriesRows> defaultQuerySeriesRows(ItemQuery query)
{
    BoundStatement statement = buildItemQuery(ContentType::series, query);
    auto rows = co_await readRecords<Series>(std::move(statement));
    co_return rows;
}

QCoro::Task<CategoryList> defaultQueryCategoryRows(QString listId, QString label, ContentType type)
{
    const QString table = QLatin1String(tableWord(type));
    CategoryList categories;

    QString favouritesSql = QStringLiteral("  SELECT COUNT(*) as counter\n  FROM ") + table
        + QStringLiteral("\n  WHERE list_id = ?\n  AND favorite = 1\n  GROUP BY list_id\n  LIMIT 1;\n    ");
    const std::optional<qint64> favourites = co_await readCounter(std::move(favouritesSql), listId);
    categories.push_back(pseudoCategory(listId, kFavoritesCategoryId, QStringLiteral("Favorites"), favourites.value_or(0)));

    if (type != ContentType::channels) {
        const QString condition = type == ContentType::vods
            ? QStringLiteral("AND continueToWatch > 0 AND continueToWatch < 0.99")
            : QStringLiteral("AND \n  ((lastSeasonWatched > 1 OR lastEpisodeWatched > 1)\n"
                             "  OR (continueToWatch > 0 AND continueToWatch < 0.99))");
        QString watchingSql = QStringLiteral("  SELECT COUNT(*) as counter\n  FROM ") + table
            + QStringLiteral("\n  WHERE list_id = ?\n  ") + condition
            + QStringLiteral("\n  GROUP BY list_id\n  LIMIT 1;\n    ");
        const std::optional<qint64> watching = co_await readCounter(std::move(watchingSql), listId);
        categories.push_back(pseudoCategory(listId, kContinueWatchingCategoryId, QStringLiteral("Continue to watch"),
                                            watching.value_or(0)));
    }

    QString allSql = QStringLiteral("  SELECT COUNT(*) as counter\n  FROM ") + table
        + QStringLiteral("\n  WHERE list_id = ?\n  GROUP BY list_id\n  LIMIT 1;\n    ");
    const std::optional<qint64> all = co_await readCounter(std::move(allSql), listId);
    if (all)
        categories.push_back(pseudoCategory(listId, kAllCategoryId, QStringLiteral("All ") + label, *all));

    BoundStatement categoryRows{QStringLiteral("SELECT c.*, IFNULL(s.counter, 0) AS counter\nFROM ") + table
             + QStringLiteral("_categories c\nLEFT JOIN ") + table
             + QStringLiteral("_categories_count s\nON s.list_id = c.list_id AND s.category_id = c.category_id\n"
                              "WHERE c.list_id = ?\nORDER BY position\n  "),
        {listId}};
    const std::vector<RecordMap> rows = co_await readMaps(std::move(categoryRows));
    for (const RecordMap &row : rows)
        categories.push_back(std::make_shared<Category>(categoryFromRow(row)));
    co_return categories;
}

QCoro::Task<qint64> countVisibleItems(QString listId, ContentType type)
{
    const QString t = QLatin1String(tableWord(type));
    const QString sql = QStringLiteral("SELECT COUNT(") + t + QStringLiteral(".list_id) as count FROM \n  ") + t
        + QStringLiteral("_categories\n  INNER JOIN ") + t + QStringLiteral("\n  ON ") + t
        + QStringLiteral("_categories.list_id = ") + t + QStringLiteral(".list_id AND ") + t
        + QStringLiteral("_categories.category_id = ") + t + QStringLiteral(".category_id\n  WHERE ") + t
        + QStringLiteral("_categories.list_id = ?\n  AND ") + t + QStringLiteral("_categories.hidden = 0\n  ;");
    const qint64 count = co_await readCount(sql, std::move(listId), "count");
    co_return count;
}

Account readStoredAccount(const RecordMap &row)
{
    Account account = accountFromJson(row);
    account.status = (account.expiry && *account.expiry > Clock::instance().now()) ? AccountStatus::OK
                                                                                   : AccountStatus::DISABLED;
    return account;
}

namespace {

void rememberUnreadableAccountRow(const RecordMap &row, const RecordReadError &error)
{
    auto text = [&](const char *key) {
        const auto it = row.find(key);
        return it != row.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
    };
    UnreadableAccountRow skipped{text("list_id"), text("username"), text("password")};
    registerSecret(skipped.password);
    qCWarning(lcCatalog).noquote() << "account row" << skipped.listId
                                   << "skipped, it cannot be read:" << redact(QString::fromUtf8(error.what()));
    if (!skipped.listId.isEmpty())
        unreadableAccountRows().push_back(std::move(skipped));
}

} // namespace

QCoro::Task<std::vector<PlaylistPtr>> defaultLoadAllPlaylists()
{
    BoundStatement accounts{QStringLiteral("SELECT * FROM account;"), {}};
    const std::vector<RecordMap> rows = co_await readMaps(std::move(accounts));
    std::vector<PlaylistPtr> playlists;
    unreadableAccountRows().clear();
    for (const RecordMap &row : rows) {
        PlaylistPtr playlist;
        try {
            playlist = initPlaylist(readStoredAccount(row));
        } catch (const RecordReadError &error) {
            // One bad row must not hide the others (the viewer would see a first start).
            rememberUnreadableAccountRow(row, error);
            continue;
        }
        const QString listId = playlist->account.list_id;
        playlist->channelCount = co_await countVisibleItems(listId, ContentType::channels);
        playlist->movieCount = co_await countVisibleItems(listId, ContentType::vods);
        playlist->seriesCount = co_await countVisibleItems(listId, ContentType::series);
        playlists.push_back(std::move(playlist));
    }
    co_return playlists;
}

QCoro::Task<ChannelRows> queryPlaylistChannels(PlaylistPtr playlist, PlaylistQuery query)
{
    ItemQuery itemArgs = itemQuery(*playlist, query, false);
    auto rows = co_await queryChannelRows(std::move(itemArgs));
    co_return rows;
}

QCoro::Task<MovieRows> queryPlaylistMovies(PlaylistPtr playlist, PlaylistQuery query)
{
    ItemQuery itemArgs = itemQuery(*playlist, query, true);
    auto rows = co_await queryVodRows(std::move(itemArgs));
    co_return rows;
}

QCoro::Task<SeriesRows> queryPlaylistSeries(PlaylistPtr playlist, PlaylistQuery query)
{
    ItemQuery itemArgs = itemQuery(*playlist, query, true);
    auto rows = co_await querySeriesRows(std::move(itemArgs));
    co_return rows;
}

QCoro::Task<CategoryList> loadCategoriesOfType(PlaylistPtr playlist, bool visibleOnly, QString word)
{
    const std::optional<ContentType> type = contentTypeFromWord(word);
    if (!type)
        co_return CategoryList();
    static const char *const labels[] = {"channels", "movies", "TV series"};
    const QString label = QLatin1String(labels[int(*type)]);
    if (!categoryCache(*playlist, *type)) {
        CategoryList loaded = co_await queryCategoryRows(playlist->account.list_id, label, *type);
        categoryCache(*playlist, *type) = std::move(loaded);
    }
    const CategoryList &cached = *categoryCache(*playlist, *type);
    if (!visibleOnly)
        co_return cached;
    const auto visible = isCategoryVisible(*playlist, *type);
    CategoryList result;
    for (const CategoryPtr &category : cached)
        if (visible(*category))
            result.push_back(category);
    co_return result;
}

} // namespace tarnovelle
