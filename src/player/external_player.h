#pragma once

#include <QString>
#include <QStringList>

namespace tarnovelle {

// The MIME types a stream address's file name says it is, the video types only (an HLS list
// counts as one): "video/x-matroska" for ".../3003.mkv". Empty when the name tells nothing.
QStringList streamVideoTypes(const QString &address);

// Starts an outside player with a stream address (http, https, rtmp or rtsp): the command of
// the configuration's externalPlayer, else the desktop's default application for the stream's
// video type. The address holds the account's password, so it is on no command line: the
// player is given the path of a playlist file (M3U) holding it, readable by this user alone,
// in the user's runtime folder (else in the cache folder), removed once the player has ended.
// No shell reads any of it. False when the address is no stream address or no player could be
// started.
bool startExternalPlayer(const QString &address);

// Removes the playlists a former run handed to outside players (the player still running, or
// this program ended before it).
void removeExternalPlayerPlaylists();

} // namespace tarnovelle
