/*
 * Keeps the preferences in an INI file and publishes them as whole SettingsState values.
 * Construction restricts access to the file, then load() checks the store's status, builds a state
 * with readState() or falls back to first-run values, and hands it to assign(), which replaces
 * state_ and emits stateChanged. Setters write to the store first and then assign a changed copy
 * of state_. Adding, updating or deleting a notebook first waits until the notebooks' keys are
 * read and, with a credential store, brings that store up to date before saving the list; because
 * these operations suspend, they look at state_ again after waiting.
 */
#include "providers/settings_notifier.h"

#include "models/wakeup.h"
#include "services/store/owner_only_file.h"
#include "services/sync/credential_store.h"

#include <QDebug>
#include <QPointer>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QSettings>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <exception>

namespace {

QString statusText(QSettings::Status status) {
    switch (status) {
        case QSettings::AccessError: return QStringLiteral("access error");
        case QSettings::FormatError: return QStringLiteral("format error");
        case QSettings::NoError: break;
    }
    return QStringLiteral("no error");
}

// One of the offered lead times, read from the stored value; none for anything else.
std::optional<int> reminderLeadOf(const QVariant& value) {
    // Text converts too, so "15" read back from the file gives 15. "abc" fails the conversion,
    // while 7 and -1 convert but match no choice; they all end as none.
    bool ok = false;
    const int minutes = value.toInt(&ok);
    if (!ok) return std::nullopt;
    for (const int choice : SettingsNotifier::kReminderLeadChoices) {
        if (choice == minutes) return minutes;
    }
    return std::nullopt;
}

// A stored boolean; nullopt when the value holds none. A store read back in a new process
// hands booleans over as the texts "true" and "false".

std::optional<bool> storedBool(const QVariant& value) {
    // The type is tested instead of calling toBool() on anything, because toBool() turns a text
    // such as "yes" into true. An absent key arrives as an invalid variant and gives nullopt, so
    // the caller picks the default.
    if (value.typeId() == QMetaType::Bool) return value.toBool();
    if (value.typeId() == QMetaType::QString) {
        const QString text = value.toString();
        if (text == u"true") return true;
        if (text == u"false") return false;
    }
    return std::nullopt;
}

// An unknown name, or the empty text of an absent key, gives small, the same value SettingsState
// starts with.
FontSizeScale fontSizeScaleFromName(const QString& name) {
    if (name == u"medium") return FontSizeScale::medium;
    if (name == u"large") return FontSizeScale::large;
    return FontSizeScale::small;
}

// An unknown or absent name means following the system.
AppLanguage appLanguageFromName(const QString& name) {
    if (name == u"ja") return AppLanguage::ja;
    if (name == u"en") return AppLanguage::en;
    return AppLanguage::system;
}

bool isJapaneseSystem(const QLocale& locale) { return locale.language() == QLocale::Japanese; }

// What a first run with an empty store loads: the first-run notebook, active, and holidays
// shown exactly on a Japanese system.
SettingsState firstRunState(const QLocale& systemLocale) {
    // Only builds the value and writes nothing, so load() can use it when the store must stay
    // untouched. isLoaded is still false here; load() sets it.
    SettingsState s;
    s.showJapaneseHolidays = isJapaneseSystem(systemLocale);
    s.profiles = {SettingsState::fallbackProfile()};
    s.activeProfileId = s.profiles.first().id;
    return s;
}

// The notebook made from the settings of an older version with a single server.
NotebookProfile migratedProfile(const QSettings& store) {
    NotebookProfile p;
    // readState() makes the id "default" active right after this notebook is made, so the two
    // texts must stay equal; fallbackProfile() uses the same id.
    p.id = QStringLiteral("default");
    p.label = QStringLiteral("マイ手帳");
    p.serverUrl = store.value(SettingsNotifier::kLegacyServerUrl, QString()).toString();
    p.dbName = store.value(SettingsNotifier::kLegacyDbName, QStringLiteral("mynote_db")).toString();
    p.apiKey = store.value(SettingsNotifier::kLegacyApiKey, QString()).toString();
    p.isLocal = false;
    return p;
}

}  // namespace

