#pragma once

#include <QEventLoop>
#include <exception>
#include <optional>
#include <qcoro/qcorotask.h>
#include <type_traits>

// Runs an event loop until the task has finished and hands back its result, or rethrows its
// failure. (QCoro's own waitFor never returns when the task throws.)
template <typename T>
T waitForTask(QCoro::Task<T> task) {
    QEventLoop loop;
    bool done = false;
    std::exception_ptr failure;
    std::conditional_t<std::is_void_v<T>, bool, std::optional<T>> result{};
    auto run = [](QCoro::Task<T> t, QEventLoop& l, bool& finished, std::exception_ptr& error,
                  decltype(result)& out) -> QCoro::Task<void> {
        try {
            if constexpr (std::is_void_v<T>) {
                co_await std::move(t);
            } else {
                out = co_await std::move(t);
            }
        } catch (...) {
            error = std::current_exception();
        }
        finished = true;
        l.quit();
    };
    auto runner = run(std::move(task), loop, done, failure, result);
    if (!done) loop.exec();
    if (failure) std::rethrow_exception(failure);
    if constexpr (!std::is_void_v<T>) return std::move(*result);
}
