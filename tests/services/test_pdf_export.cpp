// The printed day sheet, read back from the PDF bytes with poppler's tools.

#include "l10n/app_strings.h"
#include "main/app_runner.h"
#include "poppler_tools.h"
#include "print/print_texts_of.h"
#include "services/print/pdf_export_service.h"

#include <QtTest>
#include <algorithm>

namespace {

// Built on the first call, which comes after initTestCase has registered the fonts. A plain global
// would be constructed before main, when neither the application object nor the fonts are there
// yet.
const SheetFonts& fonts() {
    static const SheetFonts f(QString::fromLatin1(PdfExportService::kFontFamily));
    return f;
}

NotebookProfile notebook(QList<DaySectionType> sections = DaySectionTypes::defaults()) {
    NotebookProfile p;
    p.id = QStringLiteral("work");
    p.label = QStringLiteral("Work");
    p.colorHex = QStringLiteral("#2B5B84");
    p.activeSections = sections;
    return p;
}

// The title doubles as the id, so entries on one page need different titles. Leaving start empty
// makes an untimed entry; leaving only end empty makes one with a start and no end.
TimelineEntry entry(const QString& title, std::optional<DateTime> start, std::optional<DateTime> end = {},
                    CategoryType category = CategoryType::private_) {
    TimelineEntry e;
    e.id = title;
    e.title = title;
    e.start = start;
    e.end = end;
    e.category = category;
    return e;
}

TodoItem todo(const QString& text, bool done = false, CategoryType category = CategoryType::private_) {
    return TodoItem{text, text, done, category};
}

const QSizeF kA5 = PdfExportService::pageSizeInPoints(QPageSize(QPageSize::A5), QPageLayout::Portrait);
const QSizeF kA5Landscape = PdfExportService::pageSizeInPoints(QPageSize(QPageSize::A5), QPageLayout::Landscape);

// Renders with the defaults most tests want: A5 portrait, left binding, English texts. Size comes
// before mode here, the reverse of generateDayPdf, so that a test can change the size alone.
QByteArray pdfOf(const DayPage& page, QSizeF size = kA5, PrintMarginMode mode = PrintMarginMode::left,
                 const NotebookProfile& profile = notebook(), bool japanese = false) {
    return PdfExportService::generateDayPdf(fonts(), page, mode, size, profile, printTextsOf(AppStrings{japanese}));
}

// Centres of the dark marks (hole dots and diamonds) in a strip of the page, in points,
// origin bottom-left, with their widths; found by connected pixels darker than the grid.
struct Mark {
    QPointF centre;
    qreal width;
};
// Scans the strip between fromX and toX, given in points from the left edge, row by row from the
// top. Each dark pixel not yet seen starts a flood fill that collects one mark. The centre is the
// darkness-weighted mean of its pixels, which places it more finely than whole pixels would.
QList<Mark> marksIn(const QImage& image, qreal dpi, qreal pageHeight, qreal fromX, qreal toX) {
    // Pixels per point: a point is 1/72 inch, so 288 dpi gives 4.
    const qreal px = dpi / 72.0;
    const int x0 = std::max(0, int(fromX * px));
    const int x1 = std::min(image.width(), int(toX * px));
    QList<Mark> marks;
    QImage seen(image.size(), QImage::Format_Grayscale8);
    // A new QImage has undefined contents, so the map of visited pixels must be cleared first.
    seen.fill(0);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = x0; x < x1; ++x) {
            // A mark starts only at a value of 200 or less but grows through pixels up to 240. The
            // soft edge of a mark thus counts towards its centre, while a faint pixel on its own
            // starts no mark.
            if (image.pixelColor(x, y).value() > 200 || seen.pixelColor(x, y).value()) continue;
            // Flood fill, weighting each pixel by its darkness.
            QList<QPoint> stack{{x, y}};
            seen.setPixelColor(x, y, Qt::white);
            qreal sum = 0, sx = 0, sy = 0;
            int minX = x, maxX = x;
            while (!stack.isEmpty()) {
                const QPoint p = stack.takeLast();
                // Black weighs 255 and a pixel of value 240 only 15, so edge pixels pull the
                // centre in proportion to their ink. The 0.5 below takes the middle of a pixel
                // instead of its corner.
                const qreal w = 255 - image.pixelColor(p).value();
                sum += w;
                sx += w * (p.x() + 0.5);
                sy += w * (p.y() + 0.5);
                minX = std::min(minX, p.x());
                maxX = std::max(maxX, p.x());
                for (QPoint d : {QPoint(1, 0), QPoint(-1, 0), QPoint(0, 1), QPoint(0, -1)}) {
                    const QPoint q = p + d;
                    if (q.x() < x0 || q.x() >= x1 || q.y() < 0 || q.y() >= image.height()) continue;
                    if (seen.pixelColor(q).value() || image.pixelColor(q).value() > 240) continue;
                    // Marked when pushed, not when popped; otherwise a pixel reached from two
                    // neighbours would be summed twice.
                    seen.setPixelColor(q, Qt::white);
                    stack.append(q);
                }
            }
            // The sum cannot be zero, as the starting pixel weighs at least 55. Image rows count
            // downwards, so y is turned over: at 4 pixels per point, row 400 lies 100 points below
            // the top, at pageHeight - 100. A mark 16 pixels wide measures 4 points.
            marks.append(Mark{QPointF(sx / sum / px, pageHeight - sy / sum / px), (maxX - minX + 1) / px});
        }
    }
    return marks;
}

}  // namespace

