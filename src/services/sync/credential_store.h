#pragma once

#include <QString>
#include <qcoro/qcorotask.h>

// A notebook's two secrets: the access key sent to its server and the end-to-end key text.
struct NotebookSecrets {
    QString apiKey;
    QString encryptionKey;
    bool isEmpty() const { return apiKey.isEmpty() && encryptionKey.isEmpty(); }
    bool operator==(const NotebookSecrets&) const = default;
};

// The system's credential store (Secret Service on Linux desktops, Credential Manager on
// Windows, the keychain on macOS), one entry per notebook under the service name. Every
// operation reports its outcome instead of failing; the error text never holds a secret.
class CredentialStore {
public:
    enum class Outcome {
        ok,
        notFound,     // the store answered and holds no entry for the notebook
        unavailable,  // no store answers on this system
        failed,       // the store answered with an error (locked, denied, damaged entry)
    };
    struct Result {
        Outcome outcome = Outcome::failed;
        NotebookSecrets secrets;  // read only
        QString error;            // why, for the debug log and the notebook's sync error
    };

    static constexpr int kTimeoutMs = 60'000;  // a store may wait for the user to unlock it

    explicit CredentialStore(QString service = QStringLiteral("varnel"));
    virtual ~CredentialStore();

    const QString& service() const { return service_; }

    virtual QCoro::Task<Result> read(QString notebookId) const;
    virtual QCoro::Task<Result> write(QString notebookId, NotebookSecrets secrets) const;
    // A missing entry counts as removed.
    virtual QCoro::Task<Result> remove(QString notebookId) const;

    // The entry's name of a notebook.
    static QString entryKey(const QString& notebookId) { return QStringLiteral("notebook:") + notebookId; }

private:
    QString service_;
};
