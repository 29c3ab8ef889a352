#pragma once

#include "catalog/catalog_database.h"
#include "catalog/catalog_item.h"

#include <cstdint>
#include <string>
#include <utility>
#include <variant>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace tarnovelle {

// Each record kind lists its fields once, in the order of its JSON form; the map writer, the
// row readers (from a map or straight from a statement) and the store's writes are all driven
// by that list. Each item table lists its columns once, in table order, with their
// declarations; the table text, the upsert and the indexes come from that list.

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

struct TableColumn {
    const char *name;
    const char *declaration;
    // Set for a column the download does not write: the SQL value a stored row returns to
    // when a refresh rewrites it (the column's default).
    const char *resetTo = nullptr;
};

struct TableIndex {
    const char *name;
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

// The string of a UTF-8 text, as QString::fromUtf8 makes it.
QString textFromUtf8(const char *utf8, std::size_t size);

// The short texts one result column gave lately, each with its string: rows that repeat a
// value (the playlist id, a container extension, a genre, a director, an empty text) share
// one string instead of each allocating its own, which is most of what a large page costs
// to build and to free.
class RecentTexts {
public:
    QString text(const char *utf8, std::size_t size);

private:
    struct Slot {
        std::string utf8;
        QString text;
        bool set = false;
    };
    std::vector<Slot> m_slots;
};

// The stored bytes of one text column for each row read, kept beside the records (a sort by
// that column then compares what the store compares).
struct KeptTexts {
    std::string bytes;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> spans;   // offset and size, per row
};

// Reads records of one kind from the rows of a prepared statement, matching result columns to
// fields by name once; columns without a field are ignored, fields without a column count as
// missing. The connection's thread copies each row's values out of the statement and steps on,
// while helper threads build the records of the rows copied so far (a large page is mostly
// building strings and records, which then runs beside the statement).
template <class T>
class StatementRecordReader {
public:
    // `slotColumn`, when not negative, is an integer column read into places() for each row;
    // `keptColumn`, when not negative, a text column whose bytes keptTexts() gives.
    explicit StatementRecordReader(sqlite3_stmt *statement, int slotColumn = -1, int keptColumn = -1);

    // Steps the statement to its end on the calling (the connection's) thread and returns a
    // record for each row, in row order. Throws what reading row by row would have thrown
    // first: RecordReadError for a row that cannot be read, DatabaseError when a step fails.
    std::vector<std::shared_ptr<T>> readAll();

    const std::vector<qint64> &places() const { return m_places; }
    const KeptTexts &keptTexts() const { return m_kept; }

    struct Present {
        int column;
        const RecordField<T> *field;
    };

private:
    sqlite3_stmt *m_statement;
    int m_slotColumn;
    int m_keptColumn;
    std::vector<Present> m_present;
    std::vector<const RecordField<T> *> m_absent;
    std::vector<qint64> m_places;
    KeptTexts m_kept;
};

// One prepared upsert of an item table, bound straight from records. A refresh rewrites a
// stored row only where it differs from the new one, so unchanged rows and their index entries
// are not written; the stored row ends up as a replace would leave it.
class ItemUpsert {
public:
    ItemUpsert(sqlite3 *db, ContentType type);
    ~ItemUpsert();
    ItemUpsert(const ItemUpsert &) = delete;
    ItemUpsert &operator=(const ItemUpsert &) = delete;

    // False when the row could not be written (it is skipped, as in a batch).
    bool write(const CatalogItem &item);

    static std::string statementText(ContentType type);

private:
    template <class T>
    bool writeAs(const T &item);

    sqlite3 *m_db;
    ContentType m_type;
    sqlite3_stmt *m_statement = nullptr;
};

} // namespace tarnovelle
