/*
 * Starts tasks without waiting, logs a std::exception they throw and counts them.
 */
#include "providers/detached_tasks.h"

#include <QDebug>
#include <exception>

namespace {
QCoro::Task<void> runCounted(QCoro::Task<void> task, const char* what, std::shared_ptr<int> running) {
    try {
        co_await std::move(task);
    } catch (const std::exception& e) {
        qDebug().noquote() << what << "failed:" << e.what();
    }
    --*running;
}
}  // namespace

void DetachedTasks::run(QCoro::Task<void> task, const char* what) {
    // Raised first: a task that never suspends lowers it before runCounted returns.
    ++*running_;
    runCounted(std::move(task), what, running_);
}
