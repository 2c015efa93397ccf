/*
 * Asks for the days to print, the treatment of empty days and the binding, and returns them as one
 * Choice. The controls themselves hold the state: choice() derives the answer from them at any
 * moment, and refresh() uses it to show or hide the date row and to enable the print button. The
 * setters change the same controls a user would, so both ways lead to the same result.
 */
#include "print/range_print_dialog.h"

#include "kit/dialog_parts.h"
#include "kit/segmented_choice.h"
#include "l10n/app_strings.h"
#include "l10n/exchange_strings.h"

#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

RangePrintDialog::RangePrintDialog(QDate shown, QWidget* parent) : QDialog(parent), shown_(shown) {
    const AppStrings s = AppStrings::of();
    const ExchangeStrings x = ExchangeStrings::of();
    setObjectName(QStringLiteral("rangePrintDialog"));
    setWindowTitle(x.printRangeTitle());
    setModal(true);
    setMinimumWidth(460);
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(24, 20, 24, 16);
    v->setSpacing(12);
    v->addWidget(dialogTitle(x.printRangeTitle(), this));

    span_ = new SegmentedChoice(this);
    span_->setObjectName(QStringLiteral("printSpan"));
    // Each option carries its Span as an int, which refresh() and choice() cast back.
    span_->addOption(int(Span::day), x.printThisDay());
    span_->addOption(int(Span::week), x.printThisWeek());
    span_->addOption(int(Span::month), x.printThisMonth());
    span_->addOption(int(Span::custom), x.printFromTo());
    span_->setCurrentValue(int(Span::week));
    // Connected after the preselection above, so that refresh() cannot run while the date row and
    // the later controls are still missing.
    connect(span_, &SegmentedChoice::valueChanged, this, [this] { refresh(); });
    v->addWidget(span_);

    customRow_ = new QWidget(this);
    auto* row = new QHBoxLayout(customRow_);
    row->setContentsMargins(0, 0, 0, 0);
    // The two dates start as a span of seven days, the shown day included.
    from_ = new QDateEdit(shown, customRow_);
    from_->setObjectName(QStringLiteral("printFrom"));
    to_ = new QDateEdit(shown.addDays(6), customRow_);
    to_->setObjectName(QStringLiteral("printTo"));
    for (QDateEdit* edit : {from_, to_}) {
        edit->setCalendarPopup(true);
        edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    }
    row->addWidget(from_, 1);
    row->addWidget(new QLabel(QStringLiteral("–"), customRow_));
    row->addWidget(to_, 1);
    v->addWidget(customRow_);

    v->addWidget(new QLabel(x.printEmptyDays(), this));
    empty_ = new SegmentedChoice(this);
    empty_->setObjectName(QStringLiteral("printEmpty"));
    // The option's value is the skipEmpty flag itself: false keeps empty days as blank sheets.
    empty_->addOption(false, x.printEmptyBlank());
    empty_->addOption(true, x.printEmptySkip());
    empty_->setCurrentValue(false);
    v->addWidget(empty_);

    v->addWidget(new QLabel(s.printMarginTitle(), this));
    binding_ = new SegmentedChoice(this);
    binding_->setObjectName(QStringLiteral("printBinding"));
    binding_->addOption(QStringLiteral("left"), x.printBindLeft());
    binding_->addOption(QStringLiteral("right"), x.printBindRight());
    binding_->addOption(QStringLiteral("none"), x.printBindNone());
    binding_->addOption(QStringLiteral("alternate"), x.printAlternate());
    // The preselected value is no PrintMarginMode; choice() splits it into a mode and a flag.
    binding_->setCurrentValue(QStringLiteral("alternate"));
    v->addWidget(binding_);
    v->addWidget(hintLabel(x.printAlternateHint(), this, palette().color(QPalette::PlaceholderText)));

    const DialogButtons buttons = addDialogButtons(this, v, x.printAction(), QStringLiteral("printButton"));
    // Tests the same condition that enables the button, so a click cannot accept an invalid or
    // reversed span. Equal dates pass and mean one day.
    connect(buttons.confirm, &QPushButton::clicked, this, [this] {
        const Choice c = choice();
        if (c.from.isValid() && c.to.isValid() && c.from <= c.to) accept();
    });
    connect(from_, &QDateEdit::dateChanged, this, [this] { refresh(); });
    connect(to_, &QDateEdit::dateChanged, this, [this] { refresh(); });
    // Brings the date row and the button in line with the preselected week, now that both exist.
    refresh();
}

std::pair<QDate, QDate> RangePrintDialog::spanOf(Span span, QDate shown) {
    switch (span) {
    case Span::day: return {shown, shown};
    case Span::week: {
        // dayOfWeek() runs from 1 for Monday to 7 for Sunday: a Thursday goes back 1 - 4 = -3
        // days, a Sunday six, and a Monday stays.
        const QDate monday = shown.addDays(1 - shown.dayOfWeek());
        return {monday, monday.addDays(6)};
    }
    case Span::month: {
        const QDate first(shown.year(), shown.month(), 1);
        // The last day is found from the first of the next month, so month lengths need no table:
        // in a leap year, February gives 1 March less one day, the 29th.
        return {first, first.addMonths(1).addDays(-1)};
    }
    // A custom span cannot be derived from the shown day. choice() reads it from the date fields
    // instead, so this fallback to one day only keeps the function total.
    case Span::custom: break;
    }
    return {shown, shown};
}

// The explicit refresh() keeps the row and the button right whether or not setting the value emits
// valueChanged.
void RangePrintDialog::setSpan(Span span) { span_->setCurrentValue(int(span)); refresh(); }
// Between the two calls the dates may be reversed for a moment; the closing setSpan() refreshes
// once both are in place.
void RangePrintDialog::setCustom(QDate from, QDate to) {
    from_->setDate(from);
    to_->setDate(to);
    setSpan(Span::custom);
}
void RangePrintDialog::setBinding(const QString& name) { binding_->setCurrentValue(name); }
void RangePrintDialog::setSkipEmpty(bool skip) { empty_->setCurrentValue(skip); }

void RangePrintDialog::refresh() {
    const auto span = Span(span_->currentValue().toInt());
    customRow_->setVisible(span == Span::custom);
    // Found by the object name passed to addDialogButtons(); the two must stay equal, or the
    // button would no longer follow the dates.
    if (auto* confirm = findChild<QPushButton*>(QStringLiteral("printButton"))) {
        const Choice c = choice();
        confirm->setEnabled(c.from.isValid() && c.to.isValid() && c.from <= c.to);
    }
}

// Also called while the dialog is open, by refresh() and the print button, so the dates may still
// be reversed or invalid here.
RangePrintDialog::Choice RangePrintDialog::choice() const {
    Choice c;
    const auto span = Span(span_->currentValue().toInt());
    if (span == Span::custom) {
        c.from = from_->date();
        c.to = to_->date();
    } else {
        std::tie(c.from, c.to) = spanOf(span, shown_);
    }
    const QString binding = binding_->currentValue().toString();
    c.alternate = binding == u"alternate";
    // "alternate" names no mode, so it falls back to left and the flag above carries the
    // difference. "right" gives mode right with alternate false.
    c.mode = PrintMarginModes::fromString(binding).value_or(PrintMarginMode::left);
    c.skipEmpty = empty_->currentValue().toBool();
    return c;
}
