#pragma once

// The date bar beneath the day screen's header: previous-day button, the shown date (in its
// accent colour, with a "Today" pill and a month-calendar mark; a click opens the month
// sheet), next-day button, and the holiday badge beneath the date when a holiday is shown.
// 56 high, 72 with the badge.
//
//     auto* bar = new DateBar(this);
//     bar->setDay({.date = page date, .isToday = ..., .holiday = shown holiday, .accent = ...});
//     connect(bar, &DateBar::previousDay, ...); connect(bar, &DateBar::pickDate, ...);

#include "l10n/journal_colors.h"

#include <QDate>
#include <QWidget>
#include <optional>

class IconButton;
class Pill;
class QAbstractButton;
class QLabel;

// The colour of a date's title: red for a shown holiday or a Sunday, blue for a Saturday,
// none (the title's own colour) otherwise. A holiday on a Saturday is red.
std::optional<QColor> dateAccentColor(const QDate& date, const std::optional<QString>& holidayName,
                                      bool showHolidays, const JournalColors& colors);

class DateBar : public QWidget {
    Q_OBJECT

public:
    static constexpr int kHeight = 56;
    static constexpr int kHeightWithHoliday = 72;
    static constexpr qreal kHolidayFlagHeight = 10;  // the badge's flag, at text scale 1

    struct Day {
        QDate date;  // the page's calendar date
        bool isToday = false;
        std::optional<QString> holiday;  // only when holidays are shown
        std::optional<QColor> accent;
    };

    explicit DateBar(QWidget* parent = nullptr);
    void setDay(const Day& day);
    void retranslate();

    IconButton* previousButton() const { return previous_; }
    IconButton* nextButton() const { return next_; }
    QAbstractButton* dateButton() const { return dateButton_; }
    QLabel* titleLabel() const { return title_; }
    Pill* todayPill() const { return todayPill_; }
    Pill* holidayBadge() const { return holiday_; }

Q_SIGNALS:
    void previousDay();
    void nextDay();
    void pickDate();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Day day_;
    IconButton* previous_;
    IconButton* next_;
    QAbstractButton* dateButton_;
    QLabel* title_;
    Pill* todayPill_;
    Pill* holiday_;
};
