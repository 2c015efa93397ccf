/*
 * Keeps credentials in a map and makes read, write and remove pass one gate, untilReleased, before
 * they touch it. release opens the gate for good and wakes the waiting coroutines through the
 * released signal.
 */
#include "held_credential_store.h"

#include <QPointer>
#include <qcoro/qcorosignal.h>

HeldCredentialStore::HeldCredentialStore(QMap<QString, NotebookSecrets> entries, bool held)
    : CredentialStore(QStringLiteral("varnel-test")), held_(held), entries_(std::move(entries)) {}

void HeldCredentialStore::release() {
    // Cleared before the signal, so an operation started by a woken coroutine passes straight
    // through instead of waiting for another signal.
    held_ = false;
    Q_EMIT released();
}

QCoro::Task<void> HeldCredentialStore::untilReleased() const {
    if (!held_) co_return;
    ++waiting_;
    auto* self = const_cast<HeldCredentialStore*>(this);
    auto opened = qCoro(self, &HeldCredentialStore::released);
    co_await std::move(opened);
    --waiting_;
}

// The id is recorded before the wait, so a test can see a read that is still held.
QCoro::Task<CredentialStore::Result> HeldCredentialStore::read(QString notebookId) const {
    reads_.append(notebookId);
    co_await untilReleased();
    const auto found = entries_.constFind(notebookId);
    if (found == entries_.constEnd()) co_return Result{.outcome = Outcome::notFound};
    co_return Result{.outcome = Outcome::ok, .secrets = *found};
}

QCoro::Task<CredentialStore::Result> HeldCredentialStore::write(QString notebookId, NotebookSecrets secrets) const {
    co_await untilReleased();
    entries_.insert(notebookId, secrets);
    co_return Result{.outcome = Outcome::ok};
}

QCoro::Task<CredentialStore::Result> HeldCredentialStore::remove(QString notebookId) const {
    co_await untilReleased();
    entries_.remove(notebookId);
    co_return Result{.outcome = Outcome::ok};
}
