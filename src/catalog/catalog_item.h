#pragma once

#include "catalog/record_map.h"

#include <QMetaType>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace tarnovelle {

struct SeriesInfo;

// Catalogue entries. Records are plain values; wherever screens hand an item to each other
// (lists, the selected item, favourites toggled in one place and shown in another) they pass
// the same object through a shared pointer, so every holder sees one record. A copy of the
// value is a different record.
//
// Texts are UTF-8 in maps and QString in memory; "text or nothing" is std::optional<QString>.
// Map keys are the column names of the item tables; a map is both the row and the JSON form.

class CatalogItem {
public:
    CatalogItem() = default;
    CatalogItem(QString list_id, qint64 stream_id, QString name, QString url,
                std::optional<QString> stream_icon, qint64 category_id, std::optional<qint64> added);
    virtual ~CatalogItem() = default;

    // The item's map (the JSON form of its own kind).
    virtual RecordMap toJson() const;
    // The map written into the item table; a channel leaves out the columns it doesn't own.
    virtual RecordMap toStoreRow() const { return toJson(); }

    QString list_id;
    qint64 stream_id = 0;
    QString name;
    QString url;
    std::optional<QString> stream_icon;
    qint64 category_id = 0;
    std::optional<qint64> added;                 // seconds since the epoch
    double rating = 0;
    bool favorite = false;
    bool child = false;                          // kept and stored, never set from a download
    std::optional<qint64> tmdb;
    double continueToWatch = 0;                  // watched fraction, 0 to 1
    std::optional<QString> backdropPath;         // a series keeps its own backdrop here too
    std::optional<QString> genres;
    std::optional<QString> overview;
    qint64 position = 0;                         // place in its download, from 0
};

class Channel : public CatalogItem {
public:
    Channel() = default;
    Channel(QString list_id, qint64 stream_id, QString name, QString url,
            std::optional<QString> stream_icon, qint64 category_id, std::optional<qint64> added,
            qint64 num, QString epg_channel_id, qint64 shift = 0, qint64 tv_archive_duration = 0);

    RecordMap toJson() const override;
    RecordMap toStoreRow() const override;

    qint64 num = 0;
    QString epg_channel_id;
    qint64 shift = 0;                 // hours added to the channel's EPG times
    qint64 tv_archive_duration = 0;   // days of catch-up archive
};

class Movie : public CatalogItem {
public:
    Movie() = default;
    Movie(QString list_id, qint64 stream_id, QString name, QString url,
          std::optional<QString> stream_icon, qint64 category_id, std::optional<qint64> added);

    RecordMap toJson() const override;

    std::optional<QString> containerExtension;
    double rating5based = 0;
    std::optional<QString> releaseDate;
};

class Series : public CatalogItem {
public:
    Series() = default;
    // One value sets both `added` and `age`; a series has no stream address of its own.
    Series(QString list_id, qint64 stream_id, QString name, std::optional<QString> stream_icon,
           qint64 category_id, std::optional<qint64> addedAndAge);

    // Ends with `backdropPath`; the last season and episode watched are not part of the map
    // (the store writes their columns on its own).
    RecordMap toJson() const override;

    std::optional<QString> cast;
    std::optional<QString> director;
    std::optional<QString> releaseDate;
    std::optional<qint64> age;
    std::optional<QString> youtubeTrailer;
    std::optional<QString> runtime;
    qint64 lastEpisodeWatched = -1;
    qint64 lastSeasonWatched = -1;
    // The panel's seasons and episodes once asked for; in memory only, never stored.
    std::shared_ptr<SeriesInfo> seriesInfo;
};

using CatalogItemPtr = std::shared_ptr<CatalogItem>;
using ChannelPtr = std::shared_ptr<Channel>;
using MoviePtr = std::shared_ptr<Movie>;
using SeriesPtr = std::shared_ptr<Series>;

// Maps. The plain item map has 16 keys; each kind appends its own.
RecordMap catalogItemToJson(const CatalogItem &item);
RecordMap channelToJson(const Channel &channel);
RecordMap channelToStoreRow(const Channel &channel);
RecordMap movieToJson(const Movie &movie);
RecordMap seriesToJson(const Series &series);

// Row readers: build a new record from a row map, or throw RecordReadError when a required
// key is missing or any key holds a value of another kind.
Channel channelFromRow(const RecordMap &row);
Movie movieFromRow(const RecordMap &row);
Series seriesFromRow(const RecordMap &row);

// Keeps a fraction from 0 to 0.9 inclusive; anything else (NaN included) stores 0.
void setWatchProgress(CatalogItem &item, double fraction);
// Sets the last episode and season watched and the progress as given, without limits.
void resetSeriesProgress(Series &series, qint64 episode, qint64 season, double fraction);

} // namespace tarnovelle

// Records travel through route arguments and signals as shared pointers.
Q_DECLARE_METATYPE(tarnovelle::ChannelPtr)
Q_DECLARE_METATYPE(tarnovelle::MoviePtr)
Q_DECLARE_METATYPE(tarnovelle::SeriesPtr)
