#pragma once

#include "catalog/catalog_database.h"
#include "catalog/catalog_item.h"

#include <string>

struct sqlite3;
struct sqlite3_stmt;

namespace tarnovelle {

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
