#pragma once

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
    QStringList categories;  // the Categories line

    bool isWebBrowser() const { return categories.contains(QStringLiteral("WebBrowser")); }
};

// The desktop's default application for a MIME type ("x-scheme-handler/https", "video/mp4"):
// the mimeapps.list files of the user, the desktop and the system in the desktop's order, then
// the applications that name the type in their entries. None when no usable entry is found.
std::optional<DesktopApplication> defaultApplicationFor(const QString &mimeType);

// The lookup the program uses; tests replace it. Its default is defaultApplicationFor.
using ApplicationLookup = std::function<std::optional<DesktopApplication>(const QString &mimeType)>;
ApplicationLookup &applicationLookup();

// Reads a desktop entry file; none when it is not an application that can be started.
std::optional<DesktopApplication> readDesktopEntry(const QString &path);

// The program and arguments that open the address with the application: its field codes
// replaced, the address last when the entry does not say where it goes. Empty when the entry
// has no program.
QStringList applicationCommand(const DesktopApplication &application, const QString &address);

// Starts a program with its arguments and the address as the last one, directly (no shell
// reads any of it), detached from this program. False when it could not be started.
bool startProgram(const QStringList &command, const QString &address);

// Starts the application with the address; false when it could not be started.
bool startApplication(const DesktopApplication &application, const QString &address);

} // namespace tarnovelle
