/*
 * Builds the repeat dialog and keeps it in step with itself. Changes to the frequency, the
 * weekdays or the end run refresh(), which reads the controls back through rule(), has the plan
 * worked out from first_ and shows its outcome in the summary. The choice lives in the controls
 * alone, so nothing else has to be kept equal to them. Confirming is open only while the plan
 * holds at least one day, and the rule then leaves through confirmed().
 */
#include "timeline/repeat_dialog.h"

#include "kit/tab_order.h"
#include "l10n/app_fonts.h"
#include "l10n/app_strings.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

QLabel* fieldLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setFont(AppFonts::font(12, QFont::DemiBold));
    return label;
}

}  // namespace

RepeatDialog::RepeatDialog(QDate first, QWidget* parent) : QDialog(parent), first_(first) {
    const AppStrings s = AppStrings::of(QLocale());
    setWindowTitle(s.repeatTitle());
    setModal(true);
    setMinimumWidth(400);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(24, 20, 24, 16);
    outer->setSpacing(10);
    auto* heading = new QLabel(windowTitle(), this);
    heading->setProperty("role", QStringLiteral("dialogTitle"));
    heading->setFont(AppFonts::font(18, QFont::Bold));
    outer->addWidget(heading);

    auto* frequencyLabel = fieldLabel(s.repeatFrequency(), this);
    frequency_ = new QComboBox(this);
    frequency_->setAccessibleName(s.repeatFrequency());
    // The enum value travels as item data, so rule() and refresh() read the frequency without
    // depending on the order or the language of the items.
    frequency_->addItem(s.repeatDaily(), int(RepeatFrequency::daily));
    frequency_->addItem(s.repeatWeekdays(), int(RepeatFrequency::weekdays));
    frequency_->addItem(s.repeatWeekly(), int(RepeatFrequency::weekly));
    frequency_->addItem(s.repeatEveryTwoWeeks(), int(RepeatFrequency::everyTwoWeeks));
    frequency_->addItem(s.repeatMonthly(), int(RepeatFrequency::monthly));
    frequencyLabel->setBuddy(frequency_);
    outer->addWidget(frequencyLabel);
    outer->addWidget(frequency_);

    weekdayRow_ = new QWidget(this);
    auto* days = new QHBoxLayout(weekdayRow_);
    days->setContentsMargins(0, 0, 0, 0);
    days->addWidget(fieldLabel(s.repeatOnDays(), weekdayRow_));
    // Box i stands for ISO weekday i + 1, which rule() relies on when it turns ticks into numbers.
    // For the name, iso % 7 makes Sunday's 7 a 0 and leaves 1 to 6 as they are.
    for (int iso = 1; iso <= 7; ++iso) {
        // The short names count from Sunday.
        auto* box = new QCheckBox(s.weekdayShort(iso % 7), weekdayRow_);
        box->setAccessibleName(s.weekdayShort(iso % 7));
        // The first day's own weekday starts ticked: a Wednesday (3) ticks the third box. An
        // invalid date ticks none.
        box->setChecked(first.isValid() && first.dayOfWeek() == iso);
        weekdays_ << box;
        days->addWidget(box);
        // Connected after setChecked(), because refresh() reads controls that are created further
        // down, such as untilChoice_ and summary_, and these are still null here.
        connect(box, &QCheckBox::toggled, this, &RepeatDialog::refresh);
    }
    days->addStretch(1);
    outer->addWidget(weekdayRow_);

    outer->addWidget(fieldLabel(s.repeatEnds(), this));
    auto* ends = new QGridLayout;
    ends->setHorizontalSpacing(12);
    untilChoice_ = new QRadioButton(s.repeatUntil(), this);
    untilChoice_->setAccessibleName(s.repeatUntil());
    // QDate::addMonths() falls back to the last day of a shorter month, so a first day of 31
    // January proposes 28 or 29 February.
    until_ = new QDateEdit(first.addMonths(1), this);
    until_->setCalendarPopup(true);
    until_->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    until_->setMinimumDate(first.addDays(1));
    until_->setAccessibleName(s.repeatUntilDate());
    timesChoice_ = new QRadioButton(s.repeatTimes(), this);
    timesChoice_->setAccessibleName(s.repeatTimes());
    times_ = new QSpinBox(this);
    times_->setRange(1, 999);
    times_->setValue(5);
    times_->setSuffix(s.repeatTimesSuffix());
    times_->setAccessibleName(s.repeatTimesField());
    auto* group = new QButtonGroup(this);
    group->addButton(untilChoice_);
    group->addButton(timesChoice_);
    timesChoice_->setChecked(true);
    ends->addWidget(timesChoice_, 0, 0);
    ends->addWidget(times_, 0, 1);
    ends->addWidget(untilChoice_, 1, 0);
    ends->addWidget(until_, 1, 1);
    ends->setColumnStretch(2, 1);
    outer->addLayout(ends);

    summary_ = new QLabel(this);
    summary_->setWordWrap(true);
    summary_->setObjectName(QStringLiteral("repeatSummary"));
    outer->addWidget(summary_);
    outer->addStretch(1);

    auto* actions = new QHBoxLayout;
    actions->addStretch(1);
    cancel_ = new QPushButton(s.cardCancel(), this);
    cancel_->setProperty("variant", QStringLiteral("text"));
    confirm_ = new QPushButton(s.repeatConfirm(), this);
    confirm_->setProperty("variant", QStringLiteral("filled"));
    confirm_->setDefault(true);
    actions->addWidget(cancel_);
    actions->addWidget(confirm_);
    outer->addLayout(actions);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    // The plan is checked again at the click, whatever state the button is in. The rule is read
    // while the dialog is still open, and confirmed() goes out only after accept(), so its
    // receivers run once the dialog has closed.
    connect(confirm_, &QPushButton::clicked, this, [this] {
        if (plan().days.isEmpty()) return;
        const RepeatRule chosen = rule();
        accept();
        Q_EMIT confirmed(chosen);
    });

    connect(frequency_, &QComboBox::currentIndexChanged, this, &RepeatDialog::refresh);
    // The two end choices exclude each other, so this one signal also covers a switch to the
    // number of times.
    connect(untilChoice_, &QRadioButton::toggled, this, &RepeatDialog::refresh);
    connect(until_, &QDateEdit::dateChanged, this, &RepeatDialog::refresh);
    connect(times_, &QSpinBox::valueChanged, this, &RepeatDialog::refresh);
    orderTabsAsLaidOut(this);
    // The first run sets the row's visibility, the enabled fields and the summary from the
    // starting values, before the dialog is shown.
    refresh();
    frequency_->setFocus();
}

