/*
 * Builds one INSERT with an ON CONFLICT update from a table's layout, prepares it once and runs it
 * for each record. statementText and upsertFields walk the same column list and skip the same
 * columns, so the n-th question mark and the n-th field belong together; a change to one must be
 * made in the other. The prepared statement belongs to the connection, which must stay open as
 * long as the object lives.
 */
#include "catalog/item_upsert.h"

#include "catalog/item_columns.h"

#include <sqlite3.h>

#include <cstring>
#include <vector>

namespace tarnovelle {

namespace {

// SQLITE_TRANSIENT makes SQLite copy the bytes, which vanish with utf8 when this function returns,
// before the statement runs.
void bindText(sqlite3_stmt *statement, int index, const QString &value)
{
    const QByteArray utf8 = value.toUtf8();
    sqlite3_bind_text(statement, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
}

void bindValue(sqlite3_stmt *statement, int index, const QString &value) { bindText(statement, index, value); }
void bindValue(sqlite3_stmt *statement, int index, qint64 value) { sqlite3_bind_int64(statement, index, value); }
void bindValue(sqlite3_stmt *statement, int index, double value) { sqlite3_bind_double(statement, index, value); }
void bindValue(sqlite3_stmt *statement, int index, bool value) { sqlite3_bind_int(statement, index, value ? 1 : 0); }

template <class V>
void bindValue(sqlite3_stmt *statement, int index, const std::optional<V> &value)
{
    if (value)
        bindValue(statement, index, *value);
    else
        sqlite3_bind_null(statement, index);
}

template <class T>
void bindField(sqlite3_stmt *statement, int index, const RecordField<T> &field, const T &record)
{
    std::visit([&](auto member) { bindValue(statement, index, record.*member); }, field.member);
}

// The fields bound to the upsert's parameters, in the order of the columns the download writes.
template <class T>
std::vector<const RecordField<T> *> upsertFields(ContentType type)
{
    std::vector<const RecordField<T> *> fields;
    for (const TableColumn &column : itemTableLayout(type).columns) {
        if (column.resetTo)
            continue;
        const RecordField<T> *field = recordField<T>(column.name);
        if (!field)
            throw DatabaseError(std::string("no record field for column ") + column.name);
        fields.push_back(field);
    }
    return fields;
}

bool isKeyColumn(const char *name) { return std::strcmp(name, "list_id") == 0 || std::strcmp(name, "stream_id") == 0; }

} // namespace

std::string ItemUpsert::statementText(ContentType type)
{
    const ItemTableLayout &layout = itemTableLayout(type);
    std::string columns;
    std::string marks;
    std::string sets;
    std::string stored;
    std::string incoming;
    for (const TableColumn &column : layout.columns) {
        // Quoted: some column names ("cast") are also words of the statement language.
        const std::string name = std::string("\"") + column.name + "\"";
        if (!column.resetTo) {
            columns += (columns.empty() ? "" : ", ") + name;
            marks += marks.empty() ? "?" : ", ?";
        }
        if (isKeyColumn(column.name))
            continue;
        // A column with resetTo is missing from the INSERT list, so a new row takes its declared
        // default, while an existing row gets the resetTo literal in place of an incoming value.
        const std::string value = column.resetTo ? std::string(column.resetTo) : "excluded." + name;
        sets += (sets.empty() ? "" : ", ") + name + " = " + value;
        stored += (stored.empty() ? "" : ", ") + name;
        incoming += (incoming.empty() ? "" : ", ") + value;
    }
    // IS NOT counts two NULLs as equal and a NULL and a value as different; with a plain
    // inequality, a row whose only change is a rating going from NULL to 7.5 would stay as it was.
    // When nothing differs the row is left alone and the step still ends with SQLITE_DONE.
    return std::string("INSERT INTO ") + tableName(layout.table) + " (" + columns + ") VALUES (" + marks
        + ") ON CONFLICT (list_id, stream_id) DO UPDATE SET " + sets + " WHERE (" + stored + ") IS NOT (" + incoming
        + ")";
}

ItemUpsert::ItemUpsert(sqlite3 *db, ContentType type) : m_db(db), m_type(type)
{
    const std::string sql = statementText(type);
    if (sqlite3_prepare_v3(db, sql.c_str(), int(sql.size()), SQLITE_PREPARE_PERSISTENT, &m_statement, nullptr)
        != SQLITE_OK)
        throw DatabaseError(std::string("prepare failed: ") + sqlite3_errmsg(db), sqlite3_extended_errcode(db));
}

ItemUpsert::~ItemUpsert() { sqlite3_finalize(m_statement); }

template <class T>
bool ItemUpsert::writeAs(const T &item)
{
    // Built once per record type, from the m_type of the first call. Later objects can share it
    // because write pairs each record type with one content type.
    static const std::vector<const RecordField<T> *> fields = upsertFields<T>(m_type);
    // SQLite refuses new bindings on a statement that was stepped and not reset.
    sqlite3_reset(m_statement);
    int index = 1;
    for (const RecordField<T> *field : fields)
        bindField(m_statement, index++, *field, item);
    const int rc = sqlite3_step(m_statement);
    // Ends the run at once, so that the idle statement holds no transaction open until the next
    // record.
    sqlite3_reset(m_statement);
    // A row refused (its category is not stored) is skipped; a full disk is not, or a download
    // would be cut short without a word.
    if (rc != SQLITE_DONE && isStoreFailure(rc))
        throw DatabaseError(std::string("storing a record failed: ") + sqlite3_errmsg(m_db), rc);
    return rc == SQLITE_DONE;
}

// Checks the record's real type against the table's; a record of another kind is not written and
// gives false, the same answer as a refused row.
bool ItemUpsert::write(const CatalogItem &item)
{
    switch (m_type) {
    case ContentType::channels:
        if (const auto *channel = dynamic_cast<const Channel *>(&item))
            return writeAs(*channel);
        return false;
    case ContentType::vods:
        if (const auto *movie = dynamic_cast<const Movie *>(&item))
            return writeAs(*movie);
        return false;
    case ContentType::series:
        if (const auto *series = dynamic_cast<const Series *>(&item))
            return writeAs(*series);
        return false;
    }
    return false;
}

} // namespace tarnovelle
