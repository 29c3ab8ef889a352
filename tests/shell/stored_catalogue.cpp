/*
 * Counts the rows of a catalogue database through a read-only SQLite connection and keeps the
 * results in a plain value that outlives it. A count that could not be read stays -1, so it
 * differs from an empty table's 0. The integrity text is only reported, not part of the
 * completeness test.
 */
#include "stored_catalogue.h"

#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

namespace shelltest {

bool StoredCatalogue::holdsWhole(const testsupport::PanelCatalogSize &size) const
{
    return accounts == 1 && channels == size.channels && movies == size.movies && series == size.series;
}

QByteArray StoredCatalogue::describe() const
{
    return QStringLiteral("accounts %1, channels %2, movies %3, series %4, integrity %5")
        .arg(accounts)
        .arg(channels)
        .arg(movies)
        .arg(series)
        .arg(integrity)
        .toUtf8();
}

StoredCatalogue readCatalogue(const QString &databasePath)
{
    StoredCatalogue stored;
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(databasePath).constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        const auto first = [db](const char *sql) {
            sqlite3_stmt *statement = nullptr;
            QString value;
            if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK && sqlite3_step(statement) == SQLITE_ROW)
                value = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, 0)));
            // The value was copied into a QString above, because the column's text is gone once
            // the statement is finalized.
            sqlite3_finalize(statement);
            return value;
        };
        const auto number = [&first](const char *sql) {
            bool ok = false;
            const qint64 value = first(sql).toLongLong(&ok);
            // An empty text, left by a failed query, does not convert and gives -1.
            return ok ? value : qint64(-1);
        };
        stored.accounts = number("SELECT count(*) FROM account");
        stored.channels = number("SELECT count(*) FROM channels");
        stored.movies = number("SELECT count(*) FROM vods");
        stored.series = number("SELECT count(*) FROM series");
        stored.integrity = first("PRAGMA integrity_check");
    }
    // Also needed after a failed open, which usually still hands back a handle.
    sqlite3_close(db);
    return stored;
}

qint64 logSize(const QString &databasePath)
{
    // SQLite appends the suffix to the whole file name: a.db has a.db-wal.
    return QFileInfo(databasePath + QStringLiteral("-wal")).size();
}

} // namespace shelltest
