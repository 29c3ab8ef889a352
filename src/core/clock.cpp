#include "core/clock.h"

#include <QElapsedTimer>

namespace tarnovelle {

namespace {
const Clock *installed = nullptr;
}

QDateTime Clock::now() const
{
    return QDateTime::currentDateTime().toTimeZone(timeZone());
}

qint64 Clock::nowMs() const
{
    return QDateTime::currentMSecsSinceEpoch();
}

QTimeZone Clock::timeZone() const
{
    // Looked up once: asking the system each time costs file-system calls on every date-time
    // conversion, which adds up over a programme guide of a million entries.
    static const QTimeZone zone = QTimeZone::systemTimeZone();
    return zone;
}

qint64 Clock::monotonicMs() const
{
    static QElapsedTimer timer = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return timer.elapsed();
}

const Clock &Clock::instance()
{
    static const Clock system;
    return installed ? *installed : system;
}

void Clock::install(const Clock *clock)
{
    installed = clock;
}

} // namespace tarnovelle
