/*
 * Parses stored colour text strictly in hexToColor, which throws on bad input; resolveStickyColor
 * wraps it and turns that exception into the default colour, so its callers need not catch it.
 */
#include "l10n/sticky_color.h"

#include <algorithm>
#include <stdexcept>

QColor hexToColor(const QString& hex) {
    QString text = hex;
    const qsizetype hash = text.indexOf(u'#');
    if (hash >= 0) text.remove(hash, 1);
    if (text.size() == 6) text.prepend(QStringLiteral("FF"));
    // Only plain hexadecimal digits parse: no sign, space or "0x" prefix, at most 32 bits.
    const bool digitsOnly = std::all_of(text.cbegin(), text.cend(), [](QChar c) {
        return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
    });
    // The empty check is needed because all_of accepts an empty text. Eight digits at most fit 32
    // bits, so toUInt below cannot fail.
    if (text.isEmpty() || text.size() > 8 || !digitsOnly) {
        throw std::invalid_argument("not a hexadecimal colour: " + hex.toStdString());
    }
    return QColor::fromRgba(text.toUInt(nullptr, 16));
}

QColor resolveStickyColor(const QString& hex) {
    const QString text = hex.isEmpty() ? QStringLiteral("#FFF9C4") : hex;
    try {
        return hexToColor(text);
    } catch (const std::invalid_argument&) {
        return QColor::fromRgba(0xFFFFF9C4);
    }
}
