#pragma once

#include "services/sync/credential_store.h"

#include <QMap>
#include <QObject>
#include <QStringList>

// A credential store in memory that answers only when let: while held, every operation waits
// as the desktop's store does while its unlock prompt is open. Counts what it was asked.
class HeldCredentialStore : public QObject, public CredentialStore {
    Q_OBJECT

public:
    explicit HeldCredentialStore(QMap<QString, NotebookSecrets> entries = {}, bool held = true);

    // Lets every waiting and later operation answer.
    void release();
    bool isHeld() const { return held_; }
    QMap<QString, NotebookSecrets> entries() const { return entries_; }
    int waiting() const { return waiting_; }
    // The notebooks whose entries were read, in order.
    QStringList reads() const { return reads_; }

    QCoro::Task<Result> read(QString notebookId) const override;
    QCoro::Task<Result> write(QString notebookId, NotebookSecrets secrets) const override;
    QCoro::Task<Result> remove(QString notebookId) const override;

Q_SIGNALS:
    void released();

private:
    QCoro::Task<void> untilReleased() const;

    bool held_;
    mutable int waiting_ = 0;
    mutable QMap<QString, NotebookSecrets> entries_;
    mutable QStringList reads_;
};
