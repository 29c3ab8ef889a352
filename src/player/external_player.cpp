#include "player/external_player.h"

#include "core/app_config.h"
#include "player/logging.h"
#include "shell/desktop_applications.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QProcess>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QUrl>

#include <cerrno>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace tarnovelle {

namespace {

bool isStreamAddress(const QUrl &url)
{
    static const QStringList schemes{QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("rtmp"),
                                     QStringLiteral("rtsp")};
    return url.isValid() && !url.host().isEmpty() && schemes.contains(url.scheme());
}

bool isVideoType(const QString &name)
{
    return name.startsWith(QStringLiteral("video/")) || name == QLatin1String("application/vnd.apple.mpegurl") ||
           name == QLatin1String("application/x-mpegurl");
}

const QString kPlaylistPattern = QStringLiteral("stream-*.m3u");

// A folder of this user's alone: a real folder (no link), owned by the user, that no one
// else may enter.
bool isPrivateFolder(const QString &path)
{
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISDIR(info.st_mode) &&
           info.st_uid == ::geteuid() && (info.st_mode & (S_IRWXG | S_IRWXO)) == 0;
}

// The folders the playlists may be in: inside the user's runtime folder when it is the private
// folder it should be, and inside the cache folder.
QStringList playlistFolders()
{
    QStringList folders;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && isPrivateFolder(runtime))
        folders << QDir(runtime).filePath(QStringLiteral("tarnovelle-player"));
    folders << QDir(QStandardPaths::writableLocation(QStandardPaths::CacheLocation)).filePath(QStringLiteral("external-player"));
    return folders;
}

// The first of the folders that is, or can be made, this user's alone; empty when none.
QString privatePlaylistFolder()
{
    for (const QString &folder : playlistFolders()) {
        if (!QFileInfo::exists(folder) && QDir().mkpath(folder))
            QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        if (isPrivateFolder(folder))
            return folder;
        qCWarning(lcPlayer).noquote() << "not a private folder, not writing the stream address into it:" << folder;
    }
    return {};
}

// Writes the address into a new playlist file that only this user can read; its path, or
// empty when it could not be written.
QString writePlaylist(const QUrl &address)
{
    const QString folder = privatePlaylistFolder();
    if (folder.isEmpty())
        return {};
    QTemporaryFile file(QDir(folder).filePath(QStringLiteral("stream-XXXXXX.m3u")));
    file.setAutoRemove(false);
    if (!file.open())
        return {};
    // Created for the owner alone; said again in case the process's umask was unusual.
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    // The encoded form holds no line break, so the file is one entry whatever the address.
    const QByteArray text = "#EXTM3U\n" + address.toEncoded() + '\n';
    if (file.write(text) != text.size() || !file.flush()) {
        file.remove();
        return {};
    }
    return file.fileName();
}

// Removes the playlist once the process has ended; when that cannot be watched, the next start
// of this program removes it.
void removeWhenEnded(qint64 pid, const QString &playlist)
{
    const int fd = int(::syscall(SYS_pidfd_open, pid_t(pid), 0));
    if (fd < 0) {
        if (errno == ESRCH)
            QFile::remove(playlist);
        return;
    }
    auto *notifier = new QSocketNotifier(fd, QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [notifier, fd, playlist] {
        QFile::remove(playlist);
        notifier->setEnabled(false);
        notifier->deleteLater();
        ::close(fd);
    });
}

bool startWith(const QString &address, const QString &playlist, qint64 *pid)
{
    const QStringList configured = QProcess::splitCommand(AppConfig::instance().externalPlayer);
    if (!configured.isEmpty() && startProgram(configured, playlist, pid))
        return true;
    for (const QString &type : streamVideoTypes(address)) {
        const auto application = applicationLookup() ? applicationLookup()(type) : std::nullopt;
        if (application && startApplication(*application, playlist, pid))
            return true;
    }
    return false;
}

} // namespace

QStringList streamVideoTypes(const QString &address)
{
    const QString name = QUrl(address).fileName();
    if (name.isEmpty())
        return {};
    QStringList types;
    // ".ts" is also a translation file: every type of the name is looked at, not only the first.
    for (const QMimeType &type : QMimeDatabase().mimeTypesForFileName(name)) {
        if (isVideoType(type.name()))
            types << type.name();
        for (const QString &alias : type.aliases())
            if (isVideoType(alias) && !types.contains(alias))
                types << alias;
    }
    return types;
}

bool startExternalPlayer(const QString &address)
{
    const QUrl url(address, QUrl::StrictMode);
    if (!isStreamAddress(url)) {
        qCInfo(lcPlayer) << "no outside player for an address that is not a stream's";
        return false;
    }
    // The address holds the account's password: a command line is readable by every user of
    // the machine, so the player is given a file that only this user can read.
    const QString playlist = writePlaylist(url);
    if (playlist.isEmpty()) {
        qCWarning(lcPlayer) << "could not write the playlist for the outside player";
        return false;
    }
    qint64 pid = 0;
    if (!startWith(address, playlist, &pid)) {
        QFile::remove(playlist);
        return false;
    }
    removeWhenEnded(pid, playlist);
    return true;
}

void removeExternalPlayerPlaylists()
{
    for (const QString &folder : playlistFolders()) {
        QDir dir(folder);
        for (const QString &name : dir.entryList({kPlaylistPattern}, QDir::Files | QDir::Hidden | QDir::System))
            dir.remove(name);
    }
}

} // namespace tarnovelle
