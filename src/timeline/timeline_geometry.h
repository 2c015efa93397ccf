#pragma once

#include <QLineF>
#include <QList>
#include <QPoint>
#include <QRectF>

// A card's place on the timeline grid: column and row of its top left cell, and its size in
// columns and rows.
struct GridPlacement {
    int x = 0;
    int y = 0;
    int width = 2;
    int height = 2;
    bool operator==(const GridPlacement&) const = default;
};

// Every length and grid calculation of the timeline, shared by the canvas's painting, its
// hit testing and gestures, and the tests. A day is 48 rows of 30 minutes and 4 columns; all
// lengths are logical pixels.
class TimelineGeometry {
public:
    static constexpr int kRows = 48;
    static constexpr int kColumns = 4;
    static constexpr qreal kRowHeight = 28;
    static constexpr qreal kCanvasHeight = kRows * kRowHeight;  // 1344
    static constexpr qreal kLabelColumnWidth = 48;
    static constexpr qreal kCanvasRadius = 8;
    static constexpr int kMinCardWidth = 1;
    static constexpr int kMinCardHeight = 2;

    // Card body inside its cells.
    static constexpr qreal kCardMargin = 3;
    static constexpr qreal kCardRadius = 10;
    static constexpr qreal kPaddingLeft = 8;
    static constexpr qreal kPaddingTop = 6;
    static constexpr qreal kPaddingRight = 4;
    static constexpr qreal kPaddingBottom = 4;

    // Grip: the square inside the grip's touch area, inset from its lower right corner.
    static constexpr qreal kGripSquare = 26;
    static constexpr qreal kGripInset = 4;

    // A press on the selected card becomes a drag once it has moved this far in total.
    static constexpr qreal kDragThreshold = 18;

    explicit TimelineGeometry(qreal canvasWidth = 400) : width_(canvasWidth) {}

    qreal canvasWidth() const { return width_; }
    qreal columnWidth() const { return width_ / kColumns; }

    // The card's cells, the body inside its margin, and the content box inside the padding.
    QRectF cardRect(const GridPlacement& p) const;
    QRectF bodyRect(const GridPlacement& p) const;
    QRectF contentRect(const GridPlacement& p) const;

    // The grip's touch area at the lower right corner of the body, and the drawn square in it.
    QRectF gripArea(const GridPlacement& p) const;
    QRectF gripSquare(const GridPlacement& p) const;

    // The topmost card (the last in list order) whose cells contain the point, or -1.
    int hitCard(const QList<GridPlacement>& stack, QPointF point) const;
    bool hitGrip(const GridPlacement& p, QPointF point) const;

    // The cell under a point of the canvas, held inside the grid: column 0…3, row 0…47 (a tap
    // on empty canvas opens a new card there, at that row's half hour).
    QPoint tapCell(QPointF point) const;

    // Where a card moved by `offset` from `origin` lands (its size kept), and the size a
    // resize by `offset` gives (its top left corner kept), both held inside the grid.
    GridPlacement moved(const GridPlacement& origin, QPointF offset) const;
    GridPlacement resized(const GridPlacement& origin, QPointF offset) const;

    static int clampGridX(int x, int width);
    static int clampGridY(int y, int height);
    // Nearest whole number, halves away from zero.
    static int roundHalfAway(double value);

    // A placement brought inside the grid: size first (1…4 columns, 2…48 rows), then the
    // position within what the size leaves. Placements already inside come back unchanged.
    static GridPlacement normalized(const GridPlacement& p);
    static bool isInRange(const GridPlacement& p) { return normalized(p) == p; }

    // Where a day page opens, like a paper planner: at 07:00 (kMorningRow), or at the first
    // card when it starts earlier, or an hour above it when its first hour would not show
    // among `visibleRows` rows from 07:00.
    static constexpr int kMorningRow = 14;
    static int openingRow(const QList<GridPlacement>& cards, int visibleRows);

    // Top edge of the now line's row for a time of day.
    static qreal nowLineTop(int hour, int minute) { return (hour * 60 + minute) / 30.0 * kRowHeight - 1; }
    // Top of the hour label of hour h (0…24); the last one is held inside the block.
    static qreal hourLabelTop(int hour) { return qMin(hour * 56.0 - 6, 1330.0); }

    // Card text. Heights of the header row (the time pill and category chip) and the lines
    // of title and note at text scale s; how many title lines (1 or 2) and note lines fit.
    static qreal headerHeight(qreal scale) { return 10 * 1.2 * scale + 3; }
    static constexpr qreal kHeaderGap = 3;
    static qreal titleLineHeight(qreal scale) { return 13.5 * 1.2 * scale; }
    static qreal noteLineHeight(qreal scale) { return 12 * 1.35 * scale; }
    static int titleLines(qreal contentHeight, qreal scale);
    static int noteLines(qreal remainingHeight, qreal scale);

    // The resize grip's mark: line k (0, 1, 2) over a square of size s.
    static QLineF gripMarkLine(QSizeF square, int k);

private:
    qreal width_;
};
