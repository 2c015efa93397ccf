#include "print/pdf_file_notice.h"

#include "kit/message_bar.h"
#include "l10n/app_strings.h"

#include <QDir>
#include <QPaintEngine>
#include <QPrinter>

QString pdfFileBeingWritten(QPrinter* printer) {
    if (!printer || printer->outputFormat() != QPrinter::PdfFormat || printer->outputFileName().isEmpty()) return {};
    // The preview paints through an engine of its own; only the PDF engine writes the file.
    const QPaintEngine* engine = printer->paintEngine();
    if (!engine || engine->type() != QPaintEngine::Pdf) return {};
    return printer->outputFileName();
}

void announcePdfFile(QWidget* anyWidgetInWindow, const QString& path) {
    if (!anyWidgetInWindow || path.isEmpty()) return;
    MessageBar::showMessage(anyWidgetInWindow, AppStrings::of().pdfSaved(QDir::toNativeSeparators(path)),
                            {.durationMs = 8000});
}
