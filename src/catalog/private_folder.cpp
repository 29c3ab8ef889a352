/*
 * Creates folders and narrows permissions for files that only their owner may read.
 */
#include "catalog/private_folder.h"

#include <QDir>
#include <QFile>

namespace tarnovelle {

bool makePrivateFolder(const QString &path)
{
    // An existing folder also passes mkpath, so its permissions are narrowed again.
    if (!QDir().mkpath(path))
        return false;
    return QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

void makeFilePrivate(const QString &path)
{
    if (QFile::exists(path))
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

} // namespace tarnovelle
