#pragma once

#include <QDebug>
#include <exception>
#include <qcoro/qcorotask.h>

// Starts an operation that nobody waits for (a view's call into its controller): the task
// runs on by itself, and its failure, which would otherwise vanish, goes to the debug log.
inline void startDetached(QCoro::Task<void> task, const char* what) {
    [](QCoro::Task<void> t, const char* name) -> QCoro::Task<void> {
        try {
            co_await std::move(t);
        } catch (const std::exception& e) {
            qDebug().noquote() << name << "failed:" << e.what();
        }
    }(std::move(task), what);
}
