// The print flow: the binding-side sheet, and the print preview that lays the day out again
// for the paper and orientation chosen in it, down to the PDF file it writes.

#include "kit/bottom_sheet.h"
#include "kit/list_row.h"
#include "kit/message_bar.h"
#include "l10n/app_strings.h"
#include "l10n/appearance.h"
#include "main/app_runner.h"
#include "poppler_tools.h"
#include "print/day_page_printer.h"
#include "print/print_margin_sheet.h"
#include "services/tasks/task_wait.h"

#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QTemporaryDir>
#include <QtTest>

// Operates the margin choice and the print preview through real widgets, then judges the outcome
// from the job's own state and from PDF files read back with poppler. Every test runs over a
// window that init() creates and cleanup() destroys, so sheets, jobs and dialogs opened on it must
// be finished within the test. The preview tests open a job, wait until layoutsMade() shows a
// first layout, and only then change the printer or print. Layouts arrive through the event loop,
// so the tests poll for them instead of checking at once.
class TestPrintFlow : public QObject {
    Q_OBJECT

    std::unique_ptr<QWidget> window_;

    static DayPage page() {
        DayPage p = DayPage::empty(QStringLiteral("2024-05-03"));
        p.notes = QStringLiteral("印刷のテスト notes");
        for (int i = 0; i < 3; ++i) p.todos.append(TodoItem{QString::number(i), QStringLiteral("todo%1").arg(i)});
        return p;
    }
    static NotebookProfile notebook() {
        NotebookProfile n;
        n.label = QStringLiteral("Work");
        return n;
    }

private Q_SLOTS:
    void initTestCase() {
        // Row titles are compared with English texts, so the machine's own locale must not decide
        // the language.
        QLocale::setDefault(QLocale(QLocale::English));
        QVERIFY(registerAppFonts());
    }
    void init() {
        window_ = std::make_unique<QWidget>();
        window_->resize(800, 600);
        window_->show();
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    }
    void cleanup() { window_.reset(); }

    void marginSheetOffersThreeModes() {
        BottomSheet* sheet = PrintMarginPickerSheet::open(window_.get());
        auto* content = qobject_cast<PrintMarginPickerSheet*>(sheet->content());
        QVERIFY(content);
        QCOMPARE(content->rows().size(), 3);
        QCOMPARE(content->rows()[0]->title(), QStringLiteral("Left Binding (Front / Right page)"));
        QCOMPARE(content->rows()[1]->subtitle(), QStringLiteral("Punch holes & margin on right side"));
        QCOMPARE(content->rows()[2]->title(), QStringLiteral("Equal Margins (No binding)"));
        QCOMPARE(content->rows()[2]->accessibleName(), content->rows()[2]->title());
        // The spy is attached before the click, so an emission during the click is counted too.
        QSignalSpy finished(sheet, &BottomSheet::finished);
        QTest::mouseClick(content->rows()[1], Qt::LeftButton);
        QTRY_COMPARE(finished.count(), 1);
    }

    void showCompletesWithTheChoiceOrNothing() {
        auto chosen = PrintMarginPickerSheet::show(window_.get());
        QTRY_VERIFY(BottomSheet::openSheet(window_.get()));
        auto* content = qobject_cast<PrintMarginPickerSheet*>(BottomSheet::openSheet(window_.get())->content());
        QTest::keyClick(content->rows()[2], Qt::Key_Return);
        // PrintMarginMode::none is a real choice, the equal margins row, and comes back inside a
        // filled optional. Dismissing the sheet gives an empty optional instead, and callers must
        // keep the two apart.
        QCOMPARE(waitForTask(std::move(chosen)), std::optional(PrintMarginMode::none));

        auto dismissed = PrintMarginPickerSheet::show(window_.get());
        QTRY_VERIFY(BottomSheet::openSheet(window_.get()));
        BottomSheet::openSheet(window_.get())->dismiss();
        QCOMPARE(waitForTask(std::move(dismissed)), std::optional<PrintMarginMode>());
    }

