#pragma once

#include <QString>
#include <QStringList>

namespace tarnovelle {

// The MIME types a stream address's file name says it is, the video types only (an HLS list
// counts as one): "video/x-matroska" for ".../3003.mkv". Empty when the name tells nothing.
QStringList streamVideoTypes(const QString &address);

// What became of a start of an outside player.
struct ExternalPlayerStart {
    QString failure;   // empty once a player has started; else what failed, for the viewer
    bool started() const { return failure.isEmpty(); }
};

// Starts an outside player with a stream address (http, https, rtmp or rtsp): the command of
// the configuration's externalPlayer (split as a desktop entry's Exec line is, without field
// codes), else the desktop's default application for the stream's video type. The address holds
// the account's password, so it is on no command line: the player is given the path of a
// playlist file (M3U) holding it, readable by this user alone, in the user's runtime folder
// (else in the cache folder). The file stays while this program runs, as a launcher may hand it
// on to a player that reads it later, and goes when the program ends (ExternalPlayerPlaylists).
// No shell reads any of it.
ExternalPlayerStart startExternalPlayer(const QString &address);

// Removes the playlists that runs which ended without tidying up left behind, in the folders
// that are this user's alone, and only where no other run of this program is going (each run
// that writes into a folder holds a shared lock on its "runs.lock" while it lives). This run's
// own stay.
void removeExternalPlayerPlaylists();

// Removes the playlists this run has handed to outside players.
void removeThisRunsExternalPlayerPlaylists();

// The outside players' playlists over one run of the program: made at start-up, it removes
// what earlier runs left behind; when the application quits, and when it goes, it removes this
// run's own.
class ExternalPlayerPlaylists {
public:
    ExternalPlayerPlaylists();
    ~ExternalPlayerPlaylists();
    ExternalPlayerPlaylists(const ExternalPlayerPlaylists &) = delete;
    ExternalPlayerPlaylists &operator=(const ExternalPlayerPlaylists &) = delete;
};

} // namespace tarnovelle
