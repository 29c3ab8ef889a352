#pragma once

#include <QString>

namespace tarnovelle {

class Navigator;

// Opens a web link (a trailer's watch page): with the desktop's handler of its scheme when that
// is an application other than a web browser, else in the in-app web view pushed on the
// navigator. Other addresses are not opened. Nothing is reported to the caller.
void openLink(const QString &link, Navigator *navigator);

} // namespace tarnovelle
