#pragma once

#include <QDate>
#include <QDialog>
#include <optional>
#include <utility>

class QDateEdit;
class QLabel;
class QPushButton;

// Picks a range of days between two limits: a start and an end field, each with a calendar
// pop-up, and Apply / Cancel. The end is never before the start. Open it with open() and read
// range() after accepted().
class DateRangeDialog : public QDialog {
    Q_OBJECT

public:
    DateRangeDialog(QDate first, QDate last, QWidget* parent = nullptr);

    void setRange(QDate from, QDate to);
    std::pair<QDate, QDate> range() const;

    QDateEdit* fromEdit() const { return from_; }
    QDateEdit* toEdit() const { return to_; }
    QPushButton* applyButton() const { return apply_; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void retranslate();

    QLabel* title_;
    QLabel* fromLabel_;
    QLabel* toLabel_;
    QDateEdit* from_;
    QDateEdit* to_;
    QPushButton* apply_;
    QPushButton* cancel_;
};
