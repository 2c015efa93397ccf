#pragma once

#include "models/day_page.h"

#include <QList>
#include <QWidget>

class WeekCard;

// The week's shared hour scale: the hour labels on the left and one column per day, each
// holding its day's cards at their rows (48 rows of 30 minutes) and in their part of the
// column (4 grid columns). Cards are real buttons, made once and reused from week to week,
// in Tab order day by day and top to bottom.
class WeekGrid : public QWidget {
    Q_OBJECT

public:
    static constexpr int kRows = 48;
    static constexpr int kGridColumns = 4;
    static constexpr int kRowHeight = 14;
    static constexpr int kLabelWidth = 44;
    static constexpr int kHeight = kRows * kRowHeight;

    explicit WeekGrid(QWidget* parent = nullptr);

    void setDays(const QList<DayPage>& days);
    const QList<DayPage>& days() const { return days_; }

    // The shown cards, day by day and top to bottom (the Tab order).
    QList<WeekCard*> cards() const;
    // Where a day's column lies, and where a card of that placement is drawn.
    QRect dayColumn(int day) const;
    QRect cardRect(int day, const TimelineEntry& entry) const;
    // The day and row under a point of the grid (the day -1 outside the columns).
    int dayAt(int x) const;
    static int rowAt(int y);

    QSize sizeHint() const override { return {kLabelWidth + 7 * 120, kHeight}; }
    QSize minimumSizeHint() const override { return {kLabelWidth + 7 * 60, kHeight}; }

Q_SIGNALS:
    void cardOpenRequested(const QString& dayKey, const QString& id);
    void cardMoveRequested(const QString& fromKey, const QString& id, const QString& toKey, int gridY);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeCards();
    void step(WeekCard* from, Qt::Key key);

    QList<DayPage> days_;
    QList<WeekCard*> pool_;
    int shown_ = 0;
};
