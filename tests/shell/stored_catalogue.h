#pragma once

#include "support/panel_catalog_generator.h"

#include <QByteArray>
#include <QString>

namespace shelltest {

// What the program's database holds, read as its next start reads it (the file with its log).
struct StoredCatalogue {
    qint64 accounts = -1;
    qint64 channels = -1;
    qint64 movies = -1;
    qint64 series = -1;
    QString integrity;   // PRAGMA integrity_check's first line

    // Every list of a panel of this size, for the one playlist.
    bool holdsWhole(const testsupport::PanelCatalogSize &size) const;
    QByteArray describe() const;
};

StoredCatalogue readCatalogue(const QString &databasePath);

// The size of the database's write-ahead log; 0 when there is none.
qint64 logSize(const QString &databasePath);

} // namespace shelltest
