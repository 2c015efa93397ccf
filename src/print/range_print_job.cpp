/*
 * Runs a print of several days through a preview dialog. Whenever the dialog asks for a paint, the
 * sheets are laid out again for the printer's page size at that moment and then drawn. printDays()
 * creates the job, opens it and waits for its finished signal, which follows the dialog's own.
 */
#include "print/range_print_job.h"

#include "kit/page_overlay.h"
#include "l10n/app_strings.h"
#include "models/wakeup.h"
#include "print/pdf_file_notice.h"
#include "print/print_texts_of.h"
#include "services/print/pdf_export_service.h"

#include <QPrinter>

RangePrintJob::RangePrintJob(QList<DayPage> days, NotebookProfile profile, RangeSheets::Options options, QWidget* parent)
    : QObject(parent),
      days_(std::move(days)),
      profile_(std::move(profile)),
      options_(options),
      printer_(std::make_unique<QPrinter>(QPrinter::HighResolution)) {
    // Days from 2024-03-04 to 2024-03-10 give "2024-03-04..2024-03-10"; a single day appears on
    // both sides of the dots.
    const QString span = days_.isEmpty() ? QString() : days_.first().date + QStringLiteral("..") + days_.last().date;
    printer_->setDocName(QStringLiteral("VARNEL_") + span + u'_' + profile_.label);
    printer_->setCreator(QStringLiteral("VARNEL"));
    printer_->setPageLayout(PdfExportService::proposedPageLayout());
    // Puts the origin at the paper's edge, to match the full page rectangle that paint() lays out
    // for.
    printer_->setFullPage(true);
    dialog_ = new QPrintPreviewDialog(printer_.get(), parent);
    dialog_->setWindowTitle(AppStrings::of().printPreviewTitle());
    dialog_->resize(900, 760);
    connect(dialog_, &QPrintPreviewDialog::paintRequested, this, &RangePrintJob::paint);
    connect(dialog_, &QDialog::finished, this, [this, window = QPointer<QWidget>(parent)] {
        announcePdfFile(window, savedPdf_);
        Q_EMIT finished();
    });
}

// The dialog uses printer_ by bare pointer, so it must go first. If the parent has deleted it
// already, the pointer is null and this does nothing.
RangePrintJob::~RangePrintJob() { delete dialog_.data(); }

void RangePrintJob::open() {
    // Laid over the window like every page: out of reach under it until it finishes.
    PageOverlay::open(dialog_);
}

void RangePrintJob::paint(QPrinter* printer) {
    const QSizeF size = printer->pageLayout().fullRectPoints().size();
    const SheetFonts fonts(QString::fromLatin1(PdfExportService::kFontFamily));
    const RangeSheets::Document document =
        RangeSheets::layout(fonts, days_, options_, size, profile_, printTextsOf(AppStrings::of()));
    lastPageCount_ = int(document.pages.size());
    RangeSheets::paint(*printer, document, fonts);
    // A preview paint gives an empty name and leaves the path of an earlier save in place.
    if (const QString file = pdfFileBeingWritten(printer); !file.isEmpty()) savedPdf_ = file;
}

QCoro::Task<void> printDays(QWidget* parent, QList<DayPage> days, NotebookProfile profile, RangeSheets::Options options) {
    QPointer<RangePrintJob> job = new RangePrintJob(std::move(days), std::move(profile), options, parent);
    job->open();
    auto closed = signalOrGone(job.data(), &RangePrintJob::finished);
    co_await std::move(closed);
    if (job) job->deleteLater();
}
