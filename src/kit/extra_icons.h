#pragma once

#include <QColor>
#include <QIcon>
#include <QRectF>

class QPainter;

// Line icons beyond the day screen's set, drawn the same way (a 24-unit design grid, 2-unit
// round strokes) for the settings screen and its dialogs.
enum class ExtraIcon {
    arrowBack,
    cloud,
    flag,
    upload,
    download,
    sweep,
    info,
    bug,
    eye,
    eyeOff,
    dragHandle,
    save,
    file,
    translate,
    textSize,
    category,
    calendar,
    warning,
    book,
    policy,
    arrowUp,
    arrowDown,
    contrast,  // a circle, its right half filled: light and dark
};

void paintExtraIcon(QPainter& painter, ExtraIcon icon, const QRectF& box, const QColor& color);
QIcon extraIcon(ExtraIcon icon, const QColor& color, int size);
