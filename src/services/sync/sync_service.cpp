#include "services/sync/sync_service.h"

#include "models/page_merge.h"
#include "services/store/database_service.h"
#include "services/sync/encryption_service.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {
// The error of a pass whose store went away while it waited.
SyncResult storeClosed() { return SyncResult{false, QStringLiteral("The local store was closed"), false, false, {}, {}}; }

QString defaultSeparator(const DateTime& otherPageTime) {
    const QString when = otherPageTime.toLocal().toText().left(16).replace(u'T', u' ');
    return QStringLiteral("--- 別のコンピューターで %1 に書かれた内容 / Written on another computer at %1 ---").arg(when);
}

// Text that is still sealed after decryption: the page was written with another key.
bool hasSealedText(const DayPage& page) {
    if (isEncrypted(page.notes)) return true;
    for (const TimelineEntry& entry : page.timelineEntries) {
        if (isEncrypted(entry.title) || isEncrypted(entry.note)) return true;
    }
    for (const TodoItem& todo : page.todos) {
        if (isEncrypted(todo.text)) return true;
    }
    return false;
}

// A page with nothing on it, as the server answers for a day it has no page of.
bool isBlank(const DayPage& page) {
    return page.notes.isEmpty() && page.todos.isEmpty() && page.timelineEntries.isEmpty();
}

QJsonObject clashToJson(const MergeClash& clash) {
    return QJsonObject{{QStringLiteral("kind"), clash.kind},
                       {QStringLiteral("id"), clash.itemId},
                       {QStringLiteral("field"), clash.field},
                       {QStringLiteral("lost"), clash.lostValue},
                       {QStringLiteral("kept"), clash.keptValue},
                       {QStringLiteral("lostSide"), clash.lostHere ? QStringLiteral("here") : QStringLiteral("server")}};
}

UnreadableChange unreadable(const QString& dbName, const PendingChange& change, const char* reason) {
    const QByteArray digest =
        QCryptographicHash::hash(change.payloadJson.toUtf8(), QCryptographicHash::Sha256).toHex().left(16);
    const QString id = change.id ? QString::number(*change.id) : QStringLiteral("-");
    return {dbName + u'/' + id + u'/' + QString::fromLatin1(digest), change.entityId, QString::fromUtf8(reason)};
}
}  // namespace

SyncService::SyncService(std::shared_ptr<const ApiService> api, DatabaseService* database,
                         std::shared_ptr<const EncryptionService> encryption, QString keyText, QString dbName,
                         bool isLocal, NotesSeparator notesSeparator)
    : api_(std::move(api)),
      database_(database),
      encryption_(std::move(encryption)),
      keyText_(std::move(keyText)),
      dbName_(std::move(dbName)),
      isLocal_(isLocal),
      notesSeparator_(std::move(notesSeparator)) {}

