#pragma once

// Starts a controller operation that the view does not wait for. A failure ends up in the
// debug log (controllers report their own failures in their state), never lost silently.
//
//     runDetached(day.changeDate(date), "changeDate");

#include <QDebug>
#include <exception>
#include <qcoro/qcorotask.h>

inline void runDetached(QCoro::Task<void> task, const char* what) {
    [](QCoro::Task<void> t, const char* name) -> QCoro::Task<void> {
        try {
            co_await std::move(t);
        } catch (const std::exception& e) {
            qDebug().noquote() << name << "failed:" << e.what();
        }
    }(std::move(task), what);
}
