#pragma once

#include <QLineF>
#include <QList>
#include <QPixmap>
#include <QtGui/QColor>

class QPainter;

// The timeline's grid: quarter-hour and quarter-column lines, dashed half hours, solid hours
// and column dividers, over an opaque background. The drawn grid is kept and drawn again as a
// picture until the size, the colours or the screen's pixel ratio change.
class TimelineGridPainter {
public:
    TimelineGridPainter(const QColor& gridLine, const QColor& halfHourLine, const QColor& background)
        : gridLine_(gridLine), halfHourLine_(halfHourLine), background_(background) {}

    // The background and the grid, from the kept picture (only the part inside `dirty`).
    void paint(QPainter& painter, QSizeF size, qreal devicePixelRatio, const QRect& dirty);
    // Draws the grid itself (no picture kept).
    void paintLines(QPainter& painter, QSizeF size) const;

    // The dashes of a dashed line: 3 units drawn, 3 left out, beginning at the start point.
    static QList<QLineF> dashes(QPointF start, QPointF end);
    static void drawDashedLine(QPainter& painter, QPointF start, QPointF end);

    // How many times the grid has been drawn into its picture (for checks of the caching).
    int renders() const { return renders_; }

private:
    QColor gridLine_;
    QColor halfHourLine_;
    QColor background_;
    QPixmap cache_;
    QSizeF cachedSize_;
    int renders_ = 0;
};
