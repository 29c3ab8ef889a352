#pragma once

#include <QDateTime>
#include <QTimeZone>

namespace tarnovelle {

// The source of "now" for everything that depends on time: wall time, the local time zone,
// and a monotonic millisecond count for key timing. Tests install a FakeClock.
class Clock {
public:
    virtual ~Clock() = default;

    virtual QDateTime now() const;          // wall time, in the clock's time zone
    virtual QTimeZone timeZone() const;     // the viewer's local zone
    virtual qint64 monotonicMs() const;     // never goes back; for intervals only
    // Wall time in milliseconds since the epoch: now() without the time-zone conversions, for
    // callers that read the clock once per row of a long list.
    virtual qint64 nowMs() const;

    qint64 nowSecs() const { return now().toSecsSinceEpoch(); }

    // The process-wide clock; a system clock unless replaced. The caller keeps ownership of
    // an installed clock and must uninstall it (nullptr) before destroying it.
    static const Clock &instance();
    static void install(const Clock *clock);
};

} // namespace tarnovelle
