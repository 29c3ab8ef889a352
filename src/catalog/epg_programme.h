#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <optional>
#include <vector>

namespace tarnovelle {

// One programme of a channel's electronic programme guide. Programmes are shared by every
// playlist and keyed by the channel's EPG id and the start.
struct EpgProgramme {
    QString id;                             // the channel's epg_channel_id
    QString title;
    std::optional<QString> description;
    QDateTime start;                        // local date-times; whole seconds when stored
    QDateTime stop;
    bool dummy = false;                     // a gap filler of a timeline; never stored
    bool catchupAvailable = false;          // set by a timeline; never stored
    std::optional<QString> sub_title;
    std::optional<QString> icon;
    std::optional<QStringList> actors;
    std::optional<QStringList> directors;
    std::optional<QStringList> producers;
    std::optional<QStringList> writers;
    std::optional<qint64> season;
    std::optional<qint64> episode;
    std::optional<QString> rating;
    std::optional<QString> release_date;
    std::optional<QStringList> categories;

    // Two programmes are the same programme when they share channel id and start.
    bool operator==(const EpgProgramme &other) const { return id == other.id && start == other.start; }
};

using EpgProgrammeList = std::vector<EpgProgramme>;

// The programmes of one channel (or of several) gathered for display.
struct EpgTimeline {
    EpgProgrammeList programmes;            // in the order they were added
    std::optional<QString> channelEpgId;
    int shift = 0;                          // hours the channel's programmes are moved by
    int count = 0;                          // number of programmes at the last update
};

} // namespace tarnovelle
