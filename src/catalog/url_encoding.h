#pragma once

#include <QString>

namespace tarnovelle {

// One path segment of an address: every character but letters, digits and "-._~" becomes its
// UTF-8 bytes as %XX, so "/", "?", "#" and ".." cannot change which resource is named.
QString encodePathSegment(const QString &text);

// A URI component as browsers encode one: letters, digits and "-_.!~*'()" stay, everything
// else becomes its UTF-8 bytes as %XX (a space is %20).
QString encodeUriComponent(const QString &text);

} // namespace tarnovelle
