#pragma once

#include <QFont>
#include <QImage>
#include <QString>
#include <QStringList>

// The typeface of printed sheets and its measurements in PDF points. Sizes are points; text
// is measured on a 72 dpi surface without hinting, so one point is one unit, whatever the
// device that later paints it.
class SheetFonts {
public:
    // family: the regular and bold faces are both looked up under it. When the family is not
    // installed, the toolkit's default family is used (Japanese text may then not print).
    explicit SheetFonts(QString family);

    const QString& family() const { return family_; }
    bool familyAvailable() const { return available_; }

    QFont font(qreal size, bool bold = false, bool strikeOut = false) const;
    qreal width(const QString& text, const QFont& font) const;
    qreal ascent(const QFont& font) const;
    qreal height(const QFont& font) const;  // ascent + descent
    // Whether the font itself (no fallback) has a glyph for the character.
    bool hasGlyph(char32_t character, const QFont& font) const;
    // The text broken into lines no wider than width (at word or character boundaries);
    // line breaks in the text are kept. An empty text is one empty line.
    QStringList wrap(const QString& text, const QFont& font, qreal width) const;

    // The 72 dpi surface the measurements are made on.
    const QImage& surface() const { return surface_; }

private:
    QString family_;
    bool available_ = false;
    QImage surface_;
};
