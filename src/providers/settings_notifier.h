#pragma once

#include "models/app_appearance.h"
#include "models/category_type.h"
#include "models/notebook_profile.h"

#include <QLocale>
#include <QMap>
#include <QObject>
#include <QRect>
#include <QSet>
#include <QString>
#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

class CredentialStore;
class QSettings;
struct NotebookSecrets;

// The application's preferences, notebooks and calendar presets as one immutable value.
// Default member values are the values seen before loading has finished.
struct SettingsState {
    CategoryType defaultCategory = CategoryType::private_;
    bool isLoaded = false;
    FontSizeScale fontSizeScale = FontSizeScale::small;
    QList<NotebookProfile> profiles;  // in the user's order
    QString activeProfileId;
    AppLanguage appLanguage = AppLanguage::system;
    bool isGoogleCalendarEnabled = false;
    QList<GoogleCalendarPreset> googleCalendarPresets;
    bool showJapaneseHolidays = true;
    // How many minutes before a card's start time its reminder appears (0: at the start);
    // none while reminders are off.
    std::optional<int> reminderLeadMinutes;
    // The day screen shows a week of pages side by side instead of one page.
    bool weekView = false;
    // A week starts on Sunday instead of Monday.
    bool weekStartsOnSunday = false;
    // Light, dark, or as the desktop.
    AppAppearance appearance = AppAppearance::light;
    // Notebooks whose keys are kept in the credential store but could not be read from it,
    // id -> why. Such a notebook has empty keys here and is not synced.
    QMap<QString, QString> unreadableKeys;
    // Notebooks whose keys are still being read from the credential store (which may wait
    // for the user to unlock it); their keys are blank meanwhile and they are not synced.
    QSet<QString> keysLoading;

    struct Changes {
        std::optional<CategoryType> defaultCategory;
        std::optional<bool> isLoaded;
        std::optional<FontSizeScale> fontSizeScale;
        std::optional<QList<NotebookProfile>> profiles;
        std::optional<QString> activeProfileId;
        std::optional<AppLanguage> appLanguage;
        std::optional<bool> isGoogleCalendarEnabled;
        std::optional<QList<GoogleCalendarPreset>> googleCalendarPresets;
        std::optional<bool> showJapaneseHolidays;
        std::optional<std::optional<int>> reminderLeadMinutes;
        std::optional<bool> weekView;
        std::optional<bool> weekStartsOnSunday;
        std::optional<AppAppearance> appearance;
        std::optional<QMap<QString, QString>> unreadableKeys;
        std::optional<QSet<QString>> keysLoading;
    };
    // Absent fields keep their value.
    SettingsState copyWith(const Changes& c) const;

    // The notebook in use: the fallback notebook while the list is empty, otherwise the one
    // whose id is activeProfileId, or the first notebook when none has that id.
    NotebookProfile activeProfile() const;

    // The notebook list is final: loaded, and every notebook's keys read.
    bool notebooksReady() const { return isLoaded && keysLoading.isEmpty(); }

    // The local notebook "VARNEL" ("default", database "varnel_local") used while no
    // notebook exists and made on a first run.
    static NotebookProfile fallbackProfile();

    bool operator==(const SettingsState&) const = default;
};

// Holds the settings, loads them from the preference store when made and writes every change
// back. Each operation writes the store first and then assigns a whole new state.
class SettingsNotifier : public QObject {
    Q_OBJECT

public:
    static constexpr int kMaxProfiles = 5;
    static constexpr int kMaxCalendarPresets = 5;

    // Preference keys.
    static constexpr auto kDefaultCategory = "default_category";
    static constexpr auto kFontSizeScale = "font_size_scale";
    static constexpr auto kNotebookProfiles = "notebook_profiles";
    static constexpr auto kActiveProfileId = "active_profile_id";
    static constexpr auto kAppLanguage = "app_language";
    static constexpr auto kGoogleCalendarEnabled = "google_calendar_enabled";
    static constexpr auto kGoogleCalendarPresets = "google_calendar_presets";
    static constexpr auto kShowJapaneseHolidays = "show_japanese_holidays";
    // Minutes before a card's start for its reminder; -1 (or absent, or any value not offered)
    // while off.
    static constexpr auto kReminderLeadMinutes = "reminder_lead_minutes";
    // The choices of that setting, in the order they are offered.
    static constexpr int kReminderLeadChoices[] = {0, 5, 10, 15, 30};
    static constexpr auto kWeekView = "week_view";
    static constexpr auto kWeekStartsOnSunday = "week_starts_on_sunday";
    // "light", "dark" or "system"; light when absent.
    static constexpr auto kAppearance = "appearance";
    // The main window's last place and size when not maximised ("x,y,width,height" in logical
    // pixels), and whether it was maximised.
    static constexpr auto kWindowFrame = "window_frame";
    static constexpr auto kWindowMaximized = "window_maximized";
    // Ids of the notebooks whose keys live in the credential store (their keys are blank in
    // "notebook_profiles").
    static constexpr auto kKeysInCredentialStore = "keys_in_credential_store";
    // Keys of older versions that knew a single server; read once for migration, never removed.
    static constexpr auto kLegacyServerUrl = "server_url";
    static constexpr auto kLegacyApiKey = "api_key";
    static constexpr auto kLegacyDbName = "db_name";

