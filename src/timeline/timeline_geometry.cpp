/*
 * Converts between grid cells and pixels. Going out, each rectangle is cut from the one before:
 * the card's cells, the body, then the content box, with the grip placed in the body's corner.
 * Coming back, taps and drags are divided by the cell size, made whole and held inside the grid by
 * clampGridX and clampGridY. The canvas width is the only state; the text and opening row
 * calculations don't use it.
 */
#include "timeline/timeline_geometry.h"

#include <QLineF>
#include <algorithm>
#include <cmath>

QRectF TimelineGeometry::cardRect(const GridPlacement& p) const {
    const qreal c = columnWidth();
    return QRectF(p.x * c, p.y * kRowHeight, p.width * c, p.height * kRowHeight);
}

QRectF TimelineGeometry::bodyRect(const GridPlacement& p) const {
    return cardRect(p).adjusted(kCardMargin, kCardMargin, -kCardMargin, -kCardMargin);
}

QRectF TimelineGeometry::contentRect(const GridPlacement& p) const {
    return bodyRect(p).adjusted(kPaddingLeft, kPaddingTop, -kPaddingRight, -kPaddingBottom);
}

QRectF TimelineGeometry::gripArea(const GridPlacement& p) const {
    const QRectF card = cardRect(p);
    const qreal cw = card.width();
    const qreal ch = card.height();
    // The share of the card caps the minimum size on narrow cards: a 100 wide card gets 55, a 40
    // wide one gets 28 instead of 36.
    const qreal a = std::min(0.7 * cw, std::clamp(0.55 * cw, 36.0, 60.0));
    const qreal b = std::min(ch - 7, std::clamp(0.6 * ch, 36.0, 48.0));
    const QRectF body = bodyRect(p);
    return QRectF(body.right() - a, body.bottom() - b, a, b);
}

QRectF TimelineGeometry::gripSquare(const GridPlacement& p) const {
    const QRectF area = gripArea(p);
    return QRectF(area.right() - kGripInset - kGripSquare, area.bottom() - kGripInset - kGripSquare, kGripSquare,
                  kGripSquare);
}

int TimelineGeometry::hitCard(const QList<GridPlacement>& stack, QPointF point) const {
    // Whole cells count, so a point in the margin around a card's body still hits it.
    for (qsizetype i = stack.size() - 1; i >= 0; --i) {
        if (cardRect(stack[i]).contains(point)) return int(i);
    }
    return -1;
}

bool TimelineGeometry::hitGrip(const GridPlacement& p, QPointF point) const { return gripArea(p).contains(point); }

QPoint TimelineGeometry::tapCell(QPointF point) const {
    const int column = int(std::floor(point.x() / columnWidth()));
    const int row = int(std::floor(point.y() / kRowHeight));
    // On a 400 wide canvas, x = 400 gives column 4 and is held to 3.
    return QPoint(clampGridX(column, 1), clampGridY(row, 1));
}

// The inner max keeps the upper limit from going negative when the width exceeds the grid, which
// std::clamp does not allow.
int TimelineGeometry::clampGridX(int x, int width) { return std::clamp(x, 0, std::max(0, kColumns - width)); }

int TimelineGeometry::clampGridY(int y, int height) { return std::clamp(y, 0, std::max(0, kRows - height)); }

int TimelineGeometry::roundHalfAway(double value) { return int(std::lround(value)); }

GridPlacement TimelineGeometry::moved(const GridPlacement& origin, QPointF offset) const {
    GridPlacement p = origin;
    // The offset counts from origin, not from the last step. With 100 wide columns, 150 rounds to
    // 2; a 2 column card at column 1 would reach 3 and is held at 2.
    p.x = clampGridX(origin.x + roundHalfAway(offset.x() / columnWidth()), origin.width);
    p.y = clampGridY(origin.y + roundHalfAway(offset.y() / kRowHeight), origin.height);
    return p;
}

GridPlacement TimelineGeometry::resized(const GridPlacement& origin, QPointF offset) const {
    GridPlacement p = origin;
    // The limit is the space right of and below the fixed corner. An origin inside the grid starts
    // at row 46 or above, so the 2 row minimum fits.
    p.width = std::clamp(origin.width + roundHalfAway(offset.x() / columnWidth()), kMinCardWidth,
                         std::max(kMinCardWidth, kColumns - origin.x));
    p.height = std::clamp(origin.height + roundHalfAway(offset.y() / kRowHeight), kMinCardHeight,
                          std::max(kMinCardHeight, kRows - origin.y));
    return p;
}

GridPlacement TimelineGeometry::normalized(const GridPlacement& p) {
    GridPlacement n;
    n.width = std::clamp(p.width, kMinCardWidth, kColumns);
    n.height = std::clamp(p.height, kMinCardHeight, kRows);
    n.x = clampGridX(p.x, n.width);
    n.y = clampGridY(p.y, n.height);
    return n;
}

int TimelineGeometry::titleLines(qreal contentHeight, qreal scale) {
    // The subtracted part repeats headerHeight and kHeaderGap, so keep them in step. At scale 1
    // two lines need 18 + 32.4 = 50.4: a 2 row card has 40 and gets one line, a 3 row card has 68
    // and gets two.
    const qreal rest = contentHeight - (10 * 1.2 * scale + 3 + 3);
    return rest >= titleLineHeight(scale) * 2 ? 2 : 1;
}

int TimelineGeometry::noteLines(qreal remainingHeight, qreal scale) {
    if (remainingHeight <= 0) return 0;
    return int(std::floor(remainingHeight / noteLineHeight(scale)));
}

QLineF TimelineGeometry::gripMarkLine(QSizeF square, int k) {
    const qreal s = square.width();
    const qreal t = square.height();
    return QLineF(s - (7 * k + 5), t - 2, s - 2, t - (7 * k + 5));
}

int TimelineGeometry::openingRow(const QList<GridPlacement>& cards, int visibleRows) {
    if (cards.isEmpty()) return kMorningRow;
    int first = kRows;
    for (const GridPlacement& c : cards) first = qMin(first, qBound(0, c.y, kRows - 1));
    if (first < kMorningRow) return first;
    // Its first hour shows from 07:00: stay there.
    if (first + kMinCardHeight <= kMorningRow + visibleRows) return kMorningRow;
    // With 20 visible rows a first card at row 32 still opens at 14, while one at row 33 opens at
    // 31. The qMax matters when very few rows are visible.
    return qMax(kMorningRow, first - 2);
}
