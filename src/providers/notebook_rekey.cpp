/*
 * Changes a server notebook's encryption key by downloading and decrypting its pages, queueing
 * every day and sending the queue again under the new key. run holds the day controller's uploads
 * from before the download until the key is saved, then hands over to upload, which resume can
 * also enter after a failure. Progress lives in one RekeyState, replaced as a whole through
 * assign, so listeners get one signal per real change. The order of queueing, saving the key and
 * releasing the uploads must stay as it is.
 */
#include "providers/notebook_rekey.h"

#include "models/notebook_draft.h"
#include "providers/day_notifier.h"
#include "providers/settings_notifier.h"
#include "providers/sync_clients.h"
#include "services/store/database_service.h"
#include "services/sync/api_service.h"
#include "services/sync/encryption_service.h"
#include "services/tasks/off_thread.h"

#include <QPointer>

namespace {

// Gives a copy, so the caller's profile stays as it was while the settings change during later
// waits.
std::optional<NotebookProfile> notebookOf(const SettingsState& settings, const QString& id) {
    for (const NotebookProfile& p : settings.profiles) {
        if (p.id == id) return p;
    }
    return std::nullopt;
}

}  // namespace

NotebookRekey::NotebookRekey(SettingsNotifier& settings, DatabaseService& database, SyncClients& clients,
                             DayNotifier& day, QObject* parent)
    : QObject(parent), settings_(settings), database_(database), clients_(clients), day_(day) {}

NotebookRekey::~NotebookRekey() {
    // Covers a change cut off in the middle: a coroutine that finds the object gone just returns,
    // so the hold has to be given back here.
    if (holding_) day_.releaseUploads();
}

bool NotebookRekey::isRunning() const {
    using P = RekeyState::Phase;
    return state_.phase == P::downloading || state_.phase == P::queueing || state_.phase == P::uploading;
}

NotebookRekey::Refusal NotebookRekey::check(const NotebookProfile& notebook, const QString& newKey) const {
    // Tested first, because run treats busy differently from the other refusals.
    if (isRunning()) return Refusal::busy;
    if (notebook.isLocal || notebook.serverUrl.isEmpty()) return Refusal::notServerNotebook;
    if (settings_.state().unreadableKeys.contains(notebook.id)) return Refusal::keysUnreadable;
    if (NotebookDraft::checkEncryptionKey(newKey) != NotebookDraft::KeyError::none) return Refusal::invalidKey;
    if (newKey == notebook.apiKey) return Refusal::sameAsAccessKey;
    return Refusal::none;
}

void NotebookRekey::assign(RekeyState next) {
    if (next == state_) return;
    state_ = std::move(next);
    Q_EMIT stateChanged();
}

void NotebookRekey::fail(const QString& error) {
    // The flag is cleared before the release, so that the destructor does not release the same
    // hold a second time.
    if (holding_) {
        holding_ = false;
        day_.releaseUploads();
    }
    // Starts from the present state, so notebookId, total, sent and above all keySaved survive the
    // failure; resume depends on them.
    RekeyState next = state_;
    next.phase = RekeyState::Phase::failed;
    next.error = error;
    assign(next);
}

