#pragma once

// The settings screen, pushed as a full page over the day screen: the notebook list, the
// display preferences, the calendar hand-off with its presets, the data tools of the active
// notebook (reset or re-fetch, JSON export and import) and the application information.
// Every control writes through the settings controller; the screen redraws from its state.
// Esc or the back arrow closes it.

#include "models/notebook_profile.h"

#include <QPointer>
#include <functional>
#include <QWidget>
#include <optional>
#include <qcoro/qcorotask.h>

class IconButton;
class ListRow;
class ProviderScope;
class QLabel;
class QScrollArea;
class QVBoxLayout;
class SegmentedChoice;
class SettingsSection;
class SwitchButton;

class SettingsScreen : public QWidget {
    Q_OBJECT

public:
    static constexpr auto kPrivacyUrl = "https://varnel.app/privacy.php";
    static constexpr int kColumnWidth = 720;

    explicit SettingsScreen(ProviderScope& scope, QWidget* parent = nullptr);
    ~SettingsScreen() override;

    // Pushes a new settings screen over the window of `from`.
    static SettingsScreen* open(ProviderScope& scope, QWidget* from);

    // The screen's flows, as its rows and buttons start them (settings_screen_flows.cpp).
    void openProfileDialog(std::optional<NotebookProfile> existing);
    void deleteProfile(const NotebookProfile& notebook);
    // Moves a notebook to a new encryption key of its own (settings_screen_rekey.cpp).
    void changeEncryptionKey(const NotebookProfile& notebook);
    void openCalendarPresetDialog(std::optional<GoogleCalendarPreset> existing);
    void deleteCalendarPreset(const GoogleCalendarPreset& preset);
    QCoro::Task<void> resetActiveNotebookData();
    QCoro::Task<void> exportData();
    QCoro::Task<void> importData();
    QCoro::Task<void> openBugReportDialog();
    void openPrivacyPolicy();

    QScrollArea* body() const { return scroll_; }
    QList<SettingsSection*> sections() const { return sections_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void build();
    void refresh();
    // The colours the screen is given rather than reads as it paints.
    void applyColors();
    void refreshNotebooks();
    void refreshPresets();
    SettingsSection* addSection(int icon, bool extra, const QString& title);
    // A section holding one row of joined segments; a choice calls `onChange` with its value.
    SegmentedChoice* addSelector(int icon, const QString& title, const QString& objectName,
                                 const QList<QPair<int, QString>>& options, std::function<void(int)> onChange);

    ProviderScope& scope_;
    QScrollArea* scroll_ = nullptr;
    QWidget* column_ = nullptr;
    QLabel* title_ = nullptr;
    IconButton* back_ = nullptr;
    QList<SettingsSection*> sections_;
    QVBoxLayout* notebookList_ = nullptr;
    QWidget* notebooksLoading_ = nullptr;  // shown, with the list disabled, until it is final
    SegmentedChoice* language_ = nullptr;
    SegmentedChoice* category_ = nullptr;
    SegmentedChoice* fontSize_ = nullptr;
    SegmentedChoice* appearance_ = nullptr;
    SegmentedChoice* reminder_ = nullptr;
    SwitchButton* holidays_ = nullptr;
    SwitchButton* weekStart_ = nullptr;
    SwitchButton* calendar_ = nullptr;
    QWidget* presetsBlock_ = nullptr;
    QVBoxLayout* presetList_ = nullptr;
    ListRow* resetRow_ = nullptr;
    ListRow* exportRow_ = nullptr;
    ListRow* importRow_ = nullptr;
    QWidget* badge_ = nullptr;
    bool busy_ = false;  // a data flow runs
    bool rebuildPending_ = false;
    QWidget* bar_ = nullptr;
};
