#pragma once

#include "catalog/catalog_database.h"

#include <QString>

#include <optional>

namespace tarnovelle {

// Whether the disk that holds `path` (a file or folder, or the nearest folder above it that
// exists) has no room left to write in: less than a mebibyte free for the user. A write
// that fails there for want of room may report an I/O error rather than a full disk (SQLite
// growing its -shm file).
bool diskIsFull(const QString &path);

// The catalogue store could not be opened for want of room: the disk holding `folder` is full.
class DiskFullError : public DatabaseError {
public:
    DiskFullError(QString folder, const std::string &message, int code)
        : DatabaseError(message, code), folder(std::move(folder))
    {
    }
    QString folder;
};

// The folder whose full disk made this failure, when it was a full disk: the store's
// DiskFullError, or a preferences file that could not be written on a full disk.
std::optional<QString> fullDiskFolder(const std::exception &error);

} // namespace tarnovelle
