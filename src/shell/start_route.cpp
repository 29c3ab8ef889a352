/*
 * Works out which page to open first from two environment variables, one naming the route and one
 * holding its arguments as a JSON object. Plain values pass through as given. The keys playlist,
 * stream, channel and continueToWatch stand for records, which are looked up among the loaded
 * playlists or read from the store. A lookup that finds nothing leaves its argument out, and the
 * route is still returned.
 */
#include "shell/start_route.h"

#include "catalog/loaded_playlists.h"
#include "catalog/catalog_store_interface.h"
#include "shell/logging.h"
#include "shell/route_arguments.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace tarnovelle {

namespace {

PlaylistPtr playlistFor(const LoadedPlaylists &playlists, const QVariant &value)
{
    // A string goes to find, even when it is made of digits; a number is a position from 0, so 1
    // picks the second playlist.
    if (value.typeId() == QMetaType::QString)
        return playlists.find(value.toString());
    bool isNumber = false;
    const int index = value.toInt(&isNumber);
    if (isNumber && index >= 0 && std::size_t(index) < playlists.size())
        return playlists[std::size_t(index)];
    return nullptr;
}

template<typename Rows>
QVariant itemWithId(const Rows &rows, qint64 streamId)
{
    for (const auto &item : rows) {
        if (item && item->stream_id == streamId)
            return routeValue(item);
    }
    return {};
}

// The route and playlist are taken by value so that they stay valid while the coroutine is
// suspended; store is a reference and must outlive the read.
QCoro::Task<QVariant> storedItem(CatalogStore &store, QString route, PlaylistPtr playlist, qint64 streamId)
{
    ItemQuery query;
    query.listId = playlist->account.list_id;
    if (route.startsWith(QLatin1String("/movie"))) {
        auto reading = store.queryVodRows(query);
        const MovieRows rows = co_await std::move(reading);
        co_return itemWithId(rows, streamId);
    }
    if (route.startsWith(QLatin1String("/series"))) {
        auto reading = store.querySeriesRows(query);
        const SeriesRows rows = co_await std::move(reading);
        co_return itemWithId(rows, streamId);
    }
    // Every remaining route, not just /channel, searches the channels.
    auto reading = store.queryChannelRows(query);
    const ChannelRows rows = co_await std::move(reading);
    co_return itemWithId(rows, streamId);
}

// The playlist's Continue-to-watch pseudo-category of the route's section, from its whole list.
QCoro::Task<QVariant> continueWatchingCategory(CatalogStore &store, QString route, PlaylistPtr playlist)
{
    // A route that does not start with /series reads the movie categories, whatever its section.
    const ContentType type = route.startsWith(QLatin1String("/series")) ? ContentType::series : ContentType::vods;
    auto loading = loadCategoriesOfType(store, playlist, false, type);
    const CategoryList categories = co_await std::move(loading);
    for (const CategoryPtr &category : categories) {
        if (category && category->category_id == kContinueWatchingCategoryId)
            co_return QVariant::fromValue(category);
    }
    co_return QVariant();
}

} // namespace

bool startRouteRequested()
{
    return !qEnvironmentVariableIsEmpty("TARNOVELLE_START_ROUTE");
}

QCoro::Task<std::optional<StartRoute>> startRouteFromEnvironment(CatalogStore &store, const LoadedPlaylists &playlists)
{
    if (!startRouteRequested())
        co_return std::nullopt;
    StartRoute start;
    start.route = qEnvironmentVariable("TARNOVELLE_START_ROUTE");
    const QByteArray json = qgetenv("TARNOVELLE_START_ARGUMENTS");
    // Text that is not a JSON object yields an empty map, as if no arguments were given.
    const QVariantMap given = json.isEmpty() ? QVariantMap() : QJsonDocument::fromJson(json).object().toVariantMap();
    PlaylistPtr playlist;
    for (auto it = given.constBegin(); it != given.constEnd(); ++it) {
        if (it.key() == QLatin1String("playlist")) {
            playlist = playlistFor(playlists, it.value());
            if (playlist)
                start.arguments.insert(it.key(), routeValue(playlist));
            else
                qCWarning(lcShell) << "start route: no loaded playlist" << it.value();
        } else if (it.key() != QLatin1String("stream") && it.key() != QLatin1String("channel")
                   && it.key() != QLatin1String("continueToWatch")) {
            start.arguments.insert(it.key(), it.value());
        }
    }
    // Read after the loop because these lookups need the playlist, and the map runs in key order,
    // where channel comes before playlist.
    for (const QString &key : {QStringLiteral("stream"), QStringLiteral("channel")}) {
        if (!given.contains(key))
            continue;
        const qint64 streamId = given.value(key).toLongLong();
        QVariant item;
        if (playlist) {
            // A failed read leaves the item invalid, so the start goes on without this argument
            // instead of passing the exception to the caller.
            try {
                item = co_await storedItem(store, start.route, playlist, streamId);
            } catch (const std::exception &e) {
                qCWarning(lcShell) << "start route: reading the stream failed:" << e.what();
            }
        }
        if (item.isValid())
            start.arguments.insert(key, item);
        else
            qCWarning(lcShell) << "start route: no stored stream" << streamId;
    }
    // The category is read for a playlist, so without one the key is dropped.
    if (given.contains(QStringLiteral("continueToWatch")) && playlist) {
        QVariant category;
        try {
            category = co_await continueWatchingCategory(store, start.route, playlist);
        } catch (const std::exception &e) {
            qCWarning(lcShell) << "start route: reading the categories failed:" << e.what();
        }
        if (category.isValid())
            start.arguments.insert(QStringLiteral("continueToWatch"), category);
        else
            qCWarning(lcShell) << "start route: no Continue-to-watch category";
    }
    co_return start;
}

} // namespace tarnovelle