QCoro::Task<void> NotebookRekey::run(QString notebookId, QString newKey) {
    QPointer self(this);
    SettingsNotifier& settings = settings_;
    const std::optional<NotebookProfile> chosen = notebookOf(settings.state(), notebookId);
    const Refusal refusal = chosen ? check(*chosen, newKey) : Refusal::notServerNotebook;
    // Leaves without touching the state, which belongs to the change already running.
    if (refusal == Refusal::busy) co_return;
    // Set even for a refused change, so that the failure names this notebook and carries no
    // keySaved or counts from an earlier run.
    assign(RekeyState{.phase = RekeyState::Phase::downloading, .notebookId = notebookId});
    if (refusal != Refusal::none) {
        fail(QStringLiteral("refused"));
        co_return;
    }
    DayNotifier& day = day_;
    DatabaseService& database = database_;
    // The notebook's store and server client are those of the active notebook.
    const auto stillActive = [&] { return self && settings.state().activeProfileId == notebookId; };
    try {
        if (settings.state().activeProfileId != notebookId) {
            auto switching = day.switchNotebook(notebookId);
            co_await std::move(switching);
            if (!self) co_return;
        }
        // The switch may have ended without making the notebook active, so the result is read from
        // the settings.
        if (!stillActive()) throw std::runtime_error("the notebook could not be opened");
        auto holding = day.holdUploads();
        // Set before the wait, so that a failure or the object's end during it still gives the
        // hold back.
        holding_ = true;
        co_await std::move(holding);
        if (!stillActive()) throw std::runtime_error("another notebook was opened meanwhile");

        // Read only now, after the switch and the hold, so that the old key and the database name
        // are those of the opened notebook.
        const NotebookProfile notebook = settings.state().activeProfile();
        const auto api = clients_.api();
        auto exporting = api->exportAll();
        ServerExport server = co_await std::move(exporting);
        if (!stillActive()) throw std::runtime_error("another notebook was opened meanwhile");

        // Thousands of pages are decrypted off the UI thread, with a service of the job's own.
        const QString oldKey = notebook.effectiveEncryptionKey();
        const QString dbName = notebook.dbName;
        auto decrypting = runOffThread([days = std::move(server.data.days), oldKey, dbName] {
            const EncryptionService encryption;
            QList<DayPage> plain;
            plain.reserve(days.size());
            for (const DayPage& day : days) plain.push_back(encryption.decryptDayPage(day, oldKey, dbName));
            return plain;
        });
        const QList<DayPage> pages = co_await std::move(decrypting);
        // Both are needed: the settings name the active notebook, but the pages are queued into
        // whichever database the store has open.
        if (!stillActive() || database.currentDbName() != dbName) {
            throw std::runtime_error("another notebook was opened meanwhile");
        }

        RekeyState queueing = state_;
        queueing.phase = RekeyState::Phase::queueing;
        assign(queueing);
        auto queueingAll = database.queueEveryDay(pages);
        const int queued = co_await std::move(queueingAll);
        if (!stillActive()) throw std::runtime_error("another notebook was opened meanwhile");

        // From here on the queue is sent under the new key only.
        NotebookProfile renewed = settings.state().activeProfile();
        renewed.encryptionKey = newKey;
        auto saving = settings.updateProfile(renewed);
        co_await std::move(saving);
        if (!self) co_return;
        // The outcome of the save is judged by reading the profile back; a notebook removed
        // meanwhile is compared as an empty profile.
        if (notebookOf(settings.state(), notebookId).value_or(NotebookProfile{}).encryptionKey != newKey) {
            throw std::runtime_error("the new key could not be saved");
        }
        assign(RekeyState{.phase = RekeyState::Phase::uploading,
                          .notebookId = notebookId,
                          .total = queued,
                          .sent = 0,
                          .keySaved = true});
    } catch (const std::exception& e) {
        if (self) fail(QString::fromUtf8(e.what()));
        co_return;
    }
    // Uploads are let go only after the key is saved. Released earlier, the queued days could go
    // out under the old key.
    holding_ = false;
    day.releaseUploads();
    auto uploading = upload();
    co_await std::move(uploading);
}

QCoro::Task<void> NotebookRekey::resume() {
    // Without keySaved there is nothing to resume: the change has to start again with run.
    if (isRunning() || !state_.keySaved) co_return;
    RekeyState next = state_;
    next.phase = RekeyState::Phase::uploading;
    next.error.clear();
    assign(next);
    auto uploading = upload();
    co_await std::move(uploading);
}

QCoro::Task<void> NotebookRekey::upload() {
    QPointer self(this);
    DayNotifier& day = day_;
    DatabaseService& database = database_;
    SettingsNotifier& settings = settings_;
    const QString notebookId = state_.notebookId;
    const std::optional<NotebookProfile> notebook = notebookOf(settings.state(), notebookId);
    if (!notebook) {
        fail(QStringLiteral("the notebook was removed"));
        co_return;
    }
    const QString dbName = notebook->dbName;
    // Every change of this notebook taken off the queue counts, whichever pass sent it.
    const QMetaObject::Connection counting =
        connect(&database, &DatabaseService::uploadCompleted, this, [this, dbName](const QString& sentFrom) {
            // The store reports uploads of other notebooks too, and reports outside the uploading
            // phase must not alter a finished or failed state.
            if (sentFrom != dbName || state_.phase != RekeyState::Phase::uploading) return;
            RekeyState next = state_;
            // Edits made during the upload are sent as well but are not part of total: with 40
            // queued at the start, a 41st upload leaves sent at 40.
            next.sent = qMin(next.sent + 1, next.total);
            assign(next);
        });
    // -1 means that no pass has been measured yet, so the first one cannot be taken for a
    // standstill.
    int left = -1;
    try {
        while (true) {
            if (settings.state().activeProfileId != notebookId) {
                throw std::runtime_error("another notebook was opened: the rest is sent when it is open again");
            }
            // One pass need not empty the queue, so passes repeat until it is empty, an error
            // shows, another notebook is opened or no headway is made.
            auto syncing = day.syncNow(false);
            co_await std::move(syncing);
            if (!self) co_return;
            if (day.state().syncStatus == SyncStatus::error) {
                throw std::runtime_error(day.state().errorMessage.value_or(QString()).toStdString());
            }
            auto reading = database.getPendingChanges();
            const QList<PendingChange> queue = co_await std::move(reading);
            if (!self) co_return;
            if (queue.isEmpty()) break;
            // A pass that sent nothing would only repeat itself.
            if (left >= 0 && queue.size() >= left) throw std::runtime_error("queued changes were not sent");
            left = int(queue.size());
        }
    } catch (const std::exception& e) {
        // Taken off on failure as well, since a later resume connects anew and each upload would
        // then be counted twice.
        disconnect(counting);
        if (self) fail(QString::fromUtf8(e.what()));
        co_return;
    }
    disconnect(counting);
    RekeyState done = state_;
    done.phase = RekeyState::Phase::done;
    // The empty queue proves the work is finished, so the count is filled up even if fewer uploads
    // were reported than days queued.
    done.sent = done.total;
    assign(done);
}
