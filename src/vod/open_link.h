#pragma once

#include <QString>

namespace tarnovelle {

// Opens a link (a trailer's watch page) with the desktop's handler for web addresses; other
// addresses are not opened. Nothing is reported to the caller.
void openLink(const QString &link);

} // namespace tarnovelle
