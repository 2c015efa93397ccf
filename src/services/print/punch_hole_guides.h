#pragma once

#include "models/print_margin_mode.h"

#include <QLineF>
#include <QList>
#include <QPointF>
#include <QSizeF>
#include <optional>

// The background of every printed page: a faint 4 mm grid, the binding line and the
// punch-hole guides on the binding edge. All coordinates are PDF points with the origin at
// the bottom-left corner of the page, x to the right and y upwards.
struct PunchHoleGuides {
    static constexpr qreal kPointsPerMm = 2.83465;
    static constexpr qreal kGridStep = 11.3386;     // 4 mm
    static constexpr qreal kGridBottom = 22;
    static constexpr qreal kGridLineWidth = 0.35;
    static constexpr qreal kBindingLineWidth = 0.6;
    static constexpr qreal kHoleX = 26.929175;      // 9.5 mm from the binding edge
    static constexpr qreal kDotRadius = 1.75;
    static constexpr qreal kDiamondHalf = 2;
    static constexpr unsigned kGridColor = 0xEBE7DE;
    static constexpr unsigned kBindingColor = 0xDFDCD5;
    static constexpr unsigned kMarkColor = 0x888888;

    qreal gridLeft = 0, gridRight = 0, gridBottom = 0, gridTop = 0;
    QList<QLineF> gridLines;             // one path, stroked once
    std::optional<QLineF> bindingLine;
    QList<QPointF> dots;                 // centres of circles of kDotRadius
    QList<QPointF> diamonds;             // centres of diamond marks

    // The four corners of the diamond mark centred on c: top, right, bottom, left.
    static QList<QPointF> diamondPath(QPointF c);
    // y of a distance of mm millimetres from the top edge of a page of height pageHeight.
    static qreal topToPdfY(qreal pageHeight, qreal mm) { return pageHeight - mm * kPointsPerMm; }
};

// The guides for a page of pageSize points; wider than high means landscape.
PunchHoleGuides buildPunchHoleGuides(PrintMarginMode mode, QSizeF pageSize);
