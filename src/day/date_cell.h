#pragma once

// One day of the month sheet: the day number near the top, a pen mark near the bottom when
// the day has content, a tint when selected and a border for the selected day and today.
// Days of the neighbouring months are faded and carry neither holiday colours nor marks.
// A button: click, Space or Enter choose it.

#include "day/month_grid.h"
#include "l10n/journal_colors.h"

#include <QAbstractButton>
#include <optional>

class DateCell : public QAbstractButton {
    Q_OBJECT

public:
    struct Look {
        MonthGridCell cell;
        bool isSelected = false;
        bool isToday = false;
        std::optional<QString> holidayName;  // only with holidays shown, in the month
        bool hasContent = false;
    };

    explicit DateCell(QWidget* parent = nullptr);
    void setLook(const Look& look);
    const Look& look() const { return look_; }

    // The colour of the day number (tests read it; painting uses it).
    QColor numberColor() const;

    QSize sizeHint() const override { return {64, 64}; }
    QSize minimumSizeHint() const override { return {36, 36}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return width; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;

private:
    Look look_;
};
