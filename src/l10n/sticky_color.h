#pragma once

#include "l10n/appearance.h"

#include <QString>
#include <QtGui/QColor>

// The fill of a timeline card or colour swatch from its stored colour text: a null or empty
// text means "#FFF9C4", and so does a text that hexToColor rejects.
QColor resolveStickyColor(const QString& hex);

// Colour text to colour: the first "#" is removed; six remaining digits are taken as opaque
// RRGGBB, otherwise the digits are read as AARRGGBB. Throws std::invalid_argument when the
// rest is not one to eight hexadecimal digits.
QColor hexToColor(const QString& hex);

// The fill a card or swatch of that stored colour is drawn with in an appearance (the active
// one without it). Light shows the colour itself. Dark takes a light colour down to the tone
// (CIE L*) kDarkCardTone with its hue kept and its chroma at most kDarkCardChroma, so that
// the cards sit on the dark page and their light text reads; a colour already dark stays.
inline constexpr double kDarkCardTone = 25;
inline constexpr double kDarkCardChroma = 24;
QColor stickyCardFill(const QString& hex, Appearance appearance);
QColor stickyCardFill(const QString& hex);
QColor darkCardTone(const QColor& color);
