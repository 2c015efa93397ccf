#pragma once

#include "models/print_margin_mode.h"

#include <QPageSize>
#include <QString>
#include <QStringList>
#include <optional>

// The calendar and Markdown commands of the command line, and the PDF of a span of days.
// Messages go to standard error; exit codes: 0 done, 1 failed, 2 bad arguments or a file that
// is not a calendar (nothing written then).
//
//   --export-ics OUT.ics [--notebook ID] [--from DAY] [--to DAY]
//   --export-md OUT.md|FOLDER/ [--notebook ID] [--from DAY] [--to DAY]
//   --import-ics FILE.ics [--notebook ID] [--from DAY] [--to DAY]
int runExportIcsCommand(const QStringList& args);
int runExportMdCommand(const QStringList& args);
int runImportIcsCommand(const QStringList& args);

// --pdf FROM..TO OUT.pdf: every day of the span in one PDF, empty days blank or left out.
struct RangePdfRequest {
    QString from, to, out;
    std::optional<QString> notebookId;
    PrintMarginMode mode = PrintMarginMode::left;
    bool alternate = false;
    bool skipEmpty = false;
    QPageSize paper{QPageSize::A5};
    bool landscape = false;
};
int runRangePdf(const RangePdfRequest& request);
