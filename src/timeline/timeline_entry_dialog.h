#pragma once

#include "timeline/timeline_entry_form.h"

#include <QDialog>
#include <QList>
#include <optional>

class StickyColorSwatch;
class IconButton;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class SegmentedChoice;
class SettingsNotifier;
class SwitchButton;

// Creates or edits one timeline card: title, note, optional start and end time, category
// and colour. Save emits saved() with the entry to store (placed on the grid by the form's
// rules) and closes; a confirmed Delete emits deleted() and closes; Cancel, Close and Esc
// close with nothing. The card can also be handed to the web calendar, which leaves the
// dialog open. A card still encrypted under another key is shown locked: it can be looked
// at but not saved, deleted or sent.
class TimelineEntryDialog : public QDialog {
    Q_OBJECT

public:
    static constexpr int kTitleLimit = 70;
    static constexpr int kNoteLimit = 600;

    TimelineEntryDialog(SettingsNotifier& settings, TimelineEntryForm form, bool deleteHidden,
                        QWidget* parent = nullptr);
    ~TimelineEntryDialog() override;

    // The values now in the dialog.
    TimelineEntryForm form() const;

    void setStartTime(const QTime& time);
    void setEndTime(std::optional<QTime> time);

    // Controls (tests and the keyboard reach them; absent ones are null).
    QLineEdit* titleField() const { return title_; }
    QPlainTextEdit* noteField() const { return note_; }
    QLabel* titleCounter() const { return titleCounter_; }
    QLabel* noteCounter() const { return noteCounter_; }
    SwitchButton* timeSwitch() const { return timeSwitch_; }
    QPushButton* startButton() const { return start_; }
    QPushButton* endButton() const { return end_; }
    IconButton* clearEndButton() const { return clearEnd_; }
    SegmentedChoice* categoryChoice() const { return category_; }
    const QList<StickyColorSwatch*>& swatches() const { return swatches_; }
    QPushButton* sendButton() const { return send_; }
    QPushButton* saveButton() const { return save_; }
    QPushButton* cancelButton() const { return cancel_; }
    QPushButton* deleteButton() const { return delete_; }
    QPushButton* closeButton() const { return close_; }

    // The actions of repeated cards, off until set: "Repeat…" (saves the card as it is in the
    // dialog, then asks to repeat it) and, for a card of a series, saving or deleting it with
    // its later unchanged copies; in following mode the dialog's Save does the former.
    void setRepeatActions(bool canRepeat, bool inSeries, bool followingMode);
    QPushButton* repeatButton() const { return repeat_; }
    QPushButton* saveFollowingButton() const { return saveFollowing_; }
    QPushButton* deleteFollowingButton() const { return deleteFollowing_; }
    void repeatCard();
    void saveFollowing();

    void pickStartTime();
    void pickEndTime();
    void save();
    void requestDelete();
    void sendToCalendar();

Q_SIGNALS:
    void saved(const TimelineEntry& entry, bool isNew);
    void deleted(const QString& id);
    // After saved(): the card is to be repeated.
    void repeatRequested(const TimelineEntry& entry);
    void savedFollowing(const TimelineEntry& entry);
    void deleteFollowingRequested(const QString& id);

private:
    void buildContent(QWidget* content);
    void buildActions();
    void refreshTimeRow();
    void refreshColors();
    void refreshSendButton();
    void launchCalendar(std::optional<QString> calendarId);
    // The card to store, or none when the dialog must stay open (it says why).
    std::optional<TimelineEntry> entryToSave();

    SettingsNotifier& settings_;
    TimelineEntryForm form_;  // times, category and colour; the texts live in the editors
    bool deleteHidden_;
    bool locked_;

    QLineEdit* title_ = nullptr;
    QLabel* titleCounter_ = nullptr;
    QPlainTextEdit* note_ = nullptr;
    QLabel* noteCounter_ = nullptr;
    SwitchButton* timeSwitch_ = nullptr;
    QWidget* timeRow_ = nullptr;
    QPushButton* start_ = nullptr;
    QPushButton* end_ = nullptr;
    IconButton* clearEnd_ = nullptr;
    SegmentedChoice* category_ = nullptr;
    QList<StickyColorSwatch*> swatches_;
    QPushButton* send_ = nullptr;
    QPushButton* save_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QPushButton* delete_ = nullptr;
    QPushButton* close_ = nullptr;
    QWidget* seriesRow_ = nullptr;
    QPushButton* repeat_ = nullptr;
    QPushButton* saveFollowing_ = nullptr;
    QPushButton* deleteFollowing_ = nullptr;
    bool followingMode_ = false;
};
