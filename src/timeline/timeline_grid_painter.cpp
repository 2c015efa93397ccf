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

void TimelineGridPainter::paintLines(QPainter& p, QSizeF size, int rows) const {
    const qreal w = size.width();
    const qreal h = size.height();
    const qreal row = TimelineGeometry::kRowHeight;
    const qreal column = w / TimelineGeometry::kColumns;

    // Quarter hours and quarter columns.
    p.setPen(QPen(withAlpha(gridLine_, 0.65), 0.8));
    for (int i = 0; i < rows; ++i) p.drawLine(QLineF(0, (i + 0.5) * row, w, (i + 0.5) * row));
    for (int i = 0; i < TimelineGeometry::kColumns; ++i) {
        for (int j = 1; j <= 3; ++j) {
            const qreal x = (i + j * 0.25) * column;
            p.drawLine(QLineF(x, 0, x, h));
        }
    }
    // Half hours dashed, hours solid (the top and bottom edges included).
    const QPen halfHour(halfHourLine_, 1);
    const QPen hour(gridLine_, 1);
    for (int i = 0; i <= rows; ++i) {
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

int TimelineGridPainter::rowsPerBand(qreal ratio) {
    // Bands meet without a seam only where one starts on a whole device pixel.
    const qreal band = 2 * TimelineGeometry::kRowHeight * ratio;
    return band == std::round(band) ? 2 : TimelineGeometry::kRows;
}

std::shared_ptr<const TimelineGridPainter::Picture> TimelineGridPainter::render(QSizeF size, qreal ratio) const {
    const int rows = rowsPerBand(ratio);
    const QSizeF band(size.width(), rows * TimelineGeometry::kRowHeight);
    auto picture = std::make_shared<Picture>(Picture{.pixmap = QPixmap((band * ratio).toSize()),
                                                     .size = size,
                                                     .ratio = ratio,
                                                     .rows = rows,
                                                     .gridLine = gridLine_,
                                                     .halfHourLine = halfHourLine_,
                                                     .background = background_});
    picture->pixmap.setDevicePixelRatio(ratio);
    picture->pixmap.fill(background_);
    QPainter p(&picture->pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    paintLines(p, band, rows);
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
    if (target.isEmpty()) return;
    // The grid repeats every band of rows: the picture of one band is drawn down the part
    // asked for, down to the grid's last line.
    const qreal band = picture_->rows * TimelineGeometry::kRowHeight;
    const qreal gridBottom = std::min(size.height(), TimelineGeometry::kCanvasHeight);
    for (int k = int(target.top() / band); k * band < std::min(target.bottom(), gridBottom); ++k) {
        const QRectF part = target.intersected(QRectF(0, k * band, size.width(), band));
        const QRectF source(QPointF(part.left(), part.top() - k * band) * ratio, part.size() * ratio);
        painter.drawPixmap(part, picture_->pixmap, source);
    }
    // Below the grid (a canvas taller than a day) only the columns go on.
    if (target.bottom() > gridBottom) {
        painter.save();
        painter.setClipRect(QRectF(target.left(), gridBottom, target.width(), target.bottom() - gridBottom));
        painter.fillRect(target, background_);
        painter.setRenderHint(QPainter::Antialiasing);
        paintLines(painter, size);
        painter.restore();
    }
}