// Most tests build a DayPage, render it through pdfOf and read the bytes back with
// poppler::PdfFile as text, word boxes, document info or an image. Others skip the PDF and check
// the layout or guide geometry directly, where exact numbers are at hand. The two disagree on
// direction: word boxes measure y downwards from the top of the page, while the guides and the
// marks from marksIn measure it upwards from the bottom. The fonts must be registered before the
// first rendering, which initTestCase takes care of.
class TestPdfExport : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this before the other tests and skips them if it fails, so no sheet is measured
    // with a substitute font.
    void initTestCase() { QVERIFY(registerAppFonts()); }

    void emptyDayPrintsThreeEmptyTexts_data() {
        QTest::addColumn<bool>("japanese");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("ja") << true
                            << QStringList{QStringLiteral("タイムライン"), QStringLiteral("（記録なし）"),
                                           QStringLiteral("メモ"), QStringLiteral("（メモなし）"),
                                           QStringLiteral("ToDo"), QStringLiteral("（ToDoなし）")};
        QTest::newRow("en") << false
                            << QStringList{QStringLiteral("Timeline"), QStringLiteral("(No entries)"),
                                           QStringLiteral("Notes"), QStringLiteral("(No notes)"),
                                           QStringLiteral("To-Do"), QStringLiteral("(No to-dos)")};
    }
    void emptyDayPrintsThreeEmptyTexts() {
        QFETCH(bool, japanese);
        QFETCH(QStringList, expected);
        DayPage page = DayPage::empty(QStringLiteral("2024-05-03"));
        // Notes made of white space alone must count as empty and print the placeholder.
        page.notes = QStringLiteral("  \n ");
        const poppler::PdfFile pdf(pdfOf(page, kA5, PrintMarginMode::left, notebook(), japanese));
        const QString text = pdf.layoutText();
        qsizetype at = 0;
        for (const QString& piece : expected) {
            // Searching on from the end of the previous piece checks the order too. It also keeps
            // heading and placeholder apart: "メモ" occurs again inside "（メモなし）", which has to be
            // found after the heading.
            const qsizetype found = text.indexOf(piece, at);
            QVERIFY2(found >= 0, qPrintable(piece + QStringLiteral(" missing or out of order in:\n") + text));
            at = found + piece.size();
        }
        QCOMPARE(pdf.info(QStringLiteral("Pages")), QStringLiteral("1"));
        QVERIFY(!text.contains(QStringLiteral(" / ")));  // one page: no footer
        QVERIFY(text.contains(japanese ? QStringLiteral("2024年5月3日 (金)") : QStringLiteral("Fri, May 3, 2024")));
    }

    void hiddenSectionsPrintAfterTheActiveOnes() {
        DayPage page = DayPage::empty(QStringLiteral("2024-05-03"));
        // Only the notes are active, yet all three sections are expected, with the notes first.
        const poppler::PdfFile pdf(pdfOf(page, kA5, PrintMarginMode::none, notebook({DaySectionType::notes})));
        const auto pages = pdf.words();
        QCOMPARE(pages.size(), 1);
        const qreal notes = pages[0].find(QStringLiteral("Notes")).top();
        const qreal timeline = pages[0].find(QStringLiteral("Timeline")).top();
        const qreal todo = pages[0].find(QStringLiteral("To-Do")).top();
        // A null rectangle has top 0. Together with the two comparisons below, this also fails if
        // any of the three headings is missing.
        QVERIFY(notes > 0);
        QVERIFY(notes < timeline);
        QVERIFY(timeline < todo);
    }

    void todosPrintInPairs() {
        DayPage page = DayPage::empty(QStringLiteral("2024-05-03"));
        // Only "bravo" is done and of the business category, so it accounts for "[✓]" and
        // "Business" below, and the other two for "[ ]" and "Personal".
        page.todos = {todo(QStringLiteral("alpha")), todo(QStringLiteral("bravo"), true, CategoryType::business),
                      todo(QStringLiteral("charlie"))};
        const poppler::PdfFile pdf(pdfOf(page));
        const auto words = pdf.words().value(0);
        const QRectF a = words.find(QStringLiteral("alpha"));
        const QRectF b = words.find(QStringLiteral("bravo"));
        const QRectF c = words.find(QStringLiteral("charlie"));
        QVERIFY(!a.isNull() && !b.isNull() && !c.isNull());
        QVERIFY(qAbs(a.top() - b.top()) < 0.5);      // one row of two
        QVERIFY(b.left() > a.right());
        QVERIFY(c.top() > a.bottom());               // a second row ...
        QVERIFY(qAbs(c.left() - a.left()) < 0.5);    // ... in the left column
        const QString text = pdf.layoutText();
        QVERIFY(text.contains(QStringLiteral("[✓]")));
        QVERIFY(text.contains(QStringLiteral("[ ]")));
        QVERIFY(text.contains(QStringLiteral("Business")));
        QVERIFY(text.contains(QStringLiteral("Personal")));
    }

    void timelineSortedByStartUntimedLast() {
        DayPage page = DayPage::empty(QStringLiteral("2024-05-03"));
        // Given in the wrong order on purpose: the untimed entry comes first and the 9:00 one
        // before the 7:05 one.
        page.timelineEntries = {
            entry(QStringLiteral("Zulu"), std::nullopt),
            entry(QStringLiteral("Alpha"), DateTime::local(2024, 5, 3, 9, 0), DateTime::local(2024, 5, 3, 10, 30)),
            entry(QStringLiteral("Bravo"), DateTime::local(2024, 5, 3, 7, 5)),
        };
        const poppler::PdfFile pdf(pdfOf(page));
        const auto words = pdf.words().value(0);
        const QRectF bravo = words.find(QStringLiteral("Bravo"));
        const QRectF alpha = words.find(QStringLiteral("Alpha"));
        const QRectF zulu = words.find(QStringLiteral("Zulu"));
        QVERIFY(!bravo.isNull() && !alpha.isNull() && !zulu.isNull());
        QVERIFY(qAbs(bravo.top() - alpha.top()) < 0.5);  // first pair: 07:05, 09:00
        QVERIFY(bravo.left() < alpha.left());
        QVERIFY(zulu.top() > bravo.bottom());            // the untimed entry alone, last
        QVERIFY(qAbs(zulu.left() - bravo.left()) < 0.5);

        const QString text = pdf.layoutText();
        QVERIFY(text.contains(QStringLiteral("09:00 - 10:30")));
        QVERIFY(text.contains(QStringLiteral("07:05")));
        QVERIFY(!text.contains(QStringLiteral("07:05 -")));  // a start without an end
        // No time chip in the untimed card: nothing left of its badge on its line.
        const QRectF chip = words.find(QStringLiteral("07:05"));
        // A time chip sits above its title. That is why the loop below looks for a stray time in
        // the band above "Zulu".
        QVERIFY(chip.bottom() < bravo.top());
        for (const auto& w : words.words) {
            // The band runs from 2 points below the first row's titles to the top of "Zulu"; any
            // colon in it would belong to a time.
            if (w.box.bottom() < zulu.top() && w.box.top() > bravo.bottom() + 2) {
                QVERIFY2(!w.text.contains(u':'), qPrintable(w.text));
            }
        }
    }

    void landscapeIsOnePageTimelineOnTop() {
        DayPage page = DayPage::empty(QStringLiteral("2024-05-03"));
        page.notes = QStringLiteral("landscape notes");
        // Far more to-dos than the page can hold, to show that landscape cuts the list off instead
        // of starting a second page.
        for (int i = 0; i < 60; ++i) page.todos.append(todo(QStringLiteral("task%1").arg(i)));
        page.timelineEntries = {entry(QStringLiteral("Standup"), DateTime::local(2024, 5, 3, 9, 0))};
        const poppler::PdfFile pdf(pdfOf(page, kA5Landscape));
        QCOMPARE(pdf.info(QStringLiteral("Pages")), QStringLiteral("1"));
        QVERIFY(pdf.info(QStringLiteral("Page size")).startsWith(QStringLiteral("595 x 420 pts")));
        const auto words = pdf.words().value(0);
        const QRectF timeline = words.find(QStringLiteral("Timeline"));
        const QRectF notes = words.find(QStringLiteral("Notes"));
        const QRectF todos = words.find(QStringLiteral("To-Do"));
        QVERIFY(timeline.bottom() < notes.top());
        QVERIFY(qAbs(notes.top() - todos.top()) < 0.5);  // side by side
        QVERIFY(notes.left() < todos.left());
        // The to-do column begins in the right half, beyond 297.5 points.
        QVERIFY(todos.left() > 595 / 2.0);
        QVERIFY(!pdf.layoutText().contains(QStringLiteral(" / ")));  // no footer
        QVERIFY(!pdf.layoutText().contains(QStringLiteral("task59")));  // cut off at the page's end
        // Boxes measure downwards, so no word may end lower than 396 points, 24 above the bottom
        // edge; the half point allows for rounding.
        for (const auto& w : words.words) QVERIFY2(w.box.bottom() <= 420 - 24 + 0.5, qPrintable(w.text));
    }

    void longPortraitPageGetsFooters() {
        DayPage page = DayPage::empty(QStringLiteral("2024-05-03"));
        QStringList lines;
        for (int i = 0; i < 50; ++i) lines << QStringLiteral("line %1 of the notes").arg(i);
        page.notes = lines.join(u'\n');
        const poppler::PdfFile pdf(pdfOf(page));
        QCOMPARE(pdf.info(QStringLiteral("Pages")), QStringLiteral("2"));
        // Text extraction drops the narrow spaces of the 7-point footer.
        const auto squeezed = [&](int page) { return pdf.layoutText(page).remove(u' '); };
        QVERIFY(squeezed(1).contains(QStringLiteral("1/2")));
        QVERIFY(squeezed(2).contains(QStringLiteral("2/2")));
        // Rules out a footer that prints the last page's number on the first page as well.
        QVERIFY(!squeezed(1).contains(QStringLiteral("2/2")));
        // Every line is printed once, in order, and none runs into the footer.
        const QString all = pdf.layoutText();
        qsizetype at = 0;
        for (const QString& line : lines) {
            // The line break in the search text makes sure that nothing else is printed on the
            // same row after the line. The search resumes behind each hit, so a line out of order
            // is not found.
            const qsizetype found = all.indexOf(line + u'\n', at);
            QVERIFY2(found >= 0, qPrintable(line));
            at = found + line.size();
        }
        for (const auto& p : pdf.words()) {
            // The footer is taken to be the word whose box reaches lowest on the page; the pattern
            // below confirms it by allowing digits and slashes only.
            const auto footer = std::max_element(p.words.begin(), p.words.end(), [](const auto& a, const auto& b) {
                return a.box.bottom() < b.box.bottom();
            });
            QVERIFY(QRegularExpression(QStringLiteral("^[0-9/]+$")).match(footer->text).hasMatch());
            for (const auto& w : p.words) {
                // Each notes line begins with the word "line", so its box stands for the row,
                // which must end more than 7 points above the footer.
                if (w.text == u"line") QVERIFY(w.box.bottom() < footer->box.top() - 7);
            }
            // The footer is also the last word in reading order; its right edge lies 24 points
            // from the paper's edge.
            QVERIFY(qAbs(p.words.last().box.right() - (p.size.width() - 24)) < 0.5);  // right-aligned footer
        }
    }

    void fontsAreEmbeddedAndJapaneseReadsBack() {
        DayPage page = DayPage::empty(QStringLiteral("2024-05-06"));
        const QString notes = QStringLiteral("月曜日は水を見る。高い食堂で12時、ABCの会議");
        page.notes = notes;
        page.holidayName = QStringLiteral("振替休日");
        page.todos = {todo(QStringLiteral("請求書を送る"), false, CategoryType::business)};
        const poppler::PdfFile pdf(pdfOf(page, kA5, PrintMarginMode::left, notebook(), true));
        const QStringList fonts = pdf.fonts();
        QVERIFY(!fonts.isEmpty());
        bool bundled = false;
        for (const QString& row : fonts) {
            if (row.contains(QStringLiteral("VarnelSansJP"))) bundled = true;
            // name, type (two words), encoding, emb, sub, uni, object, ID: embedded, with a
            // text map.
            const QStringList cols = row.simplified().split(u' ');
            // Checked before indexing, since columns 4 and 6 are read next. With the type taking
            // two words, column 4 is "emb" and column 6 is "uni".
            QVERIFY2(cols.size() >= 7, qPrintable(row));
            QVERIFY2(cols[4] == u"yes" && cols[6] == u"yes", qPrintable(row));
        }
        QVERIFY(bundled);
        const QString text = pdf.layoutText();
        // The comparison is exact, character by character. A glyph mapped back to a lookalike,
        // such as the radical ⽉ in place of 月, would fail although the page looks right.
        QVERIFY2(text.contains(notes), qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("2024年5月6日 (月)")));
        QVERIFY(text.contains(QStringLiteral("振替休日")));
        QVERIFY(text.contains(QStringLiteral("請求書を送る")));
        QVERIFY(text.contains(QStringLiteral("仕事")));
    }

    void pageSizeOfA5() {
        const poppler::PdfFile pdf(pdfOf(DayPage::empty(QStringLiteral("2024-05-03"))));
        // A5 is 148 by 210 mm, which is 420 by 595 points when rounded.
        QVERIFY2(pdf.info(QStringLiteral("Page size")).startsWith(QStringLiteral("420 x 595 pts")),
                 qPrintable(pdf.info(QStringLiteral("Page size"))));
    }

    void holeGuidesWhereTheyBelong_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("landscape");
        // Two orientations times three margin modes give six rows. The mode travels as an int and
        // is cast back in the test.
        for (bool landscape : {false, true}) {
            for (auto mode : {PrintMarginMode::left, PrintMarginMode::right, PrintMarginMode::none}) {
                QTest::newRow(qPrintable(PrintMarginModes::name(mode) + (landscape ? QStringLiteral("-landscape") : QStringLiteral("-portrait"))))
                    << int(mode) << landscape;
            }
        }
    }
    void holeGuidesWhereTheyBelong() {
        QFETCH(int, mode);
        QFETCH(bool, landscape);
        const auto m = PrintMarginMode(mode);
        const QSizeF size = landscape ? kA5Landscape : kA5;
        const poppler::PdfFile pdf(pdfOf(DayPage::empty(QStringLiteral("2024-05-03")), size, m));
        // 288 dpi is exactly 4 pixels per point, so the tolerance of 0.2 points used below is less
        // than one pixel.
        const int dpi = 288;
        const QImage image = pdf.render(1, dpi);
        QCOMPARE(image.width(), qRound(size.width() * dpi / 72));

        // The strip between the paper's edge and the grid holds the marks and nothing else.
        const qreal w = size.width(), h = size.height();
        const bool right = m == PrintMarginMode::right;
        // Each width stops short of the grid, at 21 before 22 and at 40 before 50, so that marksIn
        // does not take grid lines for marks. For right binding the strip is measured from the
        // right edge.
        const qreal strip = m == PrintMarginMode::none ? 21 : 40;  // the grid starts at 22 or at 50
        const QList<Mark> marks = right ? marksIn(image, dpi, h, w - strip, w) : marksIn(image, dpi, h, 0, strip);
        QList<qreal> expectedMm;
        if (m != PrintMarginMode::none) {
            // Distances from the top edge in millimetres, ascending. Without a binding margin the
            // list stays empty and the strip must hold no marks.
            expectedMm = landscape ? QList<qreal>{34, 114} : QList<qreal>{32, 51, 65, 70, 140, 145, 159, 178};
        }
        // Has to pass before the loop below, which uses an index into ys for expectedMm too.
        QCOMPARE(marks.size(), expectedMm.size());
        QList<qreal> ys;
        for (const Mark& mark : marks) {
            // 9.5 mm from the binding edge at 2.83465 points per millimetre; right binding mirrors
            // it.
            const qreal x = right ? w - 26.929175 : 26.929175;
            QVERIFY2(qAbs(mark.centre.x() - x) < 0.2, qPrintable(QString::number(mark.centre.x())));
            ys << mark.centre.y();
        }
        // y grows upwards, so descending order puts the topmost mark first, matching the ascending
        // distances from the top. The 32 mm mark on a 595 point page belongs at 595 - 90.71 =
        // 504.29.
        std::sort(ys.begin(), ys.end(), std::greater<>());
        for (int i = 0; i < ys.size(); ++i) {
            const qreal y = h - expectedMm[i] * 2.83465;
            QVERIFY2(qAbs(ys[i] - y) < 0.2, qPrintable(QStringLiteral("%1 mm: %2 vs %3").arg(expectedMm[i]).arg(ys[i]).arg(y)));
        }

        // The grid's side edges: the darkest column near each expected edge, on a row between
        // two horizontal grid lines.
        const int row = qRound((h - (22 + 11.3386 * 1.5)) * dpi / 72);
        const auto edge = [&](qreal expected) {
            // Starting at 256, above the highest pixel value, ensures that the first column is
            // taken even if it is white. On a tie the leftmost column stays.
            int best = -1, value = 256;
            for (int x = qRound((expected - 3) * dpi / 72); x <= qRound((expected + 3) * dpi / 72); ++x) {
                const int v = image.pixelColor(x, row).value();
                if (v < value) value = v, best = x;
            }
            return (best + 0.5) * 72 / dpi;
        };
        // Only the binding side moves in to 50 points; the other side stays at 22.
        const qreal left = m == PrintMarginMode::left ? 50 : 22;
        const qreal rightEdge = right ? w - 50 : w - 22;
        QVERIFY2(qAbs(edge(left) - left) < 0.2, qPrintable(QString::number(edge(left))));
        QVERIFY(qAbs(edge(rightEdge) - rightEdge) < 0.2 + 11.3386);  // the last line of the 4 mm steps
        // Nothing of the grid beyond its side edges.
        for (qreal x : {left - 2.0, rightEdge + 2.0}) {
            QVERIFY(image.pixelColor(qRound(x * dpi / 72), row).value() > 250);
        }
    }

    void guidesGeometry() {
        const QSizeF a5 = kA5;
        const PunchHoleGuides right = buildPunchHoleGuides(PrintMarginMode::right, a5);
        QCOMPARE(right.bindingLine->x1(), a5.width() - 50);
        // Two dots and six diamonds make up the eight marks that the rendered portrait sheet
        // shows.
        QCOMPARE(right.dots.size(), 2);
        QCOMPARE(right.diamonds.size(), 6);
        QCOMPARE(right.dots[0].x(), a5.width() - 26.929175);
        QCOMPARE(right.dots[0].y(), a5.height() - 65 * 2.83465);
        // The space above the grid depends on the orientation: 50 points here in portrait, 44 in
        // landscape below.
        QCOMPARE(right.gridTop, a5.height() - 50);
        const PunchHoleGuides none = buildPunchHoleGuides(PrintMarginMode::none, kA5Landscape);
        QVERIFY(!none.bindingLine);
        QVERIFY(none.dots.isEmpty() && none.diamonds.isEmpty());
        QCOMPARE(none.gridLeft, 22.0);
        QCOMPARE(none.gridRight, kA5Landscape.width() - 22);
        QCOMPARE(none.gridTop, kA5Landscape.height() - 44);
        // Lines every 4 mm up to the top (within 0.1 pt), never beyond.
        qreal topmost = 0;
        for (const QLineF& l : none.gridLines) {
            // Equal y at both ends picks out the horizontal lines, the ones that bear on the top
            // edge.
            if (l.y1() == l.y2()) topmost = std::max(topmost, l.y1());
        }
        QVERIFY(topmost <= none.gridTop + 0.1);
        // One more step would pass the top, so the grid does not stop a line too early either.
        QVERIFY(topmost + 11.3386 > none.gridTop + 0.1);
        const auto diamond = PunchHoleGuides::diamondPath({10, 20});
        // The corners run top, right, bottom, left with y pointing up, each 2 points from the
        // centre, so a diamond is 4 points across.
        QCOMPARE(diamond, (QList<QPointF>{{10, 22}, {12, 20}, {10, 18}, {8, 20}}));
    }

    void rightBindingKeepsContentOffTheMargin() {
        DayPage page = DayPage::empty(QStringLiteral("2024-05-03"));
        page.notes = QString(400, u'x');  // one long word, broken anywhere
        page.todos = {todo(QString(200, u'y'))};
        // The layout gives each text's baseline and width, so both ends can be checked without
        // going through the PDF.
        const DaySheetLayout layout = PdfExportService::layoutDay(fonts(), page, PrintMarginMode::right, kA5,
                                                                  notebook(), printTextsOf(AppStrings{false}));
        for (const SheetText& t : layout.pages[0].texts) {
            QVERIFY2(t.baseline.x() >= 24 - 0.01, qPrintable(t.text));
            // With right binding the text must end 52 points from the paper's edge, 2 points
            // before the binding line at 50. On a 420 point page that is x = 368.
            QVERIFY2(t.baseline.x() + t.width <= kA5.width() - 52 + 0.01, qPrintable(t.text));
        }
    }

    void sectionsForPrint() {
        using S = DaySectionType;
        // The active sections keep their own order, and the missing ones follow in the order
        // timeline, notes, to-do.
        QCOMPARE(PdfExportService::resolveAllSectionsForPrint({S::notes}), (QList<S>{S::notes, S::timeline, S::todo}));
        QCOMPARE(PdfExportService::resolveAllSectionsForPrint({S::todo, S::timeline}),
                 (QList<S>{S::todo, S::timeline, S::notes}));
        // With nothing active, the result is that fixed order by itself.
        QCOMPARE(PdfExportService::resolveAllSectionsForPrint({}), (QList<S>{S::timeline, S::notes, S::todo}));
    }

    // The English sheet prints the holiday's English name.
    void englishSheetPrintsTheEnglishHolidayName() {
        DayPage page = DayPage::empty(QStringLiteral("2024-05-06"));
        // The page carries just the Japanese name in both passes; only the language of the print
        // texts differs.
        page.holidayName = QStringLiteral("振替休日");
        for (const bool japanese : {true, false}) {
            const DaySheetLayout layout = PdfExportService::layoutDay(fonts(), page, PrintMarginMode::none, kA5,
                                                                      notebook(), printTextsOf(AppStrings{japanese}));
            QStringList texts;
            // Collected separately and joined with a bar, so a name split over two texts would not
            // match.
            for (const SheetText& t : layout.pages[0].texts) texts << t.text;
            const QString name = japanese ? QStringLiteral("振替休日") : QStringLiteral("Substitute Holiday");
            QVERIFY2(texts.join(u'|').contains(name), qPrintable(texts.join(u'|')));
        }
    }

    void badDayKeyPrintsToday() {
        // Month 13 and day 40 do not exist, so the key yields no valid date.
        const DaySheetLayout layout = PdfExportService::layoutDay(fonts(), DayPage::empty(QStringLiteral("2024-13-40")),
                                                                  PrintMarginMode::none, kA5, notebook(),
                                                                  printTextsOf(AppStrings{false}));
        // The first text of the first page is the date heading.
        QCOMPARE(layout.pages[0].texts[0].text, AppStrings{false}.formatDate(QDate::currentDate()));
    }
};

// Rendering text needs a GUI application object for the font database, which QTEST_MAIN creates
// and the guiless variant does not.
QTEST_MAIN(TestPdfExport)
#include "test_pdf_export.moc"
