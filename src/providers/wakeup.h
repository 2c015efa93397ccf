#pragma once

#include <QFuture>
#include <QPromise>
#include <memory>
#include <qcoro/qcorofuture.h>

// A wake-up a waiter owns: whoever holds a copy of it may wake it (once; later calls do
// nothing), and the waiter is resumed from the event loop, never inside the waker's signal.
// Waking needs nothing but the copy, so a waker that outlives the waiter, or a waiter that
// outlives the waker, is harmless.
class Wakeup {
public:
    Wakeup() : state_(std::make_shared<State>()) { state_->promise.start(); }

    void wake() const {
        if (state_->woken) return;
        state_->woken = true;
        state_->promise.finish();
    }
    bool isWoken() const { return state_->woken; }
    // Awaited as `auto woken = wakeup.future(); co_await woken;` (finished at once when woken
    // before).
    QFuture<void> future() const { return state_->promise.future(); }

private:
    struct State {
        QPromise<void> promise;
        bool woken = false;
    };
    std::shared_ptr<State> state_;
};
