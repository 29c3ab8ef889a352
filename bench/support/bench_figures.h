#pragma once

#include <QList>
#include <QPair>
#include <QString>

namespace benchsupport {

// The median of the values that are not negative (a negative value is a run without result);
// -1 when none is left.
double median(QList<double> values);
// "median M ms, min A ms, max B ms (N runs)" of the values that are not negative.
QString figures(QList<double> values);
// Prints the machine's core count and load average, which the figures depend on.
void printMachineLoad();
// CPU seconds of all threads of the process: on a loaded machine, the work a step does apart
// from the time it waits for a core.
double processCpuSeconds();
// The steady clock in nanoseconds, the clock the video view stamps its frames with.
qint64 steadyNs();
inline double msSince(qint64 startNs, qint64 endNs) { return (endNs - startNs) / 1e6; }

// The process's resident memory in MB, from /proc/self/status, and what it is made of.
struct ResidentMemory {
    double totalMb = 0;       // VmRSS
    double peakMb = 0;        // VmHWM: the peak since the start or the last resetPeakResident
    double anonymousMb = 0;   // RssAnon: the heap, thread stacks, the GL driver's buffers
    double fileMb = 0;        // RssFile: the program's and its libraries' code and data read from disk
    double sharedMb = 0;      // RssShmem: shared memory (the X server's images among them)
    double mallocMb = 0;      // what malloc has handed out and not taken back, every arena
};
ResidentMemory residentMemory();
// The resident memory of each mapped file (its name without the folder) and of the anonymous
// mappings ("[anon]", "[heap]", thread stacks), largest first, from /proc/self/smaps.
QList<QPair<QString, double>> residentByMapping();
// Starts a new peak: VmHWM is set back to the present resident size.
void resetPeakResident();

} // namespace benchsupport
