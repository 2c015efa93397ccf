/*
 * Decodes each sRGB channel to linear light before weighting, since luminance is a sum of linear
 * values.
 */
#include "timeline/color_brightness.h"

#include <cmath>

namespace {

double linear(double channel) {
    return channel <= 0.03928 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

}  // namespace

bool isDarkColor(const QColor& color) {
    const double luminance =
        0.2126 * linear(color.redF()) + 0.7152 * linear(color.greenF()) + 0.0722 * linear(color.blueF());
    // Equivalent to a luminance of at most about 0.337.
    return (luminance + 0.05) * (luminance + 0.05) <= 0.15;
}
