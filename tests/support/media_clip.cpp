/*
 * Makes test clips with the ffmpeg program when a kind is first asked for, and afterwards reuses
 * them from a folder beside the executable. mediaClip() chooses the folder and main file, lets the
 * matching make function fill a work folder, and renames that into place. The make functions build
 * argument lists on two shared ones, and runFfmpeg() runs them. When making fails, the caller gets
 * an empty MediaClip and the next call tries again.
 */
#include "support/media_clip.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMutex>
#include <QProcess>
#include <QUuid>

#include <cstdio>

namespace testsupport {

namespace {

// Bump when the clips change so that older ones in a build folder are not reused.
constexpr const char *clipVersion = "v1";

// Needs a QCoreApplication to exist, since the path comes from it. With "v1" the folder is
// media-clips-v1.
QString clipsRoot()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/media-clips-") + QLatin1String(clipVersion);
}

bool writeText(const QString &path, const QByteArray &text)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
}

// Relative file names in args resolve against workDir. "-y" overwrites without asking, so ffmpeg
// can't wait for an answer nobody gives.
bool runFfmpeg(const QStringList &args, const QString &workDir)
{
    QProcess ffmpeg;
    ffmpeg.setWorkingDirectory(workDir);
    ffmpeg.setProcessChannelMode(QProcess::MergedChannels);
    ffmpeg.start(QStringLiteral("ffmpeg"), QStringList{QStringLiteral("-y"), QStringLiteral("-v"), QStringLiteral("error")} + args);
    if (!ffmpeg.waitForStarted(10000)) {
        std::fprintf(stderr, "ffmpeg could not be started\n");
        return false;
    }
    // Up to two minutes of encoding; a crash, a time-out or a non-zero exit code all count as
    // failure. The merged channels let readAll() include what ffmpeg wrote to stderr.
    if (!ffmpeg.waitForFinished(120000) || ffmpeg.exitStatus() != QProcess::NormalExit || ffmpeg.exitCode() != 0) {
        std::fprintf(stderr, "ffmpeg failed: %s\n", ffmpeg.readAll().constData());
        return false;
    }
    return true;
}

// Input 0 of every clip. The source has no end of its own, so each command needs a "-t".
const QStringList picture{QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                          QStringLiteral("testsrc=size=640x360:rate=25")};
// At 25 frames a second, "-g 25" puts key frames at most one second apart, which lets HLS cut its
// two-second segments on time.
const QStringList videoCodec{QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-preset"),
                             QStringLiteral("ultrafast"), QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"),
                             QStringLiteral("-g"), QStringLiteral("25")};

bool makeMatroska(const QString &dir)
{
    if (!writeText(dir + QStringLiteral("/first.srt"),
                   QByteArray("1\n00:00:00,000 --> 00:00:10,000\n") + firstSubtitleText + "\n")
        || !writeText(dir + QStringLiteral("/second.srt"),
                      QByteArray("1\n00:00:00,000 --> 00:00:10,000\n") + secondSubtitleText + "\n"))
        return false;
    QStringList args = picture;
    // Inputs are numbered in this order: 0 picture, 1 and 2 the tones, 3 and 4 the subtitles. The
    // "-map" options rely on that, while "s:a:1" counts output streams, here the second audio
    // track.
    args << QStringLiteral("-f") << QStringLiteral("lavfi") << QStringLiteral("-i") << QStringLiteral("sine=frequency=440")
         << QStringLiteral("-f") << QStringLiteral("lavfi") << QStringLiteral("-i") << QStringLiteral("sine=frequency=660")
         << QStringLiteral("-i") << QStringLiteral("first.srt") << QStringLiteral("-i") << QStringLiteral("second.srt")
         << QStringLiteral("-t") << QStringLiteral("10")
         << QStringLiteral("-map") << QStringLiteral("0:v") << QStringLiteral("-map") << QStringLiteral("1:a")
         << QStringLiteral("-map") << QStringLiteral("2:a") << QStringLiteral("-map") << QStringLiteral("3:s")
         << QStringLiteral("-map") << QStringLiteral("4:s") << videoCodec
         << QStringLiteral("-c:a") << QStringLiteral("aac") << QStringLiteral("-c:s") << QStringLiteral("srt")
         << QStringLiteral("-metadata:s:a:0") << QStringLiteral("language=eng")
         << QStringLiteral("-metadata:s:a:0") << QStringLiteral("title=English")
         << QStringLiteral("-metadata:s:a:1") << QStringLiteral("language=deu")
         << QStringLiteral("-metadata:s:a:1") << QStringLiteral("title=German")
         << QStringLiteral("-metadata:s:s:0") << QStringLiteral("language=eng")
         << QStringLiteral("-metadata:s:s:0") << QStringLiteral("title=English")
         << QStringLiteral("-metadata:s:s:1") << QStringLiteral("language=fre")
         << QStringLiteral("-metadata:s:s:1") << QStringLiteral("title=French")
         << QStringLiteral("clip.mkv");
    return runFfmpeg(args, dir);
}

