/*
 * A modal form collects a name and a calendar ID and hands them on as a GoogleCalendarPreset. The
 * constructor builds the fields and fills them when an existing preset is passed in. The save
 * button runs save(), which trims both texts, puts the preset into result_ and accepts, while
 * cancel rejects without writing result_.
 */
#include "calendar_preset_dialog.h"

#include "app_color_scheme.h"
#include "app_fonts.h"
#include "app_strings.h"

#include <QHBoxLayout>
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
    auto* title = new QLabel(windowTitle(), this);
    title->setFont(AppFonts::font(18, QFont::Bold));
    v->addWidget(title);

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
    auto* help = new QLabel(s.presetCalendarIdHelp(), this);
    help->setWordWrap(true);
    help->setFont(AppFonts::font(12));
    help->setStyleSheet(QStringLiteral("color: %1;").arg(AppColorScheme::current().onSurfaceVariant.name()));
    // Caps the wrapped help at four lines of its font plus 4 pixels. The metrics are read from the
    // label, so this has to follow setFont().
    help->setMaximumHeight(QFontMetrics(help->font()).lineSpacing() * 4 + 4);
    v->addWidget(help);
    if (existing) {
        name_->setText(existing->name);
        calendarId_->setText(existing->calendarId);
    }

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = new QPushButton(s.cancel(), this);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    // Push buttons in a QDialog are auto-default, so a focused cancel button would take Enter for
    // itself. With that off, Enter goes to the default button, save.
    cancel->setAutoDefault(false);
    auto* saveButton = new QPushButton(s.save(), this);
    saveButton->setObjectName(QStringLiteral("saveButton"));
    saveButton->setDefault(true);
    buttons->addWidget(cancel);
    buttons->addWidget(saveButton);
    v->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(saveButton, &QPushButton::clicked, this, &CalendarPresetDialog::save);
    name_->setFocus();
}

void CalendarPresetDialog::save() {
    const QString name = name_->text().trimmed();
    const QString calendarId = calendarId_->text().trimmed();
    // The texts are trimmed before this check, so a name of spaces counts as empty. The dialog
    // then just stays open, with result_ untouched.
    if (name.isEmpty() || calendarId.isEmpty()) return;
    GoogleCalendarPreset preset;
    // An edited preset keeps its id, so it still stands for the same entry; a new one gets a
    // random UUID.
    preset.id = existing_ ? existing_->id : QUuid::createUuid().toString(QUuid::WithoutBraces);
    preset.name = name;
    preset.calendarId = calendarId;
    result_ = preset;
    accept();
}
