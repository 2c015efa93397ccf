/*
 * Builds the fonts for printed sheets and measures text with them against a one-pixel image that
 * exists only for its resolution. Because that surface reads as 72 dpi, point sizes and measured
 * widths share one unit, and each metric call must pass the surface rather than rely on the
 * screen's resolution. Fonts handed to the measuring methods are expected to come from font(),
 * which switches hinting off.
 */
#include "services/print/sheet_fonts.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QTextLayout>

SheetFonts::SheetFonts(QString family) : family_(std::move(family)), surface_(1, 1, QImage::Format_ARGB32) {
    available_ = QFontDatabase::families().contains(family_);
    // 2835 dots per metre reads back as 72 dpi.
    surface_.setDotsPerMeterX(2835);
    surface_.setDotsPerMeterY(2835);
}

QFont SheetFonts::font(qreal size, bool bold, bool strikeOut) const {
    QFont f;
    // Without the family the name is left unset, so the default font is measured as well as
    // painted.
    if (available_) f.setFamily(family_);
    f.setPointSizeF(size);
    f.setWeight(bold ? QFont::Bold : QFont::Normal);
    f.setStrikeOut(strikeOut);
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setKerning(true);
    return f;
}

qreal SheetFonts::width(const QString& text, const QFont& font) const {
    return QFontMetricsF(font, &surface_).horizontalAdvance(text);
}

qreal SheetFonts::ascent(const QFont& font) const { return QFontMetricsF(font, &surface_).ascent(); }

qreal SheetFonts::height(const QFont& font) const {
    const QFontMetricsF m(font, &surface_);
    return m.ascent() + m.descent();
}

QStringList SheetFonts::wrap(const QString& text, const QFont& font, qreal width) const {
    QStringList lines;
    // Splitting keeps empty parts, so "a\r\n\r\nb" gives three paragraphs, the middle one blank.
    const QStringList paragraphs = QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).split(u'\n');
    for (const QString& paragraph : paragraphs) {
        if (paragraph.isEmpty()) {
            lines.append(QString());
            continue;
        }
        QTextLayout layout(paragraph, font, &surface_);
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            // A width of zero or below is raised to one point, which still lets the layout advance
            // through the text.
            line.setLineWidth(qMax<qreal>(width, 1));
            // The piece is cut from the paragraph by the line's own offsets, so joining the lines
            // loses only the trailing spaces removed below.
            QString piece = paragraph.mid(line.textStart(), line.textLength());
            while (piece.endsWith(u' ')) piece.chop(1);  // trailing spaces take no room
            lines.append(piece);
        }
        layout.endLayout();
    }
    return lines;
}

bool SheetFonts::hasGlyph(char32_t character, const QFont& font) const {
    return QFontMetricsF(font, &surface_).inFontUcs4(uint(character));
}
