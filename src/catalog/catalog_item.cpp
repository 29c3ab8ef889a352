/*
 * Builds catalogue records, turns them into maps and reads them back from rows. The toJson
 * overrides forward to free functions for one kind each, so a call through a CatalogItem reference
 * still gives the real kind's map. A row passes requireObject before recordFromMap fills a new
 * record from it.
 */
#include "catalog/catalog_item.h"

#include "catalog/item_columns.h"

#include <cmath>

namespace tarnovelle {

using namespace recordmap;

CatalogItem::CatalogItem(QString list_id_, qint64 stream_id_, QString name_, QString url_,
                         std::optional<QString> stream_icon_, qint64 category_id_,
                         std::optional<qint64> added_)
    : list_id(std::move(list_id_)), stream_id(stream_id_), name(std::move(name_)),
      url(std::move(url_)), stream_icon(std::move(stream_icon_)), category_id(category_id_),
      added(added_)
{
}

Channel::Channel(QString list_id_, qint64 stream_id_, QString name_, QString url_,
                 std::optional<QString> stream_icon_, qint64 category_id_,
                 std::optional<qint64> added_, qint64 num_, QString epg_channel_id_, qint64 shift_,
                 qint64 tv_archive_duration_)
    : CatalogItem(std::move(list_id_), stream_id_, std::move(name_), std::move(url_),
                  std::move(stream_icon_), category_id_, added_),
      num(num_), epg_channel_id(std::move(epg_channel_id_)), shift(shift_),
      tv_archive_duration(tv_archive_duration_)
{
}

Movie::Movie(QString list_id_, qint64 stream_id_, QString name_, QString url_,
             std::optional<QString> stream_icon_, qint64 category_id_, std::optional<qint64> added_)
    : CatalogItem(std::move(list_id_), stream_id_, std::move(name_), std::move(url_),
                  std::move(stream_icon_), category_id_, added_)
{
}

// The optional is copied into the base, not moved, so it still holds its value when age reads it
// afterwards.
Series::Series(QString list_id_, qint64 stream_id_, QString name_,
               std::optional<QString> stream_icon_, qint64 category_id_,
               std::optional<qint64> addedAndAge)
    : CatalogItem(std::move(list_id_), stream_id_, std::move(name_), QString(""),
                  std::move(stream_icon_), category_id_, addedAndAge),
      age(addedAndAge)
{
}

RecordMap CatalogItem::toJson() const { return catalogItemToJson(*this); }
RecordMap Channel::toJson() const { return channelToJson(*this); }
// Only Channel overrides this: for a movie or series the inherited toStoreRow calls the virtual
// toJson and so returns that kind's own map.
RecordMap Channel::toStoreRow() const { return channelToStoreRow(*this); }
RecordMap Movie::toJson() const { return movieToJson(*this); }
RecordMap Series::toJson() const { return seriesToJson(*this); }

// Works from the declared type: a Movie passed here gives just the plain item keys, while its
// toJson gives the full map.
RecordMap catalogItemToJson(const CatalogItem &item) { return fieldsToMap(item); }
RecordMap channelToJson(const Channel &channel) { return fieldsToMap(channel); }
// Table `channels` keeps its column defaults for what a channel never carries.
RecordMap channelToStoreRow(const Channel &channel) { return fieldsToStoreRow(channel, ContentType::channels); }
RecordMap movieToJson(const Movie &movie) { return fieldsToMap(movie); }
RecordMap seriesToJson(const Series &series) { return fieldsToMap(series); }

Channel channelFromRow(const RecordMap &row)
{
    requireObject(row, "channel row");
    return recordFromMap<Channel>(row);
}

Movie movieFromRow(const RecordMap &row)
{
    requireObject(row, "movie row");
    return recordFromMap<Movie>(row);
}

// The store's own columns for the last season and episode watched are read by its queries,
// never into the record: they stay -1.
Series seriesFromRow(const RecordMap &row)
{
    requireObject(row, "series row");
    return recordFromMap<Series>(row);
}

void setWatchProgress(CatalogItem &item, double fraction)
{
    // NaN fails both comparisons and so gives 0. A fraction of 0.9 is kept, but 0.95 becomes 0,
    // which takes the item out of the continue-watching category.
    item.continueToWatch = (fraction >= 0 && fraction <= 0.9) ? fraction : 0;
}

// Episode comes before season and both are qint64, so swapped arguments still compile. A fraction
// of 0.95 stays and keeps the series in the continue-watching category.
void resetSeriesProgress(Series &series, qint64 episode, qint64 season, double fraction)
{
    series.lastEpisodeWatched = episode;
    series.lastSeasonWatched = season;
    series.continueToWatch = fraction;
}

} // namespace tarnovelle
