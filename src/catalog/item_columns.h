#pragma once

#include "catalog/catalog_database.h"
#include "catalog/catalog_item.h"

#include <cstring>
#include <string>
#include <variant>
#include <vector>

namespace tarnovelle {

// Each record kind lists its fields once, in the order of its JSON form; the map writer, the
// row readers (from a map or straight from a statement) and the store's writes are all driven
// by that list. Each item table lists its columns once, in table order, with their
// declarations; the table text, the upsert (item_upsert.h) and the indexes come from that list.
// The threaded statement reader is in statement_record_reader.h.

template <class T>
using FieldMember = std::variant<QString T::*, std::optional<QString> T::*, qint64 T::*, std::optional<qint64> T::*,
                                 double T::*, bool T::*>;

template <class T>
struct RecordField {
    const char *key;
    FieldMember<T> member;
    // A missing text or integer throws instead of reading as "" or 0.
    bool required = false;
};

template <class T>
const std::vector<RecordField<T>> &recordFields();
template <> const std::vector<RecordField<CatalogItem>> &recordFields<CatalogItem>();
template <> const std::vector<RecordField<Channel>> &recordFields<Channel>();
template <> const std::vector<RecordField<Movie>> &recordFields<Movie>();
template <> const std::vector<RecordField<Series>> &recordFields<Series>();

// The field of `key`, null when the record kind has none.
template <class T>
const RecordField<T> *recordField(const char *key)
{
    for (const RecordField<T> &field : recordFields<T>()) {
        if (std::strcmp(field.key, key) == 0)
            return &field;
    }
    return nullptr;
}

// A visitor of a field's member made of one lambda per member kind.
template <class... F>
struct FieldVisitor : F... {
    using F::operator()...;
};
template <class... F>
FieldVisitor(F...) -> FieldVisitor<F...>;

struct TableColumn {
    const char *name;
    const char *declaration;
    // Set for a column the download does not write: the SQL value a stored row returns to
    // when a refresh rewrites it (the column's default).
    const char *resetTo = nullptr;
};

struct TableIndex {
    std::string name;
    const char *columns;
};

struct ItemTableLayout {
    StoreTable table;
    std::vector<TableColumn> columns;
    std::vector<TableIndex> indexes;
};

const ItemTableLayout &itemTableLayout(ContentType type);

// The columns of the item table of `type` that its record kind reads, in table order.
std::vector<const char *> recordColumns(ContentType type);

// "CREATE TABLE ..." with its keys, followed by its "CREATE INDEX ..." statements.
std::string createItemTableSql(const ItemTableLayout &layout);
// "CREATE INDEX name ON table (columns)", optionally with IF NOT EXISTS.
std::string createIndexSql(const char *table, const TableIndex &index, bool ifNotExists);

// The record's map in its JSON order.
template <class T>
RecordMap fieldsToMap(const T &record);
// The map of the columns a download writes into the item table of `type`, in JSON order.
template <class T>
RecordMap fieldsToStoreRow(const T &record, ContentType type);
// Reads a record from a map; throws RecordReadError as the readers do.
template <class T>
T recordFromMap(const RecordMap &map);

} // namespace tarnovelle
