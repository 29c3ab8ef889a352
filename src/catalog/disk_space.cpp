/*
 * Tells whether a failed write came from a full disk, by asking the file system about the nearest
 * existing folder.
 */
#include "catalog/disk_space.h"

#include "catalog/preferences_store.h"

#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>

namespace tarnovelle {

namespace {

constexpr qint64 kFullDiskRoomBytes = 1024 * 1024;

} // namespace

bool diskIsFull(const QString &path)
{
    QFileInfo existing(path);
    // The file may not exist yet, so this climbs until something does; it stops at the root or
    // when the parent no longer changes.
    while (!existing.exists() && !existing.isRoot()) {
        const QString parent = existing.absolutePath();
        if (parent == existing.absoluteFilePath())
            break;
        existing = QFileInfo(parent);
    }
    const QStorageInfo storage(existing.absoluteFilePath());
    // A volume that cannot be queried counts as not full.
    return storage.isValid() && storage.bytesAvailable() < kFullDiskRoomBytes;
}

std::optional<QString> fullDiskFolder(const std::exception &error)
{
    if (const auto *full = dynamic_cast<const DiskFullError *>(&error))
        return full->folder;
    // This error names no folder, so the free space is measured now, not when the write failed.
    if (dynamic_cast<const PreferencesError *>(&error)) {
        const QString file = PreferencesStore::instance().filePath();
        if (diskIsFull(file))
            return QDir::toNativeSeparators(QFileInfo(file).absolutePath());
    }
    return std::nullopt;
}

} // namespace tarnovelle
