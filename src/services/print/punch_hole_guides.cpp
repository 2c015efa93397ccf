/*
 * Computes the page background as plain geometry, with y counted upwards from the bottom edge. The
 * grid comes first and is drawn in every mode; its edges then place the binding line, and the hole
 * marks follow on the same side. The painter only has to flip and draw the result.
 */
#include "services/print/punch_hole_guides.h"

// Corners run top, right, bottom, left, so joining them in order gives an outline that does not
// cross itself.
QList<QPointF> PunchHoleGuides::diamondPath(QPointF c) {
    return {{c.x(), c.y() + kDiamondHalf}, {c.x() + kDiamondHalf, c.y()},
            {c.x(), c.y() - kDiamondHalf}, {c.x() - kDiamondHalf, c.y()}};
}

PunchHoleGuides buildPunchHoleGuides(PrintMarginMode mode, QSizeF pageSize) {
    const qreal w = pageSize.width();
    const qreal h = pageSize.height();
    const bool landscape = w > h;

    PunchHoleGuides g;
    g.gridLeft = mode == PrintMarginMode::left ? 50 : 22;
    g.gridRight = mode == PrintMarginMode::right ? w - 50 : w - 22;
    g.gridBottom = PunchHoleGuides::kGridBottom;
    g.gridTop = landscape ? h - 44 : h - 50;

    // Counted steps, so that rounding never adds or drops a line.
    for (int i = 0;; ++i) {
        const qreal y = g.gridBottom + i * PunchHoleGuides::kGridStep;
        // The 0.1 tolerance keeps a last line that rounding puts just above the edge. The loop
        // ends only because kGridStep is positive.
        if (y > g.gridTop + 0.1) break;
        g.gridLines.append(QLineF(g.gridLeft, y, g.gridRight, y));
    }
    for (int i = 0;; ++i) {
        const qreal x = g.gridLeft + i * PunchHoleGuides::kGridStep;
        if (x > g.gridRight + 0.1) break;
        g.gridLines.append(QLineF(x, g.gridBottom, x, g.gridTop));
    }

    // Without a binding side the line, dots and diamonds stay empty. From here on, any mode but
    // left is handled as right.
    if (mode == PrintMarginMode::none) return g;

    const qreal bindingX = mode == PrintMarginMode::left ? g.gridLeft : g.gridRight;
    g.bindingLine = QLineF(bindingX, g.gridBottom, bindingX, g.gridTop);

    const qreal holeX = mode == PrintMarginMode::left ? PunchHoleGuides::kHoleX : w - PunchHoleGuides::kHoleX;
    // These positions do not scale with the page; only the orientation selects them.
    const QList<qreal> dotsMm = landscape ? QList<qreal>{34, 114} : QList<qreal>{65, 145};
    for (qreal mm : dotsMm) g.dots.append(QPointF(holeX, PunchHoleGuides::topToPdfY(h, mm)));
    if (!landscape) {
        for (qreal mm : {32, 51, 70, 140, 159, 178}) {
            g.diamonds.append(QPointF(holeX, PunchHoleGuides::topToPdfY(h, mm)));
        }
    }
    return g;
}
