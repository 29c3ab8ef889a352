#pragma once

#include <QDate>
#include <QObject>
#include <QTimer>

namespace tarnovelle {

// Announces each new local day of the clock: at midnight, and whenever it finds that the date
// has changed by other means (the clock set, the machine woken from sleep). It looks at
// midnight and at least once a minute, so a date changed behind its back is seen within one.
class DayTurn : public QObject {
    Q_OBJECT

public:
    static constexpr int lookAtLeastEveryMs = 60 * 1000;

    explicit DayTurn(QObject *parent = nullptr);

    // The local date last seen.
    QDate date() const { return m_date; }

Q_SIGNALS:
    void turned();

private:
    void look();
    void schedule();

    QTimer m_timer;
    QDate m_date;
};

} // namespace tarnovelle
