#pragma once

#include "models/day_page.h"

#include <QAbstractButton>

// The head of a day's column: weekday and date (red on Sundays and holidays, blue on
// Saturdays, marked when it is today), the holiday, the count of to-dos done and the first
// line of the notes. A click opens the day in the day view.
class WeekDayHeader : public QAbstractButton {
    Q_OBJECT

public:
    static constexpr int kHeight = 76;

    explicit WeekDayHeader(QWidget* parent = nullptr);

    void setDay(const DayPage& page, bool showHolidays, bool isToday);
    const QString& dayKey() const { return dayKey_; }
    QString holidayText() const { return holiday_; }
    QString todoText() const { return todos_; }
    QString notesLine() const { return notes_; }

    QSize sizeHint() const override { return {120, kHeight}; }
    QSize minimumSizeHint() const override { return {60, kHeight}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QString dayKey_;
    QString title_;
    QString holiday_;
    QString todos_;
    QString notes_;
    bool red_ = false;
    bool blue_ = false;
    bool today_ = false;
};
