#pragma once

#include "views/key_receiver.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <functional>
#include <utility>

namespace tarnovelle {

// The typed text of a search field runs its search only after a pause, and only the newest
// search may show its hits: every search and every cancel counts up, and a search whose number
// is no longer the newest drops what it found, whichever search ends last.
class NewestSearch {
public:
    NewestSearch(int debounceMs, std::function<void(const QString &)> run);
    ~NewestSearch();
    NewestSearch(const NewestSearch &) = delete;
    NewestSearch &operator=(const NewestSearch &) = delete;

    // The field reported its text: the search runs after the pause (a pending wait restarts).
    void schedule(const QString &text);
    // A search starts: its number.
    quint64 begin() { return ++m_generation; }
    bool isNewest(quint64 generation) const { return generation == m_generation; }
    // No waiting search runs, and a running one drops its hits.
    void cancel();
    bool pending() const { return m_debounce.isActive(); }

private:
    QTimer m_debounce;
    QString m_pendingText;
    quint64 m_generation = 0;
    std::function<void(const QString &)> m_run;
};

// The selection of a search field over its result list: -1 is the field itself, 0 and up a
// result. The field takes the focus when its flag turns on again, so a refocus passes through
// -2 and comes back to -1 on the next turn of the event loop; a tap on the field shows the
// first result highlighted for a moment, then the field.
void refocusSearchField(QObject *owner, const std::function<void(int)> &select);
void activateSearchField(QObject *owner, int highlightMs, const std::function<void(int)> &select);

} // namespace tarnovelle
