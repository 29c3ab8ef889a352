#include "player/external_player.h"

#include "core/app_config.h"
#include "player/logging.h"
#include "shell/desktop_applications.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMimeDatabase>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QUrl>

#include <algorithm>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/file.h>
#include <sys/stat.h>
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

// A folder of this user's alone: a real folder (no link), owned by the user, that no one
// else may enter.
bool isPrivateFolder(const QString &path)
{
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISDIR(info.st_mode) &&
           info.st_uid == ::geteuid() && (info.st_mode & (S_IRWXG | S_IRWXO)) == 0;
}

// The folder opened, when it is this user's alone (checked on what was opened, so a link put in
// its place is not followed); -1 otherwise.
int openPrivateFolder(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid() ||
        (info.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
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

const char kRunsLock[] = "runs.lock";

// What this run has written: its playlists, and the locks it holds on their folders (shared,
// so that another run's start-up leaves those folders alone).
struct RunPlaylists {
    QStringList files;
    QHash<QString, int> locks;
};

RunPlaylists &thisRun()
{
    static RunPlaylists run;
    return run;
}

int openLock(int folder)
{
    return ::openat(folder, kRunsLock, O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
}

// Holds the folder's lock for the rest of the run; false when it cannot be had.
bool holdFolder(const QString &folder)
{
    if (thisRun().locks.contains(folder))
        return true;
    const int dir = openPrivateFolder(folder);
    if (dir < 0)
        return false;
    const int lock = openLock(dir);
    ::close(dir);
    if (lock < 0)
        return false;
    // Another run holds it alone only while it tidies up the folder.
    if (::flock(lock, LOCK_SH) != 0) {
        ::close(lock);
        return false;
    }
    thisRun().locks.insert(folder, lock);
    return true;
}

bool isPlaylistName(const char *name)
{
    return ::fnmatch("stream-*.m3u", name, FNM_PERIOD) == 0;
}

// Removes the playlists of the opened folder except this run's own: regular files only, named
// as ours are, in that folder itself.
void removeLeftOvers(int folder, const QString &path)
{
    const int listed = ::dup(folder);
    DIR *entries = listed < 0 ? nullptr : ::fdopendir(listed);
    if (!entries) {
        if (listed >= 0)
            ::close(listed);
        return;
    }
    QStringList own;
    for (const QString &file : thisRun().files)
        if (QFileInfo(file).absolutePath() == path)
            own << QFileInfo(file).fileName();
    while (const dirent *entry = ::readdir(entries)) {
        struct stat info {};
        if (!isPlaylistName(entry->d_name) || own.contains(QFile::decodeName(entry->d_name)) ||
            ::fstatat(folder, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode))
            continue;
        if (::unlinkat(folder, entry->d_name, 0) == 0)
            qCInfo(lcPlayer).noquote() << "removed a playlist an earlier run left behind:" << entry->d_name;
    }
    ::closedir(entries);
}

// Writes the address into a new playlist file that only this user can read; its path, or
// the viewer's message when it could not be written.
QString writePlaylist(const QUrl &address, QString *failure)
{
    const QString folder = privatePlaylistFolder();
    if (folder.isEmpty()) {
        *failure = QStringLiteral("The external player was not started: no private folder could be made for the "
                                  "file that hands it the stream.");
        return {};
    }
    const QString unwritten = QStringLiteral("The external player was not started: the file that hands it the stream "
                                             "could not be written in %1.").arg(folder);
    if (!holdFolder(folder)) {
        *failure = unwritten;
        return {};
    }
    QTemporaryFile file(QDir(folder).filePath(QStringLiteral("stream-XXXXXX.m3u")));
    file.setAutoRemove(false);
    if (!file.open()) {
        *failure = unwritten;
        return {};
    }
    // Created for the owner alone; said again in case the process's umask was unusual.
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    // The encoded form holds no line break, so the file is one entry whatever the address.
    const QByteArray text = "#EXTM3U\n" + address.toEncoded() + '\n';
    if (file.write(text) != text.size() || !file.flush()) {
        file.remove();
        *failure = unwritten;
        return {};
    }
    thisRun().files << file.fileName();
    return file.fileName();
}

ExternalPlayerStart failed(const QString &message)
{
    qCInfo(lcPlayer).noquote() << message;
    return {message};
}

ExternalPlayerStart startConfigured(const QUrl &url, const QString &configured)
{
    const std::optional<QStringList> command = splitCommandLine(configured);
    if (!command || command->isEmpty() || command->first().isEmpty())
        return failed(QStringLiteral(
            "The external player setting (externalPlayer) is not a command line: an argument that holds a space or "
            "one of \" ' \\ > < ~ | & ; $ * ? # ( ) ` is written whole in double quotes, and inside them \" ` $ \\ "
            "each after a backslash."));
    QString failure;
    const QString playlist = writePlaylist(url, &failure);
    if (playlist.isEmpty())
        return failed(failure);
    if (!startProgram(*command, playlist)) {
        QFile::remove(playlist);
        thisRun().files.removeAll(playlist);
        return failed(QStringLiteral("The external player %1 could not be started.").arg(command->first()));
    }
    return {};
}

ExternalPlayerStart startDesktopDefault(const QUrl &url, const QString &address)
{
    const QStringList types = streamVideoTypes(address);
    if (types.isEmpty())
        return failed(QStringLiteral("No external player is configured, and the stream's address does not tell "
                                     "which kind of video it is, so no application of the desktop can be chosen."));
    QList<DesktopApplication> applications;
    for (const QString &type : types) {
        const auto application = applicationLookup() ? applicationLookup()(type) : std::nullopt;
        if (application && std::none_of(applications.cbegin(), applications.cend(),
                                        [&](const DesktopApplication &a) { return a.id == application->id; }))
            applications << *application;
    }
    if (applications.isEmpty())
        return failed(QStringLiteral("No external player is configured, and the desktop has no application it "
                                     "accepts for %1 videos.").arg(types.first()));
    QString failure;
    const QString playlist = writePlaylist(url, &failure);
    if (playlist.isEmpty())
        return failed(failure);
    for (const DesktopApplication &application : applications)
        if (startApplication(application, playlist))
            return {};
    QFile::remove(playlist);
    thisRun().files.removeAll(playlist);
    const DesktopApplication &first = applications.first();
    return failed(QStringLiteral("The desktop's player for %1 videos, %2, could not be started.")
                      .arg(types.first(), first.name.isEmpty() ? first.id : first.name));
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

ExternalPlayerStart startExternalPlayer(const QString &address)
{
    const QUrl url(address, QUrl::StrictMode);
    if (!isStreamAddress(url))
        return failed(QStringLiteral("The external player was not started: the stream's address is not one it can "
                                     "be given."));
    // The address holds the account's password: a command line is readable by every user of
    // the machine, so the player is given a file that only this user can read.
    const QString configured = AppConfig::instance().externalPlayer;
    return configured.isEmpty() ? startDesktopDefault(url, address) : startConfigured(url, configured);
}

void removeExternalPlayerPlaylists()
{
    for (const QString &folder : playlistFolders()) {
        const int dir = openPrivateFolder(folder);
        if (dir < 0)
            continue;
        // The lock this run already holds is taken alone for the while (the program itself does
        // this only at start-up, before it holds any); else the folder's own.
        const auto held = thisRun().locks.constFind(folder);
        const bool own = held != thisRun().locks.cend();
        const int lock = own ? *held : openLock(dir);
        // A run that is still going may yet have a player read its playlists.
        if (lock >= 0 && ::flock(lock, LOCK_EX | LOCK_NB) == 0)
            removeLeftOvers(dir, folder);
        // A failed change from shared to alone drops the shared lock too: it is taken again.
        if (own)
            ::flock(lock, LOCK_SH);
        else if (lock >= 0)
            ::close(lock);
        ::close(dir);
    }
}

void removeThisRunsExternalPlayerPlaylists()
{
    for (const QString &file : std::exchange(thisRun().files, {}))
        QFile::remove(file);
}

ExternalPlayerPlaylists::ExternalPlayerPlaylists()
{
    removeExternalPlayerPlaylists();
    if (QCoreApplication *application = QCoreApplication::instance())
        QObject::connect(application, &QCoreApplication::aboutToQuit, application,
                         &removeThisRunsExternalPlayerPlaylists);
}

ExternalPlayerPlaylists::~ExternalPlayerPlaylists()
{
    removeThisRunsExternalPlayerPlaylists();
}

} // namespace tarnovelle
