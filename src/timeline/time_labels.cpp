/*
 * Paints one label per hour in a column of fixed size, at the tops TimelineGeometry gives, moved
 * down by the top overhang because the widget starts that far above the canvas.
 */
#include "timeline/time_labels.h"

#include "l10n/app_color_scheme.h"
#include "l10n/app_fonts.h"
#include "timeline/tabular_text.h"
#include "timeline/timeline_geometry.h"

#include <QEvent>
#include <QPainter>

TimeLabels::TimeLabels(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedWidth(int(TimelineGeometry::kLabelColumnWidth));
    setFixedHeight(int(TimelineGeometry::kCanvasHeight) + kOverhangTop + kOverhangBottom);
}

QSize TimeLabels::sizeHint() const {
    return QSize(int(TimelineGeometry::kLabelColumnWidth),
                 int(TimelineGeometry::kCanvasHeight) + kOverhangTop + kOverhangBottom);
}

bool TimeLabels::event(QEvent* e) {
    // paintEvent() fetches its font anew each time, so a repaint is enough to take up a changed
    // one.
    if (e->type() == QEvent::ApplicationFontChange) update();
    return QWidget::event(e);
}

void TimeLabels::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    QFont font = AppFonts::font(12);
    p.setFont(font);
    p.setPen(AppColorScheme::current().outline);
    const qreal lineHeight = QFontMetricsF(font).height();
    for (int hour = 0; hour <= 24; ++hour) {
        const qreal top = TimelineGeometry::hourLabelTop(hour) + kOverhangTop;
        // The hour is padded to two digits: 7 gives 07:00, and the last pass gives 24:00.
        drawTabularText(p, QRectF(0, top, width(), lineHeight), Qt::AlignLeft | Qt::AlignTop,
                        QStringLiteral("%1:00").arg(hour, 2, 10, QLatin1Char('0')));
    }
}
