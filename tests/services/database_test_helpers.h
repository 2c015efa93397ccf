#pragma once

// Shared by the local store's tests: waiting for tasks and futures, and a second connection
// to a store file for looking behind the service's back.

#include "services/store/sqlite_connection.h"

#include <QCoroFuture>
#include <QCoroTask>
#include <QStringList>

#include <exception>
#include <optional>
#include <type_traits>

namespace db_test {

// QCoro::waitFor never returns when the task throws, so the task is awaited by a coroutine
// that keeps the outcome. It lives only while await() blocks, so the pointers stay valid.
template <typename T>
QCoro::Task<void> keepOutcome(QCoro::Task<T> task, std::optional<T>* value, std::exception_ptr* error) {
    try {
        *value = co_await task;
    } catch (...) {
        *error = std::current_exception();
    }
}

inline QCoro::Task<void> keepOutcome(QCoro::Task<void> task, std::exception_ptr* error) {
    try {
        co_await task;
    } catch (...) {
        *error = std::current_exception();
    }
}

// Runs the event loop until the task ends; returns its value or rethrows its exception.
template <typename T>
T await(QCoro::Task<T>&& task) {
    std::exception_ptr error;
    if constexpr (std::is_void_v<T>) {
        QCoro::waitFor(keepOutcome(std::move(task), &error));
        if (error) std::rethrow_exception(error);
    } else {
        std::optional<T> value;
        QCoro::waitFor(keepOutcome(std::move(task), &value, &error));
        if (error) std::rethrow_exception(error);
        return std::move(*value);
    }
}

inline void await(QFuture<void> future) { QCoro::waitFor(qCoro(future).waitForFinished()); }

struct Raw {
    explicit Raw(const QString& path) : db(path) { db.exec("PRAGMA busy_timeout = 5000"); }
    qint64 count(const char* sql) { return db.queryInt(sql); }
    QStringList texts(const char* sql) {
        QStringList out;
        SqliteStatement stmt = db.prepare(sql);
        while (stmt.step()) out << stmt.text(0);
        return out;
    }
    void putDay(const QString& key, const QByteArray& json) {
        SqliteStatement stmt = db.prepare("INSERT OR REPLACE INTO cached_days VALUES (?1, ?2, 'x')");
        stmt.bind(1, key).bind(2, json);
        stmt.run();
    }
    SqliteConnection db;
};

}  // namespace db_test