SettingsState SettingsState::copyWith(const Changes& c) const {
    SettingsState s = *this;
    if (c.defaultCategory) s.defaultCategory = *c.defaultCategory;
    if (c.isLoaded) s.isLoaded = *c.isLoaded;
    if (c.fontSizeScale) s.fontSizeScale = *c.fontSizeScale;
    if (c.profiles) s.profiles = *c.profiles;
    if (c.activeProfileId) s.activeProfileId = *c.activeProfileId;
    if (c.appLanguage) s.appLanguage = *c.appLanguage;
    if (c.isGoogleCalendarEnabled) s.isGoogleCalendarEnabled = *c.isGoogleCalendarEnabled;
    if (c.googleCalendarPresets) s.googleCalendarPresets = *c.googleCalendarPresets;
    if (c.showJapaneseHolidays) s.showJapaneseHolidays = *c.showJapaneseHolidays;
    // Doubly optional: the outer level says whether to change the setting, the inner one is the
    // new value. An outer value holding none turns reminders off, while an absent outer value
    // leaves them as they are.
    if (c.reminderLeadMinutes) s.reminderLeadMinutes = *c.reminderLeadMinutes;
    if (c.weekView) s.weekView = *c.weekView;
    if (c.weekStartsOnSunday) s.weekStartsOnSunday = *c.weekStartsOnSunday;
    if (c.appearance) s.appearance = *c.appearance;
    if (c.unreadableKeys) s.unreadableKeys = *c.unreadableKeys;
    if (c.keysLoading) s.keysLoading = *c.keysLoading;
    return s;
}

NotebookProfile SettingsState::activeProfile() const {
    if (profiles.isEmpty()) return fallbackProfile();
    for (const auto& p : profiles) {
        if (p.id == activeProfileId) return p;
    }
    return profiles.first();
}

NotebookProfile SettingsState::fallbackProfile() {
    NotebookProfile p;
    p.id = QStringLiteral("default");
    p.label = QStringLiteral("VARNEL");
    p.serverUrl = QString();
    p.dbName = QStringLiteral("varnel_local");
    p.apiKey = QString();
    p.isLocal = true;
    return p;
}

SettingsNotifier::SettingsNotifier(QString settingsFile, QLocale systemLocale,
                                   std::shared_ptr<const CredentialStore> credentials, QObject* parent)
    : QObject(parent),
      credentials_(std::move(credentials)),
      store_(settingsFile.isEmpty()
                 ? std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("varnel"),
                                               QStringLiteral("varnel"))
                 : std::make_unique<QSettings>(settingsFile, QSettings::IniFormat)),
      systemLocale_(std::move(systemLocale)) {
    // The file holds notebook keys (or did, before they moved to a credential store): it is
    // made, and kept, readable by its owner alone.
    const QFileInfo file(store_->fileName());
    // On a first run neither the folder nor the file exists yet. Both calls come before load(),
    // which may already write to the file.
    QDir().mkpath(file.absolutePath());
    makeOwnerOnly(file.absoluteFilePath(), !file.isDir());
    // The stateChanged emitted in here comes before anyone outside can connect, so the first
    // values have to be read from state().
    load();
}

// Defined here because the header only forward-declares QSettings, and the unique_ptr needs the
// complete type to delete it.
SettingsNotifier::~SettingsNotifier() = default;

