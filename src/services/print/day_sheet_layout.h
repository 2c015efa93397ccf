#pragma once

#include "models/day_page.h"
#include "models/notebook_profile.h"
#include "models/print_margin_mode.h"
#include "services/print/print_texts.h"
#include "services/print/sheet_fonts.h"

#include <QColor>
#include <QDate>
#include <QList>
#include <QMarginsF>
#include <QRectF>
#include <QSizeF>
#include <QString>

// A filled and/or outlined rectangle (rounded when radius > 0) or ellipse of a sheet.
struct SheetBox {
    QRectF rect;
    QColor fill;          // invalid: no fill
    QColor border;        // invalid: no border
    qreal borderWidth = 0;
    qreal radius = 0;
    bool ellipse = false;
};

// One line of text placed by its baseline.
struct SheetText {
    QPointF baseline;
    QString text;
    qreal size = 8;
    bool bold = false;
    bool strikeOut = false;
    QColor color = Qt::black;
    qreal width = 0;  // measured advance
};

// What one printed page shows over its background, in points from the top-left corner.
// Boxes are painted in order, then the texts.
struct SheetPage {
    QList<SheetBox> boxes;
    QList<SheetText> texts;
};

struct DaySheetLayout {
    QSizeF pageSize;
    PrintMarginMode mode = PrintMarginMode::none;
    bool landscape = false;
    QList<SheetPage> pages;
};

// Lays out the printed sheet of a day for one page size: pure geometry, no device; the PDF
// writer, the printer and the print preview all paint its result.
//
// Portrait: the blocks (header, rule, section headings, rows of entries and to-dos, lines of
// notes) flow over as many pages as they need; a block that does not fit on the rest of a
// page starts the next one, and a heading never stays alone at the bottom of a page. From two
// pages on, every page gets an "n / N" footer. Landscape: one page, timeline over the full
// width on top, the other two sections side by side below; what does not fit is left out.
class DaySheetLayoutEngine {
public:
    struct Input {
        DayPage page;
        NotebookProfile profile;
        PrintMarginMode mode = PrintMarginMode::none;
        QSizeF pageSize;     // points
        PrintTexts texts;
        QDate today;         // printed when the page's day key does not read as a date
        bool blank = false;  // a blank refill sheet: the header (date, holiday, notebook) alone
    };

    explicit DaySheetLayoutEngine(const SheetFonts& fonts) : fonts_(fonts) {}

    DaySheetLayout layout(const Input& input) const;

    // Content margins (left, top, right, bottom) of a mode, the same in both orientations.
    static QMarginsF contentMargins(PrintMarginMode mode);
    // The profile's sections in their order, then each missing one of timeline, notes, to-do.
    static QList<DaySectionType> resolveAllSectionsForPrint(const QList<DaySectionType>& activeSections);
    // Timeline entries by start time, earliest first; entries without a start go last.
    static QList<TimelineEntry> sortedEntries(const QList<TimelineEntry>& entries);
    // The date of a day key, or nothing when it does not read as one.
    static std::optional<QDate> dateOfKey(const QString& key);

private:
    const SheetFonts& fonts_;
};
