/*
 * Checks the clock's date on a single-shot timer that each check starts again, and signals when
 * the date differs.
 */
#include "livetv/day_turn.h"

#include "core/clock.h"

#include <algorithm>

namespace tarnovelle {

DayTurn::DayTurn(QObject *parent) : QObject(parent), m_date(Clock::instance().now().date())
{
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &DayTurn::look);
    schedule();
}

void DayTurn::look()
{
    const QDate today = Clock::instance().now().date();
    if (today != m_date) {
        m_date = today;
        Q_EMIT turned();
    }
    schedule();
}

void DayTurn::schedule()
{
    const QDateTime now = Clock::instance().now();
    const QDateTime midnight = now.date().addDays(1).startOfDay(Clock::instance().timeZone());
    // Just after midnight, not at it: a timer may fire a little early.
    const qint64 untilMidnight = now.msecsTo(midnight) + 5;
    // At 23:59:30 the timer runs 30,005 ms; at noon it is capped at 60,000. The lower bound keeps
    // the interval positive.
    m_timer.start(int(std::clamp<qint64>(untilMidnight, 1, lookAtLeastEveryMs)));
}

} // namespace tarnovelle
