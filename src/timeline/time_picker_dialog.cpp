/*
 * Builds a dialog from a time editor and two buttons and hands the chosen time over by a signal.
 * The accept button is also the default one; the other rejects the dialog and emits no time.
 */
#include "timeline/time_picker_dialog.h"

#include "l10n/app_fonts.h"
#include "l10n/app_strings.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QTimeEdit>
#include <QVBoxLayout>

TimePickerDialog::TimePickerDialog(const QTime& initial, QWidget* parent) : QDialog(parent) {
    const AppStrings s = AppStrings::of(QLocale());
    setWindowTitle(s.cardPickTime());
    // A null or impossible time is invalid, and the editor then starts at 08:00.
    editor_ = new QTimeEdit(initial.isValid() ? initial : QTime(8, 0), this);
    editor_->setDisplayFormat(QStringLiteral("HH:mm"));
    editor_->setFont(AppFonts::font(28));
    editor_->setAlignment(Qt::AlignCenter);
    editor_->setAccessibleName(s.cardPickTime());
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* cancel = buttons->addButton(s.cardCancel(), QDialogButtonBox::RejectRole);
    QPushButton* ok = ok_ = buttons->addButton(s.cardOk(), QDialogButtonBox::AcceptRole);
    cancel->setProperty("variant", QStringLiteral("text"));
    ok->setProperty("variant", QStringLiteral("filled"));
    ok->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        // accept() comes first, so the dialog is already hidden with its result set when the slots
        // of picked() run.
        accept();
        Q_EMIT picked(editor_->time());
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 16);
    layout->setSpacing(16);
    layout->addWidget(editor_);
    layout->addWidget(buttons);
    editor_->setFocus();
}
