#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <optional>

namespace tarnovelle {

// One application of the desktop, as its desktop entry describes it.
struct DesktopApplication {
    QString id;              // the desktop file's name, "org.videolan.vlc.desktop"
    QStringList exec;        // the Exec line split into words, its field codes still in them
    QList<bool> quoted;      // per word of exec: quoted in the Exec line (a word not listed: not)
    QStringList categories;  // the Categories line
    QString name;            // the Name in the viewer's language (what %c gives)
    QString icon;            // the Icon line (what %i gives, after "--icon")
    QString location;        // the entry's file (what %k gives)

    bool isWebBrowser() const { return categories.contains(QStringLiteral("WebBrowser")); }
};

// The desktop's default application for a MIME type ("x-scheme-handler/https", "video/mp4"):
// the mimeapps.list files of the user, the desktop and the system in the desktop's order, then
// the applications that name the type in their entries. None when no usable entry is found.
// The lists are read only when they are regular files of at most 4 MiB (never waiting on a
// FIFO); any other is passed over with a log line.
std::optional<DesktopApplication> defaultApplicationFor(const QString &mimeType);

// The lookup the program uses; tests replace it. Its default is defaultApplicationFor.
using ApplicationLookup = std::function<std::optional<DesktopApplication>(const QString &mimeType)>;
ApplicationLookup &applicationLookup();

// Reads a desktop entry file; none, with a log line that says why, when it is not an
// application that can be started, when it is no regular file or larger than a megabyte, or
// when its Exec line is not one the freedesktop desktop entry rules allow (quoting other than
// whole arguments in double quotes, an unknown field code, a field code as the program, an
// address or file code inside a quoted argument) or expands past an argument of 128 KiB or a
// command of 256 KiB.
std::optional<DesktopApplication> readDesktopEntry(const QString &path);

// A command line split into words as an Exec line is (a percent sign is taken as it stands):
// words apart by spaces; a word that holds a space or one of " ' \ > < ~ | & ; $ * ? # ( ) `
// is quoted whole in double quotes, inside which " ` $ and \ each follow a backslash. None for
// a line quoted otherwise or left open.
std::optional<QStringList> splitCommandLine(const QString &line);

// The program and arguments that open the address with the application: its field codes
// replaced (%f %u %F %U the address, also inside an unquoted argument for %f and %u; %i "--icon"
// and the icon; %c the name; %k the entry's file; %% a percent sign; the deprecated codes
// removed; inside a quoted argument %c %k and %i expand into it, "--icon" and the icon joined by
// a space), the address last when the entry does not say where it goes. Empty, with a log line,
// when the Exec line is invalid.
QStringList applicationCommand(const DesktopApplication &application, const QString &address);

// Starts a program with its arguments and the address as the last one, directly (no shell
// reads any of it), detached from this program; its process id goes to `pid` when given.
// False when it could not be started.
bool startProgram(const QStringList &command, const QString &address, qint64 *pid = nullptr);

// Starts the application with the address; false when it could not be started.
bool startApplication(const DesktopApplication &application, const QString &address, qint64 *pid = nullptr);

} // namespace tarnovelle
