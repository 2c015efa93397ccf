#pragma once

#include <QLineF>
#include <QList>
#include <QPixmap>
#include <QtGui/QColor>

#include "timeline/timeline_geometry.h"

#include <memory>

class QPainter;

// The timeline's grid: quarter-hour and quarter-column lines, dashed half hours, solid hours
// and column dividers, over an opaque background. The grid repeats every hour: one hour of it
// is drawn once into a picture and that picture is drawn down the canvas, until the size, the
// colours or the screen's pixel ratio change (where an hour does not come to whole device
// pixels, the picture holds the whole day). Painters of the same size and colours share one
// picture while any of them lives, so that the canvas of the next day shown starts with the
// grid already drawn.
class TimelineGridPainter {
public:
    TimelineGridPainter(const QColor& gridLine, const QColor& halfHourLine, const QColor& background);

    // The background and the grid, from the kept picture (only the part inside `dirty`).
    void paint(QPainter& painter, QSizeF size, qreal devicePixelRatio, const QRect& dirty);
    // Draws the grid itself (no picture kept): the lines of `rows` rows from the top.
    void paintLines(QPainter& painter, QSizeF size, int rows = TimelineGeometry::kRows) const;

    // The dashes of a dashed line: 3 units drawn, 3 left out, beginning at the start point.
    static QList<QLineF> dashes(QPointF start, QPointF end);
    static void drawDashedLine(QPainter& painter, QPointF start, QPointF end);

    // How many times this painter has drawn the grid into a picture (for checks of the caching).
    int renders() const { return renders_; }

private:
    struct Picture {
        QPixmap pixmap;
        QSizeF size;
        qreal ratio = 1;
        int rows = 0;  // rows in the picture, which is one band of the grid
        QColor gridLine;
        QColor halfHourLine;
        QColor background;
    };
    static std::weak_ptr<const Picture>& shared();
    static int rowsPerBand(qreal ratio);
    bool fits(const Picture* picture, QSizeF size, qreal ratio) const;
    std::shared_ptr<const Picture> render(QSizeF size, qreal ratio) const;

    QColor gridLine_;
    QColor halfHourLine_;
    QColor background_;
    std::shared_ptr<const Picture> picture_;
    int renders_ = 0;
};
