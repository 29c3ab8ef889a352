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

// The largest desktop entry read: the largest ones installed hold a few hundred translations in
// some tens of kilobytes.
constexpr qint64 kMaxEntryBytes = 1024 * 1024;

// The groups and keys of a desktop entry or mimeapps.list file, localised keys ("Name[fr]") as
// they are written. A file longer than `maxBytes` (when given) reads as empty.
Groups readKeyFile(const QString &path, qint64 maxBytes = -1)
{
    Groups groups;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return groups;
    const QByteArray text = maxBytes < 0 ? file.readAll() : file.read(maxBytes + 1);
    if (maxBytes >= 0 && text.size() > maxBytes) {
        qCWarning(lcShell).noquote() << "not reading a desktop entry larger than" << maxBytes << "bytes:" << path;
        return groups;
    }
    QString group;
    for (const QByteArray &bytes : text.split('\n')) {
        const QString line = QString::fromUtf8(bytes).trimmed();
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
        auto &keys = groups[group];
        // The first occurrence of a key counts, as in the desktop's own readers.
        if (!keys.contains(key))
            keys.insert(key, line.mid(equals + 1).trimmed());
    }
    return groups;
}

// The locale suffixes a localised key is looked up with, best first: for the messages locale
// "fr_CA.UTF-8@euro", fr_CA@euro, fr_CA, fr@euro, fr.
QStringList localeSuffixes()
{
    QString locale;
    for (const char *name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        locale = qEnvironmentVariable(name);
        if (!locale.isEmpty())
            break;
    }
    QString modifier;
    if (const qsizetype at = locale.indexOf(QLatin1Char('@')); at >= 0) {
        modifier = locale.mid(at);
        locale.truncate(at);
    }
    if (const qsizetype dot = locale.indexOf(QLatin1Char('.')); dot >= 0)
        locale.truncate(dot);
    if (locale.isEmpty() || locale == QLatin1String("C") || locale == QLatin1String("POSIX"))
        return {};
    const qsizetype underscore = locale.indexOf(QLatin1Char('_'));
    const QString language = underscore < 0 ? locale : locale.left(underscore);
    QStringList suffixes;
    if (underscore >= 0) {
        if (!modifier.isEmpty())
            suffixes << locale + modifier;
        suffixes << locale;
    }
    if (!modifier.isEmpty())
        suffixes << language + modifier;
    suffixes << language;
    return suffixes;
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

// Characters an Exec argument may hold only inside double quotes.
bool isReserved(QChar c)
{
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    return reserved.contains(c);
}

struct ExecWord {
    QString text;
    bool quoted = false;
};

// The Exec line's arguments: separated by spaces; an argument holding a reserved character is
// quoted whole in double quotes, inside which a backslash escapes " ` $ and \ (and those four
// appear only so escaped). None for a line that quotes otherwise (single quotes quote nothing),
// leaves a quote open or holds a reserved character outside quotes.
std::optional<QList<ExecWord>> splitExecWords(const QString &exec)
{
    QList<ExecWord> words;
    qsizetype i = 0;
    const qsizetype size = exec.size();
    while (i < size) {
        if (exec.at(i) == QLatin1Char(' ')) {
            ++i;
            continue;
        }
        QString word;
        if (exec.at(i) == QLatin1Char('"')) {
            bool closed = false;
            for (++i; i < size; ++i) {
                const QChar c = exec.at(i);
                if (c == QLatin1Char('"')) {
                    closed = true;
                    ++i;
                    break;
                }
                if (c == QLatin1Char('`') || c == QLatin1Char('$'))
                    return std::nullopt;
                if (c == QLatin1Char('\\')) {
                    if (i + 1 == size)
                        return std::nullopt;
                    const QChar next = exec.at(++i);
                    if (next != QLatin1Char('"') && next != QLatin1Char('`') && next != QLatin1Char('$') &&
                        next != QLatin1Char('\\'))
                        return std::nullopt;
                    word += next;
                    continue;
                }
                word += c;
            }
            // The quotes enclose the whole argument.
            if (!closed || (i < size && exec.at(i) != QLatin1Char(' ')))
                return std::nullopt;
            words.append({word, true});
        } else {
            for (; i < size && exec.at(i) != QLatin1Char(' '); ++i) {
                if (isReserved(exec.at(i)))
                    return std::nullopt;
                word += exec.at(i);
            }
            words.append({word, false});
        }
    }
    return words;
}

// True when the text holds a field code other than %% (a lone percent sign at its end counts).
bool holdsFieldCode(const QString &text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) != QLatin1Char('%'))
            continue;
        if (i + 1 == text.size() || text.at(i + 1) != QLatin1Char('%'))
            return true;
        ++i;
    }
    return false;
}

