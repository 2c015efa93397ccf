#pragma once

#include "models/repeat_rule.h"

#include <QDate>
#include <QDialog>
#include <QList>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QPushButton;
class QRadioButton;
class QSpinBox;

// Chooses how a card is copied to later days: every day, weekdays, weekly or every two weeks
// on chosen weekdays, or monthly on the same date; until a date or for a number of copies. It
// says how many days will get a copy, which months are passed over and where the year's
// limit cuts the end short. Copy emits confirmed() and closes; Cancel and Esc close with
// nothing.
class RepeatDialog : public QDialog {
    Q_OBJECT

public:
    RepeatDialog(QDate first, QWidget* parent = nullptr);

    RepeatRule rule() const;
    RepeatPlan plan() const { return repeat_rules::plan(first_, rule()); }

    // Controls (tests and the keyboard reach them).
    QComboBox* frequencyChoice() const { return frequency_; }
    const QList<QCheckBox*>& weekdayBoxes() const { return weekdays_; }  // Monday first
    QRadioButton* untilChoice() const { return untilChoice_; }
    QRadioButton* timesChoice() const { return timesChoice_; }
    QDateEdit* untilField() const { return until_; }
    QSpinBox* timesField() const { return times_; }
    QLabel* summary() const { return summary_; }
    QPushButton* confirmButton() const { return confirm_; }
    QPushButton* cancelButton() const { return cancel_; }

Q_SIGNALS:
    void confirmed(const RepeatRule& rule);

private:
    void refresh();

    QDate first_;
    QComboBox* frequency_ = nullptr;
    QWidget* weekdayRow_ = nullptr;
    QList<QCheckBox*> weekdays_;
    QRadioButton* untilChoice_ = nullptr;
    QRadioButton* timesChoice_ = nullptr;
    QDateEdit* until_ = nullptr;
    QSpinBox* times_ = nullptr;
    QLabel* summary_ = nullptr;
    QPushButton* confirm_ = nullptr;
    QPushButton* cancel_ = nullptr;
};