// Reads the controls afresh on each call. Weekdays go in only for the two weekly frequencies, so
// ticks left in the hidden row have no effect on the others.
RepeatRule RepeatDialog::rule() const {
    RepeatRule r;
    r.frequency = RepeatFrequency(frequency_->currentData().toInt());
    if (r.frequency == RepeatFrequency::weekly || r.frequency == RepeatFrequency::everyTwoWeeks) {
        for (int i = 0; i < weekdays_.size(); ++i) {
            if (weekdays_[i]->isChecked()) r.weekdays << i + 1;
        }
        // None ticked: nothing is picked, rather than the first day's weekday behind the user's back.
        if (r.weekdays.isEmpty()) r.count = 0;
    }
    // Only one kind of end is taken from the fields: with a date chosen, the number in times_ is
    // not read. The number is used only when no count has been set before.
    if (untilChoice_->isChecked()) {
        r.until = until_->date();
    } else if (!r.count) {
        r.count = times_->value();
    }
    return r;
}

void RepeatDialog::refresh() {
    const AppStrings s = AppStrings::of(QLocale());
    const RepeatFrequency f = RepeatFrequency(frequency_->currentData().toInt());
    weekdayRow_->setVisible(f == RepeatFrequency::weekly || f == RepeatFrequency::everyTwoWeeks);
    until_->setEnabled(untilChoice_->isChecked());
    times_->setEnabled(!untilChoice_->isChecked());
    // One plan feeds the summary and the button, so the number of days shown and the chance to
    // confirm can't disagree.
    const RepeatPlan p = plan();
    QStringList lines;
    lines << (p.days.isEmpty() ? s.repeatNoDay() : s.repeatDayCount(int(p.days.size())));
    // The day of the month goes into the message because it is the reason for a gap: a first day
    // of 31 has no match in April.
    if (p.skippedMonths > 0) lines << s.repeatSkippedMonths(p.skippedMonths, first_.day());
    if (p.capped) lines << s.repeatCapped(s.formatDate(repeat_rules::limitOf(first_)));
    summary_->setText(lines.join(QLatin1Char('\n')));
    summary_->setAccessibleName(summary_->text());
    confirm_->setEnabled(!p.days.isEmpty());
}
