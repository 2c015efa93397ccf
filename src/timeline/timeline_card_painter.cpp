/*
 * Paints a single timeline card from back to front: shadows, body, header, title, note, selection
 * border and grip. paint() is given the placement and a CardLook with the animation amounts, and
 * takes its rectangles from TimelineGeometry. Wrapped text is kept per entry and shadow pictures
 * per card size, so a repaint of an unchanged card does neither job again. The text cache does not
 * compare the fonts or the text scale, so a change of either needs a new painter.
 */
#include "timeline/timeline_card_painter.h"

#include "kit/app_icon.h"
#include "l10n/app_fonts.h"
#include "l10n/sticky_color.h"
#include "models/clock_text.h"
#include "models/day_page.h"
#include "timeline/color_brightness.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <algorithm>
#include <cmath>

namespace {

// Sets the opacity and does not multiply it, so a caller that wants to thin out a translucent
// colour has to pass the product.
QColor withAlpha(QColor c, double opacity) {
    c.setAlphaF(float(std::clamp(opacity, 0.0, 1.0)));
    return c;
}

// A blurred shadow drawn as many translucent rounded rectangles growing outwards, so that
// its edge fades over the blur distance. Drawn once per card size into a kept picture.
void softShadow(QPainter& p, const QRectF& body, qreal radius, QColor color, qreal blur, QPointF offset) {
    if (color.alphaF() <= 0) return;
    // At least two layers, so a blur of 0 cannot lead to a division by zero below.
    const int layers = std::max(2, int(std::ceil(blur)));
    // The layers lie on top of each other, so each gets only a share of the opacity: 0.10 over 3
    // layers is about 0.053 each. The middle, under all the layers, comes out darkest.
    color.setAlphaF(float(color.alphaF() * 1.6 / layers));
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    for (int i = 0; i < layers; ++i) {
        // The layers run from inside the body's edge to outside it, evenly spaced over the blur
        // distance. A blur of 3 gives three layers that grow by -1, 0 and 1.
        const qreal grow = blur * (i + 0.5) / layers - blur / 2;
        const QRectF r = body.translated(offset).adjusted(-grow, -grow, grow, grow);
        p.drawRoundedRect(r, std::max<qreal>(0, radius + grow), std::max<qreal>(0, radius + grow));
    }
}

void drawLines(QPainter& p, const QStringList& lines, const QFont& font, const QColor& color, QPointF topLeft,
               qreal width, qreal lineHeight, qreal bottom) {
    p.setFont(font);
    p.setPen(color);
    qreal y = topLeft.y();
    for (const QString& line : lines) {
        if (y + lineHeight > bottom + 0.5) break;
        p.drawText(QRectF(topLeft.x(), y, width, lineHeight), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                   line);
        y += lineHeight;
    }
}

}  // namespace

TimelineCardPainter::TimelineCardPainter(const AppStrings& strings, qreal textScale, const Palette& palette)
    : strings_(strings),
      scale_(textScale),
      palette_(palette),
      pillFont_(AppFonts::font(10, QFont::Bold)),
      chipFont_(AppFonts::font(9, QFont::Bold)),
      titleFont_(AppFonts::font(13.5, QFont::Bold)),
      noteFont_(AppFonts::font(12)) {}

bool TimelineCardPainter::isLocked(const TimelineEntry& entry) {
    // One encrypted field locks the whole card: titleText then gives the locked text and textFor
    // leaves the note out, even if only one of them is encrypted.
    return isEncrypted(entry.title) || isEncrypted(entry.note);
}

QString TimelineCardPainter::timeText(const TimelineEntry& entry) {
    // Without a start there is no time text, even if an end is set; an empty result also tells
    // paintHeader to leave out the pill.
    if (!entry.start) return {};
    return clockSpanText(*entry.start, entry.end);
}

QString TimelineCardPainter::titleText(const TimelineEntry& entry) const {
    // The lock is tested first, because an encrypted title is not empty and would otherwise be
    // drawn as it is stored.
    if (isLocked(entry)) return strings_.timelineLocked();
    if (entry.title.isEmpty()) return strings_.timelineUntitled();
    return entry.title;
}

QColor TimelineCardPainter::accent(const TimelineEntry& entry) const {
    return entry.category == CategoryType::business ? palette_.accentBlue : palette_.primary;
}

