#pragma once

#include <QObject>
#include <functional>
#include <memory>
#include <qcoro/qcorotask.h>

class SyncClients;
struct SyncResult;

// The upload passes of the active notebook's queue. Passes never overlap: a pass asked for
// while one runs is answered by one follow-up pass, which starts after it and sees every
// change queued up to then. While held, no pass sends anything and the queue stays as it is.
class UploadPasses : public QObject {
    Q_OBJECT

public:
    // `finished` hears the outcome of every pass, before its waiters do.
    UploadPasses(SyncClients& clients, std::function<void(const SyncResult&)> finished, QObject* parent = nullptr);
    ~UploadPasses() override;

    // Sends the queue, or waits for the follow-up of the running pass; its outcome.
    QCoro::Task<SyncResult> run();
    // Finishes once a pass that was running has ended. Each hold is released once.
    QCoro::Task<void> hold();
    void release();

    bool isRunning() const { return running_; }
    // No follow-up pass starts any more, and waits end with the running pass.
    void stop() { stopped_ = true; }

Q_SIGNALS:
    void passFinished();

private:
    SyncClients& clients_;
    std::function<void(const SyncResult&)> finished_;
    bool stopped_ = false;
    bool running_ = false;
    int holds_ = 0;
    bool followUpRequested_ = false;
    quint64 started_ = 0;
    quint64 finishedCount_ = 0;
    std::shared_ptr<SyncResult> last_;
};
