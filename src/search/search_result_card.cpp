/*
 * Lays out one search result card and paints it. compute places the bar, date, chevron and at most
 * two wrapped excerpt lines for a width and a pair of fonts; paintSearchResultCard calls it again
 * on each paint and draws from the result. Every laid-out line remembers where it starts in the
 * excerpt, which lets the painter carry highlight ranges, given as excerpt positions, over to that
 * line. The height does not depend on the texts, so a caller can measure a card without having its
 * contents.
 */
#include "search/search_result_card.h"

#include "kit/app_icon.h"
#include "l10n/app_color_scheme.h"
#include "l10n/app_fonts.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

SearchResultCardGeometry SearchResultCardGeometry::compute(qreal width, const QString& date, const QString& excerpt,
                                                           const QFont& dateFont, const QFont& excerptFont) {
    Q_UNUSED(date);  // one line, cut by the painter when narrow
    SearchResultCardGeometry g;
    const QFontMetricsF dateMetrics(dateFont);
    const QFontMetricsF excerptMetrics(excerptFont);
    const qreal textLeft = kPadding + kBarWidth + kGap;
    // Text starts at 14 + 4 + 12 = 30, and 12 + 20 + 14 = 46 is kept on the right, so a card 400
    // wide leaves 324 for text. The floor of 20 takes over below a width of 96 and keeps the line
    // width positive.
    const qreal textWidth = std::max<qreal>(width - textLeft - kGap - kChevron - kPadding, 20);
    const qreal lineHeight = excerptMetrics.height() * kLineHeight;

    g.date = QRectF(textLeft, kPadding, textWidth, dateMetrics.height());
    qreal y = g.date.bottom() + 2;

    QTextLayout layout(excerpt, excerptFont);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (int i = 0; i < 2; ++i) {
        QTextLine line = layout.createLine();
        // The line is invalid once the text is used up, so a short excerpt yields fewer than two
        // lines.
        if (!line.isValid()) break;
        line.setLineWidth(textWidth);
        Line out;
        out.start = line.textStart();
        out.text = excerpt.mid(line.textStart(), line.textLength());
        // elidedText gets everything from the second line's start, not just the part that fitted;
        // otherwise the text would fit and no ellipsis would appear.
        if (i == 1 && line.textStart() + line.textLength() < excerpt.size()) {
            // The rest does not fit: the second line ends with an ellipsis.
            out.text = excerptMetrics.elidedText(excerpt.mid(line.textStart()), Qt::ElideRight, textWidth);
        }
        out.rect = QRectF(textLeft, y, textWidth, lineHeight);
        y += lineHeight;
        g.excerptLines.append(out);
    }
    layout.endLayout();

    // Room for two excerpt lines always, so that every card of a list has the same height.
    g.height = std::max(g.date.bottom() + 2 + 2 * lineHeight + kPadding, kPadding * 2 + kBarHeight);
    // Bar and chevron are centred, so they wait for the final height. That is at least 14 * 2 + 38
    // = 66, which keeps the bar inside the padding.
    g.bar = QRectF(kPadding, (g.height - kBarHeight) / 2, kBarWidth, kBarHeight);
    g.chevron = QRectF(width - kPadding - kChevron, (g.height - kChevron) / 2, kChevron, kChevron);
    return g;
}

// Expects a box as high as compute's height for its width: the frame follows the box, while the
// bar, the chevron and the texts follow the computed geometry.
void paintSearchResultCard(QPainter& p, const QRectF& box, const SearchResultCardLook& look, const QFont& dateFont,
                           const QFont& font) {
    const AppColorScheme scheme = AppColorScheme::current();
    const SearchResultCardGeometry g =
        SearchResultCardGeometry::compute(box.width(), look.date, look.excerpt, dateFont, font);
    p.save();
    p.translate(box.topLeft());
    p.setRenderHint(QPainter::Antialiasing);

    // Inset by half a pixel so that the one pixel wide outline falls inside the box.
    const QRectF card = QRectF(0, 0, box.width(), box.height()).adjusted(0.5, 0.5, -0.5, -0.5);
    QColor fill = scheme.panel;
    // Pressed wins over hovered, as a pressed card is usually under the pointer too.
    if (look.pressed) fill = scheme.surfaceContainerHigh;
    else if (look.hovered) fill = scheme.surfaceContainerLow;
    p.setPen(look.focused ? QPen(scheme.primary, 1.5) : QPen(scheme.divider, 1));
    p.setBrush(fill);
    p.drawRoundedRect(card, SearchResultCardGeometry::kCornerRadius, SearchResultCardGeometry::kCornerRadius);

    QColor bar = scheme.primary;
    bar.setAlphaF(0.55);
    p.setPen(Qt::NoPen);
    p.setBrush(bar);
    p.drawRoundedRect(g.bar, SearchResultCardGeometry::kBarRadius, SearchResultCardGeometry::kBarRadius);

    p.setPen(scheme.onSurface);
    p.setFont(dateFont);
    p.drawText(g.date, Qt::AlignLeft | Qt::AlignVCenter, look.date);

    // The excerpt, line by line, with the matched words on a tinted background.
    const QColor mark = scheme.primaryContainer;
    for (const auto& line : g.excerptLines) {
        QTextLayout layout(line.text, font);
        QList<QTextLayout::FormatRange> formats;
        for (const auto& [start, length] : look.highlights) {
            // Shifts the range from excerpt to line positions and clips it to the line. A match at
            // 26 of length 5 on a line starting at 28 gives from 0 and to 3; the line before takes
            // the first two characters. Ranges that miss the line end up empty and are skipped.
            const int from = std::max(start - line.start, 0);
            const int to = std::min(start + length - line.start, int(line.text.size()));
            if (to <= from) continue;
            QTextLayout::FormatRange range;
            range.start = from;
            range.length = to - from;
            range.format.setBackground(mark);
            range.format.setForeground(scheme.onPrimaryContainer);
            formats.append(range);
        }
        layout.setFormats(formats);
        layout.beginLayout();
        QTextLine tl = layout.createLine();
        // The text was already broken into lines by compute, so the width is made large enough
        // that it does not wrap again.
        tl.setLineWidth(1e6);
        layout.endLayout();
        p.setPen(scheme.onSurfaceVariant);
        // Centres the text in the line's rect, which is 1.4 times the font height.
        const qreal top = line.rect.top() + (line.rect.height() - tl.height()) / 2;
        layout.draw(&p, QPointF(line.rect.left(), top));
    }

    paintAppIcon(p, AppIcon::chevronRight, g.chevron, scheme.onSurfaceVariant);
    p.restore();
}