QColor TimelineCardPainter::mainTextColor(const QColor& fill) {
    // The text colour follows the card's own fill, not the palette, so it stays readable on light
    // and dark notes alike.
    return isDarkColor(fill) ? withAlpha(Qt::white, 0.92) : withAlpha(Qt::black, 0.82);
}

QColor TimelineCardPainter::secondaryTextColor(const QColor& fill) {
    return isDarkColor(fill) ? withAlpha(Qt::white, 0.62) : withAlpha(Qt::black, 0.60);
}

QStringList TimelineCardPainter::wrapElided(const QString& text, const QFont& font, qreal width, int maxLines) {
    QStringList lines;
    if (maxLines < 1 || width <= 0 || text.isEmpty()) return lines;
    QString flowing = text;
    // QTextLayout breaks lines at a line separator but not at a newline. One character replaces
    // one, so the positions the layout reports still fit `flowing`.
    flowing.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(flowing, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    const QFontMetricsF metrics(font);
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        line.setLineWidth(width);
        const int start = line.textStart();
        // True only for the last allowed line with text left after it. With two lines allowed and
        // a text that needs three, the second line takes the rest from its own start and is cut
        // with an ellipsis.
        if (lines.size() == maxLines - 1 && start + line.textLength() < flowing.size()) {
            // The last line shown takes everything that is left, cut with an ellipsis.
            QString rest = flowing.mid(start);
            // Breaks in the remaining text become spaces, since it is now shown as one line.
            rest.replace(QChar::LineSeparator, QLatin1Char(' '));
            lines << metrics.elidedText(rest, Qt::ElideRight, width);
            break;
        }
        QString own = flowing.mid(start, line.textLength());
        own.replace(QChar::LineSeparator, QString());
        lines << own;
        if (lines.size() == maxLines) break;
    }
    layout.endLayout();
    return lines;
}

const TimelineCardPainter::TextBlock& TimelineCardPainter::textFor(const TimelineEntry& entry,
                                                                   const QRectF& content) {
    const bool locked = isLocked(entry);
    const QString title = titleText(entry);
    const QString note = locked ? QString() : entry.note.value_or(QString());
    const QString pill = timeText(entry);
    // The key holds what the wrapping depends on for this painter: the texts and the content size.
    // The separator character keeps a title "ab" with note "c" apart from "a" with "bc". A change
    // of colour alone does not wrap the text again.
    const QString key = title + QChar(0x1f) + note + QChar(0x1f) + pill + QChar(0x1f) +
                        QString::number(content.width(), 'f', 2) + QChar(0x1f) +
                        QString::number(content.height(), 'f', 2);
    auto it = cache_.find(entry.id);
    if (it != cache_.end() && it->first == key) return it->second;

    TextBlock block;
    block.pill = pill;
    const int titleLines = TimelineGeometry::titleLines(content.height(), scale_);
    block.title = wrapElided(title, titleFont_, content.width(), titleLines);
    if (!note.isEmpty()) {
        // Only the title lines really used are counted, so a short title leaves more room for the
        // note.
        const qreal used = TimelineGeometry::headerHeight(scale_) + TimelineGeometry::kHeaderGap +
                           block.title.size() * TimelineGeometry::titleLineHeight(scale_);
        const int noteLines = TimelineGeometry::noteLines(content.height() - used, scale_);
        if (noteLines >= 1) block.note = wrapElided(note, noteFont_, content.width(), noteLines);
    }
    // Each entry has one slot, which a new size or text overwrites. The returned reference points
    // into the cache, so use it before the next call.
    auto& slot = cache_[entry.id];
    slot = {key, block};
    return slot.second;
}

