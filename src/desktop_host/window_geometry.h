#pragma once

// Where the main window opens: origin (10, 10), size 1280 x 720 in logical pixels.
struct WindowRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    bool operator==(const WindowRect&) const = default;
};

inline constexpr WindowRect kMainWindowFrame{10, 10, 1280, 720};
inline constexpr unsigned kBaseDpi = 96;

// The rectangle in physical pixels on a monitor of `dpi`: every value multiplied by
// dpi / 96 and truncated to whole pixels. An unknown DPI (0) counts as 96.
WindowRect scaleForDpi(const WindowRect& logical, unsigned dpi);

// `wanted` moved and shrunk as little as needed to lie wholly inside `available` (both in the
// same pixels): a size larger than the area becomes the area's, a place off its edges comes
// back to the nearest edge. An empty area changes nothing.
WindowRect fitIntoArea(const WindowRect& wanted, const WindowRect& available);
