// A printed week: the seven sheets of one PDF side by side, bound alternately for printing on
// both sides, the empty Sunday as a blank refill sheet (pages rendered with pdftoppm).

#include "day_fixture.h"
#include "l10n/app_strings.h"
#include "print/print_texts_of.h"
#include "services/print/pdf_export_service.h"
#include "services/print/range_sheets.h"
#include "shot_registry.h"

#include <QDir>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>

namespace {

// Prints seven days into one PDF, has the external pdftoppm turn it into images, and pastes these
// side by side on one wide sheet. It works on page data alone and needs no `ShotContext` or
// window. The PDF and the images live in a temporary directory that is removed on return, so each
// image is loaded into memory first.
QImage printedWeek() {
    QList<DayPage> days;
    for (int d = 5; d <= 11; ++d) {
        const QString key = QStringLiteral("2025-05-%1").arg(d, 2, 10, QLatin1Char('0'));
        // The 11th stays empty; the other days pass 25 to 30, a different number for each.
        DayPage page = d == 11 ? DayPage::empty(key) : makeRealisticPage(key, quint32(20 + d));
        if (d == 5) page.holidayName = QStringLiteral("こどもの日");
        if (d == 6) page.holidayName = QStringLiteral("振替休日");
        days.append(page);
    }
    NotebookProfile notebook;
    notebook.label = QStringLiteral("仕事");
    notebook.colorHex = QStringLiteral("#2B5B84");
    const SheetFonts fonts(QString::fromLatin1(PdfExportService::kFontFamily));
    const QSizeF a5 = PdfExportService::pageSizeInPoints(QPageSize(QPageSize::A5), QPageLayout::Portrait);
    const QByteArray pdf = RangeSheets::pdf(fonts, days, {.alternate = true}, a5, notebook, printTextsOf(AppStrings{true}),
                                            QStringLiteral("week"));
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("week.pdf")));
    file.open(QIODevice::WriteOnly);
    file.write(pdf);
    // Closing writes out buffered data, so that pdftoppm finds the whole file.
    file.close();
    // `execute` blocks until the program ends, so the images can be listed right after it.
    QProcess::execute(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("60"),
                                                   file.fileName(), dir.filePath(QStringLiteral("page"))});
    QList<QImage> pages;
    // pdftoppm numbers its pages with equal width, so sorting by name keeps the days in order.
    for (const QString& name : QDir(dir.path()).entryList({QStringLiteral("page*.png")}, QDir::Files, QDir::Name)) {
        pages.append(QImage(dir.filePath(name)));
    }
    // Without any page, for instance when pdftoppm cannot be started, the result is a null image.
    if (pages.isEmpty()) return {};
    constexpr int kGap = 12;
    const QSize one = pages.first().size();
    // One gap precedes each page and one closes the row: seven pages 350 wide need 7 × 362 + 12 =
    // 2546 pixels.
    QImage sheet(int(pages.size()) * (one.width() + kGap) + kGap, one.height() + 2 * kGap, QImage::Format_RGB32);
    sheet.fill(QColor(0xD9, 0xD6, 0xCF));
    QPainter p(&sheet);
    for (qsizetype i = 0; i < pages.size(); ++i) p.drawImage(kGap + int(i) * (one.width() + kGap), kGap, pages[i]);
    return sheet;
}

}  // namespace

REGISTER_SHOT("print_week_a5_alternate", [] { return printedWeek(); });
