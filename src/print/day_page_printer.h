#pragma once

#include "models/day_page.h"
#include "models/notebook_profile.h"
#include "models/print_margin_mode.h"

#include <QObject>
#include <QPointer>
#include <QPrintPreviewDialog>
#include <QSizeF>
#include <memory>
#include <qcoro/qcorotask.h>

class QPrinter;
class QPrintPreviewWidget;

// One print of a day page: a printer proposed with A5 portrait and the job name
// "VARNEL_<day>_<notebook>", and the print preview dialog over it. The preview follows the
// paper and orientation chosen in it, making the layout again for each; its print button
// leads to the system print dialog (or, without printers, to saving a PDF file).
class DayPrintJob : public QObject {
    Q_OBJECT

public:
    DayPrintJob(DayPage page, NotebookProfile profile, PrintMarginMode mode, QWidget* parent);
    ~DayPrintJob() override;

    QPrinter& printer() { return *printer_; }
    QPrintPreviewDialog* dialog() const { return dialog_; }
    QPrintPreviewWidget* preview() const;
    // The page size (points) of the latest layout and how many layouts were made.
    QSizeF lastPageSize() const { return lastPageSize_; }
    int layoutsMade() const { return layoutsMade_; }
    int lastPageCount() const { return lastPageCount_; }
    // The PDF file the latest print wrote, if it went to one; named in a message when the
    // preview closes.
    QString savedPdf() const { return savedPdf_; }

    void open();

Q_SIGNALS:
    void finished();

private:
    void paint(QPrinter* printer);

    DayPage page_;
    NotebookProfile profile_;
    PrintMarginMode mode_;
    std::unique_ptr<QPrinter> printer_;
    QPointer<QPrintPreviewDialog> dialog_;
    QSizeF lastPageSize_;
    int layoutsMade_ = 0;
    int lastPageCount_ = 0;
    QString savedPdf_;
};

// Prints the day page: completes when the dialog is closed, whether the user printed or not.
QCoro::Task<void> printDayPage(QWidget* parent, DayPage page, NotebookProfile profile, PrintMarginMode mode);
