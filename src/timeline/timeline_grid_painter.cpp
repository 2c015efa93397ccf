#include "timeline/timeline_grid_painter.h"

#include "timeline/timeline_geometry.h"

#include <QPainter>
#include <cmath>

namespace {

QColor withAlpha(QColor c, double opacity) {
    c.setAlphaF(float(c.alphaF() * opacity));
    return c;
}

}  // namespace

QList<QLineF> TimelineGridPainter::dashes(QPointF start, QPointF end) {
    QList<QLineF> out;
    const QLineF whole(start, end);
    const qreal length = whole.length();
    if (length == 0) return out;
    for (qreal d = 0; d < length; d += 6) {
        out << QLineF(whole.pointAt(d / length), whole.pointAt(std::min(d + 3, length) / length));
    }
    return out;
}

void TimelineGridPainter::drawDashedLine(QPainter& painter, QPointF start, QPointF end) {
    const auto segments = dashes(start, end);
    painter.drawLines(segments.constData(), int(segments.size()));
}

void TimelineGridPainter::paintLines(QPainter& p, QSizeF size) const {
    const qreal w = size.width();
    const qreal h = size.height();
    const qreal row = TimelineGeometry::kRowHeight;
    const qreal column = w / TimelineGeometry::kColumns;

    // Quarter hours and quarter columns.
    p.setPen(QPen(withAlpha(gridLine_, 0.65), 0.8));
    for (int i = 0; i < TimelineGeometry::kRows; ++i) p.drawLine(QLineF(0, (i + 0.5) * row, w, (i + 0.5) * row));
    for (int i = 0; i < TimelineGeometry::kColumns; ++i) {
        for (int j = 1; j <= 3; ++j) {
            const qreal x = (i + j * 0.25) * column;
            p.drawLine(QLineF(x, 0, x, h));
        }
    }
    // Half hours dashed, hours solid (the top and bottom edges included).
    const QPen halfHour(halfHourLine_, 1);
    const QPen hour(gridLine_, 1);
    for (int i = 0; i <= TimelineGeometry::kRows; ++i) {
        const qreal y = i * row;
        if (i % 2 == 1) {
            p.setPen(halfHour);
            drawDashedLine(p, QPointF(0, y), QPointF(w, y));
        } else {
            p.setPen(hour);
            p.drawLine(QLineF(0, y, w, y));
        }
    }
    // Column dividers.
    p.setPen(QPen(withAlpha(gridLine_, 0.70), 1));
    for (int i = 0; i <= TimelineGeometry::kColumns; ++i) p.drawLine(QLineF(i * column, 0, i * column, h));
}

TimelineGridPainter::TimelineGridPainter(const QColor& gridLine, const QColor& halfHourLine, const QColor& background)
    : gridLine_(gridLine), halfHourLine_(halfHourLine), background_(background),
      // Held from the start: a new canvas is made while the one it replaces still lives.
      picture_(shared().lock()) {}

std::weak_ptr<const TimelineGridPainter::Picture>& TimelineGridPainter::shared() {
    // The last picture drawn by any painter, for as long as one of them holds it.
    static std::weak_ptr<const Picture> last;
    return last;
}

bool TimelineGridPainter::fits(const Picture* picture, QSizeF size, qreal ratio) const {
    return picture && picture->size == size && picture->ratio == ratio && picture->gridLine == gridLine_ &&
           picture->halfHourLine == halfHourLine_ && picture->background == background_;
}

std::shared_ptr<const TimelineGridPainter::Picture> TimelineGridPainter::render(QSizeF size, qreal ratio) const {
    auto picture = std::make_shared<Picture>(Picture{.pixmap = QPixmap((size * ratio).toSize()),
                                                     .size = size,
                                                     .ratio = ratio,
                                                     .gridLine = gridLine_,
                                                     .halfHourLine = halfHourLine_,
                                                     .background = background_});
    picture->pixmap.setDevicePixelRatio(ratio);
    picture->pixmap.fill(background_);
    QPainter p(&picture->pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    paintLines(p, size);
    return picture;
}

void TimelineGridPainter::paint(QPainter& painter, QSizeF size, qreal ratio, const QRect& dirty) {
    if (!fits(picture_.get(), size, ratio)) {
        std::shared_ptr<const Picture> last = shared().lock();
        if (fits(last.get(), size, ratio)) {
            picture_ = std::move(last);
        } else {
            picture_ = render(size, ratio);
            shared() = picture_;
            ++renders_;
        }
    }
    const QRectF target = QRectF(dirty).intersected(QRectF(QPointF(0, 0), size));
    const QRectF source(target.topLeft() * ratio, target.size() * ratio);
    painter.drawPixmap(target, picture_->pixmap, source);
}
