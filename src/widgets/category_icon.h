#pragma once

#include <QIcon>
#include <QtGui/QColor>

class QPainter;
class QRectF;

// The two category marks drawn by hand so that they stay crisp at any size: a briefcase for
// business and a person for private items.
void paintCategoryIcon(QPainter& painter, const QRectF& box, bool business, const QColor& color);
QIcon categoryIcon(bool business, const QColor& color, int size = 18);
