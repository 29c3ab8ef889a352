/*
 * Keeps a wall-clock instant, a zone and a monotonic count that change only when a test says so.
 * advanceMs moves the instant and the count together, while setNow moves the instant alone, like a
 * system clock that is reset.
 */
#pragma once

#include "core/clock.h"

namespace testsupport {

// A clock that stands still until told to move. Installs itself as the process-wide clock
// for its lifetime.
class FakeClock : public tarnovelle::Clock {
public:
    explicit FakeClock(QDateTime now = QDateTime(QDate(2026, 3, 10), QTime(12, 0), QTimeZone::utc()),
                       QTimeZone zone = QTimeZone::utc())
        : m_now(std::move(now)), m_zone(std::move(zone))
    {
        tarnovelle::Clock::install(this);
    }
    // The clock installed before is not remembered, so the end of a nested FakeClock does not put
    // the outer one back.
    ~FakeClock() override { tarnovelle::Clock::install(nullptr); }
    FakeClock(const FakeClock &) = delete;
    FakeClock &operator=(const FakeClock &) = delete;

    QDateTime now() const override { return m_now.toTimeZone(m_zone); }
    QTimeZone timeZone() const override { return m_zone; }
    qint64 monotonicMs() const override { return m_monotonic; }
    qint64 nowMs() const override { return m_now.toMSecsSinceEpoch(); }

    void setNow(const QDateTime &now) { m_now = now; }
    void setTimeZone(const QTimeZone &zone) { m_zone = zone; }
    void advanceMs(qint64 ms)
    {
        m_monotonic += ms;
        m_now = m_now.addMSecs(ms);
    }

private:
    QDateTime m_now;
    QTimeZone m_zone;
    qint64 m_monotonic = 1000;
};

} // namespace testsupport
