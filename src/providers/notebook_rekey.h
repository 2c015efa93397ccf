#pragma once

#include "models/notebook_profile.h"

#include <QObject>
#include <QString>
#include <qcoro/qcorotask.h>

class DatabaseService;
class DayNotifier;
class SettingsNotifier;
class SyncClients;

// Where a change of a notebook's encryption key stands.
struct RekeyState {
    enum class Phase {
        idle,
        downloading,  // the server's pages are read and decrypted with the old key
        queueing,     // every day is queued to be sent again
        uploading,    // the new key is saved; the queue is being sent under it
        done,
        failed,
    };
    Phase phase = Phase::idle;
    QString notebookId;
    // Queued changes of the notebook when its new key was saved, and how many of them have
    // been sent since.
    int total = 0;
    int sent = 0;
    // The new key is in the notebook's record: whatever is left in the queue is sent under it
    // by every later sync, after a failure or at the next start.
    bool keySaved = false;
    QString error;  // why it failed (phase failed)
    bool operator==(const RekeyState&) const = default;
};

// Moves a server notebook to a new encryption key: every day of the notebook (the server's
// pages, decrypted with the old key, and every cached and queued day) is queued in one
// transaction, the new key is saved, and the queue is sent under the new key through the
// ordinary upload passes. Until the key is saved nothing is sent; from then on the queue
// itself is the rest of the work, so it resumes after a failure (resume()) or a restart.
// Other computers of the notebook see the pages as protected until they enter the new key.
class NotebookRekey : public QObject {
    Q_OBJECT

public:
    enum class Refusal { none, notServerNotebook, invalidKey, sameAsAccessKey, keysUnreadable, busy };

    // The day controller's uploads are held while the days are queued, and its syncs send them.
    NotebookRekey(SettingsNotifier& settings, DatabaseService& database, SyncClients& clients, DayNotifier& day,
                  QObject* parent = nullptr);
    ~NotebookRekey() override;

    const RekeyState& state() const { return state_; }
    bool isRunning() const;

    // Whether that notebook can take that key now.
    Refusal check(const NotebookProfile& notebook, const QString& newKey) const;

    // Switches to the notebook when it is not the active one, then runs the change. Refused
    // changes end at once in the failed phase. Never throws.
    QCoro::Task<void> run(QString notebookId, QString newKey);
    // Sends what is still queued after the key was saved. Never throws.
    QCoro::Task<void> resume();

Q_SIGNALS:
    void stateChanged();

private:
    void assign(RekeyState next);
    void fail(const QString& error);
    QCoro::Task<void> upload();

    SettingsNotifier& settings_;
    DatabaseService& database_;
    SyncClients& clients_;
    DayNotifier& day_;
    RekeyState state_;
    bool holding_ = false;  // the day controller's uploads are held by this change
};
