/*
 * Keeps the two secrets of a notebook in the system's credential store through QtKeychain jobs.
 * Each operation sets up a job, lets run() start it and wait, and has resultOf() turn the job's
 * end into a Result. read() and write() share one format, a JSON object with both secrets under
 * one entry, so a change to one needs the same change in the other.
 */
#include "services/sync/credential_store.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <qcoro/qcorosignal.h>
#include <qt6keychain/keychain.h>

#include <chrono>
#include <memory>

namespace {

// Errors without a case of their own, such as a denied access, count as failed, so only a definite
// EntryNotFound is reported as a missing entry.
CredentialStore::Outcome outcomeOf(QKeychain::Error error) {
    switch (error) {
        case QKeychain::NoError: return CredentialStore::Outcome::ok;
        case QKeychain::EntryNotFound: return CredentialStore::Outcome::notFound;
        case QKeychain::NoBackendAvailable:
        case QKeychain::NotImplemented: return CredentialStore::Outcome::unavailable;
        default: return CredentialStore::Outcome::failed;
    }
}

// Starts the job and waits for its end; false when the store gave no answer in time.
QCoro::Task<bool> run(QKeychain::Job* job) {
    // Becomes null if the job is destroyed during the wait, which then counts as no answer.
    QPointer<QKeychain::Job> guard(job);
    job->start();
    auto finished = qCoro(job, &QKeychain::Job::finished, std::chrono::milliseconds(CredentialStore::kTimeoutMs));
    // Holds no value when the time limit passed before the finished signal.
    const auto answer = co_await std::move(finished);
    co_return guard && answer.has_value();
}

CredentialStore::Result resultOf(QKeychain::Job& job, bool answered) {
    CredentialStore::Result result;
    // The job's error code means something only once it has finished, so it is not looked at for a
    // job that gave no answer.
    if (!answered) {
        result.outcome = CredentialStore::Outcome::failed;
        result.error = QStringLiteral("the credential store did not answer");
        return result;
    }
    result.outcome = outcomeOf(job.error());
    if (result.outcome != CredentialStore::Outcome::ok) result.error = job.errorString();
    return result;
}

}  // namespace

CredentialStore::CredentialStore(QString service) : service_(std::move(service)) {}

CredentialStore::~CredentialStore() = default;

QCoro::Task<CredentialStore::Result> CredentialStore::read(QString notebookId) const {
    auto job = std::make_unique<QKeychain::ReadPasswordJob>(service_);
    // The job would otherwise delete itself after finishing, while the unique_ptr still owns it
    // and its error and data are still to be read.
    job->setAutoDelete(false);
    // Without a credential store the job must fail instead of falling back to QtKeychain's plain
    // settings storage.
    job->setInsecureFallback(false);
    job->setKey(entryKey(notebookId));
    const bool answered = co_await run(job.get());
    Result result = resultOf(*job, answered);
    if (result.outcome != Outcome::ok) co_return result;

    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(job->binaryData(), &parseError);
    const QJsonObject object = doc.object();
    // Both members must be present as strings, but either may be empty:
    // {"apiKey":"","encryptionKey":"k"} is accepted, while a missing member makes the entry
    // damaged. The secrets are filled in only after this check.
    if (parseError.error != QJsonParseError::NoError || !doc.isObject() || !object.value(u"apiKey").isString() ||
        !object.value(u"encryptionKey").isString()) {
        result.outcome = Outcome::failed;
        result.error = QStringLiteral("the stored entry is damaged");
        co_return result;
    }
    result.secrets.apiKey = object.value(u"apiKey").toString();
    result.secrets.encryptionKey = object.value(u"encryptionKey").toString();
    co_return result;
}

QCoro::Task<CredentialStore::Result> CredentialStore::write(QString notebookId, NotebookSecrets secrets) const {
    auto job = std::make_unique<QKeychain::WritePasswordJob>(service_);
    job->setAutoDelete(false);
    job->setInsecureFallback(false);
    job->setKey(entryKey(notebookId));
    // Both members are written even when one secret is empty, because read() rejects an entry that
    // lacks either.
    const QJsonObject object{{QStringLiteral("apiKey"), secrets.apiKey},
                             {QStringLiteral("encryptionKey"), secrets.encryptionKey}};
    job->setBinaryData(QJsonDocument(object).toJson(QJsonDocument::Compact));
    const bool answered = co_await run(job.get());
    co_return resultOf(*job, answered);
}

QCoro::Task<CredentialStore::Result> CredentialStore::remove(QString notebookId) const {
    auto job = std::make_unique<QKeychain::DeletePasswordJob>(service_);
    job->setAutoDelete(false);
    job->setInsecureFallback(false);
    job->setKey(entryKey(notebookId));
    const bool answered = co_await run(job.get());
    Result result = resultOf(*job, answered);
    // A fresh Result also drops the job's "not found" error text, so the caller sees a plain
    // success.
    if (result.outcome == Outcome::notFound) result = Result{.outcome = Outcome::ok};
    co_return result;
}
