/*
 * Files a record under the section that the route names and updates the two "opened last" settings
 * for any route.
 */
#include "catalog/last_opened.h"

namespace tarnovelle {

void rememberLastOpened(Settings &settings, qint64 categoryId, const QString &listId, const QString &route,
                        std::optional<qint64> streamId)
{
    const LastOpened record{listId, categoryId, streamId};
    if (route == QLatin1String("/channel") || route == QLatin1String("/tv-guide"))
        settings.channelLastOpened = record;
    else if (route == QLatin1String("/movie"))
        settings.movieLastOpened = record;
    else if (route == QLatin1String("/series"))
        settings.seriesLastOpened = record;
    settings.lastModeOpened = route;
    // The record and the route are set before this call, so a save made by it includes them.
    setLastPlaylistOpened(settings, listId);
}

} // namespace tarnovelle
