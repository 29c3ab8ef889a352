#pragma once

#include "catalog/account.h"
#include "catalog/catalog_item.h"
#include "catalog/epg_programme.h"

#include <QString>

#include <optional>

namespace tarnovelle {

// The text of a moment in the clock's local zone as "YYYY-MM-DD HH:MM:SS" (year unpadded).
QString formatCatchupStart(qint64 msSinceEpoch);

// What a time-shift address is built from: the channel's live address and archive days, and
// the account's state and clock difference.
struct CatchupSource {
    QString url;                    // the channel's live stream address
    qint64 archiveDays = 0;         // the channel's tv_archive_duration
    bool accountUsable = false;     // the account's status is OK
    int timeShift = 0;              // hours between the panel's clock and the local one
};

// The address to play: empty for an unusable account; the live address when there is no
// programme, no archive, or the address has no user/password/id shape; else the time-shift
// address of the programme.
QString buildCatchupUrl(const CatchupSource &source, const EpgProgramme *programme = nullptr);

// The address of a channel of this account: live without a programme, else the programme
// from the archive. User, password and stream id come from the channel's address.
QString buildCatchupUrl(const Channel &channel, const Account &account, const EpgProgramme *programme = nullptr);

} // namespace tarnovelle
