#pragma once

#include "catalog/item_columns.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct sqlite3_stmt;

namespace tarnovelle {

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

} // namespace tarnovelle
