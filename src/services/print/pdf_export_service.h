#pragma once

#include "models/day_page.h"
#include "models/notebook_profile.h"
#include "models/print_margin_mode.h"
#include "services/print/day_sheet_layout.h"
#include "services/print/print_texts.h"
#include "services/print/punch_hole_guides.h"
#include "services/print/sheet_fonts.h"

#include <QByteArray>
#include <QPageLayout>
#include <QPageSize>
#include <QSizeF>
#include <QString>
#include <optional>

// The printed day sheet as PDF bytes: the day page laid out for one paper size, with its
// binding margin, grid and punch-hole guides, set in the bundled typeface (embedded).
class PdfExportService {
public:
    // The bundled typeface; both faces are registered under this family at start.
    static constexpr auto kFontFamily = "Varnel Sans JP";

    // A5 portrait: the paper proposed for printing.
    static QPageLayout proposedPageLayout();
    // A5, A4, B5 or Letter (any case); nothing for other names.
    static std::optional<QPageSize> paperByName(const QString& name);
    // The size in whole points that the PDF writer gives the page, turned for landscape.
    static QSizeF pageSizeInPoints(const QPageSize& paper, QPageLayout::Orientation orientation);

    // "VARNEL_" + day key + "_" + notebook label.
    static QString jobName(const DayPage& page, const NotebookProfile& profile);

    static QList<DaySectionType> resolveAllSectionsForPrint(const QList<DaySectionType>& activeSections) {
        return DaySheetLayoutEngine::resolveAllSectionsForPrint(activeSections);
    }

    static DaySheetLayout layoutDay(const SheetFonts& fonts, const DayPage& page, PrintMarginMode mode,
                                    QSizeF pageSize, const NotebookProfile& profile, const PrintTexts& texts);

    // The PDF of the day for a page of pageSize points (wider than high: the one-page
    // landscape sheet). Throws std::runtime_error when the writer fails.
    static QByteArray generateDayPdf(const SheetFonts& fonts, const DayPage& page, PrintMarginMode mode,
                                     QSizeF pageSize, const NotebookProfile& profile, const PrintTexts& texts);
};
