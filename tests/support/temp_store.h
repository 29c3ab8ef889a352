#pragma once

#include "support/await_task.h"

#include "catalog/catalog_store.h"
#include "catalog/sqlite_catalog_store.h"
#include "catalog/preferences_store.h"

#include <QTemporaryDir>

namespace testsupport {

// A catalogue store on a real SQLite file in a temporary folder, with its own preferences
// file; `store()` is the SQLite store on that file, handed to the screens and the catalogue's
// operations as the program's own is.
class TempStore {
public:
    TempStore()
    {
        tarnovelle::PreferencesStore::useFile(preferencesPath());
        open();
    }
    ~TempStore() { close(); }
    TempStore(const TempStore &) = delete;
    TempStore &operator=(const TempStore &) = delete;

    QString dir() const { return m_dir.path(); }
    QString databasePath() const { return m_dir.filePath(QStringLiteral("tarnovelle.db")); }
    QString preferencesPath() const { return m_dir.filePath(QStringLiteral("preferences.ini")); }

    tarnovelle::SqliteCatalogStore &store() { return m_store; }

    void open() { awaitTask(m_store.open()); }
    // Closes the connection (its worker thread ends), as at the end of a run.
    void close() { m_store.close(); }
    void reopen()
    {
        close();
        open();
    }

    tarnovelle::CatalogDatabase &db() { return *m_store.connection(); }

    tarnovelle::DbRows query(const std::string &sql, tarnovelle::DbParams params = {})
    {
        return awaitTask(db().query(sql, std::move(params)));
    }
    int execute(const std::string &sql, tarnovelle::DbParams params = {})
    {
        return awaitTask(db().execute(sql, std::move(params)));
    }
    qint64 count(const std::string &table)
    {
        return query("SELECT COUNT(*) AS n FROM " + table).front()["n"].get<qint64>();
    }

private:
    QTemporaryDir m_dir;
    tarnovelle::SqliteCatalogStore m_store{databasePath()};
};

} // namespace testsupport
