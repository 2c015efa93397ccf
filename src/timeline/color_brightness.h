#pragma once

#include <QtGui/QColor>

// Whether a fill counts as dark, so that text and marks on it are drawn white: the relative
// luminance of the colour (sRGB, as for contrast ratios), with the usual threshold of 0.15
// on (luminance + 0.05)².
bool isDarkColor(const QColor& color);
