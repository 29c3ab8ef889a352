#pragma once

#include "catalog/account.h"

#include <QUrl>

namespace tarnovelle {

// The application's own logo.
QUrl builtInLogo();

// The playlist's logo when its account names one that can be fetched from the web, else the
// application's own. Addresses come from the playlist service, so nothing else (a local file,
// a resource) ever reaches an image view.
QUrl accountLogo(const Account &account);

} // namespace tarnovelle