const QPixmap& TimelineCardPainter::shadowPicture(QSizeF body, bool raised, qreal ratio) {
    const QString key = QStringLiteral("%1x%2:%3:%4").arg(body.width()).arg(body.height()).arg(raised).arg(ratio);
    auto it = shadows_.find(key);
    if (it != shadows_.end()) return *it;
    // Resizing cards and changing the window width bring ever new sizes, so the store is emptied
    // when it has grown past 256 pictures. References returned earlier do not outlast this.
    if (shadows_.size() > 256) shadows_.clear();
    // The picture is larger than the body by kShadowReach on each side, to hold the part of the
    // shadow outside it; paintShadows shifts it back by the same amount.
    const QRectF area(QPointF(0, 0), body + QSizeF(2 * kShadowReach, 2 * kShadowReach));
    QPixmap picture((area.size() * ratio).toSize());
    // Set before the painter is opened, so the drawing below can use the card's own units while
    // the picture has the full pixels of the screen.
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF inner(QPointF(kShadowReach, kShadowReach), body);
    const qreal r = TimelineGeometry::kCardRadius;
    if (raised) {
        softShadow(p, inner, r, withAlpha(Qt::black, 0.28), 18, {0, 8});
    } else {
        softShadow(p, inner, r, withAlpha(Qt::black, 0.10), 3, {0, 1});
        softShadow(p, inner, r, withAlpha(Qt::black, 0.06), 8, {0, 4});
    }
    p.end();
    return *shadows_.insert(key, picture);
}

void TimelineCardPainter::paintShadows(QPainter& p, const QRectF& body, const CardLook& look) {
    // Drawn from pictures kept per card size; between resting and raised the two cross-fade.
    const qreal ratio = p.device() ? p.device()->devicePixelRatioF() : 1.0;
    const QPointF at = body.topLeft() - QPointF(kShadowReach, kShadowReach);
    // The painter's opacity is multiplied, not replaced, and put back at the end, so a fade set by
    // the caller still holds. At a raised value of 0.25 the resting shadow is drawn at 0.75 and
    // the raised one at 0.25.
    const qreal opacity = p.opacity();
    if (look.raised < 1) {
        p.setOpacity(opacity * (1 - look.raised));
        p.drawPixmap(at, shadowPicture(body.size(), false, ratio));
    }
    if (look.raised > 0) {
        p.setOpacity(opacity * look.raised);
        p.drawPixmap(at, shadowPicture(body.size(), true, ratio));
    }
    p.setOpacity(opacity);
}

