#pragma once

#include <QFuture>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>

#include <exception>
#include <optional>
#include <type_traits>
#include <utility>

// The one way work leaves the UI thread: runs `job` on a thread of `pool` (Qt's global pool
// when none is given) and hands its result to the awaiting coroutine. An exception thrown by
// the job reaches the awaiter unchanged, the same type with the same text (Qt's own future
// would wrap it in a QUnhandledException whose text is only "std::exception").
template <typename Job>
auto runOffThread(Job job, QThreadPool* pool = nullptr) -> QCoro::Task<std::invoke_result_t<Job&>> {
    using R = std::invoke_result_t<Job&>;
    using Value = std::conditional_t<std::is_void_v<R>, bool, R>;
    struct Outcome {
        std::optional<Value> value;
        std::exception_ptr error;
    };
    QFuture<Outcome> future =
        QtConcurrent::run(pool ? pool : QThreadPool::globalInstance(), [job = std::move(job)]() mutable {
            Outcome outcome;
            try {
                if constexpr (std::is_void_v<R>) {
                    job();
                    outcome.value = true;
                } else {
                    outcome.value.emplace(job());
                }
            } catch (...) {
                outcome.error = std::current_exception();
            }
            return outcome;
        });
    Outcome outcome = co_await future;
    if (outcome.error) std::rethrow_exception(outcome.error);
    if constexpr (!std::is_void_v<R>) co_return std::move(*outcome.value);
}
