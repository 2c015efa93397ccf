/*
 * Pure arithmetic on window rectangles: conversion from logical to physical pixels, and fitting
 * into an area.
 */
#include "desktop_host/window_geometry.h"

WindowRect scaleForDpi(const WindowRect& logical, unsigned dpi) {
    const double scale = dpi == 0 ? 1.0 : static_cast<double>(dpi) / kBaseDpi;
    // At 120 DPI the factor is 1.25, so 10 becomes 12 and 1280 becomes 1600.
    const auto scaled = [scale](int v) { return static_cast<int>(v * scale); };
    return {scaled(logical.x), scaled(logical.y), scaled(logical.width), scaled(logical.height)};
}

WindowRect fitIntoArea(const WindowRect& wanted, const WindowRect& available) {
    if (available.width <= 0 || available.height <= 0) return wanted;
    const auto fit = [](int at, int length, int areaAt, int areaLength, int& placed, int& size) {
        // A length of zero or less takes the whole area.
        size = length <= 0 ? areaLength : (length < areaLength ? length : areaLength);
        // Uses the reduced size, so it never falls before areaAt: 1280 wanted at 10 in an area of
        // 1024 from 0 gives size 1024, last 0, place 0.
        const int last = areaAt + areaLength - size;
        placed = at < areaAt ? areaAt : (at > last ? last : at);
    };
    WindowRect out;
    fit(wanted.x, wanted.width, available.x, available.width, out.x, out.width);
    fit(wanted.y, wanted.height, available.y, available.height, out.y, out.height);
    return out;
}
