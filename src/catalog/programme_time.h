#pragma once

#include "catalog/epg_programme.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace tarnovelle {

// Every clock time the live TV screens and the guide print: "HH:mm" on the 24-hour clock,
// "h:mm AP" (en_US) when the settings ask for the 12-hour clock. The setting is read at every
// call. No time given means now.
QString formatEpgTime(const std::optional<QDateTime> &dateTime = std::nullopt);
QString formatProgrammeStart(const EpgProgramme &programme);
QString formatProgrammeEnd(const EpgProgramme &programme);
// Start and end as "21:00 - 22:30".
QString formatProgrammePeriod(const EpgProgramme &programme);

// How much of a running programme has passed, 0 to 1, from whole milliseconds.
double programmeProgress(const EpgProgramme &programme);

} // namespace tarnovelle
