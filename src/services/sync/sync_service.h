#pragma once

#include "services/sync/api_service.h"

#include <QList>
#include <functional>
#include <QPointer>
#include <QString>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class DatabaseService;
class EncryptionService;

// A queued change whose page could not be read: it was not sent and stays queued.
struct UnreadableChange {
    // Names this row with this content: the same row with the same content gives the same text.
    QString identity;
    QString dayKey;
    QString reason;
    bool operator==(const UnreadableChange&) const = default;
};

// A day whose queued page was merged with the server's before it was sent.
struct MergedDay {
    QString dayKey;
    DayPage queued;  // the page that was queued: what a page shown meanwhile was built on
    DayPage merged;  // what the server and the cache hold now
    bool operator==(const MergedDay&) const = default;
};

// Outcome of one upload pass.
struct SyncResult {
    bool success = true;
    std::optional<QString> error;
    bool isUnauthorized = false;
    bool isUpdateRequired = false;
    // Changes passed over because their page could not be read (also on success).
    QList<UnreadableChange> unreadable;
    // Days whose queued page was merged with the server's before it was sent, in the order
    // they were sent (also on failure, for the days sent before it). A shown page of such a day
    // is out of date: the shown page is to be replaced by `merged`; one edited since it was
    // queued (it differs from `queued`) is to become mergeDayPages(queued, shown, merged) as an
    // edit, so that an edit made on the old page is not sent over the merge.
    QList<MergedDay> merged;
};

// Sends the active notebook's queue of pending changes to its server, oldest first.
//
// The service may outlive the store it was given: it owns a share of the encryption service
// and checks after every wait that the store still exists; a pass whose store has gone stops
// there and reports it.
class SyncService {
public:
    // The line put between this computer's and the other computer's notes where both changed
    // the same lines, naming when the other computer's page was written.
    using NotesSeparator = std::function<QString(const DateTime& otherPageTime)>;

    SyncService(std::shared_ptr<const ApiService> api, DatabaseService* database,
                std::shared_ptr<const EncryptionService> encryption, QString keyText, QString dbName, bool isLocal,
                NotesSeparator notesSeparator = {});
    // The separator this service puts into merged notes (its own default when none was given).
    NotesSeparator notesSeparator() const;

    // How many times a day is written in one pass when the server keeps answering that its page
    // changed meanwhile.
    static constexpr int kMaxWriteRounds = 4;

    // One upload pass; never throws. The first failure ends the pass and leaves the failed
    // change and every later one queued.
    //
    // A queued page never overwrites a server page this computer has not seen: when the day's
    // page on the server differs from the one both last agreed on, the three are merged and the
    // merge is sent, cached and agreed on; the queued page is kept as a version with the values
    // that lost a clash. With a server that tags its pages, the write is conditional on the
    // agreed page's tag (a changed page is answered with the current one, merged and tried
    // again); otherwise the server's page is read first. A change is removed from the queue (and its plain
    // page cached) only while the queue still holds exactly what was sent, so an edit made
    // during the upload stays queued for the next pass. A change whose page cannot be read
    // is passed over (it stays queued) and named in the result.
    QCoro::Task<SyncResult> syncPendingChanges();

    const ApiService& api() const { return *api_; }
    const QString& dbName() const { return dbName_; }
    const QString& keyText() const { return keyText_; }
    bool isLocal() const { return isLocal_; }

private:
    std::shared_ptr<const ApiService> api_;
    QPointer<DatabaseService> database_;
    std::shared_ptr<const EncryptionService> encryption_;
    QString keyText_;
    QString dbName_;
    bool isLocal_;
    NotesSeparator notesSeparator_;
};
