#pragma once

#include "models/day_page.h"

#include <QAbstractButton>
#include <QPoint>

// One card of the week's grid: its fill, an accent stripe by category, its time and title.
// A click (or Space / Enter) asks for the card's dialog; a press that moves past a few pixels
// drags the card, and its drop is handed to the grid. Its accessible name says its time,
// title and day.
class WeekCard : public QAbstractButton {
    Q_OBJECT

public:
    static constexpr int kDragThreshold = 8;

    explicit WeekCard(QWidget* parent = nullptr);

    void setEntry(const QString& dayKey, const TimelineEntry& entry);
    const QString& dayKey() const { return dayKey_; }
    const TimelineEntry& entry() const { return entry_; }
    // The time shown on the card ("09:00 - 10:30"), empty without a start.
    static QString timeText(const TimelineEntry& entry);
    static bool isLocked(const TimelineEntry& entry);

Q_SIGNALS:
    void opened();
    // Dragged and let go with its top left corner at `topLeft` (in the parent's coordinates).
    void dropped(QPoint topLeft);
    // An arrow key asked for the neighbouring card in that direction.
    void stepRequested(Qt::Key key);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QString dayKey_;
    TimelineEntry entry_;
    QString title_;
    QString time_;
    QPoint pressAt_;
    QPoint originAt_;
    bool pressed_ = false;
    bool dragging_ = false;
};
