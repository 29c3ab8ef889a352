#pragma once

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

namespace testsupport {

// A small program standing in for an outside application: each start writes the arguments it
// was given, one per line, to a file beside it (written whole, then renamed into place).
struct RecordingProgram {
    RecordingProgram()
    {
        QFile script(path());
        if (script.open(QIODevice::WriteOnly)) {
            script.write("#!/bin/sh\n"
                         "out=\"$(dirname \"$0\")/arguments\"\n"
                         "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$out.part\"\n"
                         "mv \"$out.part\" \"$out\"\n");
            script.close();
            script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
    }

    QString path() const { return dir.filePath(QStringLiteral("recording player")); }
    QString argumentsFile() const { return dir.filePath(QStringLiteral("arguments")); }
    bool started() const { return QFile::exists(argumentsFile()); }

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
};

} // namespace testsupport
