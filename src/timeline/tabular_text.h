#pragma once

#include <QRectF>
#include <QString>

class QPainter;

// Clock times with figures of equal width (every digit centred in the cell of the widest
// one), so that times in a column line up whatever the typeface's own digits are.
qreal tabularTextWidth(const QPainter& painter, const QString& text);
void drawTabularText(QPainter& painter, const QRectF& box, Qt::Alignment alignment, const QString& text);
