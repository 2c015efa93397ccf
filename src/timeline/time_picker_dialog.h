#pragma once

#include <QDialog>
#include <QTime>

class QPushButton;
class QTimeEdit;

// A small modal time picker (hours and minutes, 24-hour). Accepting emits picked(); closing
// it any other way changes nothing.
class TimePickerDialog : public QDialog {
    Q_OBJECT

public:
    TimePickerDialog(const QTime& initial, QWidget* parent = nullptr);
    QTimeEdit* editor() const { return editor_; }
    QPushButton* okButton() const { return ok_; }

Q_SIGNALS:
    void picked(const QTime& time);

private:
    QTimeEdit* editor_;
    QPushButton* ok_;
};
