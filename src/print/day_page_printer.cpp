/*
 * Shows a day's sheet in a print preview and draws it whenever the dialog asks, for the screen as
 * well as for the real output. The job owns the printer and remembers the last PDF file written;
 * once the dialog closes, that file is announced first, then the finished signal lets the waiting
 * coroutine drop the job.
 */
#include "print/day_page_printer.h"

#include "kit/page_overlay.h"
#include "l10n/app_strings.h"
#include "models/wakeup.h"
#include "print/pdf_file_notice.h"
#include "print/print_texts_of.h"
#include "services/print/day_sheet_painter.h"
#include "services/print/pdf_export_service.h"

#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>

DayPrintJob::DayPrintJob(DayPage page, NotebookProfile profile, PrintMarginMode mode, QWidget* parent)
    : QObject(parent),
      page_(std::move(page)),
      profile_(std::move(profile)),
      mode_(mode),
      printer_(std::make_unique<QPrinter>(QPrinter::HighResolution)) {
    printer_->setDocName(PdfExportService::jobName(page_, profile_));
    printer_->setCreator(QStringLiteral("VARNEL"));
    printer_->setPageLayout(PdfExportService::proposedPageLayout());
    printer_->setFullPage(true);  // our own margins, measured from the paper's edge

    // The dialog is the window's child, not the job's, so either of them may be the one to delete
    // it.
    dialog_ = new QPrintPreviewDialog(printer_.get(), parent);
    dialog_->setWindowTitle(AppStrings::of().printPreviewTitle());
    dialog_->resize(900, 760);
    connect(dialog_, &QPrintPreviewDialog::paintRequested, this, &DayPrintJob::paint);
    connect(dialog_, &QDialog::finished, this, [this, window = QPointer<QWidget>(parent)] {
        announcePdfFile(window, savedPdf_);
        Q_EMIT finished();
    });
}

DayPrintJob::~DayPrintJob() {
    // The dialog uses the printer: it goes first.
    delete dialog_.data();
}

QPrintPreviewWidget* DayPrintJob::preview() const {
    return dialog_ ? dialog_->findChild<QPrintPreviewWidget*>() : nullptr;
}

void DayPrintJob::open() {
    // Laid over the window like every page: out of reach under it until it finishes.
    PageOverlay::open(dialog_);
}

void DayPrintJob::paint(QPrinter* printer) {
    // The paper and orientation chosen right now, in the whole points the PDF writer uses.
    const QSizeF size = printer->pageLayout().fullRectPoints().size();
    const SheetFonts fonts(QString::fromLatin1(PdfExportService::kFontFamily));
    // Laid out anew on every request, since the paper or orientation may have changed between two
    // of them.
    const DaySheetLayout layout =
        PdfExportService::layoutDay(fonts, page_, mode_, size, profile_, printTextsOf(AppStrings::of()));
    ++layoutsMade_;
    lastPageSize_ = size;
    lastPageCount_ = int(layout.pages.size());
    paintDaySheet(*printer, layout, fonts);
    // A request that writes no PDF leaves the earlier path alone, so a preview redrawn after
    // saving does not lose it.
    if (const QString file = pdfFileBeingWritten(printer); !file.isEmpty()) savedPdf_ = file;
}

QCoro::Task<void> printDayPage(QWidget* parent, DayPage page, NotebookProfile profile, PrintMarginMode mode) {
    // The window owns the job and may take it down during the wait; the wait ends then too, and
    // the null check below skips the deletion.
    QPointer<DayPrintJob> job = new DayPrintJob(std::move(page), std::move(profile), mode, parent);
    job->open();
    auto closed = signalOrGone(job.data(), &DayPrintJob::finished);
    co_await std::move(closed);
    if (job) job->deleteLater();
}
