/*
 * Collects an optional start and end day and turns them into text keys on request. The segmented
 * choice, the two date buttons and the public setters all end in the same few members, and a
 * refresh then redraws the row from them. A date button opens a nested calendar dialog, whose
 * answer passes through the same setters. The caller reads the range after the dialog was
 * accepted.
 */
#include "settings/export_options_dialog.h"

#include "kit/dialog_parts.h"
#include "kit/segmented_choice.h"
#include "l10n/app_strings.h"

#include <QCalendarWidget>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Four-digit years and padded months and days make keys sort as text in date order: 7 March 2024
// becomes 2024-03-07.
QString dayKey(const QDate& d) { return d.toString(QStringLiteral("yyyy-MM-dd")); }

// The system's calendar in a small modal dialog; none when dismissed.
std::optional<QDate> askDate(QWidget* parent, const QDate& initial) {
    const AppStrings s = AppStrings::of();
    // Lives on the stack: exec() blocks in its own event loop, and the calendar and buttons are
    // destroyed with the dialog on return. The selected date is therefore read before leaving the
    // function.
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("datePickDialog"));
    auto* v = new QVBoxLayout(&dialog);
    auto* calendar = new QCalendarWidget(&dialog);
    calendar->setObjectName(QStringLiteral("calendar"));
    // The limits are set before the initial date so that the selection is made within them.
    calendar->setDateRange(ExportOptionsDialog::kFirstDate, ExportOptionsDialog::kLastDate);
    calendar->setSelectedDate(initial);
    calendar->setGridVisible(false);
    v->addWidget(calendar);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    buttons->button(QDialogButtonBox::Cancel)->setText(s.cancel());
    v->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    // Activating a day, by double click or Enter, accepts at once without the OK button.
    QObject::connect(calendar, &QCalendarWidget::activated, &dialog, &QDialog::accept);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return calendar->selectedDate();
}

}  // namespace

ExportOptionsDialog::ExportOptionsDialog(QWidget* parent) : QDialog(parent) {
    const AppStrings s = AppStrings::of();
    setObjectName(QStringLiteral("exportOptionsDialog"));
    setWindowTitle(s.exportRangeTitle());
    setModal(true);
    setMinimumWidth(380);
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(24, 20, 24, 16);
    v->setSpacing(14);
    v->addWidget(dialogTitle(s.exportRangeTitle(), this));

    mode_ = new SegmentedChoice(this);
    mode_->setObjectName(QStringLiteral("exportMode"));
    // The option values are the booleans that come back in the change signal: false for all time,
    // true for a custom range.
    mode_->addOption(false, s.exportAllTime());
    mode_->addOption(true, s.exportCustomRange());
    mode_->setCurrentValue(false);
    connect(mode_, &SegmentedChoice::valueChanged, this, [this](const QVariant& v) { setCustom(v.toBool()); });
    v->addWidget(mode_);

    rangeRow_ = new QWidget(this);
    auto* h = new QHBoxLayout(rangeRow_);
    h->setContentsMargins(0, 0, 0, 0);
    fromButton_ = new QPushButton(rangeRow_);
    fromButton_->setObjectName(QStringLiteral("startDate"));
    fromButton_->setAutoDefault(false);
    toButton_ = new QPushButton(rangeRow_);
    toButton_->setObjectName(QStringLiteral("endDate"));
    toButton_->setAutoDefault(false);
    h->addWidget(fromButton_, 1);
    h->addWidget(toButton_, 1);
    connect(fromButton_, &QPushButton::clicked, this, [this] { pick(true); });
    connect(toButton_, &QPushButton::clicked, this, [this] { pick(false); });
    v->addWidget(rangeRow_);

    const DialogButtons buttons = addDialogButtons(this, v, s.exportAction(), QStringLiteral("exportButton"));
    connect(buttons.confirm, &QPushButton::clicked, this, &QDialog::accept);
    refresh();
}

// Open ends stay none: a custom range with only a start of 2024-03-01 gives that key and no end.
// For all time both are none even if dates were picked earlier.
ExportOptionsDialog::Range ExportOptionsDialog::range() const {
    if (!custom_) return {};
    Range r;
    if (from_) r.from = dayKey(*from_);
    if (to_) r.to = dayKey(*to_);
    return r;
}

// Also called from code, not only by the control's signal, so the choice is written back to keep
// the control and the flag in step.
void ExportOptionsDialog::setCustom(bool custom) {
    custom_ = custom;
    mode_->setCurrentValue(custom);
    refresh();
}

void ExportOptionsDialog::setFrom(const QDate& date) {
    from_ = date;
    refresh();
}

void ExportOptionsDialog::setTo(const QDate& date) {
    to_ = date;
    refresh();
}

void ExportOptionsDialog::pick(bool start) {
    // The reference binds to the member itself; an unset date opens the calendar on today.
    const std::optional<QDate>& current = start ? from_ : to_;
    const auto chosen = askDate(this, current.value_or(QDate::currentDate()));
    // Dismissing the calendar leaves the earlier date as it was, so it cannot be used to clear
    // one.
    if (!chosen) return;
    if (start) setFrom(*chosen);
    else setTo(*chosen);
}

void ExportOptionsDialog::refresh() {
    const AppStrings s = AppStrings::of();
    rangeRow_->setVisible(custom_);
    fromButton_->setText(from_ ? dayKey(*from_) : s.exportStartDate());
    toButton_->setText(to_ ? dayKey(*to_) : s.exportEndDate());
    // Hiding or showing the row changes the space needed, so the dialog is fitted to its contents
    // again.
    adjustSize();
}
