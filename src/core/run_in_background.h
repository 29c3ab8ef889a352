#pragma once

#include <QCoroFuture>
#include <QCoroTask>
#include <QFuture>
#include <QPromise>
#include <QThreadPool>

#include <exception>
#include <memory>
#include <optional>
#include <type_traits>

namespace tarnovelle {

namespace detail {

template <typename Result>
struct BackgroundState {
    QPromise<void> done;
    std::conditional_t<std::is_void_v<Result>, bool, std::optional<Result>> result{};
    std::exception_ptr error;
};

template <typename Result>
QCoro::Task<Result> awaitBackground(std::shared_ptr<BackgroundState<Result>> state)
{
    QFuture<void> finished = state->done.future();
    co_await finished;
    if (state->error)
        std::rethrow_exception(state->error);
    if constexpr (!std::is_void_v<Result>)
        co_return std::move(*state->result);
}

} // namespace detail

// Runs `work` on a pool thread and resumes the awaiting coroutine on its own thread with the
// result, which is moved, never copied. An exception thrown by `work` is rethrown to the
// awaiter. For heavy parsing that must not block the interface thread.
//
// Deliberately not a coroutine itself: GCC 12 mishandles a lambda taken by value as a
// coroutine parameter (its captures are destroyed twice), so `work` goes to the pool here
// and only a shared pointer enters the coroutine. For the same reason callers keep the
// lambda in a named variable rather than writing it inside the co_await expression.
template <typename Work>
QCoro::Task<std::invoke_result_t<Work>> runInBackground(Work work)
{
    using Result = std::invoke_result_t<Work>;
    auto state = std::make_shared<detail::BackgroundState<Result>>();
    state->done.start();
    QThreadPool::globalInstance()->start([state, work = std::move(work)]() mutable {
        try {
            if constexpr (std::is_void_v<Result>)
                work();
            else
                state->result.emplace(work());
        } catch (...) {
            state->error = std::current_exception();
        }
        state->done.finish();
    });
    return detail::awaitBackground<Result>(std::move(state));
}

// Outside answers up to this size are read in place: they take well under a frame, and a trip
// to the pool would cost more than it saves.
inline constexpr qsizetype kReadInPlaceMaxBytes = 64 * 1024;

namespace detail {

template <typename Result>
QCoro::Task<Result> readyTask(Result result)
{
    co_return std::move(result);
}

} // namespace detail

// Runs `work`, the reading of an answer of `size` bytes, in place when the answer is small and
// on a pool thread otherwise, so that no answer up to its cap stalls the interface thread.
// `work` must then touch nothing that belongs to the interface thread.
template <typename Work>
QCoro::Task<std::invoke_result_t<Work>> readInBackgroundWhenLarge(qsizetype size, Work work)
{
    static_assert(!std::is_void_v<std::invoke_result_t<Work>>, "a reading gives a result");
    if (size <= kReadInPlaceMaxBytes)
        return detail::readyTask(work());
    return runInBackground(std::move(work));
}

} // namespace tarnovelle
