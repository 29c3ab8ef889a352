#pragma once

#include "catalog/epg_programme.h"

#include <QCoroTask>
#include <QStringList>

#include <optional>

namespace tarnovelle {

// Local midnight that starts the day of `moment`, in the clock's zone.
QDateTime localMidnight(const QDateTime &moment);

} // namespace tarnovelle