void TimelineCardPainter::paintHeader(QPainter& p, const TimelineEntry& entry, const QRectF& content,
                                      const QColor& main, const QString& pill) {
    const qreal h = TimelineGeometry::headerHeight(scale_);
    const QColor accentColor = accent(entry);
    const bool business = entry.category == CategoryType::business;

    // Category chip: icon, 2-unit gap, label; sized to its content.
    const QString label = strings_.timelineCategory(business);
    const QFontMetricsF chipMetrics(chipFont_);
    const qreal icon = 9 * scale_;
    const qreal chipW = 5 + icon + 2 + chipMetrics.horizontalAdvance(label) + 6;
    const qreal chipH = qMin(h, 9 * 1.2 * scale_ + 4);

    qreal chipX = content.right() - chipW;
    if (!pill.isEmpty()) {
        const QFontMetricsF pillMetrics(pillFont_);
        // The chip takes its full width first and the pill gets the rest. With a content width of
        // 120 and a chip of 52, 64 remain: a pill that needs 80 is cut to 64, and its text to 54.
        const qreal room = qMax<qreal>(0, content.width() - 4 - chipW);
        const qreal pillW = qMin(pillMetrics.horizontalAdvance(pill) + 10, room);
        if (pillW > 0) {
            const QRectF pillRect(content.left(), content.top(), pillW, h);
            p.setPen(Qt::NoPen);
            // The text colour is already translucent, so its own opacity goes into the product:
            // 0.92 gives a pill background of 0.092.
            p.setBrush(withAlpha(main, main.alphaF() * 0.10));
            p.drawRoundedRect(pillRect, 6, 6);
            p.setFont(pillFont_);
            p.setPen(main);
            p.drawText(pillRect.adjusted(5, 0, -5, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                       pillMetrics.elidedText(pill, Qt::ElideRight, pillW - 10));
        }
        // With a time the chip follows the pill after a gap of 4; without one it stays at the
        // right edge, as set above.
        chipX = content.left() + pillW + 4;
    }
    const QRectF chip(chipX, content.top() + (h - chipH) / 2, chipW, chipH);
    p.setPen(Qt::NoPen);
    p.setBrush(withAlpha(accentColor, 0.16));
    p.drawRoundedRect(chip, chipH / 2, chipH / 2);
    paintAppIcon(p, business ? AppIcon::work : AppIcon::person, QRectF(chip.left() + 5, chip.center().y() - icon / 2, icon, icon),
                 accentColor);
    p.setFont(chipFont_);
    p.setPen(accentColor);
    p.drawText(QRectF(chip.left() + 5 + icon + 2, chip.top(), chipW, chipH),
               Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, label);
}

void TimelineCardPainter::paintGrip(QPainter& p, const QRectF& square, const QColor& accentColor,
                                    bool active) const {
    // The square is drawn half a unit smaller on each side, so that the outline, 1 wide, stays
    // inside it.
    p.setPen(QPen(active ? accentColor : withAlpha(accentColor, 0.55), 1));
    p.setBrush(active ? accentColor : withAlpha(accentColor, 0.22));
    p.drawRoundedRect(square.adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    QPen mark(active ? QColor(Qt::white) : accentColor, 2.2, Qt::SolidLine, Qt::RoundCap);
    p.setPen(mark);
    for (int k = 0; k < 3; ++k) {
        p.drawLine(TimelineGeometry::gripMarkLine(square.size(), k).translated(square.topLeft()));
    }
}

void TimelineCardPainter::paint(QPainter& p, const TimelineGeometry& geometry, const TimelineEntry& entry,
                                const GridPlacement& placement, const CardLook& look) {
    const QRectF body = geometry.bodyRect(placement);
    if (body.width() <= 0 || body.height() <= 0) return;
    const QRectF content = geometry.contentRect(placement);
    const QColor fill = stickyCardFill(entry.color.value_or(QString()));
    const QColor main = mainTextColor(fill);
    const QColor accentColor = accent(entry);
    const qreal r = TimelineGeometry::kCardRadius;

    p.save();
    if (look.lift > 0) {
        // Turn by -0.006 of a full turn and grow to 1.03 around the card's centre.
        const QPointF c = body.center();
        // The last transformation applies first: the centre moves to the origin, the card grows
        // and turns there, then it moves back. At a lift of 0.5 that is a turn of -1.08 degrees
        // and a scale of 1.015.
        p.translate(c);
        p.rotate(-0.006 * 360 * look.lift);
        const qreal s = 1 + 0.03 * look.lift;
        p.scale(s, s);
        p.translate(-c);
    }
    // The shadows come after the transformation, so they turn and grow with the card, and before
    // the body, which covers their middle.
    paintShadows(p, body, look);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(body, r, r);

    // Content. Lines are cut to the content width and only whole lines inside the body are
    // drawn, so no clipping is needed (a clip path costs more than the card itself).
    const TextBlock& text = textFor(entry, content);
    const qreal bottom = body.bottom() - 2;
    // The header is drawn whole or not at all, as on a card too low for it nothing would cut it
    // off at the edge.
    if (content.top() + TimelineGeometry::headerHeight(scale_) <= bottom) paintHeader(p, entry, content, main, text.pill);
    const qreal titleTop = content.top() + TimelineGeometry::headerHeight(scale_) + TimelineGeometry::kHeaderGap;
    const qreal titleLine = TimelineGeometry::titleLineHeight(scale_);
    const qreal noteLine = TimelineGeometry::noteLineHeight(scale_);
    drawLines(p, text.title, titleFont_, main, QPointF(content.left(), titleTop), content.width(), titleLine, bottom);
    if (!text.note.isEmpty()) {
        drawLines(p, text.note, noteFont_, secondaryTextColor(fill),
                  QPointF(content.left(), titleTop + text.title.size() * titleLine), content.width(), noteLine,
                  bottom);
    }

    if (look.border > 0) {
        // The pen is 2 wide and the rectangle 1 smaller on each side, so the border lies inside
        // the body; the radius shrinks by 1 to keep the corners parallel. It fades with
        // look.border: 0.5 gives an opacity of 0.425.
        p.setPen(QPen(withAlpha(accentColor, 0.85 * look.border), 2));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(body.adjusted(1, 1, -1, -1), r - 1, r - 1);
    }
    if (look.showGrip) {
        const QRectF square = geometry.gripSquare(placement);
        paintGrip(p, square, accentColor, look.gripActive);
    }
    p.restore();
}
