#pragma once

#include <QString>
#include <QStringList>

namespace tarnovelle {

// The MIME types a stream address's file name says it is, the video types only (an HLS list
// counts as one): "video/x-matroska" for ".../3003.mkv". Empty when the name tells nothing.
QStringList streamVideoTypes(const QString &address);

// Starts an outside player with a stream address (http, https, rtmp or rtsp): the command of
// the configuration's externalPlayer, else the desktop's default application for the stream's
// video type; the address is the last argument and no shell reads any of it. False when the
// address is no stream address or no player could be started.
bool startExternalPlayer(const QString &address);

} // namespace tarnovelle
