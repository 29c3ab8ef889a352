#pragma once

#include <QString>
#include <QStringList>

namespace testsupport {

// Short test clips made with ffmpeg: 10 s of a 640x360 test picture at 25 frames a second.
//   Matroska: two audio tracks (English 440 Hz, German 660 Hz) and two SubRip tracks
//             ("English" eng: "First track subtitle", "French" fre: "Second track subtitle"),
//             each a single cue over the whole clip.
//   MpegTs:   one audio track, the plain form of a live channel.
//   Hls:      the MPEG-TS clip cut into 2 s segments with its playlist.
//   LiveTs:   the MPEG-TS form lasting 90 s: a live channel that plays on through a whole
//             end-to-end run instead of ending after 10 s.
enum class ClipKind { Matroska, MpegTs, Hls, LiveTs };

struct MediaClip {
    QString directory;   // folder holding the files
    QString mainFile;    // name of the file to open (the playlist for HLS)
    QStringList files;   // every file of the clip, names relative to the folder
    bool isValid() const { return !mainFile.isEmpty(); }
    QString mainPath() const { return directory + QLatin1Char('/') + mainFile; }
};

// The clip of that kind, made once in the build folder and reused afterwards. Invalid when
// ffmpeg is missing or failed (the reason is printed).
MediaClip mediaClip(ClipKind kind);

// The text of the single cue of the Matroska clip's subtitle tracks.
inline const char *const firstSubtitleText = "First track subtitle";
inline const char *const secondSubtitleText = "Second track subtitle";

} // namespace testsupport
