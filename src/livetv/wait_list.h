#pragma once

#include <QObject>
#include <QPointer>

#include <coroutine>
#include <vector>

namespace tarnovelle {

// Coroutines waiting for one kind of event of an object, resumed together when it happens.
// QCoro's signal awaiter is not used for this: a signal emitted twice before the waiter has
// resumed makes it resume a finished coroutine.
class WaitList {
public:
    explicit WaitList(QObject *context) : m_context(context) {}

    struct Awaiter {
        WaitList *list;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> handle) { list->m_handles.push_back(handle); }
        void await_resume() const noexcept {}
    };
    Awaiter wait() { return Awaiter{this}; }

    // Resumes every coroutine waiting now, from the event loop (never inside the caller).
    void resumeAll()
    {
        if (m_handles.empty() || !m_context)
            return;
        std::vector<std::coroutine_handle<>> handles;
        handles.swap(m_handles);
        QMetaObject::invokeMethod(
            m_context,
            [handles] {
                for (std::coroutine_handle<> handle : handles)
                    handle.resume();
            },
            Qt::QueuedConnection);
    }

    // Resumes them here and now: for an owner that goes away, whose waiters must see it end
    // while its members still exist.
    void resumeNow()
    {
        std::vector<std::coroutine_handle<>> handles;
        handles.swap(m_handles);
        for (std::coroutine_handle<> handle : handles)
            handle.resume();
    }

    bool empty() const { return m_handles.empty(); }

private:
    QPointer<QObject> m_context;
    std::vector<std::coroutine_handle<>> m_handles;
};

} // namespace tarnovelle
