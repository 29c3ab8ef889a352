#include "shell/desktop_applications.h"

#include "shell/logging.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QSet>
#include <QScopeGuard>
#include <QStandardPaths>

#include <variant>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarnovelle {

namespace {

using Groups = QHash<QString, QHash<QString, QString>>;

// The largest desktop entry read: the largest ones installed hold a few hundred translations in
// some tens of kilobytes.
constexpr qint64 kMaxEntryBytes = 1024 * 1024;
// The largest mimeapps.list or mimeinfo.cache read: a desktop's lists hold some hundreds of
// kilobytes at the most.
constexpr qint64 kMaxListBytes = 4 * 1024 * 1024;

// The whole file when it is a regular file of at most `maxBytes`; nothing otherwise, with a log
// line unless it does not exist. It is opened without blocking (a FIFO would hold the interface
// thread in open() until a writer came) and read only once it is known to be a regular file.
std::optional<QByteArray> readSmallRegularFile(const QString &path, qint64 maxBytes)
{
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        if (errno != ENOENT && errno != ENOTDIR)
            qCWarning(lcShell).noquote() << "could not read" << path << "-" << qt_error_string(errno);
        return std::nullopt;
    }
    const auto closeFile = qScopeGuard([fd] { ::close(fd); });
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        qCWarning(lcShell).noquote() << "not reading" << path << "- it is not a regular file";
        return std::nullopt;
    }
    const auto tooLarge = [&] {
        qCWarning(lcShell).noquote() << "not reading" << path << "- it is larger than" << maxBytes << "bytes";
        return std::nullopt;
    };
    if (info.st_size > maxBytes)
        return tooLarge();
    // Read to its end, which a file that grew since it was looked at may put past the bound.
    QByteArray text;
    text.reserve(qsizetype(info.st_size));
    char chunk[64 * 1024];
    for (;;) {
        const ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            qCWarning(lcShell).noquote() << "could not read" << path << "-" << qt_error_string(errno);
            return std::nullopt;
        }
        if (got == 0)
            return text;
        if (text.size() + got > maxBytes)
            return tooLarge();
        text.append(chunk, qsizetype(got));
    }
}

// The groups and keys of a desktop entry or mimeapps.list file, localised keys ("Name[fr]") as
// they are written. None for a file that is not a regular file of at most `maxBytes`.
std::optional<Groups> readKeyFile(const QString &path, qint64 maxBytes)
{
    const std::optional<QByteArray> text = readSmallRegularFile(path, maxBytes);
    if (!text)
        return std::nullopt;
    Groups groups;
    QString group;
    for (const QByteArray &bytes : text->split('\n')) {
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

// True when the text holds an address or file field code (%f %u %F %U): inside a quoted
// argument it could put the address into a script that a shell reads ("sh -c \"player %u\"").
bool holdsAddressCode(const QString &text)
{
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text.at(i) != QLatin1Char('%'))
            continue;
        const QChar code = text.at(++i);
        if (code == QLatin1Char('f') || code == QLatin1Char('u') || code == QLatin1Char('F') || code == QLatin1Char('U'))
            return true;
    }
    return false;
}

const QString kQuotedAddressCode =
    QStringLiteral("a quoted argument of its Exec line holds an address or file field code (%f %u %F %U)");

// Bounds of an expanded Exec line: the longest argument Linux passes to a program
// (MAX_ARG_STRLEN, 128 KiB) and twice that for the whole command. A longer one could not
// start anyway, and without a bound a word of many %c in a large entry grows with the square of
// the entry's size.
constexpr qsizetype kMaxArgumentLength = 128 * 1024;
constexpr qsizetype kMaxCommandLength = 256 * 1024;

