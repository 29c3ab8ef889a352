#include "support/bench_figures.h"

#include <QThread>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include <sys/resource.h>

namespace benchsupport {

namespace {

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
    return std::chrono::steady_clock::now().time_since_epoch() / std::chrono::nanoseconds(1);
}

} // namespace benchsupport
