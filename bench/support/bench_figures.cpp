/*
 * Supplies benchmark code with timing summaries and with readings of the process's CPU time and
 * memory. Run times pass through one shared filter and sort before a median or text line is made
 * from them. The memory readers parse Linux's /proc text and glibc's malloc report afresh on each
 * call, so no state is kept here between calls. A peak reading covers a single step only if the
 * peak is reset before that step and read after it.
 */
#include "support/bench_figures.h"

#include <QFile>
#include <QHash>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include <malloc.h>
#include <sys/resource.h>

namespace benchsupport {

namespace {

// Works on its own copy, so the caller's list keeps its order and its negative entries. Zero
// counts as a result.
QList<double> results(QList<double> values)
{
    values.removeIf([](double v) { return v < 0; });
    std::sort(values.begin(), values.end());
    return values;
}

} // namespace

double median(QList<double> values)
{
    values = results(std::move(values));
    // With an even count this takes the upper of the two middle values, not their mean: 4, 1, 3, 2
    // sorts to 1, 2, 3, 4 and index 2 gives 3.
    return values.isEmpty() ? -1 : values.at(values.size() / 2);
}

QString figures(QList<double> values)
{
    values = results(std::move(values));
    if (values.isEmpty())
        return QStringLiteral("no result");
    return QStringLiteral("median %1 ms, min %2 ms, max %3 ms (%4 runs)")
        .arg(values.at(values.size() / 2), 0, 'f', 1)
        .arg(values.first(), 0, 'f', 1)
        .arg(values.last(), 0, 'f', 1)
        .arg(values.size());
}

void printMachineLoad()
{
    double load[3] = {0, 0, 0};
    // If the call fails, the zeros set above are printed.
    getloadavg(load, 3);
    std::printf("%d cores, load average %.1f %.1f %.1f\n", QThread::idealThreadCount(), load[0], load[1], load[2]);
    std::fflush(stdout);
}

double processCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

qint64 steadyNs()
{
    // Dividing one duration by another gives a plain count, here of nanoseconds.
    return std::chrono::steady_clock::now().time_since_epoch() / std::chrono::nanoseconds(1);
}

QList<QPair<QString, double>> residentByMapping()
{
    QHash<QString, double> sizes;
    QFile smaps(QStringLiteral("/proc/self/smaps"));
    if (smaps.open(QIODevice::ReadOnly)) {
        QString mapping;
        for (const QByteArray &line : smaps.readAll().split('\n')) {
            // Collapsing the padding makes the field positions fixed: "Rss:     2048 kB" becomes
            // three fields with the number at index 1.
            const QList<QByteArray> fields = line.simplified().split(' ');
            // A mapping's first line: "start-end perms offset dev inode [path]".
            if (fields.size() >= 5 && fields[0].contains('-') && !fields[0].endsWith(':')) {
                const QString path = fields.size() >= 6 ? QString::fromUtf8(fields[5]) : QStringLiteral("[anon]");
                mapping = path.startsWith(u'/') ? path.section(u'/', -1) : path;
            } else if (fields.size() >= 2 && fields[0] == "Rss:") {
                // Belongs to the header line read last. A file mapped in several pieces adds up
                // under one name, and 2048 kB adds 2.0.
                sizes[mapping] += fields[1].toDouble() / 1024.0;
            }
        }
    }
    QList<QPair<QString, double>> list;
    for (auto it = sizes.cbegin(); it != sizes.cend(); ++it)
        list.append({it.key(), it.value()});
    std::sort(list.begin(), list.end(), [](const auto &a, const auto &b) { return a.second > b.second; });
    return list;
}

ResidentMemory residentMemory()
{
    ResidentMemory memory;
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : status.readAll().split('\n')) {
            const qsizetype colon = line.indexOf(':');
            if (colon < 0)
                continue;
            const QByteArray key = line.left(colon);
            const double mb = line.mid(colon + 1).trimmed().split(' ').value(0).toDouble() / 1024.0;
            if (key == "VmRSS")
                memory.totalMb = mb;
            else if (key == "VmHWM")
                memory.peakMb = mb;
            else if (key == "RssAnon")
                memory.anonymousMb = mb;
            else if (key == "RssFile")
                memory.fileMb = mb;
            else if (key == "RssShmem")
                memory.sharedMb = mb;
        }
    }
    // Every arena's totals (mallinfo2 counts the main arena only): what malloc holds from the
    // system and in large mappings, less what it keeps free.
    char *text = nullptr;
    size_t length = 0;
    // The stream must be closed before text and length are read, and the buffer is freed only
    // after QByteArray has copied it.
    if (FILE *report = open_memstream(&text, &length)) {
        malloc_info(0, report);
        std::fclose(report);
        const QByteArray info(text, qsizetype(length));
        std::free(text);
        // The report lists each arena first and the process totals at the end, so the last match
        // is the total. The 6 skips past size=" to the digits; an absent tag counts as 0.
        auto lastSize = [&info](const QByteArray &tag) {
            const qsizetype at = info.lastIndexOf(tag);
            if (at < 0)
                return 0.0;
            const qsizetype from = info.indexOf("size=\"", at) + 6;
            return info.mid(from, info.indexOf('"', from) - from).toDouble();
        };
        const double held = lastSize("<system type=\"current\"") + lastSize("<total type=\"mmap\"");
        const double free = lastSize("<total type=\"fast\"") + lastSize("<total type=\"rest\"");
        memory.mallocMb = (held - free) / 1048576.0;
    }
    return memory;
}

void resetPeakResident()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    // The write is buffered and reaches the kernel when refs closes on return. If the file can't
    // be opened, the old peak stays.
    if (refs.open(QIODevice::WriteOnly))
        refs.write("5");
}

} // namespace benchsupport
