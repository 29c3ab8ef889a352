#pragma once
// Reads of the catalogue database: saved playlists with their counts, the items of a playlist
// by category, search and sort, the category lists with their pseudo-categories.

#include "catalog/account.h"
#include "catalog/catalog_item.h"
#include "catalog/category.h"
#include "catalog/content_type.h"
#include "catalog/epg_programme.h"
#include "catalog/playlist.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

struct sqlite3;

namespace tarnovelle {

class CatalogStore;

// The columns the screens can sort by. A sort name from anywhere (a screen, the preferences
// JSON from the service) only selects one of these; the column text itself is fixed here.
enum class SortColumn { Position, Added, Rating, Name };

SortColumn sortColumnFromName(const std::optional<QString> &sortName);
const char *sortColumnText(SortColumn column);

QString buildWhereClause(std::optional<qint64> categoryId, bool series, const std::optional<QString> &search);
// The LIKE pattern of a name that contains `text`, with %, _ and the escape character itself
// escaped for the clause's ESCAPE '\\'.
QString containsPattern(const QString &text);
QString buildOrderByClause(std::optional<bool> descending, const std::optional<QString> &sortName);

// The named arguments of queryChannelRows, queryVodRows and querySeriesRows.
struct ItemQuery {
    QString listId;
    std::optional<qint64> categoryId = std::nullopt;
    std::optional<QString> search = std::nullopt;
    std::optional<QString> sort = std::nullopt;
    std::optional<bool> descending = std::nullopt;
    std::optional<int> limit = std::nullopt;
};

// One statement with its bound parameters (every parameter of these reads is text).
struct BoundStatement {
    QString sql;
    QStringList parameters;
};

// An All page's rows are chosen and ordered from the (list_id, category_id, position) index
// alone before any row is read: for movies and series the first n of each category by
// position (n = the limit, 10 without one), for channels every row of the list.
struct PositionWalk {
    QString listId;
    // Unset: every row of the list.
    std::optional<int> perCategory = std::nullopt;
    // In position order (no `reorder`), or in name order: descending when asked.
    bool descending = false;
    // By name without a search: the rows are read in position order and sorted by name as
    // SQLite compares texts (their UTF-8 bytes), then by position, once built.
    bool byName = false;
    // Another order, or a search: filters and orders the chosen rowids (their JSON array in ?1).
    std::optional<BoundStatement> reorder = std::nullopt;
};

// The walk an item query starts with, if it is one of the All pages.
std::optional<PositionWalk> positionWalk(ContentType table, const ItemQuery &query);
// Runs the walk on the worker's connection: the chosen rowids in the page's order. The first
// n of a category are its first n in (position, rowid) order.
std::vector<qint64> chooseRowids(sqlite3 *db, ContentType table, const PositionWalk &walk);
// "[1,2,3]": the rowids as the JSON array an item statement after a walk takes in ?1.
QString rowidArray(const std::vector<qint64> &rowids);

// The statement one item query runs. After a walk it reads the chosen rows: its first
// parameter is left empty for their rowids (rowidArray), and its first column `slot` is each
// row's place among them.
BoundStatement buildItemQuery(ContentType table, const ItemQuery &query);
// The per-category All statement written with ROW_NUMBER; kept to check that the statement
// buildItemQuery runs returns the same rows.
QString perCategoryWindowStatement(ContentType table, const ItemQuery &query);

// The rows the store's item queries give.
using ChannelRows = std::vector<ChannelPtr>;
using MovieRows = std::vector<MoviePtr>;
using SeriesRows = std::vector<SeriesPtr>;

// An account row as a saved account: status OK while its expiry lies ahead, else DISABLED.
Account readStoredAccount(const RecordMap &row);

// Queries of one playlist. `descending` is not passed for channels.
struct PlaylistQuery {
    std::optional<int> limit = std::nullopt;
    std::optional<qint64> categoryId = std::nullopt;
    std::optional<QString> search = std::nullopt;
    std::optional<QString> sort = std::nullopt;
    std::optional<bool> descending = std::nullopt;
};
QCoro::Task<ChannelRows> queryPlaylistChannels(CatalogStore &store, PlaylistPtr playlist, PlaylistQuery query = {});
QCoro::Task<MovieRows> queryPlaylistMovies(CatalogStore &store, PlaylistPtr playlist, PlaylistQuery query = {});
QCoro::Task<SeriesRows> queryPlaylistSeries(CatalogStore &store, PlaylistPtr playlist, PlaylistQuery query = {});

// The playlist's categories of one type, read once and then served from its cache; with
// `visibleOnly`, without the ones its preferences hide.
QCoro::Task<CategoryList> loadCategoriesOfType(CatalogStore &store, PlaylistPtr playlist, bool visibleOnly,
                                               ContentType type);

} // namespace tarnovelle
