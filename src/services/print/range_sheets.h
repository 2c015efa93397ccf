#pragma once

#include "models/day_page.h"
#include "models/notebook_profile.h"
#include "models/print_margin_mode.h"
#include "services/print/day_sheet_layout.h"
#include "services/print/print_texts.h"
#include "services/print/sheet_fonts.h"

#include <QByteArray>
#include <QList>
#include <QSizeF>
#include <QString>

class QPagedPaintDevice;

// The sheets of several days as one document, in the order given: every day's pages one
// after the other. A day without notes, cards or to-dos is a blank refill sheet (its date,
// holiday and notebook, over the grid) or is left out. For printing on both sides the binding
// can alternate: odd pages are bound on the left, even pages on the right, so the margin and
// the hole guides are always on the bound edge of the paper.
class RangeSheets {
public:
    struct Options {
        PrintMarginMode mode = PrintMarginMode::left;
        bool alternate = false;   // overrides mode: left on odd pages, right on even ones
        bool skipEmpty = false;   // empty days give no page at all
    };
    struct Page {
        SheetPage content;
        PrintMarginMode binding = PrintMarginMode::none;
        QString dayKey;
    };
    struct Document {
        QSizeF pageSize;
        QList<Page> pages;
    };

    static Document layout(const SheetFonts& fonts, const QList<DayPage>& days, const Options& options, QSizeF pageSize,
                           const NotebookProfile& profile, const PrintTexts& texts);
    // Paints every page on a paged device set to the full page (a PDF writer or a printer).
    // False when painting cannot start.
    static bool paint(QPagedPaintDevice& device, const Document& document, const SheetFonts& fonts);
    // The whole document as PDF bytes (each font embedded once). Throws std::runtime_error
    // when the writer fails.
    static QByteArray pdf(const SheetFonts& fonts, const QList<DayPage>& days, const Options& options, QSizeF pageSize,
                          const NotebookProfile& profile, const PrintTexts& texts, const QString& title);

    static bool hasContent(const DayPage& page) {
        return !page.notes.trimmed().isEmpty() || !page.timelineEntries.isEmpty() || !page.todos.isEmpty();
    }
};
