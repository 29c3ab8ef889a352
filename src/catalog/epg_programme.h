#pragma once

#include <QDateTime>
#include <QMetaType>
#include <QString>
#include <QStringList>

#include "catalog/record_map.h"

#include <QByteArray>
#include <QHash>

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

// Where each channel's programmes sit in a timeline's list, for the entries indexed so far.
// Made and extended by channelProgrammePositions (epg_timeline.h) as the list grows; a list
// that shrank or whose last indexed entry changed is indexed again from the start.
struct EpgChannelIndex {
    // One programme of a channel: its place in the list and its times in milliseconds.
    struct Entry {
        quint32 position;
        qint64 startMs;
        qint64 stopMs;
    };
    size_t indexed = 0;
    QString lastId;
    qint64 lastStartMs = 0;
    QHash<QString, std::vector<Entry>> positions;
};

// The programmes of one channel (or of several) gathered for display.
struct EpgTimeline {
    // In the order they were added; only appended to (a screen that lets programmes go makes a
    // new, smaller timeline, so what points into this list stays right).
    EpgProgrammeList programmes;
    std::optional<QString> channelEpgId;
    int shift = 0;                          // hours the channel's programmes are moved by
    int count = 0;                          // number of programmes at the last update
    mutable EpgChannelIndex byChannel;      // a cache over `programmes`, not part of the value
};

// The row of table "epg": times as whole seconds, lists as the JSON text of the list.
RecordMap epgProgrammeToRow(const EpgProgramme &programme);
// Reads a row back (description null gives ""); throws RecordReadError for a row that does
// not fit.
EpgProgramme epgProgrammeFromRow(const RecordMap &row);

// One programme of the service's EPG answer; throws RecordReadError when "id", "title",
// "start" or "stop" is missing or of another kind, or an optional member has the wrong kind.
EpgProgramme epgProgrammeFromPanelJson(const RecordMap &object);

// The programmes of a whole EPG answer (a JSON array), read straight from the received
// bytes. Elements that are JSON but no programme (a member missing or of another kind) are
// skipped; a body that is not a JSON array, to its last byte and in members no programme uses
// as well, gives an empty list. Heavy for large answers: run it off the interface thread.
EpgProgrammeList parseEpgAnswer(const QByteArray &body);

} // namespace tarnovelle

// A programme travels as a plain value, in route arguments and signals.
Q_DECLARE_METATYPE(tarnovelle::EpgProgramme)
