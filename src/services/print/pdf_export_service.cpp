/*
 * Produces the day sheet as a PDF in memory. generateDayPdf has layoutDay compute the geometry,
 * sets up a PDF writer of the same page size over a byte buffer and lets paintDaySheet fill it.
 * The remaining functions supply what a caller needs beforehand: a paper, its size in points and a
 * name for the job. No state is kept between calls.
 */
#include "services/print/pdf_export_service.h"

#include "services/print/day_sheet_painter.h"

#include <QBuffer>
#include <QPdfWriter>
#include <stdexcept>

QPageLayout PdfExportService::proposedPageLayout() {
    return QPageLayout(QPageSize(QPageSize::A5), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0));
}

std::optional<QPageSize> PdfExportService::paperByName(const QString& name) {
    const QString n = name.trimmed().toLower();
    if (n == u"a5") return QPageSize(QPageSize::A5);
    if (n == u"a4") return QPageSize(QPageSize::A4);
    if (n == u"b5") return QPageSize(QPageSize::B5);
    if (n == u"letter") return QPageSize(QPageSize::Letter);
    return std::nullopt;
}

QSizeF PdfExportService::pageSizeInPoints(const QPageSize& paper, QPageLayout::Orientation orientation) {
    const QSize points = paper.sizePoints();
    // Swaps the sides only when the paper does not already lie as asked: A5 is 420 x 595, so
    // landscape gives 595 x 420 and portrait leaves it alone.
    const bool turn = (orientation == QPageLayout::Landscape) != (points.width() > points.height());
    return turn ? QSizeF(points.height(), points.width()) : QSizeF(points);
}

QString PdfExportService::jobName(const DayPage& page, const NotebookProfile& profile) {
    return QStringLiteral("VARNEL_") + page.date + u'_' + profile.label;
}

DaySheetLayout PdfExportService::layoutDay(const SheetFonts& fonts, const DayPage& page, PrintMarginMode mode,
                                           QSizeF pageSize, const NotebookProfile& profile, const PrintTexts& texts) {
    DaySheetLayoutEngine engine(fonts);
    // blank stays at its default of false, so the day's content is laid out and not just the
    // header.
    return engine.layout({.page = page, .profile = profile, .mode = mode, .pageSize = pageSize, .texts = texts,
                          .today = QDate::currentDate()});
}

QByteArray PdfExportService::generateDayPdf(const SheetFonts& fonts, const DayPage& page, PrintMarginMode mode,
                                            QSizeF pageSize, const NotebookProfile& profile, const PrintTexts& texts) {
    const DaySheetLayout layout = layoutDay(fonts, page, mode, pageSize, profile, texts);

    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        // This also makes the scale and the font factor in paintDaySheet exactly 1.
        writer.setResolution(72);  // one unit is one point
        writer.setCreator(QStringLiteral("VARNEL"));
        writer.setTitle(jobName(page, profile));
        const bool landscape = pageSize.width() > pageSize.height();
        // QPageLayout swaps the sides itself for landscape, so it must get the upright size: 595 x
        // 420 goes in as 420 x 595 and comes out wide again.
        const QSizeF portrait = landscape ? pageSize.transposed() : pageSize;
        // ExactMatch keeps Qt from snapping to a standard paper of nearly the same size, which
        // would no longer agree with the layout.
        writer.setPageLayout(QPageLayout(QPageSize(portrait, QPageSize::Point, QString(), QPageSize::ExactMatch),
                                         landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                                         QMarginsF(0, 0, 0, 0)));
        if (!paintDaySheet(writer, layout, fonts)) throw std::runtime_error("The PDF could not be written");
    }
    return bytes;
}