    // settingsFile: an INI file to use as the store; empty for the platform's own location
    // (organisation "varnel", application "varnel"); it is made, and kept, readable by its
    // owner alone. systemLocale decides, on a first run, whether holidays are shown. The
    // preferences are loaded before the constructor returns.
    //
    // With a credential store, the notebooks' access and encryption keys are kept there and
    // never in the preference file; keys found in the file are moved over at start. They are
    // read after the constructor has returned, the active notebook's first (the store may
    // wait for the user to unlock it): meanwhile SettingsState::keysLoading names the
    // notebooks still waiting, and changes to the notebook list wait until every notebook's
    // keys are read. Where no store answers, keys stay in the file.
    explicit SettingsNotifier(QString settingsFile = {}, QLocale systemLocale = QLocale::system(),
                              std::shared_ptr<const CredentialStore> credentials = {}, QObject* parent = nullptr);
    ~SettingsNotifier() override;

    const SettingsState& state() const { return state_; }

    // Completes once the state is loaded (at once when it already is).
    QCoro::Task<void> waitUntilLoaded();
    // Completes once every notebook's keys have been read (notebooksReady()).
    QCoro::Task<void> waitUntilKeysRead();

    QCoro::Task<void> setDefaultCategory(CategoryType category);
    QCoro::Task<void> updateFontSizeScale(FontSizeScale scale);
    QCoro::Task<void> updateAppLanguage(AppLanguage language);
    QCoro::Task<void> setGoogleCalendarEnabled(bool enabled);
    QCoro::Task<void> setShowJapaneseHolidays(bool show);
    // None turns reminders off; a value outside kReminderLeadChoices does too.
    QCoro::Task<void> setReminderLeadMinutes(std::optional<int> minutes);
    QCoro::Task<void> setWeekView(bool on);
    QCoro::Task<void> setWeekStartsOnSunday(bool on);
    QCoro::Task<void> setAppearance(AppAppearance appearance);

    // False, changing nothing, when kMaxProfiles notebooks exist. Ids are not checked.
    QCoro::Task<bool> addProfile(NotebookProfile profile);
    // Replaces every notebook with the same id, in place.
    QCoro::Task<void> updateProfile(NotebookProfile profile);
    // False, changing nothing, when one notebook or none is left. Removing the active notebook
    // makes the first remaining one active. Database files and server data are left alone.
    QCoro::Task<bool> deleteProfile(QString profileId);
    // Makes the notebook with that id active; an unknown id changes and writes nothing.
    QCoro::Task<void> switchProfile(QString profileId);

    QCoro::Task<bool> addGoogleCalendarPreset(GoogleCalendarPreset preset);
    QCoro::Task<void> updateGoogleCalendarPreset(GoogleCalendarPreset preset);
    QCoro::Task<void> deleteGoogleCalendarPreset(QString presetId);

    // Where the main window was when it last closed; none before the first close or when what
    // is stored cannot be read. Kept apart from the state: it changes nothing that is shown.
    struct WindowFrame {
        QRect normal;
        bool maximized = false;
    };
    std::optional<WindowFrame> windowFrame() const;
    void setWindowFrame(const WindowFrame& frame);

Q_SIGNALS:
    void stateChanged();


private:
    // Completes at the next state change (or when the controller goes).
    QCoro::Task<void> nextChange();
    void load();
    SettingsState readState();
    void assign(SettingsState next);

    // Store writes; each is flushed to disk at once and a failure is logged.
    void write(const char* key, const QVariant& value);
    void saveProfiles(const QList<NotebookProfile>& profiles);
    void saveGoogleCalendarPresets(const QList<GoogleCalendarPreset>& presets);

    // Keys in the credential store (settings_notifier_keys.cpp). Reads the keys of the loaded
    // notebooks into the current state, one notebook at a time.
    QCoro::Task<void> loadKeys();
    // Writes changed keys of the list to the store; a notebook whose keys could not be
    // written keeps them in the preference file.
    QCoro::Task<void> storeKeys(QList<NotebookProfile> profiles);
    QCoro::Task<void> forgetKeys(QString profileId);
    // The list as the preference file keeps it: blank keys for notebooks in the store.
    QList<NotebookProfile> withoutStoredKeys(QList<NotebookProfile> profiles) const;
    void noteNoStore(const QString& why);

    std::shared_ptr<const CredentialStore> credentials_;
    QSet<QString> keysInStore_;
    qsizetype listedInStore_ = 0;  // notebooks the file listed as kept in the store at start
    QMap<QString, NotebookSecrets> storedKeys_;
    QMap<QString, QString> unreadableKeys_;
    bool noStoreLogged_ = false;

    std::unique_ptr<QSettings> store_;
    QLocale systemLocale_;
    SettingsState state_;
};
