// The notebooks' keys in the system's credential store.
//
// Rules: a notebook's access key and encryption key are kept in one store entry per notebook
// and appear blank in the preference file; the file lists which notebooks' keys are in the
// store. Keys found in the file (older versions, or a run without a store) are moved to the
// store at the first start that has one. Where no store answers, keys are kept in the file and
// this is said once in the debug log. A notebook whose entry cannot be read keeps empty keys,
// is named in SettingsState::unreadableKeys with the reason, and is not synced; its entry is
// left alone until the user enters keys again. Key text never reaches the debug log.
#include "providers/settings_notifier.h"

#include "services/sync/credential_store.h"

#include <QDebug>
#include <algorithm>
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

namespace {

// The notebook ids in the order their keys are read: the active notebook first, so that it
// can sync as soon as possible.
QStringList readingOrder(const SettingsState& state) {
    QStringList ids;
    const QString active = state.activeProfile().id;
    if (state.keysLoading.contains(active)) ids.append(active);
    for (const auto& p : state.profiles) {
        if (state.keysLoading.contains(p.id) && !ids.contains(p.id)) ids.append(p.id);
    }
    return ids;
}

}  // namespace

QCoro::Task<void> SettingsNotifier::loadKeys() {
    QPointer<SettingsNotifier> self(this);
    bool moved = false;
    // Every notebook's keys are merged into the state as they arrive. The list itself cannot
    // change meanwhile: its changes wait for this to finish.
    for (const QString& id : readingOrder(state_)) {
        const auto found = std::find_if(state_.profiles.cbegin(), state_.profiles.cend(),
                                        [&](const NotebookProfile& p) { return p.id == id; });
        if (found == state_.profiles.cend()) continue;
        const NotebookProfile notebook = *found;
        NotebookSecrets secrets{notebook.apiKey, notebook.encryptionKey};
        try {
            if (keysInStore_.contains(id)) {
                auto reading = credentials_->read(id);
                const CredentialStore::Result r = co_await std::move(reading);
                if (!self) co_return;
                secrets = r.secrets;
                if (r.outcome == CredentialStore::Outcome::ok || r.outcome == CredentialStore::Outcome::notFound) {
                    storedKeys_[id] = r.secrets;
                } else {
                    const QString why = r.error.isEmpty() ? QStringLiteral("no credential store answers") : r.error;
                    unreadableKeys_[id] = why;
                    qDebug().noquote() << "Keys of notebook " + id + " could not be read: " + why;
                }
            } else {
                auto writing = credentials_->write(id, secrets);
                const CredentialStore::Result r = co_await std::move(writing);
                if (!self) co_return;
                if (r.outcome == CredentialStore::Outcome::ok) {
                    keysInStore_.insert(id);
                    storedKeys_[id] = secrets;
                    moved = true;
                } else {
                    noteNoStore(r.error);
                }
            }
        } catch (const std::exception& e) {
            if (!self) co_return;
            unreadableKeys_[id] = QString::fromUtf8(e.what());
            qDebug().noquote() << "Keys of notebook " + id + " could not be read:" << e.what();
        }
        QList<NotebookProfile> profiles = state_.profiles;
        for (auto& p : profiles) {
            if (p.id != id) continue;
            p.apiKey = secrets.apiKey;
            p.encryptionKey = secrets.encryptionKey;
        }
        QSet<QString> loading = state_.keysLoading;
        loading.remove(id);
        assign(state_.copyWith({.profiles = profiles, .keysLoading = loading}));
    }
    if (moved) {
        saveProfiles(state_.profiles);
        // The single key of an older version is in the store now as well.
        if (store_->contains(kLegacyApiKey)) {
            store_->remove(kLegacyApiKey);
            store_->sync();
        }
    } else if (listedInStore_ != keysInStore_.size()) {
        saveProfiles(state_.profiles);
    }
    if (!state_.keysLoading.isEmpty()) assign(state_.copyWith({.keysLoading = QSet<QString>()}));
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
