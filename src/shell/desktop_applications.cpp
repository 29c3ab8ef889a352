#include "shell/desktop_applications.h"

#include "shell/logging.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>

namespace tarnovelle {

namespace {

using Groups = QHash<QString, QHash<QString, QString>>;

// The groups and keys of a desktop entry or mimeapps.list file; localised keys are left out.
Groups readKeyFile(const QString &path)
{
    Groups groups;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return groups;
    QString group;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            group = line.mid(1, line.size() - 2);
            continue;
        }
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals <= 0 || group.isEmpty())
            continue;
        const QString key = line.left(equals).trimmed();
        if (key.contains(QLatin1Char('[')))
            continue;
        auto &keys = groups[group];
        // The first occurrence of a key counts, as in the desktop's own readers.
        if (!keys.contains(key))
            keys.insert(key, line.mid(equals + 1).trimmed());
    }
    return groups;
}

QStringList listValue(const QString &value)
{
    QStringList items;
    for (const QString &item : value.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString trimmed = item.trimmed();
        if (!trimmed.isEmpty())
            items << trimmed;
    }
    return items;
}

// The escapes of a desktop entry's string values: \s \n \t \r \\.
QString unescapeValue(const QString &value)
{
    QString out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        if (c != QLatin1Char('\\') || i + 1 == value.size()) {
            out += c;
            continue;
        }
        const QChar next = value.at(++i);
        switch (next.unicode()) {
        case 's': out += QLatin1Char(' '); break;
        case 'n': out += QLatin1Char('\n'); break;
        case 't': out += QLatin1Char('\t'); break;
        case 'r': out += QLatin1Char('\r'); break;
        case '\\': out += QLatin1Char('\\'); break;
        // Any other backslash belongs to the Exec line's own quoting.
        default: out += c; out += next; break;
        }
    }
    return out;
}

