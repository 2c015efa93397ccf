/*
 * Holds back credential operations until a gate opens, then passes them on to the wrapped store.
 * The gate opens once, either through open() or when its timer runs out, so operations are delayed
 * but not blocked for good if open() is never called. Read, write and remove share this gate, and
 * once it is open they go through without waiting.
 */
#include "main/first_frame_credential_store.h"

#include <qcoro/qcorosignal.h>
#include <QObject>
#include <QTimer>

#include <chrono>

// Opens once, by open() or by its timer.
class FirstFrameCredentialStore::Gate : public QObject {
    Q_OBJECT

public:
    explicit Gate(int latestMs) : latestMs_(latestMs) {
        latest_.setSingleShot(true);
        connect(&latest_, &QTimer::timeout, this, &Gate::open);
        // The time runs from construction, not from the first operation. Like any QTimer, it needs
        // an event loop in this thread to fire.
        latest_.start(latestMs);
    }
    int latestMs() const { return latestMs_; }
    bool isOpen() const { return open_; }
    void open() {
        if (open_) return;
        // Set before the signal is emitted, so code resumed by it already sees the gate as open; a
        // second call returns above without another signal.
        open_ = true;
        latest_.stop();
        Q_EMIT opened();
    }

Q_SIGNALS:
    void opened();

private:
    QTimer latest_;
    int latestMs_;
    bool open_ = false;
};

namespace {

// Completes when the gate is open; the gate is kept alive meanwhile.
QCoro::Task<void> untilOpen(std::shared_ptr<FirstFrameCredentialStore::Gate> gate) {
    if (gate->isOpen()) co_return;
    // The gate's own timer opens it; the wait's limit only guards against a signal missed.
    auto opened = qCoro(gate.get(), &FirstFrameCredentialStore::Gate::opened,
                        std::chrono::milliseconds(gate->latestMs() + 1000));
    // With latestMs 3000 the timer fires 3000 ms after construction, while this wait lasts up to
    // 4000 ms from its own start, so the timer comes first. The result is not looked at: a timeout
    // lets the operation proceed too.
    co_await std::move(opened);
}

}  // namespace

// The base class is initialised first, so store->service() is read before store is moved into
// store_. The store must not be null.
FirstFrameCredentialStore::FirstFrameCredentialStore(std::shared_ptr<const CredentialStore> store, int latestMs)
    : CredentialStore(store->service()), store_(std::move(store)), gate_(std::make_shared<Gate>(latestMs)) {}

FirstFrameCredentialStore::~FirstFrameCredentialStore() = default;

void FirstFrameCredentialStore::open() { gate_->open(); }

QCoro::Task<CredentialStore::Result> FirstFrameCredentialStore::read(QString notebookId) const {
    // The store lives until the operation ends.
    const auto self = shared_from_this();
    // shared_from_this() above requires that this object is owned by a shared_ptr.
    auto waiting = untilOpen(gate_);
    co_await std::move(waiting);
    auto asking = self->store_->read(std::move(notebookId));
    co_return co_await std::move(asking);
}

// The arguments are taken by value, so they live in the coroutine while it waits and are moved on
// only once the gate is open.
QCoro::Task<CredentialStore::Result> FirstFrameCredentialStore::write(QString notebookId, NotebookSecrets secrets) const {
    const auto self = shared_from_this();
    auto waiting = untilOpen(gate_);
    co_await std::move(waiting);
    auto asking = self->store_->write(std::move(notebookId), std::move(secrets));
    co_return co_await std::move(asking);
}

QCoro::Task<CredentialStore::Result> FirstFrameCredentialStore::remove(QString notebookId) const {
    const auto self = shared_from_this();
    auto waiting = untilOpen(gate_);
    co_await std::move(waiting);
    auto asking = self->store_->remove(std::move(notebookId));
    co_return co_await std::move(asking);
}

#include "first_frame_credential_store.moc"
