#pragma once

#include "models/day_page.h"
#include "models/notebook_profile.h"
#include "services/print/range_sheets.h"

#include <QObject>
#include <QPointer>
#include <QPrintPreviewDialog>
#include <memory>
#include <qcoro/qcorotask.h>

class QPrinter;

// One print of several days: the print preview over a printer proposed with A5 portrait,
// every day's sheets in order as one job, laid out again for each paper the user picks.
class RangePrintJob : public QObject {
    Q_OBJECT

public:
    RangePrintJob(QList<DayPage> days, NotebookProfile profile, RangeSheets::Options options, QWidget* parent);
    ~RangePrintJob() override;

    QPrintPreviewDialog* dialog() const { return dialog_; }
    int lastPageCount() const { return lastPageCount_; }
    QString savedPdf() const { return savedPdf_; }  // the PDF file the latest print wrote
    void open();

Q_SIGNALS:
    void finished();

private:
    void paint(QPrinter* printer);

    QList<DayPage> days_;
    NotebookProfile profile_;
    RangeSheets::Options options_;
    std::unique_ptr<QPrinter> printer_;
    QPointer<QPrintPreviewDialog> dialog_;
    int lastPageCount_ = 0;
    QString savedPdf_;
};

// Prints the days: completes when the preview is closed, whether the user printed or not.
QCoro::Task<void> printDays(QWidget* parent, QList<DayPage> days, NotebookProfile profile, RangeSheets::Options options);
