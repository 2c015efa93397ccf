/*
 * Turns a list of days into printed pages in two steps. First layout fixes the content and binding
 * side of each page as plain data, then paint draws that data on the paged device it is given; pdf
 * chains the two over a memory buffer. Positions stay in points until paint scales them to the
 * device, and the same fonts should serve both steps, since the text was measured with them.
 */
#include "services/print/range_sheets.h"

#include "services/print/day_sheet_painter.h"

#include <QBuffer>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <stdexcept>

namespace {

// Moves a page laid out for one binding side to the other; both sides leave the content the
// same width, so only the left edge moves.
void shiftX(SheetPage& page, qreal dx) {
    for (SheetBox& box : page.boxes) box.rect.translate(dx, 0);
    for (SheetText& text : page.texts) text.baseline.rx() += dx;
}

}  // namespace

RangeSheets::Document RangeSheets::layout(const SheetFonts& fonts, const QList<DayPage>& days, const Options& options,
                                          QSizeF pageSize, const NotebookProfile& profile, const PrintTexts& texts) {
    Document document;
    document.pageSize = pageSize;
    const DaySheetLayoutEngine engine(fonts);
    const PrintMarginMode base = options.alternate ? PrintMarginMode::left : options.mode;
    // All pages are first laid out for one side; toRight is what a back page's content must then
    // move by. With left margins of 50 points bound left and 30 bound right, it would be -20.
    const qreal toRight = DaySheetLayoutEngine::contentMargins(PrintMarginMode::right).left() -
                          DaySheetLayoutEngine::contentMargins(PrintMarginMode::left).left();
    for (const DayPage& day : days) {
        const bool empty = !hasContent(day);
        if (empty && options.skipEmpty) continue;
        const DaySheetLayout sheet = engine.layout(
            {.page = day, .profile = profile, .mode = base, .pageSize = pageSize, .texts = texts, .today = QDate::currentDate(), .blank = empty});
        for (const SheetPage& content : sheet.pages) {
            Page page{content, base, day.date};
            // Pages counted from 1: the even ones are the backs of the sheets.
            if (options.alternate && document.pages.size() % 2 == 1) {
                // The size is the count before this page is added, over the whole document and not
                // per day: after a day of three pages, the next day starts on page 4 and is bound
                // on the right.
                shiftX(page.content, toRight);
                page.binding = PrintMarginMode::right;
            }
            document.pages.append(std::move(page));
        }
    }
    return document;
}

bool RangeSheets::paint(QPagedPaintDevice& device, const Document& document, const SheetFonts& fonts) {
    QPainter painter;
    if (!painter.begin(&device)) return false;
    // Layout units are points, 72 to the inch, so a device of 600 dpi needs a factor of 600 / 72,
    // about 8.33.
    const qreal scaleX = device.logicalDpiX() / 72.0;
    const qreal scaleY = device.logicalDpiY() / 72.0;
    for (qsizetype i = 0; i < document.pages.size(); ++i) {
        // Beginning the painter already opens the first page; a call for page 0 would leave a
        // blank sheet in front.
        if (i > 0) device.newPage();
        // scale() multiplies into the current transform, so without the reset each page would be
        // drawn larger or smaller than the one before.
        painter.resetTransform();
        painter.scale(scaleX, scaleY);
        paintSheetPage(painter, document.pages[i].content, document.pages[i].binding, document.pageSize, fonts);
    }
    return painter.end();
}

QByteArray RangeSheets::pdf(const SheetFonts& fonts, const QList<DayPage>& days, const Options& options, QSizeF pageSize,
                            const NotebookProfile& profile, const PrintTexts& texts, const QString& title) {
    const Document document = layout(fonts, days, options, pageSize, profile, texts);
    // Reached when the list of days is empty, or when skipEmpty dropped every one of them.
    if (document.pages.isEmpty()) throw std::runtime_error("There is no day to print");
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        // The writer lives in its own block so that it is destroyed, and done with the buffer,
        // before the bytes are returned.
        QPdfWriter writer(&buffer);
        writer.setResolution(72);
        writer.setCreator(QStringLiteral("VARNEL"));
        writer.setTitle(title);
        const bool landscape = pageSize.width() > pageSize.height();
        // The page size is given upright and the orientation turns it: 842 x 595 points becomes
        // 595 x 842 plus Landscape. Passing the wide size with Landscape would turn it twice.
        const QSizeF portrait = landscape ? pageSize.transposed() : pageSize;
        writer.setPageLayout(QPageLayout(QPageSize(portrait, QPageSize::Point, QString(), QPageSize::ExactMatch),
                                         landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
        if (!paint(writer, document, fonts)) throw std::runtime_error("The PDF could not be written");
    }
    return bytes;
}
