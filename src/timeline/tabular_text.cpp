/*
 * Draws and measures text one character at a time, giving every digit the width of the widest one
 * and other characters their own. Both functions take the font from the painter, so set it before
 * calling either.
 */
#include "timeline/tabular_text.h"

#include <QFontMetricsF>
#include <QPainter>

namespace {

qreal digitCell(const QFontMetricsF& m) {
    qreal widest = 0;
    for (char d = '0'; d <= '9'; ++d) widest = std::max(widest, m.horizontalAdvance(QLatin1Char(d)));
    return widest;
}

qreal advance(const QFontMetricsF& m, qreal cell, QChar c) { return c.isDigit() ? cell : m.horizontalAdvance(c); }

}  // namespace

qreal tabularTextWidth(const QPainter& painter, const QString& text) {
    const QFontMetricsF m(painter.font());
    const qreal cell = digitCell(m);
    qreal width = 0;
    for (QChar c : text) width += advance(m, cell, c);
    return width;
}

void drawTabularText(QPainter& painter, const QRectF& box, Qt::Alignment alignment, const QString& text) {
    const QFontMetricsF m(painter.font());
    const qreal cell = digitCell(m);
    const qreal width = tabularTextWidth(painter, text);
    qreal x = box.left();
    if (alignment & Qt::AlignRight) x = box.right() - width;
    if (alignment & Qt::AlignHCenter) x = box.center().x() - width / 2;
    qreal baseline = box.top() + m.ascent();
    // With an ascent of 10 and a descent of 4 the baseline lies 3 below the centre, leaving 7
    // above and 7 below.
    if (alignment & Qt::AlignVCenter) baseline = box.center().y() + (m.ascent() - m.descent()) / 2;
    if (alignment & Qt::AlignBottom) baseline = box.bottom() - m.descent();
    for (QChar c : text) {
        const qreal a = advance(m, cell, c);
        // In a cell of 8, a digit 6 wide starts 1 in, while x still advances by 8.
        const qreal inset = c.isDigit() ? (cell - m.horizontalAdvance(c)) / 2 : 0;
        painter.drawText(QPointF(x + inset, baseline), QString(c));
        x += a;
    }
}
