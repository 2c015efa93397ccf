// A span of days as one PDF, read back with poppler: pages in date order, blank refill sheets
// or none for empty days, the binding alternating for printing on both sides, fonts once.

#include "day_fixture.h"
#include "l10n/app_strings.h"
#include "main/app_runner.h"
#include "poppler_tools.h"
#include "print/print_texts_of.h"
#include "services/print/pdf_export_service.h"
#include "services/print/range_sheets.h"

#include <QtTest>

namespace {

const SheetFonts& fonts() {
    static const SheetFonts f(QString::fromLatin1(PdfExportService::kFontFamily));
    return f;
}

NotebookProfile notebook() {
    NotebookProfile p;
    p.id = QStringLiteral("work");
    p.label = QStringLiteral("Work");
    p.colorHex = QStringLiteral("#2B5B84");
    return p;
}

const QSizeF kA5 = PdfExportService::pageSizeInPoints(QPageSize(QPageSize::A5), QPageLayout::Portrait);

// 1 to 7 May 2024: busy days, except the 2nd and the 5th (a holiday) which are empty.
QList<DayPage> week() {
    QList<DayPage> days;
    for (int d = 1; d <= 7; ++d) {
        const QString key = QStringLiteral("2024-05-%1").arg(d, 2, 10, QLatin1Char('0'));
        DayPage page = (d == 2 || d == 5) ? DayPage::empty(key) : makeRealisticPage(key, quint32(d));
        if (d == 5) page.holidayName = QStringLiteral("こどもの日");
        days.append(page);
    }
    return days;
}

QByteArray pdfOf(const QList<DayPage>& days, RangeSheets::Options options) {
    return RangeSheets::pdf(fonts(), days, options, kA5, notebook(), printTextsOf(AppStrings{false}), QStringLiteral("t"));
}

// The day of the month in each page's header ("Wed, May 1, 2024" gives 1).
QList<int> headerDays(const QList<poppler::Page>& pages) {
    QList<int> days;
    static const QRegularExpression header(QStringLiteral("May (\\d+), 2024"));
    for (const poppler::Page& page : pages) {
        const auto m = header.match(page.text());
        days.append(m.hasMatch() ? m.captured(1).toInt() : 0);
    }
    return days;
}

// How dark the strip around the hole guides is on one side of a rendered page.
int darkPixelsAtHoles(const QImage& image, qreal dpi, bool rightSide) {
    const qreal px = dpi / 72.0;
    const qreal centre = rightSide ? kA5.width() - PunchHoleGuides::kHoleX : PunchHoleGuides::kHoleX;
    int dark = 0;
    // Below the header, where a blank sheet has nothing but the guides.
    for (int y = int(60 * px); y < image.height(); ++y) {
        for (int x = int((centre - 3) * px); x <= int((centre + 3) * px); ++x) {
            if (image.pixelColor(x, y).value() < 170) ++dark;
        }
    }
    return dark;
}

}  // namespace

class TestRangePdf : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QVERIFY(registerAppFonts()); }

    void everyDayInOrderEmptyOnesBlankOrLeftOut() {
        const poppler::PdfFile blank(pdfOf(week(), {.mode = PrintMarginMode::left}));
        const QList<poppler::Page> pages = blank.words();
        const QList<int> days = headerDays(pages);
        // Busy days may run over two pages; the days follow each other in order.
        QVERIFY(std::is_sorted(days.begin(), days.end()));
        QCOMPARE(QSet<int>(days.begin(), days.end()), (QSet<int>{1, 2, 3, 4, 5, 6, 7}));
        QCOMPARE(blank.info(QStringLiteral("Pages")).toInt(), pages.size());
        // A blank refill sheet: its date and holiday (named in the sheet's English), and no
        // section texts.
        const poppler::Page& fifth = pages[days.indexOf(5)];
        QVERIFY2(fifth.text().contains(QStringLiteral("Children")), qPrintable(fifth.text()));
        QVERIFY(!fifth.text().contains(QStringLiteral("Timeline")));
        QCOMPARE(days.count(5), 1);

        const poppler::PdfFile skipped(pdfOf(week(), {.mode = PrintMarginMode::left, .skipEmpty = true}));
        const QList<int> busy = headerDays(skipped.words());
        QCOMPARE(QSet<int>(busy.begin(), busy.end()), (QSet<int>{1, 3, 4, 6, 7}));
        QCOMPARE(busy.size(), pages.size() - 2);

        // Each face embedded once, however many days.
        QCOMPARE(blank.fonts().size(), 2);
    }

    void alternateBindingMirrorsEvenPages() {
        const QList<DayPage> days = week();
        const poppler::PdfFile pdf(pdfOf(days, {.alternate = true}));
        const QList<poppler::Page> pages = pdf.words();
        QVERIFY(pages.size() >= 7);
        for (int i = 0; i < pages.size(); ++i) {
            const bool even = i % 2 == 1;  // page numbers from 1
            // The header's date starts at the content margin of the bound side.
            qreal left = 1e9;
            for (const poppler::Word& w : pages[i].words) left = std::min(left, w.box.left());
            QVERIFY2(qAbs(left - (even ? 24 : 52)) < 1.5, qPrintable(QStringLiteral("page %1 starts at %2").arg(i + 1).arg(left)));
        }
        // The hole guides change sides with the pages (blank sheets, so nothing else is there).
        const QList<DayPage> empty{DayPage::empty(QStringLiteral("2024-06-01")), DayPage::empty(QStringLiteral("2024-06-02")),
                                   DayPage::empty(QStringLiteral("2024-06-03"))};
        const poppler::PdfFile sheets(pdfOf(empty, {.alternate = true}));
        QCOMPARE(sheets.info(QStringLiteral("Pages")).toInt(), 3);
        for (int i = 0; i < 3; ++i) {
            const bool even = i % 2 == 1;
            const QImage image = sheets.render(i + 1, 72);
            const int onLeft = darkPixelsAtHoles(image, 72, false), onRight = darkPixelsAtHoles(image, 72, true);
            QVERIFY2(even ? (onRight > 20 && onLeft == 0) : (onLeft > 20 && onRight == 0),
                     qPrintable(QStringLiteral("page %1: %2 left, %3 right").arg(i + 1).arg(onLeft).arg(onRight)));
        }
    }
};

QTEST_MAIN(TestRangePdf)
#include "test_range_pdf.moc"
