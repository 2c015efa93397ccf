#pragma once

#include "models/notebook_profile.h"

#include <QDialog>
#include <optional>

class QLineEdit;

// Creates or edits a target calendar of the web-calendar hand-off: a name and a Google
// account or calendar id. Saving needs both; after Accepted, result() is the preset.
class CalendarPresetDialog : public QDialog {
    Q_OBJECT

public:
    explicit CalendarPresetDialog(const std::optional<GoogleCalendarPreset>& existing, QWidget* parent = nullptr);

    std::optional<GoogleCalendarPreset> result() const { return result_; }
    void save();

private:
    std::optional<GoogleCalendarPreset> existing_;
    std::optional<GoogleCalendarPreset> result_;
    QLineEdit* name_;
    QLineEdit* calendarId_;
};
