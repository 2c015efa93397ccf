/*
 * Turns stored colour text into the fill of a card and darkens light fills for the dark
 * appearance. stickyCardFill() resolves the text first, falling back to a pale yellow, and in dark
 * hands the colour to darkCardTone(). That goes from sRGB through linear light and XYZ to L*a*b*,
 * sets the lightness, limits the chroma and comes back the same way.
 */
#include "l10n/sticky_color.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace {

// CIE L*a*b* of sRGB colours (D65 white), for tones that keep a colour's hue.
struct Lab {
    double l, a, b;
};

double toLinear(double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); }
double fromLinear(double c) { return c <= 0.0031308 ? c * 12.92 : 1.055 * std::pow(c, 1 / 2.4) - 0.055; }

constexpr double kWhiteX = 0.95047, kWhiteY = 1.0, kWhiteZ = 1.08883;

// Both branches meet at t = 216/24389: the cube root gives 6/29, and the line gives (8 + 16) /
// 116, the same 0.2069, so the curve has no step.
double labF(double t) { return t > 216.0 / 24389 ? std::cbrt(t) : (24389.0 / 27 * t + 16) / 116; }
double labFInverse(double t) { return t * t * t > 216.0 / 24389 ? t * t * t : (116 * t - 16) / (24389.0 / 27); }

Lab toLab(const QColor& c) {
    const double r = toLinear(c.redF()), g = toLinear(c.greenF()), b = toLinear(c.blueF());
    const double x = (0.4124564 * r + 0.3575761 * g + 0.1804375 * b) / kWhiteX;
    const double y = (0.2126729 * r + 0.7151522 * g + 0.0721750 * b) / kWhiteY;
    const double z = (0.0193339 * r + 0.1191920 * g + 0.9503041 * b) / kWhiteZ;
    return {116 * labF(y) - 16, 500 * (labF(x) - labF(y)), 200 * (labF(y) - labF(z))};
}

// The linear RGB of a Lab colour; false when it lies outside sRGB.
bool fromLab(const Lab& lab, double rgb[3]) {
    const double fy = (lab.l + 16) / 116;
    const double x = kWhiteX * labFInverse(fy + lab.a / 500);
    const double y = kWhiteY * labFInverse(fy);
    const double z = kWhiteZ * labFInverse(fy - lab.b / 200);
    rgb[0] = 3.2404542 * x - 1.5371385 * y - 0.4985314 * z;
    rgb[1] = -0.9692660 * x + 1.8760108 * y + 0.0415560 * z;
    rgb[2] = 0.0556434 * x - 0.2040259 * y + 1.0572252 * z;
    // The small tolerance keeps rounding errors from rejecting colours on the edge of sRGB. `rgb`
    // is filled even when the answer is false.
    return std::all_of(rgb, rgb + 3, [](double v) { return v >= -1e-9 && v <= 1 + 1e-9; });
}

}  // namespace

QColor hexToColor(const QString& hex) {
    QString text = hex;
    const qsizetype hash = text.indexOf(u'#');
    if (hash >= 0) text.remove(hash, 1);
    // Six digits carry no alpha; without FF in front the top byte would read as 0, fully
    // transparent.
    if (text.size() == 6) text.prepend(QStringLiteral("FF"));
    // Only plain hexadecimal digits parse: no sign, space or "0x" prefix, at most 32 bits.
    const bool digitsOnly = std::all_of(text.cbegin(), text.cend(), [](QChar c) {
        return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
    });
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

QColor darkCardTone(const QColor& color) {
    const Lab lab = toLab(color);
    if (lab.l <= kDarkCardTone) return color;
    const double chroma = std::hypot(lab.a, lab.b);
    double kept = std::min(chroma, kDarkCardChroma);
    double rgb[3];
    // Less chroma until the colour fits into sRGB (grey always does).
    for (;; kept = std::max(0.0, kept - 0.5)) {
        // One factor for both a and b keeps their ratio, and so the hue: chroma 60 with 24 kept
        // scales both by 0.4. Grey has chroma 0 and must not be divided by.
        const double scale = chroma > 0 ? kept / chroma : 0;
        // The test on `kept` bounds the search: from 24 in steps of 0.5 it reaches 0 after 48
        // reductions.
        if (fromLab({kDarkCardTone, lab.a * scale, lab.b * scale}, rgb) || kept <= 0) break;
    }
    const auto channel = [](double v) { return std::clamp(fromLinear(std::clamp(v, 0.0, 1.0)), 0.0, 1.0); };
    // In the 8 bits a channel is painted with.
    return QColor::fromRgba(
        QColor::fromRgbF(float(channel(rgb[0])), float(channel(rgb[1])), float(channel(rgb[2])), color.alphaF()).rgba());
}

QColor stickyCardFill(const QString& hex, Appearance appearance) {
    const QColor stored = resolveStickyColor(hex);
    return appearance == Appearance::dark ? darkCardTone(stored) : stored;
}

QColor stickyCardFill(const QString& hex) { return stickyCardFill(hex, ActiveAppearance::get()); }
