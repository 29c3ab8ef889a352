#pragma once

#include <QString>

namespace tarnovelle {

// Creates the folder (and any missing parents) and makes it the user's own (0700): the
// database and the preferences hold passwords and the viewer's history, and a file inside
// such a folder cannot be read by others even in the moment before it is narrowed to 0600.
// Returns false when the folder cannot be made.
bool makePrivateFolder(const QString &path);

// Narrows an existing file to 0600; a missing file is left alone.
void makeFilePrivate(const QString &path);

} // namespace tarnovelle
