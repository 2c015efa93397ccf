#include "providers/upload_passes.h"

#include "providers/sync_clients.h"
#include "services/sync/sync_service.h"

#include <QPointer>
#include <qcoro/qcorosignal.h>

UploadPasses::UploadPasses(SyncClients& clients, std::function<void(const SyncResult&)> finished, QObject* parent)
    : QObject(parent), clients_(clients), finished_(std::move(finished)) {}

UploadPasses::~UploadPasses() = default;

QCoro::Task<SyncResult> UploadPasses::run() {
    QPointer self(this);
    if (running_) {
        // Wait for the follow-up pass, which starts after the running one and sees every
        // change queued up to now.
        followUpRequested_ = true;
        const quint64 target = started_ + 1;
        // Stopped passes start no follow-up: the wait ends with the running one.
        while (self && !stopped_ && finishedCount_ < target) {
            auto finished = qCoro(this, &UploadPasses::passFinished);
            co_await finished;
        }
        co_return self && last_ ? *last_ : SyncResult{};
    }
    // Held uploads: nothing is sent and the queue stays as it is.
    if (holds_ > 0) co_return SyncResult{};
    running_ = true;
    SyncResult result;
    do {
        followUpRequested_ = false;
        ++started_;
        if (holds_ > 0) {
            result = SyncResult{};  // held meanwhile: a follow-up sends nothing
        } else {
            const auto sync = clients_.sync();
            result = co_await sync->syncPendingChanges();
            if (!self) co_return result;
        }
        finishedCount_ = started_;
        last_ = std::make_shared<SyncResult>(result);
        if (finished_) finished_(result);
        Q_EMIT passFinished();
    } while (followUpRequested_ && !stopped_);
    running_ = false;
    co_return result;
}

QCoro::Task<void> UploadPasses::hold() {
    QPointer self(this);
    ++holds_;
    // Woken by the end of the pass, or by the time-out to see whether the passes stopped.
    while (self && !stopped_ && running_) {
        auto finished = qCoro(this, &UploadPasses::passFinished, std::chrono::milliseconds(250));
        co_await std::move(finished);
    }
}

void UploadPasses::release() {
    if (holds_ > 0) --holds_;
}
