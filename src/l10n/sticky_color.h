#pragma once

#include <QString>
#include <QtGui/QColor>

// The fill of a timeline card or colour swatch from its stored colour text: a null or empty
// text means "#FFF9C4", and so does a text that hexToColor rejects.
QColor resolveStickyColor(const QString& hex);

// Colour text to colour: the first "#" is removed; six remaining digits are taken as opaque
// RRGGBB, otherwise the digits are read as AARRGGBB. Throws std::invalid_argument when the
// rest is not one to eight hexadecimal digits.
QColor hexToColor(const QString& hex);