namespace {

// Qt answers a second QSettings on the same file in this process from its cache, without the
// format error the first one saw. A file found broken is therefore remembered with the size
// and time of its broken version, so that every reader in the process keeps to the rule.
struct BrokenVersion {
    // -1 stands for a file that does not exist, as in readStatus().
    qint64 size = -1;
    QDateTime modified;
};
// Guards brokenFiles, which the notifiers of this process share.
QMutex brokenFilesMutex;
QHash<QString, BrokenVersion> brokenFiles;

// The status to go by, with the memory of broken files applied. Say a file of 120 bytes gave a
// format error: a later QSettings may report no error, but while size and time are unchanged the
// answer stays FormatError. Once the file has 340 bytes or another time, the entry is dropped and
// the store's own status counts.
QSettings::Status readStatus(const QSettings& store) {
    const QFileInfo file(store.fileName());
    const QString key = file.absoluteFilePath();
    const BrokenVersion now{file.exists() ? file.size() : -1, file.lastModified()};
    QMutexLocker lock(&brokenFilesMutex);
    if (store.status() == QSettings::FormatError) {
        brokenFiles.insert(key, now);
        return QSettings::FormatError;
    }
    const auto known = brokenFiles.constFind(key);
    if (known != brokenFiles.constEnd()) {
        if (known->size == now.size && known->modified == now.modified) return QSettings::FormatError;
        brokenFiles.remove(key);  // written since: Qt has read it afresh
    }
    return store.status();
}

}  // namespace

void SettingsNotifier::load() {
    SettingsState next;
    // Checked before any value is read. The keys of an unparsed file would look absent, and
    // readState() would take that for a first run and write a new notebook list over it.
    const QSettings::Status status = readStatus(*store_);
    if (status != QSettings::NoError) {
        // Nothing is written back: a store that cannot be read is not overwritten at start.
        qDebug().noquote() << "Preferences could not be read (" + statusText(status) + ", " +
                                  store_->fileName() + "); continuing with first-run values";
        next = firstRunState(systemLocale_);
    } else {
        // readState() handles unreadable presets and notebooks itself; this catches whatever else
        // is thrown on the way.
        try {
            next = readState();
        } catch (const std::exception& e) {
            qDebug().noquote() << QStringLiteral("Preferences could not be loaded (%1); continuing with first-run values")
                                      .arg(QString::fromUtf8(e.what()));
            next = firstRunState(systemLocale_);
        }
    }
    // Also set after a fallback, so that waitUntilLoaded() ends whether or not the store could be
    // read.
    next.isLoaded = true;
    if (credentials_) {
        // The preferences are in use at once; the notebooks' keys follow as the credential
        // store answers.
        const QStringList listed = store_->value(kKeysInCredentialStore).toStringList();
        keysInStore_.clear();
        for (const auto& p : next.profiles) {
            // A notebook waits if its keys are in the credential store or still in the file and
            // due to be moved. With "a" listed, "b" holding an access key in the file and "c"
            // holding none, keysLoading becomes {a, b} and keysInStore_ {a}; "c" waits for
            // nothing.
            if (listed.contains(p.id) || !p.apiKey.isEmpty() || !p.encryptionKey.isEmpty()) next.keysLoading.insert(p.id);
            if (listed.contains(p.id)) keysInStore_.insert(p.id);
        }
        // Counts the ids as the file lists them, including any that match no loaded notebook, so
        // it can be larger than keysInStore_.
        listedInStore_ = listed.size();
    }
    assign(std::move(next));
    // Started after assign(), because it works on the current state, where keysLoading must
    // already name the waiting notebooks. The task is not awaited, as a constructor cannot
    // suspend; it carries on by itself.
    if (credentials_) loadKeys();
}

