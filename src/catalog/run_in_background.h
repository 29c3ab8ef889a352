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

// Runs `work` on a pool thread and resumes the awaiting coroutine on its own thread with the
// result, which is moved, never copied. An exception thrown by `work` is rethrown to the
// awaiter. For heavy parsing that must not block the interface thread.
template <typename Work>
auto runInBackground(Work work) -> QCoro::Task<std::invoke_result_t<Work>>
{
    using Result = std::invoke_result_t<Work>;
    struct Shared {
        QPromise<void> done;
        std::conditional_t<std::is_void_v<Result>, bool, std::optional<Result>> result{};
        std::exception_ptr error;
    };
    auto shared = std::make_shared<Shared>();
    QFuture<void> finished = shared->done.future();
    shared->done.start();
    QThreadPool::globalInstance()->start([shared, work = std::move(work)]() mutable {
        try {
            if constexpr (std::is_void_v<Result>)
                work();
            else
                shared->result.emplace(work());
        } catch (...) {
            shared->error = std::current_exception();
        }
        shared->done.finish();
    });
    co_await finished;
    if (shared->error)
        std::rethrow_exception(shared->error);
    if constexpr (!std::is_void_v<Result>)
        co_return std::move(*shared->result);
}

} // namespace tarnovelle
