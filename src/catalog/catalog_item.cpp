#include "catalog/catalog_item.h"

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
RecordMap Channel::toStoreRow() const { return channelToStoreRow(*this); }
RecordMap Movie::toJson() const { return movieToJson(*this); }
RecordMap Series::toJson() const { return seriesToJson(*this); }

namespace {

// The keys every item shares up to `added`.
void writeHead(RecordMap &map, const CatalogItem &item)
{
    map["list_id"] = text(item.list_id);
    map["stream_id"] = item.stream_id;
    map["name"] = text(item.name);
    map["url"] = text(item.url);
    map["stream_icon"] = optionalTextValue(item.stream_icon);
    map["category_id"] = item.category_id;
    map["added"] = optionalIntValue(item.added);
}

void writeCommon(RecordMap &map, const CatalogItem &item, bool withBackdrop)
{
    writeHead(map, item);
    map["rating"] = item.rating;
    map["favorite"] = flagValue(item.favorite);
    map["child"] = flagValue(item.child);
    map["tmdb"] = optionalIntValue(item.tmdb);
    map["continueToWatch"] = item.continueToWatch;
    if (withBackdrop)
        map["backdropPath"] = optionalTextValue(item.backdropPath);
    map["genres"] = optionalTextValue(item.genres);
    map["overview"] = optionalTextValue(item.overview);
    map["position"] = item.position;
}

void writeChannelTail(RecordMap &map, const Channel &channel)
{
    map["num"] = channel.num;
    map["epg_channel_id"] = text(channel.epg_channel_id);
    map["shift"] = channel.shift;
    map["tv_archive_duration"] = channel.tv_archive_duration;
}

// The row fields every reader takes the same way.
void readCommon(CatalogItem &item, const RecordMap &row)
{
    item.list_id = requireText(row, "list_id");
    item.stream_id = requireInt(row, "stream_id");
    item.name = requireText(row, "name");
    item.category_id = requireInt(row, "category_id");
    item.url = textOr(row, "url", QString(""));
    item.stream_icon = optionalText(row, "stream_icon");
    item.added = optionalInt(row, "added");
    item.rating = numberOr(row, "rating", 0);
    item.favorite = flag(row, "favorite");
    item.child = flag(row, "child");
    item.tmdb = optionalInt(row, "tmdb");
    item.continueToWatch = numberOr(row, "continueToWatch", 0);
    item.backdropPath = optionalText(row, "backdropPath");
    item.genres = optionalText(row, "genres");
    item.overview = optionalText(row, "overview");
    item.position = intOr(row, "position", 0);
}

} // namespace

RecordMap catalogItemToJson(const CatalogItem &item)
{
    RecordMap map = RecordMap::object();
    writeCommon(map, item, true);
    return map;
}

RecordMap channelToJson(const Channel &channel)
{
    RecordMap map = catalogItemToJson(channel);
    writeChannelTail(map, channel);
    return map;
}

RecordMap channelToStoreRow(const Channel &channel)
{
    // Table `channels` keeps its column defaults for what a channel never carries.
    RecordMap map = RecordMap::object();
    writeHead(map, channel);
    map["favorite"] = flagValue(channel.favorite);
    map["child"] = flagValue(channel.child);
    map["position"] = channel.position;
    writeChannelTail(map, channel);
    return map;
}

RecordMap movieToJson(const Movie &movie)
{
    RecordMap map = catalogItemToJson(movie);
    map["containerExtension"] = optionalTextValue(movie.containerExtension);
    map["rating5based"] = movie.rating5based;
    map["releaseDate"] = optionalTextValue(movie.releaseDate);
    return map;
}

RecordMap seriesToJson(const Series &series)
{
    RecordMap map = RecordMap::object();
    writeCommon(map, series, false);
    map["cast"] = optionalTextValue(series.cast);
    map["director"] = optionalTextValue(series.director);
    map["releaseDate"] = optionalTextValue(series.releaseDate);
    map["age"] = optionalIntValue(series.age);
    map["youtubeTrailer"] = optionalTextValue(series.youtubeTrailer);
    map["runtime"] = optionalTextValue(series.runtime);
    map["backdropPath"] = optionalTextValue(series.backdropPath);
    return map;
}

Channel channelFromRow(const RecordMap &row)
{
    requireObject(row, "channel row");
    Channel channel;
    readCommon(channel, row);
    channel.num = requireInt(row, "num");
    channel.epg_channel_id = requireText(row, "epg_channel_id");
    channel.shift = intOr(row, "shift", 0);
    channel.tv_archive_duration = intOr(row, "tv_archive_duration", 0);
    return channel;
}

Movie movieFromRow(const RecordMap &row)
{
    requireObject(row, "movie row");
    Movie movie;
    readCommon(movie, row);
    movie.containerExtension = optionalText(row, "containerExtension");
    movie.rating5based = numberOr(row, "rating5based", 0);
    movie.releaseDate = optionalText(row, "releaseDate");
    return movie;
}

Series seriesFromRow(const RecordMap &row)
{
    requireObject(row, "series row");
    Series series;
    readCommon(series, row);
    series.cast = optionalText(row, "cast");
    series.director = optionalText(row, "director");
    series.releaseDate = optionalText(row, "releaseDate");
    series.age = optionalInt(row, "age");
    series.youtubeTrailer = optionalText(row, "youtubeTrailer");
    series.runtime = optionalText(row, "runtime");
    // The store's own columns for these are read by its queries, never into the record.
    series.lastEpisodeWatched = -1;
    series.lastSeasonWatched = -1;
    return series;
}

void setWatchProgress(CatalogItem &item, double fraction)
{
    item.continueToWatch = (fraction >= 0 && fraction <= 0.9) ? fraction : 0;
}

void resetSeriesProgress(Series &series, qint64 episode, qint64 season, double fraction)
{
    series.lastEpisodeWatched = episode;
    series.lastSeasonWatched = season;
    series.continueToWatch = fraction;
}

} // namespace tarnovelle
