/*
 * Edits a name and a calendar id in two fields and turns them into a preset when confirmed. The
 * constructor fills the fields from an existing preset if there is one, and saving builds a fresh
 * value from the trimmed texts. Nothing is stored here: the caller takes the finished preset from
 * the dialog after it was accepted.
 */
#include "settings/calendar_preset_dialog.h"

#include "kit/dialog_parts.h"
#include "l10n/app_color_scheme.h"
#include "l10n/app_strings.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QUuid>
#include <QVBoxLayout>

CalendarPresetDialog::CalendarPresetDialog(const std::optional<GoogleCalendarPreset>& existing, QWidget* parent)
    : QDialog(parent), existing_(existing) {
    const AppStrings s = AppStrings::of();
    setObjectName(QStringLiteral("presetDialog"));
    setWindowTitle(existing ? s.editPreset() : s.addPreset());
    setModal(true);
    setMinimumWidth(420);
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(24, 20, 24, 16);
    v->setSpacing(8);
    v->addWidget(dialogTitle(windowTitle(), this));

    v->addWidget(new QLabel(s.presetName(), this));
    name_ = new QLineEdit(this);
    name_->setObjectName(QStringLiteral("presetName"));
    name_->setAccessibleName(s.presetName());
    v->addWidget(name_);
    v->addWidget(new QLabel(s.presetCalendarId(), this));
    calendarId_ = new QLineEdit(this);
    calendarId_->setObjectName(QStringLiteral("presetCalendarId"));
    calendarId_->setAccessibleName(s.presetCalendarId());
    v->addWidget(calendarId_);
    v->addWidget(hintLabel(s.presetCalendarIdHelp(), this, AppColorScheme::current().onSurfaceVariant, 4));
    if (existing) {
        name_->setText(existing->name);
        calendarId_->setText(existing->calendarId);
    }

    const DialogButtons buttons = addDialogButtons(this, v, s.save(), QStringLiteral("saveButton"));
    connect(buttons.confirm, &QPushButton::clicked, this, &CalendarPresetDialog::save);
    name_->setFocus();
}

// Does nothing while either field is blank after trimming, so the dialog stays open and an
// accepted save has both values.
void CalendarPresetDialog::save() {
    const QString name = name_->text().trimmed();
    const QString calendarId = calendarId_->text().trimmed();
    if (name.isEmpty() || calendarId.isEmpty()) return;
    GoogleCalendarPreset preset;
    // An edited preset keeps its id, so the caller can match it to the entry it came from; a new
    // one gets a random UUID written without braces.
    preset.id = existing_ ? existing_->id : QUuid::createUuid().toString(QUuid::WithoutBraces);
    preset.name = name;
    preset.calendarId = calendarId;
    // Set before accepting, so the result is in place when the dialog's finish signals run.
    result_ = preset;
    accept();
}