    void previewFollowsThePaperAndSavesAPdf() {
        DayPrintJob job(page(), notebook(), PrintMarginMode::right, window_.get());
        QCOMPARE(job.printer().docName(), QStringLiteral("VARNEL_2024-05-03_Work"));
        QCOMPARE(job.printer().pageLayout().pageSize().id(), QPageSize::A5);
        QCOMPARE(job.printer().pageLayout().orientation(), QPageLayout::Portrait);
        job.open();
        QTRY_VERIFY(job.layoutsMade() >= 1);
        // Sizes are in whole points: A5 is 148 x 210 mm, and 148 / 25.4 * 72 = 419.5 and 210 /
        // 25.4 * 72 = 595.3, giving 420 x 595.
        QCOMPARE(job.lastPageSize(), QSizeF(420, 595));
        QCOMPARE(job.lastPageCount(), 1);
        QCOMPARE(job.preview()->pageCount(), 1);

        // The count is taken before the change, so the wait below cannot be satisfied by an
        // earlier layout.
        const int before = job.layoutsMade();
        job.preview()->setLandscapeOrientation();
        QTRY_VERIFY(job.layoutsMade() > before);
        QCOMPARE(job.lastPageSize(), QSizeF(595, 420));

        job.printer().setPageSize(QPageSize(QPageSize::A4));
        // Setting the size on the printer does not notify the preview, so a repaint is requested.
        // Landscape still holds, which turns A4's 595 x 842 into 842 x 595.
        job.preview()->updatePreview();
        QTRY_COMPARE(job.lastPageSize(), QSizeF(842, 595));

        // Saving as PDF: the file holds the day as laid out for the chosen paper.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("day.pdf"));
        job.printer().setOutputFormat(QPrinter::PdfFormat);
        job.printer().setOutputFileName(path);
        // The preview's own paints write no file and name none.
        const int shown = job.layoutsMade();
        job.preview()->updatePreview();
        QTRY_VERIFY(job.layoutsMade() > shown);
        QVERIFY(job.savedPdf().isEmpty());
        // print() paints to the printer before it returns and shows no dialog, so the saved path
        // can be compared without waiting.
        job.preview()->print();
        QCOMPARE(job.savedPdf(), path);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const poppler::PdfFile pdf(file.readAll());
        QVERIFY(pdf.info(QStringLiteral("Page size")).startsWith(QStringLiteral("842 x 595")));
        QCOMPARE(pdf.info(QStringLiteral("Title")), QStringLiteral("VARNEL_2024-05-03_Work"));
        const QString text = pdf.layoutText();
        QVERIFY2(text.contains(QStringLiteral("印刷のテスト notes")), qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("todo2")));
        // Text drawn with a fallback font would add a row with another name. The match is by
        // containment because embedded subsets carry a prefix before the font name.
        for (const QString& row : pdf.fonts()) QVERIFY2(row.contains(QStringLiteral("VarnelSansJP")), qPrintable(row));
        // Once the preview closes, the window names the file.
        job.dialog()->reject();
        QTRY_VERIFY(MessageBar::current(window_.get()));
        QCOMPARE(MessageBar::current(window_.get())->text(),
                 AppStrings::of().pdfSaved(QDir::toNativeSeparators(path)));
    }

    // The sheet is paper, whatever the screens' appearance: a print made in dark is light.
    void darkAppearancePrintsLight() {
        // Dark stays set until print() has returned, because printing lays the page out again.
        ActiveAppearance::set(Appearance::dark);
        DayPage day = page();
        TimelineEntry card;
        card.id = QStringLiteral("c");
        card.title = QStringLiteral("Card");
        card.color = QStringLiteral("#FFF9C4");
        day.timelineEntries.append(card);
        DayPrintJob job(day, notebook(), PrintMarginMode::none, window_.get());
        job.open();
        QTRY_VERIFY(job.layoutsMade() >= 1);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("dark.pdf"));
        job.printer().setOutputFormat(QPrinter::PdfFormat);
        job.printer().setOutputFileName(path);
        job.preview()->print();
        // The appearance is shared by the whole process. It is restored before the checks below,
        // since a failed check leaves the function at once.
        ActiveAppearance::set(Appearance::light);
        QCOMPARE(job.savedPdf(), path);
        job.dialog()->reject();
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const poppler::PdfFile pdf(file.readAll());
        QVERIFY(pdf.layoutText().contains(QStringLiteral("Card")));
        const QImage sheet = pdf.render(1, 40);
        // A null image has no pixels to read and would make the area in the mean zero.
        QVERIFY(!sheet.isNull());
        // The paper's corner, and the sheet as a whole: mostly paper, a few lines and words.
        QVERIFY2(qGray(sheet.pixel(2, 2)) > 245, qPrintable(QString::number(qGray(sheet.pixel(2, 2)))));
        qint64 sum = 0;
        for (int y = 0; y < sheet.height(); ++y) {
            for (int x = 0; x < sheet.width(); ++x) sum += qGray(sheet.pixel(x, y));
        }
        const double mean = double(sum) / (qint64(sheet.width()) * sheet.height());
        // Gray runs from 0 to 255: a white sheet with a tenth of it black averages 229.5 and
        // passes, while a background of gray 40 fails.
        QVERIFY2(mean > 200, qPrintable(QString::number(mean)));
    }

    void printDayPageEndsWhenTheDialogCloses() {
        auto printing = printDayPage(window_.get(), page(), notebook(), PrintMarginMode::left);
        QPrintPreviewDialog* dialog = nullptr;
        // The condition is evaluated again on each poll, so the lookup repeats until the dialog
        // exists and is visible.
        QTRY_VERIFY((dialog = window_->findChild<QPrintPreviewDialog*>()) && dialog->isVisible());
        dialog->reject();
        // Getting past this wait is the check: the task has to complete once the dialog is
        // rejected.
        waitForTask(std::move(printing));
    }
};

QTEST_MAIN(TestPrintFlow)
#include "test_print_flow.moc"