// The Exec line's words for an entry: none also when a quoted argument holds a field code,
// whose expansion the desktop entry rules leave undefined ("sh -c \"player %u\"" would put the
// address into a script, where a shell reads it).
std::optional<QStringList> splitExec(const QString &exec)
{
    const auto words = splitExecWords(exec);
    if (!words)
        return std::nullopt;
    QStringList texts;
    for (const ExecWord &word : *words) {
        if (word.quoted && holdsFieldCode(word.text))
            return std::nullopt;
        texts << word.text;
    }
    return texts;
}

// Bounds of an expanded Exec line: the longest argument Linux passes to a program
// (MAX_ARG_STRLEN, 128 KiB) and twice that for the whole command. A longer one could not
// start anyway, and without a bound a word of many %c in a large entry grows with the square of
// the entry's size.
constexpr qsizetype kMaxArgumentLength = 128 * 1024;
constexpr qsizetype kMaxCommandLength = 256 * 1024;

// The Exec arguments with their field codes expanded; none when the line is invalid: a field
// code the freedesktop desktop entry rules do not list, more than one of %f %u %F %U, %F %U or %i
// inside a longer argument, a field code in the program's own name, or a result past the bounds
// above (the expansion stops there, so its work stays within them).
std::optional<QStringList> expandExec(const DesktopApplication &application, const QString &address)
{
    QStringList command;
    int addressCodes = 0;
    qsizetype total = 0;
    // Whether an argument may grow by `added` characters within the bounds.
    auto fits = [&](const QString &argument, qsizetype added) {
        return argument.size() + added <= kMaxArgumentLength && total + added <= kMaxCommandLength;
    };
    // Adds to an argument within the bounds; false past them.
    auto append = [&](QString &argument, const QString &text) {
        if (!fits(argument, text.size()))
            return false;
        argument += text;
        total += text.size();
        return true;
    };
    auto addWord = [&](const QString &word) {
        if (!fits(QString(), word.size()))
            return false;
        command << word;
        total += word.size();
        return true;
    };
    for (qsizetype w = 0; w < application.exec.size(); ++w) {
        const QString &word = application.exec.at(w);
        QString expanded;
        bool literal = false;
        bool codes = false;
        for (qsizetype i = 0; i < word.size(); ++i) {
            if (word.at(i) != QLatin1Char('%')) {
                if (!fits(expanded, 1))
                    return std::nullopt;
                expanded += word.at(i);
                ++total;
                literal = true;
                continue;
            }
            if (i + 1 == word.size())
                return std::nullopt;
            const char code = word.at(++i).toLatin1();
            if (code == '%') {
                if (!append(expanded, QStringLiteral("%")))
                    return std::nullopt;
                literal = true;
                continue;
            }
            if (w == 0)
                return std::nullopt;
            codes = true;
            switch (code) {
            case 'f':
            case 'u':
                ++addressCodes;
                if (addressCodes > 1 || !append(expanded, address))
                    return std::nullopt;
                break;
            case 'F':
            case 'U':
            case 'i':
                if (word.size() != 2)
                    return std::nullopt;
                if (code == 'i') {
                    if (!application.icon.isEmpty() && !(addWord(QStringLiteral("--icon")) && addWord(application.icon)))
                        return std::nullopt;
                } else {
                    ++addressCodes;
                    if (addressCodes > 1 || !addWord(address))
                        return std::nullopt;
                }
                break;
            case 'c':
                if (!append(expanded, application.name))
                    return std::nullopt;
                break;
            case 'k':
                if (!append(expanded, application.location))
                    return std::nullopt;
                break;
            // Deprecated: removed.
            case 'd': case 'D': case 'n': case 'N': case 'v': case 'm': break;
            default: return std::nullopt;
            }
        }
        if (codes && word.size() == 2 && (word.at(1) == QLatin1Char('F') || word.at(1) == QLatin1Char('U') ||
                                          word.at(1) == QLatin1Char('i')))
            continue;
        // An argument of field codes alone that give nothing is no argument at all.
        if (codes && !literal && expanded.isEmpty())
            continue;
        // Its length is already counted in the total.
        command << expanded;
    }
    if (command.isEmpty() || command.first().isEmpty())
        return std::nullopt;
    if (addressCodes == 0 && !addWord(address))
        return std::nullopt;
    return command;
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
// subfolder ("kde-konsole.desktop" is kde/konsole.desktop). An id that could name a folder
// above one ("..-..-x.desktop") names none.
std::optional<DesktopApplication> findApplication(const QString &id)
{
    if (id.isEmpty() || id.contains(QLatin1Char('/')) || !id.endsWith(QStringLiteral(".desktop")))
        return std::nullopt;
    for (const QString &part : id.split(QLatin1Char('-')))
        if (part == QLatin1String("..") || part == QLatin1String("."))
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
    const Groups groups = readKeyFile(path, kMaxEntryBytes);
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
    application.name = unescapeValue(value("Name"));
    for (const QString &suffix : localeSuffixes()) {
        const auto localised = entry->constFind(QStringLiteral("Name[%1]").arg(suffix));
        if (localised != entry->cend()) {
            application.name = unescapeValue(*localised);
            break;
        }
    }
    application.icon = unescapeValue(value("Icon"));
    application.location = QFileInfo(path).absoluteFilePath();
    if (!expandExec(application, QString()))
        return std::nullopt;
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

std::optional<QStringList> splitCommandLine(const QString &line)
{
    const auto words = splitExecWords(line);
    if (!words)
        return std::nullopt;
    QStringList texts;
    for (const ExecWord &word : *words)
        texts << word.text;
    return texts;
}

ApplicationLookup &applicationLookup()
{
    static ApplicationLookup lookup = &defaultApplicationFor;
    return lookup;
}

QStringList applicationCommand(const DesktopApplication &application, const QString &address)
{
    return expandExec(application, address).value_or(QStringList());
}

namespace {

bool startDetached(QStringList command, qint64 *pid)
{
    if (command.isEmpty() || command.first().isEmpty())
        return false;
    const QString program = command.takeFirst();
    QProcess process;
    process.setProgram(program);
    process.setArguments(command);
    // The switch that starts the web view without Chromium's sandbox is for this program's
    // own web engine, never for another program's.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"));
    process.setProcessEnvironment(environment);
    qint64 started = 0;
    if (!process.startDetached(&started)) {
        qCWarning(lcShell).noquote() << "could not start" << program;
        return false;
    }
    qCInfo(lcShell).noquote() << "started" << program << "as process" << started;
    if (pid)
        *pid = started;
    return true;
}

} // namespace

bool startProgram(const QStringList &command, const QString &address, qint64 *pid)
{
    if (command.isEmpty())
        return false;
    return startDetached(command + QStringList{address}, pid);
}

bool startApplication(const DesktopApplication &application, const QString &address, qint64 *pid)
{
    return startDetached(applicationCommand(application, address), pid);
}

} // namespace tarnovelle
