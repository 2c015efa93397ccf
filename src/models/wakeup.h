#pragma once

#include <QFuture>
#include <QPromise>
#include <memory>
#include <QObject>
#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>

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

// Resumes once `sender` emits `signal` or is destroyed, whichever comes first: a waiter is
// never left behind by an object that goes away without its signal.
template <typename Sender, typename Signal>
QCoro::Task<void> signalOrGone(Sender* sender, Signal signal) {
    QObject listener;
    Wakeup relay;
    if (!sender) co_return;
    // A slot without arguments: a signal's private marker is never bound.
    QObject::connect(sender, signal, &listener, [relay] { relay.wake(); });
    QObject::connect(sender, &QObject::destroyed, &listener, [relay] { relay.wake(); });
    QFuture<void> woken = relay.future();
    co_await woken;
}
