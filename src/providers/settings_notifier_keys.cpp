// The notebooks' keys in the system's credential store.
//
// Rules: a notebook's access key and encryption key are kept in one store entry per notebook
// and appear blank in the preference file; the file lists which notebooks' keys are in the
// store. Keys found in the file (older versions, or a run without a store) are moved to the
// store at the first start that has one. Where no store answers, keys are kept in the file and
// this is said once in the debug log. A notebook whose entry cannot be read keeps empty keys,
// is named in SettingsState::unreadableKeys with the reason, and is not synced; its entry is
// left alone until the user enters keys again. Key text never reaches the debug log.
#include "settings_notifier.h"

#include <QDebug>
#include <QPointer>
#include <QSettings>

QList<NotebookProfile> SettingsNotifier::withoutStoredKeys(QList<NotebookProfile> profiles) const {
    for (auto& p : profiles) {
        if (keysInStore_.contains(p.id)) {
            p.apiKey.clear();
            p.encryptionKey.clear();
        }
    }
    return profiles;
}

void SettingsNotifier::noteNoStore(const QString& why) {
    if (noStoreLogged_) return;
    noStoreLogged_ = true;
    qDebug().noquote() << "No credential store answers (" + why + "); notebook keys stay in the preference file";
}

QCoro::Task<void> SettingsNotifier::loadKeys(SettingsState loaded) {
    QPointer<SettingsNotifier> self(this);
    try {
        const QStringList listed = store_->value(kKeysInCredentialStore).toStringList();
        keysInStore_.clear();
        for (const auto& p : loaded.profiles) {
            if (listed.contains(p.id)) keysInStore_.insert(p.id);
        }
        bool moved = false;
        for (auto& p : loaded.profiles) {
            if (keysInStore_.contains(p.id)) {
                auto reading = credentials_->read(p.id);
                const CredentialStore::Result r = co_await std::move(reading);
                if (!self) co_return;
                p.apiKey = r.secrets.apiKey;
                p.encryptionKey = r.secrets.encryptionKey;
                if (r.outcome == CredentialStore::Outcome::ok || r.outcome == CredentialStore::Outcome::notFound) {
                    storedKeys_[p.id] = r.secrets;
                } else {
                    const QString why = r.error.isEmpty() ? QStringLiteral("no credential store answers") : r.error;
                    unreadableKeys_[p.id] = why;
                    qDebug().noquote() << "Keys of notebook " + p.id + " could not be read: " + why;
                }
            } else if (!p.apiKey.isEmpty() || !p.encryptionKey.isEmpty()) {
                auto writing = credentials_->write(p.id, {p.apiKey, p.encryptionKey});
                const CredentialStore::Result r = co_await std::move(writing);
                if (!self) co_return;
                if (r.outcome == CredentialStore::Outcome::ok) {
                    keysInStore_.insert(p.id);
                    storedKeys_[p.id] = {p.apiKey, p.encryptionKey};
                    moved = true;
                } else {
                    noteNoStore(r.error);
                }
            }
        }
        if (moved) {
            saveProfiles(loaded.profiles);
            // The single key of an older version is in the store now as well.
            if (store_->contains(kLegacyApiKey)) {
                store_->remove(kLegacyApiKey);
                store_->sync();
            }
        } else if (listed.size() != keysInStore_.size()) {
            saveProfiles(loaded.profiles);
        }
    } catch (const std::exception& e) {
        qDebug().noquote() << "Notebook keys could not be loaded:" << e.what();
    }
    if (!self) co_return;
    loaded.isLoaded = true;
    assign(std::move(loaded));
}

QCoro::Task<void> SettingsNotifier::storeKeys(QList<NotebookProfile> profiles) {
    QPointer<SettingsNotifier> self(this);
    for (const auto& p : profiles) {
        const NotebookSecrets secrets{p.apiKey, p.encryptionKey};
        const bool inStore = keysInStore_.contains(p.id);
        if (inStore && storedKeys_.value(p.id) == secrets && !unreadableKeys_.contains(p.id)) continue;
        if (!inStore && secrets.isEmpty()) continue;
        // Blank keys of a notebook whose entry could not be read keep that entry.
        if (unreadableKeys_.contains(p.id) && secrets.isEmpty()) continue;
        auto writing = credentials_->write(p.id, secrets);
        const CredentialStore::Result r = co_await std::move(writing);
        if (!self) co_return;
        unreadableKeys_.remove(p.id);
        if (r.outcome == CredentialStore::Outcome::ok) {
            keysInStore_.insert(p.id);
            storedKeys_[p.id] = secrets;
        } else {
            keysInStore_.remove(p.id);
            storedKeys_.remove(p.id);
            noteNoStore(r.error);
        }
    }
}

QCoro::Task<void> SettingsNotifier::forgetKeys(QString profileId) {
    QPointer<SettingsNotifier> self(this);
    if (!keysInStore_.contains(profileId)) co_return;
    auto removing = credentials_->remove(profileId);
    const CredentialStore::Result r = co_await std::move(removing);
    if (!self) co_return;
    if (r.outcome != CredentialStore::Outcome::ok) {
        qDebug().noquote() << "Keys of notebook " + profileId + " could not be removed from the credential store: " +
                                  r.error;
    }
    keysInStore_.remove(profileId);
    storedKeys_.remove(profileId);
    unreadableKeys_.remove(profileId);
}