// Not a pure read: it stores the holiday choice of a first run, replaces an active id that matches
// no notebook and saves a notebook list when there is none. load() therefore calls it only when
// the status shows no error.
SettingsState SettingsNotifier::readState() {
    QSettings& store = *store_;
    SettingsState s;
    s.defaultCategory = CategoryTypes::fromString(store.value(kDefaultCategory).toString());
    s.fontSizeScale = fontSizeScaleFromName(store.value(kFontSizeScale).toString());
    s.appLanguage = appLanguageFromName(store.value(kAppLanguage).toString());
    s.isGoogleCalendarEnabled = storedBool(store.value(kGoogleCalendarEnabled)).value_or(false);
    // A first run follows the system language and keeps what it found, so that the switch
    // stays as it was when the system's language changes later; afterwards the stored choice
    // holds.
    if (store.contains(kShowJapaneseHolidays)) {
        // The key exists but may hold something that is no boolean; then holidays are shown, the
        // default of SettingsState.
        s.showJapaneseHolidays = storedBool(store.value(kShowJapaneseHolidays)).value_or(true);
    } else {
        s.showJapaneseHolidays = isJapaneseSystem(systemLocale_);
        write(kShowJapaneseHolidays, s.showJapaneseHolidays);
    }
    s.reminderLeadMinutes = reminderLeadOf(store.value(kReminderLeadMinutes));
    s.weekView = storedBool(store.value(kWeekView)).value_or(false);
    s.weekStartsOnSunday = storedBool(store.value(kWeekStartsOnSunday)).value_or(false);
    s.appearance = AppAppearances::fromName(store.value(kAppearance).toString());

    const QVariant presets = store.value(kGoogleCalendarPresets);
    // An absent key gives an invalid variant and fails this test like any other type, which leaves
    // the list empty without a log line.
    if (presets.typeId() == QMetaType::QString) {
        try {
            s.googleCalendarPresets = calendarPresetsFromJsonText(presets.toString().toUtf8());
        } catch (const std::exception&) {
            qDebug() << "Stored calendar presets could not be read; starting with none";
            s.googleCalendarPresets.clear();
        }
    }
    const QVariant profiles = store.value(kNotebookProfiles);
    if (profiles.typeId() == QMetaType::QString) {
        try {
            s.profiles = notebookProfilesFromJsonText(profiles.toString().toUtf8());
        } catch (const std::exception&) {
            // The text of the error is not logged: it can quote an access key.
            qDebug() << "Stored notebooks could not be read; starting from a new notebook";
            s.profiles.clear();
        }
    }
    s.activeProfileId = store.value(kActiveProfileId, QString()).toString();

    if (!s.profiles.isEmpty()) {
        // The stored id may name a notebook that is not in the list. With notebooks "a" and "b"
        // and a stored id "x", "a" becomes active and is written back, so that file and state
        // agree.
        const bool known = std::any_of(s.profiles.cbegin(), s.profiles.cend(),
                                       [&](const NotebookProfile& p) { return p.id == s.activeProfileId; });
        if (!known) {
            s.activeProfileId = s.profiles.first().id;
            write(kActiveProfileId, s.activeProfileId);
        }
    } else {
        // One of the old keys is enough to migrate; migratedProfile() fills in defaults for the
        // others. They are looked at only while the notebook list is empty, so a saved list is not
        // migrated again.
        const bool legacy = store.contains(kLegacyServerUrl) || store.contains(kLegacyApiKey) ||
                            store.contains(kLegacyDbName);
        s.profiles = {legacy ? migratedProfile(store) : SettingsState::fallbackProfile()};
        // Saved at once, so the next start finds a list and skips this branch. If a migrated
        // notebook has an access key and there is a credential store, load() then puts it in
        // keysLoading.
        saveProfiles(s.profiles);
        s.activeProfileId = QStringLiteral("default");
        write(kActiveProfileId, s.activeProfileId);
    }
    return s;
}

void SettingsNotifier::assign(SettingsState next) {
    // The map in unreadableKeys_ is the one that counts: whatever the incoming state holds for
    // this field is replaced. A change to the member is seen by others only after the next
    // assign().
    next.unreadableKeys = unreadableKeys_;
    state_ = std::move(next);
    // Emitted after the replacement, so directly connected slots already read the new state. There
    // is no comparison with the old one: assigning equal values signals too.
    Q_EMIT stateChanged();
}

std::optional<SettingsNotifier::WindowFrame> SettingsNotifier::windowFrame() const {
    const QStringList parts = store_->value(QLatin1String(kWindowFrame)).toString().split(u',');
    // An absent key reads as empty text, which splits into one empty part and so gives none.
    // "100,50,1200,800" gives a 1200 by 800 window at (100, 50).
    if (parts.size() != 4) return std::nullopt;
    int values[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        values[i] = parts.at(i).trimmed().toInt(&ok);
        if (!ok) return std::nullopt;
    }
    // Only width and height must be positive. x and y may be negative, as for a window on a screen
    // to the left of the primary one.
    if (values[2] <= 0 || values[3] <= 0) return std::nullopt;
    return WindowFrame{QRect(values[0], values[1], values[2], values[3]),
                       storedBool(store_->value(QLatin1String(kWindowMaximized))).value_or(false)};
}

