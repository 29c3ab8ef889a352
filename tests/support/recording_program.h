#pragma once

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

namespace testsupport {

// A small program standing in for an outside application: each start writes the arguments it
// was given, one per line, to a file beside it (written whole, then renamed into place). When
// its last argument is a file, it first keeps a copy of that file and its mode (as "600"); it
// also keeps its environment.
struct RecordingProgram {
    RecordingProgram()
    {
        QFile script(path());
        if (script.open(QIODevice::WriteOnly)) {
            script.write("#!/bin/sh\n"
                         "out=\"$(dirname \"$0\")/arguments\"\n"
                         "last=\n"
                         "for a in \"$@\"; do last=\"$a\"; done\n"
                         "if [ -n \"$last\" ] && [ -f \"$last\" ]; then\n"
                         "  stat -c %a \"$last\" > \"$out.mode\"; cat \"$last\" > \"$out.file\"\n"
                         "fi\n"
                         "env > \"$out.environment\"\n"
                         "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$out.part\"\n"
                         "mv \"$out.part\" \"$out\"\n");
            script.close();
            script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
    }

    QString path() const { return dir.filePath(QStringLiteral("recording player")); }
    QString argumentsFile() const { return dir.filePath(QStringLiteral("arguments")); }
    bool started() const { return QFile::exists(argumentsFile()); }
    // The file given as the last argument, as it was when the program started, and its mode.
    QString givenFile() const { return readText(argumentsFile() + QStringLiteral(".file")); }
    QString givenFileMode() const { return readText(argumentsFile() + QStringLiteral(".mode")).trimmed(); }
    // Its environment's lines, "NAME=value".
    QStringList environment() const
    {
        return readText(argumentsFile() + QStringLiteral(".environment")).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    // The arguments of the start, once it has written them.
    QStringList waitForArguments(int timeoutMs = 10000) const
    {
        if (!QTest::qWaitFor([this] { return started(); }, timeoutMs))
            return {QStringLiteral("<not started>")};
        QFile file(argumentsFile());
        if (!file.open(QIODevice::ReadOnly))
            return {QStringLiteral("<unreadable>")};
        QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
        if (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
        return lines;
    }

    QTemporaryDir dir;

private:
    static QString readText(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
};

} // namespace testsupport
