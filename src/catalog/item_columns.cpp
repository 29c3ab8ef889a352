/*
 * Holds the field list of each record kind and the columns and indexes of each item table, and
 * drives the map conversions and the SQL text from them. The two sides meet by name: a field
 * belongs to a column when its key and the column's name are the same text. Lists and layouts are
 * built on first use, do not change and live until the program ends, so pointers into them may be
 * kept. A new stored field needs an entry in both its record's list and its table's layout.
 */
#include "catalog/item_columns.h"

#include <cstdio>
#include <cstring>

namespace tarnovelle {

using namespace recordmap;

namespace {

// The fields every item carries, in JSON order; a series keeps its backdrop at the end of its
// own map instead.
template <class T>
std::vector<RecordField<T>> itemFields(bool withBackdrop)
{
    std::vector<RecordField<T>> fields{
        {"list_id", &T::list_id, true},
        {"stream_id", &T::stream_id, true},
        {"name", &T::name, true},
        {"url", &T::url},
        {"stream_icon", &T::stream_icon},
        {"category_id", &T::category_id, true},
        {"added", &T::added},
        {"rating", &T::rating},
        {"favorite", &T::favorite},
        {"child", &T::child},
        {"tmdb", &T::tmdb},
        {"continueToWatch", &T::continueToWatch},
    };
    if (withBackdrop)
        fields.push_back({"backdropPath", &T::backdropPath});
    fields.push_back({"genres", &T::genres});
    fields.push_back({"overview", &T::overview});
    fields.push_back({"position", &T::position});
    return fields;
}

// Takes the common fields by value and appends a kind's own in one expression, so that each list
// can initialise a const static.
template <class T>
std::vector<RecordField<T>> withTail(std::vector<RecordField<T>> fields, std::initializer_list<RecordField<T>> tail)
{
    fields.insert(fields.end(), tail.begin(), tail.end());
    return fields;
}

// One overload for each member type FieldMember can hold; the std::visit lambdas must compile for
// all six, and the member's type picks the conversion. A new member type needs an overload here, a
// matching bindValue in item_upsert.cpp and a branch in recordFromMap.
RecordMap mapValue(const QString &value) { return text(value); }
RecordMap mapValue(const std::optional<QString> &value) { return optionalTextValue(value); }
RecordMap mapValue(qint64 value) { return value; }
RecordMap mapValue(const std::optional<qint64> &value) { return optionalIntValue(value); }
RecordMap mapValue(double value) { return value; }
RecordMap mapValue(bool value) { return flagValue(value); }

// Ends the column list begun in createItemTableSql: %s takes the table's name, and the closing
// bracket and semicolon finish the CREATE TABLE. The primary key is also the conflict target of
// the upsert, which SQLite accepts only while a unique key covers exactly these two columns. A row
// with a NULL category_id passes the category check, since SQLite does not test a foreign key that
// has a NULL part.
const char *const itemKeysSql = "  PRIMARY KEY (list_id, stream_id),\n"
                                "  FOREIGN KEY(list_id) REFERENCES account(list_id) ON DELETE CASCADE,\n"
                                "  FOREIGN KEY(list_id, category_id) REFERENCES %s_categories(list_id, category_id)"
                                " ON DELETE CASCADE\n);\n";

} // namespace

template <>
const std::vector<RecordField<CatalogItem>> &recordFields<CatalogItem>()
{
    static const auto fields = itemFields<CatalogItem>(true);
    return fields;
}

template <>
const std::vector<RecordField<Channel>> &recordFields<Channel>()
{
    static const auto fields = withTail<Channel>(itemFields<Channel>(true), {
                                                     {"num", &Channel::num, true},
                                                     {"epg_channel_id", &Channel::epg_channel_id, true},
                                                     {"shift", &Channel::shift},
                                                     {"tv_archive_duration", &Channel::tv_archive_duration},
                                                 });
    return fields;
}

template <>
const std::vector<RecordField<Movie>> &recordFields<Movie>()
{
    static const auto fields = withTail<Movie>(itemFields<Movie>(true), {
                                                   {"containerExtension", &Movie::containerExtension},
                                                   {"rating5based", &Movie::rating5based},
                                                   {"releaseDate", &Movie::releaseDate},
                                               });
    return fields;
}

// The last season and episode watched are the store's own columns, never part of the map.
template <>
const std::vector<RecordField<Series>> &recordFields<Series>()
{
    static const auto fields = withTail<Series>(itemFields<Series>(false), {
                                                    {"cast", &Series::cast},
                                                    {"director", &Series::director},
                                                    {"releaseDate", &Series::releaseDate},
                                                    {"age", &Series::age},
                                                    {"youtubeTrailer", &Series::youtubeTrailer},
                                                    {"runtime", &Series::runtime},
                                                    {"backdropPath", &Series::backdropPath},
                                                });
    return fields;
}

namespace {

// The columns every item table starts with, then the table's own, in table order.
std::vector<TableColumn> itemColumns(std::initializer_list<TableColumn> own)
{
    // Each name here and in the tables' own lists must match a record key unless the column has a
    // resetTo value: upsertFields throws DatabaseError for a written column without a field.
    std::vector<TableColumn> columns{
        {"list_id", "TEXT NOT NULL"},
        {"stream_id", "INTEGER NOT NULL"},
        {"position", "INTEGER NOT NULL"},
        {"name", "TEXT NOT NULL"},
        {"url", "TEXT NOT NULL"},
        {"stream_icon", "TEXT"},
        {"category_id", "INTEGER"},
        {"added", "INTEGER"},
    };
    columns.insert(columns.end(), own);
    return columns;
}

// The indexes every item table has, named after the table's prefix, with the table's own
// after the favourite flag's.
std::vector<TableIndex> itemIndexes(const std::string &prefix, std::initializer_list<TableIndex> own)
{
    std::vector<TableIndex> indexes{
        {prefix + "_name", "name"},
        {prefix + "_category", "list_id, category_id"},
        {prefix + "_favorite", "list_id, favorite"},
    };
    indexes.insert(indexes.end(), own);
    indexes.push_back({prefix + "_position", "list_id, category_id, position"});
    indexes.push_back({prefix + "_name_sort", "list_id, name"});
    return indexes;
}

} // namespace

// The first call builds all three layouts, whichever type it asks for; function statics are
// initialised once even when several threads arrive together.
const ItemTableLayout &itemTableLayout(ContentType type)
{
    // The resetTo value of continueToWatch must agree with the default in its declaration: a new
    // row gets the default, a row rewritten by a refresh gets resetTo. A stored 0.4 goes back to 0
    // when a refresh brings the channel again, because the upsert compares this column too.
    static const ItemTableLayout channels{
        StoreTable::Channels,
        itemColumns({
            {"num", "INTEGER NOT NULL"},
            {"epg_channel_id", "TEXT"},
            {"shift", "INTEGER DEFAULT 0"},
            {"tv_archive_duration", "INTEGER DEFAULT 0"},
            {"favorite", "INTEGER DEFAULT 0"},
            {"child", "INTEGER DEFAULT 0"},
            {"continueToWatch", "REAL DEFAULT 0 NOT NULL", "0"},
        }),
        itemIndexes("ch", {})};
    static const ItemTableLayout vods{
        StoreTable::Vods,
        itemColumns({
            {"rating", "REAL"},
            {"favorite", "INTEGER DEFAULT 0"},
            {"child", "INTEGER DEFAULT 0"},
            {"tmdb", "INTEGER"},
            {"continueToWatch", "REAL DEFAULT 0 NOT NULL"},
            {"backdropPath", "TEXT"},
            {"genres", "TEXT"},
            {"overview", "TEXT"},
            {"containerExtension", "TEXT"},
            {"rating5based", "REAL DEFAULT 0 NOT NULL"},
            {"releaseDate", "TEXT"},
        }),
        itemIndexes("vods", {{"vods_watch", "list_id, continueToWatch"}, {"vods_rating", "list_id, rating"}})};
    // The two watched columns have no record field; their resetTo value keeps the upsert from
    // looking for one. A series stored at season 3, episode 5 goes back to 1 and 1 when a refresh
    // writes it, while continueToWatch takes the incoming record's value.
    static const ItemTableLayout series{
        StoreTable::Series,
        itemColumns({
            {"rating", "REAL"},
            {"favorite", "INTEGER DEFAULT 0"},
            {"child", "INTEGER DEFAULT 0"},
            {"tmdb", "INTEGER"},
            {"backdropPath", "TEXT"},
            {"genres", "TEXT"},
            {"overview", "TEXT"},
            {"cast", "TEXT"},
            {"director", "TEXT"},
            {"releaseDate", "TEXT"},
            {"age", "INT"},
            {"youtubeTrailer", "TEXT"},
            {"runtime", "TEXT"},
            {"lastSeasonWatched", "INTEGER NOT NULL DEFAULT 1", "1"},
            {"lastEpisodeWatched", "INTEGER NOT NULL DEFAULT 1", "1"},
            {"continueToWatch", "REAL DEFAULT 0 NOT NULL"},
        }),
        itemIndexes("series", {{"series_watch", "list_id, lastSeasonWatched, lastEpisodeWatched, continueToWatch"},
                               {"series_rating", "list_id, rating"}})};
    switch (type) {
    case ContentType::channels: return channels;
    case ContentType::vods: return vods;
    case ContentType::series: break;
    }
    return series;
}

std::string createIndexSql(const char *table, const TableIndex &index, bool ifNotExists)
{
    return std::string("CREATE INDEX ") + (ifNotExists ? "IF NOT EXISTS " : "") + index.name + " ON " + table + " ("
        + index.columns + ")";
}

std::string createItemTableSql(const ItemTableLayout &layout)
{
    const char *table = tableName(layout.table);
    std::string sql = std::string("CREATE TABLE ") + table + " (\n";
    // Each column line ends with a comma, the last one too, because the key clauses follow as
    // further entries of the same list.
    for (const TableColumn &column : layout.columns)
        sql += std::string("  ") + column.name + " " + column.declaration + ",\n";
    // snprintf cuts off what does not fit, so longer key clauses need a larger buffer or the
    // statement loses its end.
    char keys[512];
    std::snprintf(keys, sizeof keys, itemKeysSql, table);
    sql += keys;
    for (const TableIndex &index : layout.indexes)
        sql += createIndexSql(table, index, false) + ";\n";
    return sql;
}

// ---- maps ---------------------------------------------------------------------------------

template <class T>
RecordMap fieldsToMap(const T &record)
{
    RecordMap map = RecordMap::object();
    // Each field is written, also one that holds nothing or its default, so the set of keys
    // depends on the record kind alone.
    for (const RecordField<T> &field : recordFields<T>())
        std::visit([&](auto member) { map[field.key] = mapValue(record.*member); }, field.member);
    return map;
}

namespace {

const TableColumn *findColumn(const ItemTableLayout &layout, const char *name)
{
    for (const TableColumn &column : layout.columns) {
        if (std::strcmp(column.name, name) == 0)
            return &column;
    }
    return nullptr;
}

// Starts from the columns, not the fields, which gives table order. For channels no column drops
// out, so continueToWatch is read although a download does not write it; for a series
// lastSeasonWatched and lastEpisodeWatched drop out for want of a field.
template <class T>
std::vector<const char *> columnsReadAs(ContentType type)
{
    std::vector<const char *> columns;
    for (const TableColumn &column : itemTableLayout(type).columns) {
        if (recordField<T>(column.name))
            columns.push_back(column.name);
    }
    return columns;
}

} // namespace

std::vector<const char *> recordColumns(ContentType type)
{
    switch (type) {
    case ContentType::channels: return columnsReadAs<Channel>(type);
    case ContentType::vods: return columnsReadAs<Movie>(type);
    case ContentType::series: break;
    }
    return columnsReadAs<Series>(type);
}

// Keeps a field only if the table has a column for it and that column has no resetTo value. Of a
// channel's 20 fields, rating, tmdb, backdropPath, genres and overview have no column and
// continueToWatch has a resetTo, so 14 remain, the same set the upsert binds.
template <class T>
RecordMap fieldsToStoreRow(const T &record, ContentType type)
{
    const ItemTableLayout &layout = itemTableLayout(type);
    RecordMap map = RecordMap::object();
    for (const RecordField<T> &field : recordFields<T>()) {
        const TableColumn *column = findColumn(layout, field.key);
        if (column && !column->resetTo)
            std::visit([&](auto member) { map[field.key] = mapValue(record.*member); }, field.member);
    }
    return map;
}

// FieldVisitor chooses the reader by member type. Only plain text and plain integer members look
// at required: they throw when missing or fall back to empty text or 0, while optional, double and
// bool members ignore it. The record is returned only at the end, so a throw hands out nothing
// half read.
template <class T>
T recordFromMap(const RecordMap &map)
{
    T record;
    for (const RecordField<T> &field : recordFields<T>()) {
        const char *key = field.key;
        const bool required = field.required;
        std::visit(FieldVisitor{
                       [&](QString T::*m) {
                           record.*m = required ? requireText(map, key) : textOr(map, key, QString(""));
                       },
                       [&](std::optional<QString> T::*m) { record.*m = optionalText(map, key); },
                       [&](qint64 T::*m) { record.*m = required ? requireInt(map, key) : intOr(map, key, 0); },
                       [&](std::optional<qint64> T::*m) { record.*m = optionalInt(map, key); },
                       [&](double T::*m) { record.*m = numberOr(map, key, 0); },
                       [&](bool T::*m) { record.*m = flag(map, key); },
                   },
                   field.member);
    }
    return record;
}

// The templates are defined in this source file, so other sources can link only the combinations
// instantiated here. fieldsToStoreRow is listed for Channel alone; a call with Movie or Series
// compiles but does not link until a line is added.
template RecordMap fieldsToMap(const CatalogItem &);
template RecordMap fieldsToMap(const Channel &);
template RecordMap fieldsToMap(const Movie &);
template RecordMap fieldsToMap(const Series &);
template RecordMap fieldsToStoreRow(const Channel &, ContentType);
template Channel recordFromMap<Channel>(const RecordMap &);
template Movie recordFromMap<Movie>(const RecordMap &);
template Series recordFromMap<Series>(const RecordMap &);

} // namespace tarnovelle