QCoro::Task<SyncResult> SyncService::syncPendingChanges() {
    if (isLocal_) co_return SyncResult{};
    // Everything a pass needs is copied first: the service may be replaced while it runs.
    const auto api = api_;
    const QPointer<DatabaseService> database = database_;
    const auto encryption = encryption_;
    const QString keyText = keyText_;
    const QString dbName = dbName_;
    QList<UnreadableChange> passedOver;
    QList<MergedDay> mergedDays;
    const NotesSeparator separator = notesSeparator();
    try {
        if (!database) co_return storeClosed();
        const quint64 generation = database->switchGeneration();
        // The store must hold this notebook's database; a queue is never sent to another
        // notebook's server. Every queue write of the pass goes to the database it read from.
        if (database->currentDbName() != dbName) co_return SyncResult{};
        const DatabaseBinding binding = database->bindCurrent();
        const QList<PendingChange> changes = co_await database->getPendingChanges(binding);
        for (const PendingChange& change : changes) {
            if (!database) co_return storeClosed();
            if (database->switchGeneration() != generation) break;
            if (change.action == PendingAction::delete_) {
                co_await api->deleteDay(change.entityId);
                if (!database) co_return storeClosed();
                // An edit made meanwhile turned the row into a save: it stays for the next pass.
                if (change.id) co_await database->completeDelete(binding, *change.id, change.payloadJson);
                continue;
            }
            DayPage plain;
            try {
                plain = DayPage::fromJsonText(change.payloadJson.toUtf8());
            } catch (const std::exception& e) {
                // Its page cannot be read: it stays queued, and the changes after it still go.
                passedOver.push_back(unreadable(dbName, change, e.what()));
                continue;
            }
            auto reading = database->agreedPage(binding, plain.date);
            const std::optional<AgreedPage> agreed = co_await reading;
            if (!database) co_return storeClosed();
            // What the page to send was built on, as far as the server's page goes.
            std::optional<DayPage> base = agreed ? std::optional(agreed->page) : std::nullopt;
            std::optional<QString> tag = agreed ? agreed->tag : std::nullopt;
            DayPage toSend = plain;
            QJsonArray clashes;
            bool merged = false;
            const auto mergeWith = [&](const DayPage& sealedRemote) {
                const DayPage remote = encryption->decryptDayPage(sealedRemote, keyText, dbName);
                if (remote.date != plain.date) return;
                // Unchanged since both last agreed, or already what is about to be sent.
                if ((base && sameContent(remote, *base)) || sameContent(remote, toSend)) {
                    base = remote;
                    return;
                }
                // Nothing there yet; or a page this computer cannot read (another key), which
                // cannot be merged and is replaced as it always was.
                if ((!base && isBlank(remote)) || hasSealedText(remote)) {
                    base = remote;
                    return;
                }
                const PageMergeResult result =
                    mergeDayPages(base, toSend, remote, DateTime::nowLocal(), separator(remote.updatedAt));
                for (const MergeClash& clash : result.clashes) clashes.push_back(clashToJson(clash));
                merged = true;
                toSend = result.page;
                base = remote;
            };
            if (!tag) {
                // No tag to write on: the server's page is read first.
                auto fetching = api->getDayTagged(plain.date);
                const TaggedDay current = co_await fetching;
                if (!database) co_return storeClosed();
                tag = current.tag;
                mergeWith(current.page);
            }
            std::optional<QString> newTag;
            for (int round = 1;; ++round) {
                try {
                    const DayPage sealed = encryption->encryptDayPage(toSend, keyText, dbName);
                    auto writing = api->saveDayIf(sealed, tag);
                    newTag = co_await writing;
                    break;
                } catch (const PageChangedException& changed) {
                    // Written by another computer meanwhile: merged with what it wrote and tried again.
                    if (round >= kMaxWriteRounds) throw;
                    tag = changed.tag;
                    mergeWith(changed.current);
                }
                if (!database) co_return storeClosed();
            }
            if (!database) co_return storeClosed();
            std::optional<QString> lost;
            if (merged) {
                lost = clashes.isEmpty() ? QString() : QString::fromUtf8(QJsonDocument(clashes).toJson(QJsonDocument::Compact));
            }
            if (change.id) {
                auto completing = database->completeUpload(binding, *change.id, change.payloadJson, toSend, newTag, lost);
                const bool cached = co_await completing;
                // Edited meanwhile, the day stays queued with the newer edit and is merged again.
                if (merged && cached) mergedDays.push_back(MergedDay{plain.date, plain, toSend});
            }
        }
    } catch (const ApiException& e) {
        co_return SyncResult{false, e.message, e.isUnauthorized, e.isUpdateRequired, passedOver, mergedDays};
    } catch (const std::exception& e) {
        co_return SyncResult{false, QString::fromUtf8(e.what()), false, false, passedOver, mergedDays};
    }
    co_return SyncResult{true, std::nullopt, false, false, passedOver, mergedDays};
}

SyncService::NotesSeparator SyncService::notesSeparator() const {
    return notesSeparator_ ? notesSeparator_ : NotesSeparator(defaultSeparator);
}
