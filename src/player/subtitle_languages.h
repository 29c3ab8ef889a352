#pragma once

#include <QCoroTask>
#include <QStringList>

namespace tarnovelle {

// The languages offered for the online subtitle search, in the order shown; each is also
// lower-cased to look up the service's subtitle lists. A new list on every call.
QCoro::Task<QStringList> loadSubtitleLanguages();

} // namespace tarnovelle
