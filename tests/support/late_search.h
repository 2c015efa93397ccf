#pragma once

// Searches the store answers late, for tests of what the screens show meanwhile.

#include "models/search_hit.h"
#include "models/wakeup.h"
#include "services/store/database_service.h"

#include <QTimer>
#include <qcoro/qcorotimer.h>
#include <qcoro/qcorotask.h>

// Waits ms, then runs the real query.
inline QCoro::Task<SearchBatch> slowSearch(DatabaseService* database, int ms, QString needle,
                                           std::optional<CategoryType> category, std::optional<QString> from,
                                           std::optional<QString> to, int limit = 0,
                                           std::optional<QByteArray> before = std::nullopt) {
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(ms);
    co_await timer;
    auto query = database->searchHits(needle, category, from, to, limit, before);
    co_return co_await std::move(query);
}

// Runs the real query only once the test wakes `release`.
inline QCoro::Task<SearchBatch> heldSearch(Wakeup release, DatabaseService* database, QString needle,
                                           std::optional<CategoryType> category, std::optional<QString> from,
                                           std::optional<QString> to, int limit, std::optional<QByteArray> before) {
    QFuture<void> released = release.future();
    co_await released;
    auto query = database->searchHits(needle, category, from, to, limit, before);
    co_return co_await std::move(query);
}

// Runs `search` and sets `*answered` once it has its results, just before they go back to the
// caller (who takes them before control returns to the event loop).
inline QCoro::Task<SearchBatch> answeredSearch(bool* answered, QCoro::Task<SearchBatch> search) {
    SearchBatch batch = co_await std::move(search);
    *answered = true;
    co_return batch;
}