// The Exec line's words: separated by spaces, a word in double quotes may hold spaces, and
// within quotes a backslash keeps the next " ` $ or \ as it is. None for an unclosed quote.
std::optional<QStringList> splitExec(const QString &exec)
{
    QStringList words;
    QString word;
    bool inWord = false;
    bool quoted = false;
    for (qsizetype i = 0; i < exec.size(); ++i) {
        const QChar c = exec.at(i);
        if (quoted) {
            if (c == QLatin1Char('\\') && i + 1 < exec.size()) {
                word += exec.at(++i);
            } else if (c == QLatin1Char('"')) {
                quoted = false;
            } else {
                word += c;
            }
        } else if (c == QLatin1Char('"')) {
            quoted = true;
            inWord = true;
        } else if (c == QLatin1Char(' ') || c == QLatin1Char('\t')) {
            if (inWord)
                words << word;
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (quoted)
        return std::nullopt;
    if (inWord)
        words << word;
    return words;
}

// An XDG base directory list: the user's folder (`homeVariable`, else `homeDefault` below the
// home folder), then the system's (`systemVariable`, else `systemDefaults`).
QStringList baseDirs(const char *homeVariable, const QString &homeDefault, const char *systemVariable,
                     const QStringList &systemDefaults)
{
    QStringList dirs;
    const QString home = qEnvironmentVariable(homeVariable);
    dirs << (home.isEmpty() ? QDir::homePath() + homeDefault : home);
    const QString system = qEnvironmentVariable(systemVariable);
    dirs << (system.isEmpty() ? systemDefaults : system.split(QLatin1Char(':'), Qt::SkipEmptyParts));
    return dirs;
}

QStringList configDirs()
{
    return baseDirs("XDG_CONFIG_HOME", QStringLiteral("/.config"), "XDG_CONFIG_DIRS", {QStringLiteral("/etc/xdg")});
}

QStringList applicationDirs()
{
    QStringList dirs = baseDirs("XDG_DATA_HOME", QStringLiteral("/.local/share"), "XDG_DATA_DIRS",
                                {QStringLiteral("/usr/local/share"), QStringLiteral("/usr/share")});
    for (QString &dir : dirs)
        dir += QStringLiteral("/applications");
    return dirs;
}

// The mimeapps.list files in the order they are read: the desktop's own before the common one
// in each folder, the user's configuration, the system's, then the application folders.
QStringList mimeAppsLists()
{
    QStringList desktops;
    for (const QString &name : qEnvironmentVariable("XDG_CURRENT_DESKTOP").split(QLatin1Char(':'), Qt::SkipEmptyParts))
        desktops << name.toLower();
    QStringList files;
    for (const QStringList &dirs : {configDirs(), applicationDirs()}) {
        for (const QString &dir : dirs) {
            for (const QString &desktop : desktops)
                files << dir + QLatin1Char('/') + desktop + QStringLiteral("-mimeapps.list");
            files << dir + QStringLiteral("/mimeapps.list");
        }
    }
    return files;
}

// A desktop file id names a file in an application folder; a dash in it may stand for a
// subfolder ("kde-konsole.desktop" is kde/konsole.desktop).
std::optional<DesktopApplication> findApplication(const QString &id)
{
    if (id.isEmpty() || id.contains(QLatin1Char('/')) || !id.endsWith(QStringLiteral(".desktop")))
        return std::nullopt;
    for (const QString &dir : applicationDirs()) {
        QString relative = id;
        for (;;) {
            const QString path = dir + QLatin1Char('/') + relative;
            if (QFileInfo(path).isFile()) {
                auto application = readDesktopEntry(path);
                if (application)
                    application->id = id;
                return application;
            }
            const qsizetype dash = relative.indexOf(QLatin1Char('-'));
            if (dash < 0)
                break;
            relative[dash] = QLatin1Char('/');
        }
    }
    return std::nullopt;
}

} // namespace

std::optional<DesktopApplication> readDesktopEntry(const QString &path)
{
    const Groups groups = readKeyFile(path);
    const auto entry = groups.constFind(QStringLiteral("Desktop Entry"));
    if (entry == groups.cend())
        return std::nullopt;
    const auto value = [&](const char *key) { return entry->value(QLatin1String(key)); };
    if (value("Type") != QLatin1String("Application") || value("Hidden") == QLatin1String("true"))
        return std::nullopt;
    const QString tryExec = unescapeValue(value("TryExec"));
    if (!tryExec.isEmpty() && QStandardPaths::findExecutable(tryExec).isEmpty() &&
        !(QFileInfo(tryExec).isAbsolute() && QFileInfo(tryExec).isExecutable()))
        return std::nullopt;
    const auto exec = splitExec(unescapeValue(value("Exec")));
    if (!exec || exec->isEmpty())
        return std::nullopt;
    DesktopApplication application;
    application.id = QFileInfo(path).fileName();
    application.exec = *exec;
    application.categories = listValue(value("Categories"));
    return application;
}

std::optional<DesktopApplication> defaultApplicationFor(const QString &mimeType)
{
    if (mimeType.isEmpty())
        return std::nullopt;
    QSet<QString> removed;
    QStringList added;
    for (const QString &list : mimeAppsLists()) {
        const Groups groups = readKeyFile(list);
        // A default named by an earlier file wins; one whose entry is missing passes to the next.
        for (const QString &id : listValue(groups.value(QStringLiteral("Default Applications")).value(mimeType))) {
            if (removed.contains(id))
                continue;
            if (auto application = findApplication(id))
                return application;
        }
        for (const QString &id : listValue(groups.value(QStringLiteral("Added Associations")).value(mimeType)))
            if (!removed.contains(id) && !added.contains(id))
                added << id;
        for (const QString &id : listValue(groups.value(QStringLiteral("Removed Associations")).value(mimeType)))
            removed.insert(id);
    }
    // Without a default, the applications associated with the type, the user's additions first.
    for (const QString &dir : applicationDirs()) {
        const Groups cache = readKeyFile(dir + QStringLiteral("/mimeinfo.cache"));
        for (const QString &id : listValue(cache.value(QStringLiteral("MIME Cache")).value(mimeType)))
            if (!removed.contains(id) && !added.contains(id))
                added << id;
    }
    for (const QString &id : added)
        if (auto application = findApplication(id))
            return application;
    return std::nullopt;
}

ApplicationLookup &applicationLookup()
{
    static ApplicationLookup lookup = &defaultApplicationFor;
    return lookup;
}

QStringList applicationCommand(const DesktopApplication &application, const QString &address)
{
    QStringList command;
    bool placed = false;
    for (const QString &word : application.exec) {
        if (word == QLatin1String("%u") || word == QLatin1String("%U") || word == QLatin1String("%f") ||
            word == QLatin1String("%F")) {
            if (!placed)
                command << address;
            placed = true;
            continue;
        }
        // The icon, name and file location codes give this program nothing to pass on.
        if (word == QLatin1String("%i") || word == QLatin1String("%c") || word == QLatin1String("%k"))
            continue;
        QString expanded;
        for (qsizetype i = 0; i < word.size(); ++i) {
            if (word.at(i) != QLatin1Char('%')) {
                expanded += word.at(i);
            } else if (i + 1 < word.size()) {
                if (word.at(++i) == QLatin1Char('%'))
                    expanded += QLatin1Char('%');
            }
        }
        command << expanded;
    }
    if (command.isEmpty() || command.first().isEmpty())
        return {};
    if (!placed)
        command << address;
    return command;
}

namespace {

bool startDetached(QStringList command)
{
    if (command.isEmpty() || command.first().isEmpty())
        return false;
    const QString program = command.takeFirst();
    qint64 pid = 0;
    if (!QProcess::startDetached(program, command, QString(), &pid)) {
        qCWarning(lcShell).noquote() << "could not start" << program;
        return false;
    }
    qCInfo(lcShell).noquote() << "started" << program << "as process" << pid;
    return true;
}

} // namespace

bool startProgram(const QStringList &command, const QString &address)
{
    if (command.isEmpty())
        return false;
    return startDetached(command + QStringList{address});
}

bool startApplication(const DesktopApplication &application, const QString &address)
{
    return startDetached(applicationCommand(application, address));
}

} // namespace tarnovelle