// Ends before the output name, so callers can append muxer options and the file.
QStringList tsArgs(int seconds = 10)
{
    QStringList args = picture;
    args << QStringLiteral("-f") << QStringLiteral("lavfi") << QStringLiteral("-i") << QStringLiteral("sine=frequency=440")
         << QStringLiteral("-t") << QString::number(seconds) << videoCodec
         << QStringLiteral("-c:a") << QStringLiteral("aac");
    return args;
}

bool makeMpegTs(const QString &dir)
{
    return runFfmpeg(tsArgs() << QStringLiteral("clip.ts"), dir);
}

bool makeLiveTs(const QString &dir)
{
    return runFfmpeg(tsArgs(90) << QStringLiteral("clip.ts"), dir);
}

bool makeHls(const QString &dir)
{
    return runFfmpeg(tsArgs() << QStringLiteral("-f") << QStringLiteral("hls") << QStringLiteral("-hls_time")
                              << QStringLiteral("2") << QStringLiteral("-hls_list_size") << QStringLiteral("0")
                              << QStringLiteral("-hls_segment_filename") << QStringLiteral("segment%02d.ts")
                              << QStringLiteral("clip.m3u8"),
                     dir);
}

} // namespace

MediaClip mediaClip(ClipKind kind)
{
    static QMutex mutex;
    // Held to the end, so threads of one program make a clip only once.
    QMutexLocker lock(&mutex);
    const QString name = kind == ClipKind::Matroska ? QStringLiteral("matroska")
                         : kind == ClipKind::MpegTs ? QStringLiteral("mpegts")
                         : kind == ClipKind::LiveTs ? QStringLiteral("livets")
                                                    : QStringLiteral("hls");
    const QString mainFile = kind == ClipKind::Matroska ? QStringLiteral("clip.mkv")
                             : kind == ClipKind::Hls    ? QStringLiteral("clip.m3u8")
                                                        : QStringLiteral("clip.ts");
    const QString finalDir = clipsRoot() + QLatin1Char('/') + name;
    // The main file stands for the whole clip, as the folder only appears by the rename below.
    if (!QFile::exists(finalDir + QLatin1Char('/') + mainFile)) {
        // Made aside and moved into place whole, so that test programs running at the same
        // time never see half a clip.
        const QString work = clipsRoot() + QStringLiteral("/.work-") + QUuid::createUuid().toString(QUuid::Id128);
        // Also creates the clips root, which the rename needs as its parent folder.
        QDir().mkpath(work);
        const bool made = kind == ClipKind::Matroska ? makeMatroska(work)
                          : kind == ClipKind::MpegTs ? makeMpegTs(work)
                          : kind == ClipKind::LiveTs ? makeLiveTs(work)
                                                     : makeHls(work);
        if (!made) {
            QDir(work).removeRecursively();
            return {};
        }
        if (!QDir().rename(work, finalDir))
            QDir(work).removeRecursively();  // another program was quicker
    }
    MediaClip clip;
    clip.directory = finalDir;
    clip.mainFile = mainFile;
    // Sorted by name; for Matroska this includes the two .srt sources beside clip.mkv.
    clip.files = QDir(finalDir).entryList(QDir::Files, QDir::Name);
    return clip;
}

} // namespace testsupport
