#pragma once

#include "services/print/day_sheet_layout.h"
#include "services/print/punch_hole_guides.h"
#include "services/print/sheet_fonts.h"

class QPainter;

// Paints one page of a laid-out day sheet: the background guides over the whole page, then
// the content. The painter's coordinates must be points with the origin at the top-left
// corner of the page (scale it for devices of other resolutions); fonts follow the device.
void paintDaySheetPage(QPainter& painter, const DaySheetLayout& layout, qsizetype pageIndex, const SheetFonts& fonts);
// One page of content over the guides of the given binding side.
void paintSheetPage(QPainter& painter, const SheetPage& page, PrintMarginMode guides, QSizeF pageSize,
                    const SheetFonts& fonts);

// The background alone (guides are given with the origin at the bottom-left corner).
void paintPunchHoleGuides(QPainter& painter, const PunchHoleGuides& guides, qreal pageHeight);

class QPagedPaintDevice;

// Paints every page of the layout on a paged device (a PDF writer or a printer set to full
// page), scaled from points to the device's resolution. False when painting cannot start.
bool paintDaySheet(QPagedPaintDevice& device, const DaySheetLayout& layout, const SheetFonts& fonts);
