#pragma once

#include "catalog/epg_programme.h"

#include <QCoroTask>
#include <QStringList>

#include <functional>
#include <optional>

namespace tarnovelle {

// Default implementations of the EPG store operations below.
QCoro::Task<void> defaultSaveEpgProgrammes(EpgProgrammeList programmes);
QCoro::Task<EpgProgrammeList> defaultQueryEpgProgrammes(QStringList ids, QDateTime from, std::optional<QDateTime> to);
QCoro::Task<void> defaultPurgeOldEpg();

// Stores programmes in batches of 100, each committed in its own transaction; a programme
// with the same channel id and start replaces the stored one. A failing row is skipped.
inline std::function<QCoro::Task<void>(EpgProgrammeList programmes)> saveEpgProgrammes = &defaultSaveEpgProgrammes;
// The stored programmes of these channels starting from `from` up to `to` (both included;
// `to` defaults to the coming local midnight), asked 100 ids at a time.
inline std::function<QCoro::Task<EpgProgrammeList>(QStringList ids, QDateTime from, std::optional<QDateTime> to)>
    queryEpgProgrammes = &defaultQueryEpgProgrammes;
// Deletes the programmes that started more than five days ago.
inline std::function<QCoro::Task<void>()> purgeOldEpg = &defaultPurgeOldEpg;

// Local midnight that starts the day of `moment`, in the clock's zone.
QDateTime localMidnight(const QDateTime &moment);

} // namespace tarnovelle
