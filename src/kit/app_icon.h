#pragma once

// The application's line icons, drawn on a 24-unit design grid and scaled to any box.
//
//     paintAppIcon(painter, AppIcon::search, QRectF(8, 8, 24, 24), scheme.onSurface);
//     button->setIcon(appIcon(AppIcon::add, color, 20));   // as a QIcon for Qt's own widgets
//
// Painting them ourselves keeps them crisp at every scale and free of any icon theme.

#include <QColor>
#include <QIcon>
#include <QRectF>

class QPainter;

enum class AppIcon {
    chevronLeft,
    chevronRight,
    dropDown,
    calendarToday,
    calendarMonth,
    sync,
    search,
    settings,
    close,
    add,
    editNote,
    checklist,
    phone,
    lock,
    work,
    person,
    pen,
    delete_,
    cloudOff,
    check,
    checkCircle,
};

void paintAppIcon(QPainter& painter, AppIcon icon, const QRectF& box, const QColor& color);

// The icon as a QIcon of size × size logical pixels (sharp on high-DPI screens).
QIcon appIcon(AppIcon icon, const QColor& color, int size);
