/*
 * Delays a typed search until the text has rested, and moves a search field's selection in timed
 * steps. The generation number, not the timer, is what makes a search already running drop its
 * hits.
 */
#include "views/search_field.h"

namespace tarnovelle {

NewestSearch::NewestSearch(int debounceMs, std::function<void(const QString &)> run) : m_run(std::move(run))
{
    m_debounce.setSingleShot(true);
    m_debounce.setInterval(debounceMs);
    QObject::connect(&m_debounce, &QTimer::timeout, &m_debounce, [this] {
        if (m_run)
            m_run(m_pendingText);
    });
}

NewestSearch::~NewestSearch()
{
    // A search still waiting for the store finds a newer number and shows nothing.
    cancel();
}

void NewestSearch::schedule(const QString &text)
{
    m_pendingText = text;
    // Starting an active timer restarts it: with a 300 ms pause, texts at 0 and 200 ms give one
    // run, at 500 ms.
    m_debounce.start();
}

void NewestSearch::cancel()
{
    ++m_generation;
    m_debounce.stop();
}

void refocusSearchField(QObject *owner, const std::function<void(int)> &select)
{
    select(-2);
    // With the owner as context, the call is dropped if the owner is destroyed first.
    QTimer::singleShot(0, owner, [select] { select(-1); });
}

void activateSearchField(QObject *owner, int highlightMs, const std::function<void(int)> &select)
{
    select(0);
    QTimer::singleShot(highlightMs, owner, [select] { select(-1); });
}

} // namespace tarnovelle