// The Exec arguments with their field codes expanded, or why the line is refused: a field code
// the freedesktop desktop entry rules do not list, more than one of %f %u %F %U, one of them in
// a quoted argument, %F %U or %i inside a longer unquoted argument, a field code in the
// program's own name, or a result past the bounds above (the expansion stops there, so its
// work stays within them). Inside a quoted argument %c, %k and %i expand into that argument
// (%i as "--icon" and the icon with a space between), which stays one argument, empty or not.
std::variant<QStringList, QString> expandExec(const DesktopApplication &application, const QString &address)
{
    QStringList command;
    int addressCodes = 0;
    qsizetype total = 0;
    const QString pastBounds = QStringLiteral("its Exec line expands past %1 KiB for an argument or %2 KiB in all")
                                   .arg(kMaxArgumentLength / 1024)
                                   .arg(kMaxCommandLength / 1024);
    const QString twoAddresses = QStringLiteral("its Exec line holds more than one of %f %u %F %U");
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
        const bool quoted = w < application.quoted.size() && application.quoted.at(w);
        QString expanded;
        bool literal = false;
        bool codes = false;
        for (qsizetype i = 0; i < word.size(); ++i) {
            if (word.at(i) != QLatin1Char('%')) {
                if (!fits(expanded, 1))
                    return pastBounds;
                expanded += word.at(i);
                ++total;
                literal = true;
                continue;
            }
            if (i + 1 == word.size())
                return QStringLiteral("its Exec line holds a lone percent sign (a percent sign itself is %%)");
            const char code = word.at(++i).toLatin1();
            if (code == '%') {
                if (!append(expanded, QStringLiteral("%")))
                    return pastBounds;
                literal = true;
                continue;
            }
            if (w == 0)
                return QStringLiteral("the program's name in its Exec line holds a field code");
            codes = true;
            switch (code) {
            case 'f':
            case 'u':
            case 'F':
            case 'U': {
                if (quoted)
                    return kQuotedAddressCode;
                const bool list = code == 'F' || code == 'U';
                if (list && word.size() != 2)
                    return QStringLiteral("%F or %U stands inside a longer argument of its Exec line");
                if (++addressCodes > 1)
                    return twoAddresses;
                if (!(list ? addWord(address) : append(expanded, address)))
                    return pastBounds;
                break;
            }
            case 'i':
                if (!quoted && word.size() != 2)
                    return QStringLiteral("%i stands inside a longer unquoted argument of its Exec line");
                if (application.icon.isEmpty())
                    break;
                if (quoted ? !append(expanded, QStringLiteral("--icon ") + application.icon)
                           : !(addWord(QStringLiteral("--icon")) && addWord(application.icon)))
                    return pastBounds;
                break;
            case 'c':
                if (!append(expanded, application.name))
                    return pastBounds;
                break;
            case 'k':
                if (!append(expanded, application.location))
                    return pastBounds;
                break;
            // Deprecated: removed.
            case 'd': case 'D': case 'n': case 'N': case 'v': case 'm': break;
            default: return QString(QStringLiteral("its Exec line holds an unknown field code %") + QLatin1Char(code));
            }
        }
        if (!quoted && codes && word.size() == 2 &&
            (word.at(1) == QLatin1Char('F') || word.at(1) == QLatin1Char('U') || word.at(1) == QLatin1Char('i')))
            continue;
        // An unquoted argument of field codes alone that give nothing is no argument at all.
        if (!quoted && codes && !literal && expanded.isEmpty())
            continue;
        // Its length is already counted in the total.
        command << expanded;
    }
    if (command.isEmpty() || command.first().isEmpty())
        return QStringLiteral("its Exec line names no program");
    if (addressCodes == 0 && !addWord(address))
        return pastBounds;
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
    auto notAnId = [&] {
        qCWarning(lcShell).noquote() << "the desktop names" << id << "as an application, which is no desktop file id";
        return std::nullopt;
    };
    if (id.isEmpty() || id.contains(QLatin1Char('/')) || !id.endsWith(QStringLiteral(".desktop")))
        return notAnId();
    for (const QString &part : id.split(QLatin1Char('-')))
        if (part == QLatin1String("..") || part == QLatin1String("."))
            return notAnId();
    for (const QString &dir : applicationDirs()) {
        QString relative = id;
        for (;;) {
            const QString path = dir + QLatin1Char('/') + relative;
            // Anything but a folder is read, so that what is no regular file is refused aloud.
            if (const QFileInfo info(path); info.exists() && !info.isDir()) {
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
    qCInfo(lcShell).noquote() << "the desktop names" << id << "as an application, but no such entry is installed";
    return std::nullopt;
}

} // namespace

std::optional<DesktopApplication> readDesktopEntry(const QString &path)
{
    // Every entry passed over says why, so that the viewer's "no application" can be traced.
    auto refuse = [&](const QString &reason) {
        qCWarning(lcShell).noquote() << "not using the desktop entry" << path << "-" << reason;
        return std::nullopt;
    };
    const std::optional<Groups> groups = readKeyFile(path, kMaxEntryBytes);
    if (!groups)
        return std::nullopt;   // said by the reader, unless it does not exist
    const auto entry = groups->constFind(QStringLiteral("Desktop Entry"));
    if (entry == groups->cend())
        return refuse(QStringLiteral("it has no [Desktop Entry] group"));
    const auto value = [&](const char *key) { return entry->value(QLatin1String(key)); };
    if (value("Type") != QLatin1String("Application"))
        return refuse(QStringLiteral("it is not an application (Type=%1)").arg(value("Type")));
    if (value("Hidden") == QLatin1String("true"))
        return refuse(QStringLiteral("it is hidden (Hidden=true)"));
    const QString tryExec = unescapeValue(value("TryExec"));
    if (!tryExec.isEmpty() && QStandardPaths::findExecutable(tryExec).isEmpty() &&
        !(QFileInfo(tryExec).isAbsolute() && QFileInfo(tryExec).isExecutable()))
        return refuse(QStringLiteral("its TryExec program %1 is not installed").arg(tryExec));
    const auto words = splitExecWords(unescapeValue(value("Exec")));
    if (!words)
        return refuse(QStringLiteral("its Exec line is not quoted as desktop entries are (an argument that holds "
                                     "a space or a reserved character goes whole in double quotes)"));
    if (words->isEmpty())
        return refuse(QStringLiteral("it has no Exec line"));
    DesktopApplication application;
    for (const ExecWord &word : *words) {
        if (word.quoted && holdsAddressCode(word.text))
            return refuse(kQuotedAddressCode);
        application.exec << word.text;
        application.quoted << word.quoted;
    }
    application.id = QFileInfo(path).fileName();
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
    if (const auto command = expandExec(application, QString()); std::holds_alternative<QString>(command))
        return refuse(std::get<QString>(command));
    return application;
}

std::optional<DesktopApplication> defaultApplicationFor(const QString &mimeType)
{
    if (mimeType.isEmpty())
        return std::nullopt;
    QSet<QString> removed;
    QStringList added;
    for (const QString &list : mimeAppsLists()) {
        const Groups groups = readKeyFile(list, kMaxListBytes).value_or(Groups());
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
        const Groups cache = readKeyFile(dir + QStringLiteral("/mimeinfo.cache"), kMaxListBytes).value_or(Groups());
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
    auto command = expandExec(application, address);
    if (const QString *reason = std::get_if<QString>(&command)) {
        qCWarning(lcShell).noquote() << "not starting" << application.id << "-" << *reason;
        return {};
    }
    return std::get<QStringList>(std::move(command));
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
