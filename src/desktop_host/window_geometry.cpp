/*
 * Converts logical rectangles to physical pixels; at 144 DPI the main frame becomes (15, 15), 1920
 * x 1080.
 */
#include "desktop_host/window_geometry.h"

WindowRect scaleForDpi(const WindowRect& logical, unsigned dpi) {
    const double scale = dpi == 0 ? 1.0 : static_cast<double>(dpi) / kBaseDpi;
    const auto scaled = [scale](int v) { return static_cast<int>(v * scale); };
    return {scaled(logical.x), scaled(logical.y), scaled(logical.width), scaled(logical.height)};
}
