/*
 * Builds a modal dialog with two date fields that correct each other, so that the start never lies
 * after the end. Both fields share the same limits, and a change in one moves the other when the
 * order would break. Setting a range goes through the same fields, so the limits and the
 * correction hold for code as well as for the user.
 */
#include "search/date_range_dialog.h"

#include "l10n/app_fonts.h"
#include "l10n/app_strings.h"

#include <QDateEdit>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

DateRangeDialog::DateRangeDialog(QDate first, QDate last, QWidget* parent)
    : QDialog(parent),
      title_(new QLabel(this)),
      fromLabel_(new QLabel(this)),
      toLabel_(new QLabel(this)),
      from_(new QDateEdit(this)),
      to_(new QDateEdit(this)),
      apply_(new QPushButton(this)),
      cancel_(new QPushButton(this)) {
    setModal(true);
    title_->setProperty("role", "dialogTitle");
    title_->setFont(AppFonts::font(18, QFont::Bold));
    for (QDateEdit* edit : {from_, to_}) {
        edit->setCalendarPopup(true);
        // QDateEdit keeps its date within these limits, so a date set from outside them ends up at
        // the nearer one.
        edit->setDateRange(first, last);
        edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    }
    fromLabel_->setBuddy(from_);
    toLabel_->setBuddy(to_);
    apply_->setProperty("variant", "filled");
    apply_->setDefault(true);
    cancel_->setProperty("variant", "text");

    auto* fields = new QGridLayout;
    fields->addWidget(fromLabel_, 0, 0);
    fields->addWidget(from_, 0, 1);
    fields->addWidget(toLabel_, 1, 0);
    fields->addWidget(to_, 1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cancel_);
    buttons->addWidget(apply_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 16);
    layout->setSpacing(16);
    layout->addWidget(title_);
    layout->addLayout(fields);
    layout->addLayout(buttons);

    // The end follows the start when it would fall before it, and the other way round.
    connect(from_, &QDateEdit::dateChanged, this, [this](QDate d) {
        if (to_->date() < d) to_->setDate(d);
    });
    connect(to_, &QDateEdit::dateChanged, this, [this](QDate d) {
        if (from_->date() > d) from_->setDate(d);
    });
    connect(apply_, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    const QDate today = QDate::currentDate();
    // Comes after the connections and the limits, so even the first range is held to both.
    setRange(today, today);
    retranslate();
}

// The fields are set one after the other and the handlers run in between. A reversed pair
// collapses to its second date: from the 10th to the 5th first pushes the end to the 10th, then
// the 5th pulls the start back, leaving the 5th to the 5th.
void DateRangeDialog::setRange(QDate from, QDate to) {
    from_->setDate(from);
    to_->setDate(to);
}

std::pair<QDate, QDate> DateRangeDialog::range() const { return {from_->date(), to_->date()}; }

void DateRangeDialog::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange) retranslate();
    QDialog::changeEvent(event);
}

void DateRangeDialog::retranslate() {
    const AppStrings s = AppStrings::of();
    setWindowTitle(s.searchRangeTitle());
    title_->setText(s.searchRangeTitle());
    fromLabel_->setText(s.searchRangeFrom());
    toLabel_->setText(s.searchRangeTo());
    apply_->setText(s.searchRangeApply());
    cancel_->setText(s.searchRangeCancel());
}
