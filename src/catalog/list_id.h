#pragma once

#include <QString>

namespace tarnovelle {

// A new playlist list id: a time-based (version 1) UUID in its 36-character text form.
QString newListId();

} // namespace tarnovelle