void SettingsNotifier::setWindowFrame(const WindowFrame& frame) {
    const QRect& r = frame.normal;
    // Not flushed by itself: the write() on the next line syncs the whole store, so both values
    // reach the file together.
    store_->setValue(QLatin1String(kWindowMaximized), frame.maximized);
    write(kWindowFrame, QStringLiteral("%1,%2,%3,%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()));
}

void SettingsNotifier::write(const char* key, const QVariant& value) {
    store_->setValue(QLatin1String(key), value);
    // Written now, not at a later turn of the event loop, so that the mode is set on the finished
    // file and the status below covers this value.
    store_->sync();
    makeOwnerOnly(store_->fileName(), false);  // a replaced file keeps the owner-only mode
    // A format error stays reported after a successful write; only access errors mean the
    // value did not reach the file. The change still holds for this run.
    if (store_->status() == QSettings::AccessError) {
        qDebug().noquote() << "Preferences could not be written (" + QLatin1String(key) + ", " + store_->fileName() +
                                  ")";
    }
}

// What is blanked depends on keysInStore_, so storeKeys() or forgetKeys() has to finish before
// this is called for a changed notebook.
void SettingsNotifier::saveProfiles(const QList<NotebookProfile>& profiles) {
    write(kNotebookProfiles, QString::fromUtf8(notebookProfilesToJsonText(withoutStoredKeys(profiles))));
    // Written along with the list because load() needs both: a blank key in the file means "look
    // in the credential store" only for the ids named here. Without a credential store the entry
    // is left as it is.
    if (credentials_) write(kKeysInCredentialStore, QStringList(keysInStore_.cbegin(), keysInStore_.cend()));
}

void SettingsNotifier::saveGoogleCalendarPresets(const QList<GoogleCalendarPreset>& presets) {
    write(kGoogleCalendarPresets, QString::fromUtf8(calendarPresetsToJsonText(presets)));
}

QCoro::Task<void> SettingsNotifier::nextChange() {
    // Woken through a relay of the waiter's own: a signal's delivery can never reach a waiter
    // that is gone, and the end of the controller wakes it too.
    QObject listener;
    Wakeup relay;
    connect(this, &SettingsNotifier::stateChanged, &listener, [relay] { relay.wake(); });
    // destroyed is emitted when the notifier's own members are already gone. A woken waiter must
    // therefore test its QPointer before touching the state.
    connect(this, &QObject::destroyed, &listener, [relay] { relay.wake(); });
    QFuture<void> woken = relay.future();
    co_await woken;
}

QCoro::Task<void> SettingsNotifier::waitUntilLoaded() {
    QPointer<SettingsNotifier> self(this);
    // A wake-up only says that something changed, so the condition is tested again each time. self
    // comes first: it is null once the notifier is gone, and then the wait ends without the state
    // having been loaded.
    while (self && !self->state_.isLoaded) {
        auto changing = nextChange();
        co_await std::move(changing);
    }
}

QCoro::Task<void> SettingsNotifier::waitUntilKeysRead() {
    QPointer<SettingsNotifier> self(this);
    // This too ends when the notifier goes, which is why callers test a QPointer of their own
    // before using any member.
    while (self && !self->state_.notebooksReady()) {
        auto changing = nextChange();
        co_await std::move(changing);
    }
}

// Nothing is awaited in here, and a QCoro task starts running when it is called: file and state
// are both updated before the caller gets the task back. The same holds for the other setters of a
// single preference below.
QCoro::Task<void> SettingsNotifier::setDefaultCategory(CategoryType category) {
    write(kDefaultCategory, CategoryTypes::name(category));
    assign(state_.copyWith({.defaultCategory = category}));
    co_return;
}

QCoro::Task<void> SettingsNotifier::updateFontSizeScale(FontSizeScale scale) {
    write(kFontSizeScale, FontSizeScales::name(scale));
    assign(state_.copyWith({.fontSizeScale = scale}));
    co_return;
}

QCoro::Task<void> SettingsNotifier::updateAppLanguage(AppLanguage language) {
    write(kAppLanguage, AppLanguages::name(language));
    assign(state_.copyWith({.appLanguage = language}));
    co_return;
}

QCoro::Task<void> SettingsNotifier::setGoogleCalendarEnabled(bool enabled) {
    write(kGoogleCalendarEnabled, enabled);
    assign(state_.copyWith({.isGoogleCalendarEnabled = enabled}));
    co_return;
}

QCoro::Task<void> SettingsNotifier::setShowJapaneseHolidays(bool show) {
    write(kShowJapaneseHolidays, show);
    assign(state_.copyWith({.showJapaneseHolidays = show}));
    co_return;
}

QCoro::Task<void> SettingsNotifier::setReminderLeadMinutes(std::optional<int> minutes) {
    // Runs through the same check as a stored value, so what is kept now and what the next start
    // reads agree: 15 stays 15, while 7 becomes none and is written as -1.
    const std::optional<int> lead = minutes ? reminderLeadOf(*minutes) : std::nullopt;
    write(kReminderLeadMinutes, lead.value_or(-1));
    // lead is wrapped as a present change even when it holds none, which is how reminders get
    // turned off.
    assign(state_.copyWith({.reminderLeadMinutes = lead}));
    co_return;
}

QCoro::Task<void> SettingsNotifier::setWeekView(bool on) {
    write(kWeekView, on);
    assign(state_.copyWith({.weekView = on}));
    co_return;
}

QCoro::Task<void> SettingsNotifier::setWeekStartsOnSunday(bool on) {
    write(kWeekStartsOnSunday, on);
    assign(state_.copyWith({.weekStartsOnSunday = on}));
    co_return;
}

QCoro::Task<void> SettingsNotifier::setAppearance(AppAppearance appearance) {
    write(kAppearance, AppAppearances::name(appearance));
    assign(state_.copyWith({.appearance = appearance}));
    co_return;
}

QCoro::Task<bool> SettingsNotifier::addProfile(NotebookProfile profile) {
    QPointer<SettingsNotifier> self(this);
    // A change made on a list still being loaded would be lost to it.
    if (!state_.notebooksReady()) co_await waitUntilKeysRead();
    // Tested after the wait, since the notifier may have gone or the list may have grown in the
    // meantime.
    if (!self || state_.profiles.size() >= kMaxProfiles) co_return false;
    if (credentials_) {
        QList<NotebookProfile> added{profile};
        // Must come before saveProfiles(), which blanks the keys in the file only for notebooks
        // whose keys are in the store.
        auto storing = storeKeys(added);
        co_await std::move(storing);
        if (!self) co_return false;
        // Another add may have finished during the wait. With four notebooks, two adds can both
        // pass the first test; the one that ends first makes five, and the other arrives here, has
        // its newly stored keys removed again and returns false.
        if (state_.profiles.size() >= kMaxProfiles) {
            auto forgetting = forgetKeys(profile.id);
            co_await std::move(forgetting);
            co_return false;
        }
    }
    // Copied only now, after the last wait; an earlier copy would undo changes made to the list in
    // the meantime.
    QList<NotebookProfile> next = state_.profiles;
    next.append(std::move(profile));
    saveProfiles(next);
    assign(state_.copyWith({.profiles = next}));
    co_return true;
}

QCoro::Task<void> SettingsNotifier::updateProfile(NotebookProfile profile) {
    QPointer<SettingsNotifier> self(this);
    if (!state_.notebooksReady()) co_await waitUntilKeysRead();
    if (!self) co_return;
    if (credentials_) {
        QList<NotebookProfile> updated{profile};
        auto storing = storeKeys(updated);
        co_await std::move(storing);
        if (!self) co_return;
    }
    // Taken after the waits, as in addProfile(). An id that no longer exists matches nothing, so a
    // notebook deleted meanwhile does not come back.
    QList<NotebookProfile> next = state_.profiles;
    for (auto& p : next) {
        if (p.id == profile.id) p = profile;
    }
    saveProfiles(next);
    assign(state_.copyWith({.profiles = next}));
    co_return;
}

QCoro::Task<bool> SettingsNotifier::deleteProfile(QString profileId) {
    QPointer<SettingsNotifier> self(this);
    if (!state_.notebooksReady()) co_await waitUntilKeysRead();
    if (!self || state_.profiles.size() <= 1) co_return false;
    // The keys are removed only if a notebook with another id exists. Two notebooks that both have
    // the id "a" pass the size test, but the deletion is refused further down, and they must not
    // lose their keys for it.
    if (credentials_ && keysInStore_.contains(profileId) &&
        std::any_of(state_.profiles.cbegin(), state_.profiles.cend(),
                    [&](const NotebookProfile& p) { return p.id != profileId; })) {
        auto forgetting = forgetKeys(profileId);
        co_await std::move(forgetting);
        // A second deletion may have finished during the wait and left a single notebook, which
        // has to stay.
        if (!self || state_.profiles.size() <= 1) co_return false;
    }
    QList<NotebookProfile> next = state_.profiles;
    next.removeIf([&](const NotebookProfile& p) { return p.id == profileId; });
    // Every notebook having that id would leave none; the list never becomes empty.
    if (next.isEmpty()) co_return false;
    saveProfiles(next);
    QString activeId = state_.activeProfileId;
    // Deleting "b" while it is active in the list a, b, c makes "a" active; deleting one that is
    // not active leaves the choice alone.
    if (activeId == profileId) {
        activeId = next.first().id;
        write(kActiveProfileId, activeId);
    }
    // List and active id change in one state, so no listener sees the id of a notebook that has
    // just been removed.
    assign(state_.copyWith({.profiles = next, .activeProfileId = activeId}));
    co_return true;
}

// Does not wait for the keys: only the active id changes, not the list, so switching works while
// keys are still being read.
QCoro::Task<void> SettingsNotifier::switchProfile(QString profileId) {
    const bool known = std::any_of(state_.profiles.cbegin(), state_.profiles.cend(),
                                   [&](const NotebookProfile& p) { return p.id == profileId; });
    if (!known) co_return;
    write(kActiveProfileId, profileId);
    assign(state_.copyWith({.activeProfileId = profileId}));
}

QCoro::Task<bool> SettingsNotifier::addGoogleCalendarPreset(GoogleCalendarPreset preset) {
    // One test is enough here: nothing is awaited between it and the assignment, so no other call
    // can add a preset in between.
    if (state_.googleCalendarPresets.size() >= kMaxCalendarPresets) co_return false;
    QList<GoogleCalendarPreset> next = state_.googleCalendarPresets;
    next.append(std::move(preset));
    saveGoogleCalendarPresets(next);
    assign(state_.copyWith({.googleCalendarPresets = next}));
    co_return true;
}

QCoro::Task<void> SettingsNotifier::updateGoogleCalendarPreset(GoogleCalendarPreset preset) {
    QList<GoogleCalendarPreset> next = state_.googleCalendarPresets;
    // Every preset with this id is replaced in its place, keeping the order. An unknown id leaves
    // the list as it was, though it is still saved and signalled.
    for (auto& p : next) {
        if (p.id == preset.id) p = preset;
    }
    saveGoogleCalendarPresets(next);
    assign(state_.copyWith({.googleCalendarPresets = next}));
    co_return;
}

QCoro::Task<void> SettingsNotifier::deleteGoogleCalendarPreset(QString presetId) {
    QList<GoogleCalendarPreset> next = state_.googleCalendarPresets;
    // Unlike the notebooks, the presets may all be removed; an empty list is saved like any other.
    next.removeIf([&](const GoogleCalendarPreset& p) { return p.id == presetId; });
    saveGoogleCalendarPresets(next);
    assign(state_.copyWith({.googleCalendarPresets = next}));
    co_return;
}
