#pragma once

#include <QCoroTask>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace tarnovelle {

class CatalogStore;
class LoadedPlaylists;

// A page to open in place of the start screen, with its arguments.
struct StartRoute {
    QString route;
    QVariantMap arguments;
};

// For end-to-end tests only: TARNOVELLE_START_ROUTE names a route to open after start-up in place
// of "/", TARNOVELLE_START_ARGUMENTS (a JSON object) its arguments. Members are passed as they
// are, except "playlist" (a list id, or a number: the position among the loaded playlists), which
// becomes that playlist, and "stream" or "channel" (a stream id), which becomes the stored
// channel, movie or series of that playlist, by the route's section (/channel, /tv-guide: a
// channel; /movie...: a movie; /series...: a series), and "continueToWatch" (any value), which
// becomes that playlist's Continue-to-watch category of the section. Nothing when
// the route is not set; an argument that cannot be resolved is left out and logged.
bool startRouteRequested();
QCoro::Task<std::optional<StartRoute>> startRouteFromEnvironment(CatalogStore &store, const LoadedPlaylists &playlists);

} // namespace tarnovelle
