#pragma once

#include "models/notebook_profile.h"

#include <QWidget>

// The content of the target-calendar sheet: the user's default calendar first, then one row
// per preset (name, and its calendar id under it). chosen() carries the calendar id, empty
// for the default calendar.
class CalendarPresetPicker : public QWidget {
    Q_OBJECT

public:
    explicit CalendarPresetPicker(const QList<GoogleCalendarPreset>& presets, QWidget* parent = nullptr);

Q_SIGNALS:
    void chosen(const QString& calendarId);
};
