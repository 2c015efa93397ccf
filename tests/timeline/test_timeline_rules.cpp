/*
 * Checks the timeline's rules by calling the geometry, the painters, the entry form and the
 * calendar address directly and comparing the results with figures worked out by hand. Qt Test
 * runs the private slots as tests, and a slot with a _data partner runs once per row that the
 * partner adds. Geometry is measured in pixels or in grid cells: four columns across and 48
 * half-hour rows of 28 pixels down. The form tests go from a filled-in form through saved() to the
 * stored entry, which comes back empty when the form is refused. The picture tests paint into
 * images and compare the pixels.
 */
#include "timeline/calendar_handoff.h"
#include "timeline/color_brightness.h"
#include "timeline/timeline_card_painter.h"
#include "timeline/timeline_entry_form.h"
#include "timeline/timeline_geometry.h"
#include "timeline/timeline_grid_painter.h"

#include <QImage>
#include <QPainter>
#include <QTest>
#include <QUrlQuery>

#include <algorithm>
#include <cstdlib>
#include <memory>

// The timeline's arithmetic: grid geometry, new-card placement of the card dialog, and the
// web calendar's event address.
class TestTimelineRules : public QObject {
    Q_OBJECT

    static DateTime page() { return DateTime::local(2026, 3, 7); }

    // Builds the form of a new card in column 1. hasTime follows the start, so an end given
    // without a start is set in the form but does not count when it is saved.
    static TimelineEntryForm newCard(std::optional<int> row, std::optional<QTime> start, std::optional<QTime> end) {
        auto f = TimelineEntryForm::forNew(page(), 1, row, std::nullopt);
        f.title = QStringLiteral("会議");
        f.hasTime = start.has_value();
        if (start) f.startTime = *start;
        f.endTime = end;
        return f;
    }
    // saved() takes its id source as a function, so a fixed one makes a new card's id predictable.
    // An edited card keeps the id it had.
    static QString fixedId() { return QStringLiteral("new-id"); }

private Q_SLOTS:
    void geometryOfCardsAndGrip() {
        const TimelineGeometry g(400);  // columns of 100
        const GridPlacement p{1, 4, 2, 2};
        // Column 1 starts at 100 and row 4 at 4 × 28 = 112; two columns are 200 wide and two rows
        // 56 high.
        QCOMPARE(g.cardRect(p), QRectF(100, 112, 200, 56));
        // The body lies 3 pixels inside the card on each side: 200 − 6 = 194 and 56 − 6 = 50.
        QCOMPARE(g.bodyRect(p), QRectF(103, 115, 194, 50));
        // The content's insets from the body are uneven: 8 at the left, 6 at the top, 4 at the
        // right and the bottom. Body and content insets together take 16 pixels from a card's
        // height, the 16 that textRulesOfCards subtracts.
        QCOMPARE(g.contentRect(p), QRectF(111, 121, 182, 40));
        // A 2-row card: the grip area is min(0.7 × 200, clamp(110, 36, 60)) wide and
        // min(56 − 7, clamp(33.6, 36, 48)) = 36 high, at the body's lower right corner.
        QCOMPARE(g.gripArea(p), QRectF(297 - 60, 165 - 36, 60, 36));
        // The square is 26 pixels a side and stands 4 pixels in from the body's lower right corner
        // at (297, 165), so it lies within the larger grip area.
        QCOMPARE(g.gripSquare(p), QRectF(297 - 4 - 26, 165 - 4 - 26, 26, 26));
        // A narrow card's grip is held to 70 % of its width.
        QCOMPARE(TimelineGeometry(160).gripArea({0, 0, 1, 10}).width(), 0.7 * 40);
    }

    // The two cards overlap in column 1, rows 2 and 3, which is x from 100 to 200 and y from 56 to
    // 112. List order is stacking order, and -1 means that no card is hit.
    void hitTestingFollowsTheStack() {
        const TimelineGeometry g(400);
        const QList<GridPlacement> stack{{0, 0, 2, 4}, {1, 2, 2, 4}};
        QCOMPARE(g.hitCard(stack, {150, 70}), 1);  // both cover it: the later one wins
        QCOMPARE(g.hitCard(stack, {50, 10}), 0);
        QCOMPARE(g.hitCard(stack, {350, 10}), -1);
    }

    void tapsAndMovesStayInsideTheGrid() {
        const TimelineGeometry g(400);
        // The canvas is 400 × 1344, so this is its last whole pixel. Points beyond an edge, as in
        // the lines below, give the nearest cell and not an invalid one.
        QCOMPARE(g.tapCell({399, 1343}), QPoint(3, 47));
        QCOMPARE(g.tapCell({450, 2000}), QPoint(3, 47));
        QCOMPARE(g.tapCell({0, 0}), QPoint(0, 0));
        QCOMPARE(g.tapCell({-5, -5}), QPoint(0, 0));
        const GridPlacement card{0, 10, 2, 4};
        // The drag is in pixels and the result in cells. 1000 pixels would be ten columns, but a
        // card two columns wide can start no further right than column 2.
        QCOMPARE(g.moved(card, {1000, 0}), (GridPlacement{2, 10, 2, 4}));
        // A move keeps the height, so a card of 4 rows stops at row 48 − 4 = 44.
        QCOMPARE(g.moved(card, {0, 5000}), (GridPlacement{0, 44, 2, 4}));
        QCOMPARE(g.moved(card, {50, 14}), (GridPlacement{1, 11, 2, 4}));    // halves round away from zero
        // 13 of 28 pixels is under half a row, so row 10 stays. The column would be held at 0 in
        // any case, so the row is what shows the rounding here.
        QCOMPARE(g.moved(card, {-49, -13}), (GridPlacement{0, 10, 2, 4}));  // just under half stays
        // Resizing keeps the upper left corner and goes no smaller than one column by two rows,
        // that is one hour.
        QCOMPARE(g.resized(card, {-1000, -1000}), (GridPlacement{0, 10, 1, 2}));
        // The largest size is what is left from the card's corner: 4 − 1 = 3 columns and 48 − 40 =
        // 8 rows.
        QCOMPARE(g.resized({1, 40, 2, 4}, {1000, 1000}), (GridPlacement{1, 40, 3, 8}));
    }

    void outOfRangePlacementsAreBroughtInside_data() {
        QTest::addColumn<GridPlacement>("stored");
        QTest::addColumn<GridPlacement>("inside");
        QTest::newRow("inside already") << GridPlacement{1, 3, 2, 4} << GridPlacement{1, 3, 2, 4};
        // The size is limited before the position: width 6 becomes 4, and only then does column 3
        // have to become 0. Limiting the column first would leave the card past the right edge.
        QTest::newRow("too wide") << GridPlacement{3, 0, 6, 2} << GridPlacement{0, 0, 4, 2};
        QTest::newRow("past the right") << GridPlacement{5, 0, 2, 2} << GridPlacement{2, 0, 2, 2};
        // The card moves up and keeps its height: 48 − 4 = 44.
        QTest::newRow("past midnight") << GridPlacement{0, 47, 1, 4} << GridPlacement{0, 44, 1, 4};
        QTest::newRow("one row, negative") << GridPlacement{-2, -3, 0, 1} << GridPlacement{0, 0, 1, 2};
    }
    void outOfRangePlacementsAreBroughtInside() {
        QFETCH(GridPlacement, stored);
        QFETCH(GridPlacement, inside);
        QCOMPARE(TimelineGeometry::normalized(stored), inside);
        // A placement counts as in range exactly when normalizing leaves it unchanged, so the two
        // functions must follow the same limits.
        QCOMPARE(TimelineGeometry::isInRange(stored), stored == inside);
    }

    void openingRowOfADay_data() {
        QTest::addColumn<QList<int>>("rows");
        QTest::addColumn<int>("visibleRows");
        QTest::addColumn<int>("expected");
        // Rows are half hours, so 14 is 07:00, the opening row when no card calls for another.
        QTest::newRow("no cards: 07:00") << QList<int>{} << 20 << 14;
        // The earliest card decides, not the first in the list: row 9 wins over row 30.
        QTest::newRow("earlier card: at it") << QList<int>{30, 9} << 20 << 9;
        QTest::newRow("card at midnight") << QList<int>{0} << 20 << 0;
        QTest::newRow("first card shows from 07:00") << QList<int>{32, 20} << 20 << 14;
        // From row 14, 20 visible rows end at 34. The card's first hour fills rows 32 and 33, so
        // it still fits.
        QTest::newRow("first hour just fits") << QList<int>{32} << 20 << 14;
        // The first hour of a card at row 33 ends at 35, one row past the visible end at 34. The
        // view then opens two rows above the card, at 31.
        QTest::newRow("first hour cut off: an hour above it") << QList<int>{33, 40} << 20 << 31;
        // Four rows from 14 end at 18, so the card at 20 would be out of sight; 20 − 2 = 18.
        QTest::newRow("low window") << QList<int>{20} << 4 << 18;
        // The result is two rows above 47, the last row of the day, and not two above the stored
        // 60.
        QTest::newRow("out-of-range row") << QList<int>{60} << 4 << 45;
    }
    void openingRowOfADay() {
        QFETCH(QList<int>, rows);
        QFETCH(int, visibleRows);
        QFETCH(int, expected);
        QList<GridPlacement> cards;
        // Only the row differs between these cards; the other values are the smallest valid size
        // in the first column.
        for (int row : rows) cards.append({.x = 0, .y = row, .width = 1, .height = 2});
        QCOMPARE(TimelineGeometry::openingRow(cards, visibleRows), expected);
    }

    void textRulesOfCards() {
        // Two title lines only when the content leaves room for them under the header.
        QCOMPARE(TimelineGeometry::titleLines(28 * 2 - 16, 1.0), 1);
        // Three rows are 84 pixels high, less the 16 of insets, which leaves 68 for the content.
        // The two-row card above has only 40.
        QCOMPARE(TimelineGeometry::titleLines(28 * 3 - 16, 1.0), 2);
        QCOMPARE(TimelineGeometry::titleLines(56, 1.0), 2);
        QCOMPARE(TimelineGeometry::titleLines(56, 1.3), 1);  // larger text needs more room
        QCOMPARE(TimelineGeometry::noteLines(16.19, 1.0), 0);
        // The height a single note line needs lies between 16.19 and 16.25 pixels. Three such
        // lines take less than 50, and a part of a line does not count.
        QCOMPARE(TimelineGeometry::noteLines(16.25, 1.0), 1);
        QCOMPARE(TimelineGeometry::noteLines(50, 1.0), 3);
        QCOMPARE(TimelineGeometry::nowLineTop(0, 0), -1.0);
        // 13:45 is 13.75 hours or 27.5 rows from the top. The top is one pixel above that
        // position, so at midnight it is -1, just outside the canvas.
        QCOMPARE(TimelineGeometry::nowLineTop(13, 45), 27.5 * 28 - 1);
        QCOMPARE(TimelineGeometry::hourLabelTop(0), -6.0);
        // The offset is not the same at both ends. Label 0 starts 6 pixels above its line, while
        // label 24 starts 14 above the canvas's end at 24 × 56 = 1344.
        QCOMPARE(TimelineGeometry::hourLabelTop(24), 1330.0);

        TimelineEntry e;
        // The entry is built up step by step: no start gives an empty text, a start alone gives
        // one time, and both give a range.
        QCOMPARE(TimelineCardPainter::timeText(e), QString());
        e.start = DateTime::local(2026, 3, 7, 9, 5);
        QCOMPARE(TimelineCardPainter::timeText(e), QStringLiteral("09:05"));
        e.end = DateTime::local(2026, 3, 7, 17, 0);
        QCOMPARE(TimelineCardPainter::timeText(e), QStringLiteral("09:05 - 17:00"));
        // The title is still empty here, so the prefix in the note alone is enough to lock the
        // card. editedTimesMoveTheCard does the same with the title.
        e.note = QStringLiteral("enc:v1:AAAA");
        QVERIFY(TimelineCardPainter::isLocked(e));

        QVERIFY(isDarkColor(QColor(0x2D, 0x4B, 0x3E)));
        QVERIFY(!isDarkColor(QColor(0xFF, 0xF9, 0xC4)));
        QVERIFY(!isDarkColor(QColor(Qt::white)));
    }

    void longTextIsCutWithAnEllipsis() {
        QFont font;
        font.setPixelSize(12);
        const QString text = QStringLiteral("one two three four five six seven eight nine ten eleven twelve");
        // The text needs far more than two lines of 80 pixels, so the second line must take the
        // ellipsis and still keep within the width. Widths depend on the font in use, so the test
        // compares no exact words.
        const auto lines = TimelineCardPainter::wrapElided(text, font, 80, 2);
        QCOMPARE(lines.size(), 2);
        QVERIFY(lines[1].endsWith(QStringLiteral("…")));
        QVERIFY(QFontMetricsF(font).horizontalAdvance(lines[1]) <= 80);
        QCOMPARE(TimelineCardPainter::wrapElided(QStringLiteral("short"), font, 80, 2), QStringList{"short"});
        // With no lines allowed the result is an empty list, not a list with one empty or cut
        // line.
        QCOMPARE(TimelineCardPainter::wrapElided(text, font, 80, 0), QStringList{});
    }

    void dashedLines() {
        const auto dashes = TimelineGridPainter::dashes({0, 10}, {14, 10});
        // Dashes of 3 pixels start every 6 pixels: 0 to 3, 6 to 9, and 12 to 14, where the line
        // ends.
        QCOMPARE(dashes.size(), 3);
        QCOMPARE(dashes[0], QLineF(0, 10, 3, 10));
        QCOMPARE(dashes[2], QLineF(12, 10, 14, 10));  // the last dash stops at the end
        // A line without length has no direction to step along, and gives no dashes.
        QVERIFY(TimelineGridPainter::dashes({5, 5}, {5, 5}).isEmpty());
    }

    void gridPictureIsSharedWhileAPainterHoldsIt() {
        const QColor line(0xD0, 0xD0, 0xD0), half(0xE4, 0xE4, 0xE4), white(Qt::white);
        const QSizeF size(300, 200);
        const auto draw = [](TimelineGridPainter& grid, QSizeF s) {
            QImage image(s.toSize(), QImage::Format_ARGB32_Premultiplied);
            // The black ground makes pixels the painter leaves out differ from the grid's light
            // colours.
            image.fill(Qt::black);
            QPainter p(&image);
            grid.paint(p, s, 1.0, QRect(QPoint(0, 0), s.toSize()));
            return image;
        };
        auto first = std::make_unique<TimelineGridPainter>(line, half, white);
        const QImage drawn = draw(*first, size);
        // Drawing again at the same size must reuse the picture, so the count below stays at 1.
        draw(*first, size);
        QCOMPARE(first->renders(), 1);
        // The next day's canvas is made while the old one still lives, and takes its picture.
        TimelineGridPainter next(line, half, white);
        // The order matters: next exists before first goes, so the picture has a holder
        // throughout. Its count of 0 below shows that it drew from that picture without rendering
        // one itself.
        first.reset();
        QCOMPARE(draw(next, size), drawn);
        QCOMPARE(next.renders(), 0);
        // Other colours or another size are drawn afresh.
        TimelineGridPainter red(QColor(Qt::red), half, white);
        QVERIFY(draw(red, size) != drawn);
        QCOMPARE(red.renders(), 1);
        // The same painter at a new height cannot use the shared picture, so it renders its first
        // one.
        draw(next, QSizeF(300, 250));
        QCOMPARE(next.renders(), 1);
    }

    // The canvas's grid, drawn from its picture of one band, is the grid drawn whole: on
    // screens whose pixel ratio gives whole-pixel bands and on others, in any part repainted.
    void gridPictureDrawsTheWholeGrid_data() {
        QTest::addColumn<qreal>("ratio");
        QTest::addColumn<QRect>("dirty");
        const QRect all(0, 0, 470, int(TimelineGeometry::kCanvasHeight));
        QTest::newRow("1x, whole") << 1.0 << all;
        // The part begins at 50 and ends at 181, so it starts inside one hour and crosses the hour
        // lines at 56, 112 and 168.
        QTest::newRow("1x, across hours") << 1.0 << QRect(33, 50, 200, 131);
        QTest::newRow("2x, whole") << 2.0 << all;
        // An hour of 56 pixels is 84 device pixels at 1.5 but 61.6 at 1.1, which is not whole.
        // This part ends at 1200 + 144 = 1344, the canvas's lower edge.
        QTest::newRow("1.5x, bottom") << 1.5 << QRect(0, 1200, 470, 144);
        QTest::newRow("1.1x, whole (one picture)") << 1.1 << all;
    }
    void gridPictureDrawsTheWholeGrid() {
        QFETCH(qreal, ratio);
        QFETCH(QRect, dirty);
        const QColor line(0xEA, 0xE7, 0xE1), half(0xF2, 0xEF, 0xEB), white(Qt::white);
        const QSizeF size(470, TimelineGeometry::kCanvasHeight);
        // The images are sized in device pixels, and the ratio set on them lets both painters work
        // in the same logical coordinates. At 1.1 the image is 517 × 1478.
        const auto image = [&] {
            QImage i((size * ratio).toSize(), QImage::Format_RGB32);
            i.setDevicePixelRatio(ratio);
            i.fill(Qt::black);
            return i;
        };
        TimelineGridPainter grid(line, half, white);
        QImage tiled = image();
        {
            QPainter p(&tiled);
            // Only the dirty part may be painted. Both images start black, so anything drawn
            // outside it would show as a difference from the clipped reference.
            grid.paint(p, size, ratio, dirty);
        }
        QImage whole = image();
        {
            QPainter p(&whole);
            // The reference paints background and lines directly, without the picture, and the
            // clip keeps it to the same part.
            p.setClipRect(dirty);
            p.fillRect(dirty, white);
            p.setRenderHint(QPainter::Antialiasing);
            grid.paintLines(p, size);
        }
        // The loop reads both images at the same coordinates, so their sizes have to agree first.
        QCOMPARE(tiled.size(), whole.size());
        int largest = 0;
        QPoint where;
        for (int y = 0; y < whole.height(); ++y) {
            for (int x = 0; x < whole.width(); ++x) {
                const QRgb a = tiled.pixel(x, y), b = whole.pixel(x, y);
                // The difference of two pixels is that of their worst colour channel. The largest
                // one and its place are kept for the failure message.
                const int d = std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                        std::abs(qBlue(a) - qBlue(b))});
                if (d > largest) {
                    largest = d;
                    where = QPoint(x, y);
                }
            }
        }
        // Rounding aside, every pixel is the same.
        QVERIFY2(largest <= 2, qPrintable(QStringLiteral("differs by %1 at %2,%3").arg(largest).arg(where.x()).arg(where.y())));
    }

    void newCardPlacement_data() {
        QTest::addColumn<std::optional<int>>("row");
        QTest::addColumn<std::optional<QTime>>("start");
        QTest::addColumn<std::optional<QTime>>("end");
        QTest::addColumn<int>("gridY");
        QTest::addColumn<int>("gridHeight");
        using T = std::optional<QTime>;
        // The tapped row is used when no time is set, and the card is 4 rows high, two hours.
        QTest::newRow("tap, no time") << std::optional<int>(20) << T() << T() << 20 << 4;
        // The start rounds down to row 19 (09:30) and the end up to row 21 (10:30), so the height
        // is 2. The times override the tapped row 3.
        QTest::newRow("9:40-10:10 covers its half hours") << std::optional<int>(3) << T(QTime(9, 40)) << T(QTime(10, 10)) << 19 << 2;
        QTest::newRow("9:00-17:00") << std::optional<int>(3) << T(QTime(9, 0)) << T(QTime(17, 0)) << 18 << 16;
        QTest::newRow("10:00-11:30") << std::optional<int>(3) << T(QTime(10, 0)) << T(QTime(11, 30)) << 20 << 3;
        // 10:00 to 10:30 is a single row, which is raised to the minimum height of 2.
        QTest::newRow("half an hour: one hour high") << std::optional<int>(3) << T(QTime(10, 0)) << T(QTime(10, 30)) << 20 << 2;
        QTest::newRow("23:00-23:30") << std::optional<int>(3) << T(QTime(23, 0)) << T(QTime(23, 30)) << 46 << 2;
        // An end of 00:00 counts as row 48, so the height is 48 − 44 = 4.
        QTest::newRow("22:00 to midnight") << std::optional<int>(3) << T(QTime(22, 0)) << T(QTime(0, 0)) << 44 << 4;
        QTest::newRow("start only: at its time") << std::optional<int>(7) << T(QTime(15, 0)) << T() << 30 << 4;
        // The usual 4 rows from row 46 would run past midnight, so only 48 − 46 = 2 remain.
        QTest::newRow("start only late: shortened") << std::optional<int>(7) << T(QTime(23, 0)) << T() << 46 << 2;
        QTest::newRow("no row: 08:00") << std::optional<int>() << T() << T() << 16 << 4;
        QTest::newRow("tap at 45: shortened to midnight") << std::optional<int>(45) << T() << T() << 45 << 3;
        // Only one row is left below row 47, less than the minimum of 2, so the card moves up to
        // 46.
        QTest::newRow("tap at 47 held") << std::optional<int>(47) << T() << T() << 46 << 2;
        // 23:59 rounds up to row 48, which gives the full height.
        QTest::newRow("all day long") << std::optional<int>(0) << T(QTime(0, 0)) << T(QTime(23, 59)) << 0 << 48;
        QTest::newRow("midnight to midnight") << std::optional<int>(0) << T(QTime(0, 0)) << T(QTime(0, 0)) << 0 << 48;
    }
    void newCardPlacement() {
        QFETCH(std::optional<int>, row);
        QFETCH(std::optional<QTime>, start);
        QFETCH(std::optional<QTime>, end);
        const auto saved = newCard(row, start, end).saved(fixedId);
        // QVERIFY leaves the test when saved() was refused, so the accesses below do not reach
        // into an empty optional.
        QVERIFY(saved);
        QTEST(saved->gridY, "gridY");
        QTEST(saved->gridHeight, "gridHeight");
        QCOMPARE(saved->gridX, 1);
        QCOMPARE(saved->gridWidth, 2);
        QCOMPARE(saved->id, QStringLiteral("new-id"));
        QCOMPARE(saved->start.has_value(), start.has_value());
        // An end is stored only along with a start.
        QCOMPARE(saved->end.has_value(), start.has_value() && end.has_value());
        // An end of 00:00 is the midnight that ends the page's day.
        if (end == QTime(0, 0)) QCOMPARE(*saved->end, DateTime::local(2026, 3, 8, 0, 0));
    }

    // An end that is not after the start is not saved, whether new or edited.
    void endNotAfterStartIsRefused_data() {
        QTest::addColumn<QTime>("start");
        QTest::addColumn<QTime>("end");
        QTest::addColumn<bool>("refused");
        QTest::newRow("before") << QTime(15, 0) << QTime(9, 0) << true;
        QTest::newRow("equal") << QTime(9, 0) << QTime(9, 0) << true;
        QTest::newRow("a minute after") << QTime(9, 0) << QTime(9, 1) << false;
        // 00:00 as an end is 24:00, later than any start on the page's day.
        QTest::newRow("midnight ends the day") << QTime(23, 30) << QTime(0, 0) << false;
    }
    void endNotAfterStartIsRefused() {
        QFETCH(QTime, start);
        QFETCH(QTime, end);
        QFETCH(bool, refused);
        auto f = newCard(3, start, end);
        QCOMPARE(f.endNotAfterStart(), refused);
        QCOMPARE(!f.saved(fixedId), refused);
        f.hasTime = false;  // without times the chosen ones do not count
        // The start and end are still in the form; switching the time off is enough to make it
        // valid again.
        QVERIFY(!f.endNotAfterStart());
        QVERIFY(f.saved(fixedId));
    }

    void newCardDefaultsAndTrimming() {
        auto f = TimelineEntryForm::forNew(page(), std::nullopt, 20, std::nullopt);
        // The suggested start comes from the tapped row: 20 half hours are 10:00.
        QCOMPARE(f.startTime, QTime(10, 0));
        QCOMPARE(f.category, CategoryType::private_);
        QCOMPARE(f.color, QStringLiteral("#FFF9C4"));
        QCOMPARE(TimelineEntryForm::forNew(page(), 0, 0, CategoryType::business).category, CategoryType::business);

        f.title = QStringLiteral("   ");
        // A title of spaces alone is trimmed to nothing, and a card without a title is not saved.
        QVERIFY(!f.saved(fixedId));
        f.title = QStringLiteral("  買い物 ");
        f.note = QStringLiteral(" \n ");
        // A cleared colour is replaced by the default one when saving.
        f.color.clear();
        const auto saved = f.saved(fixedId);
        QVERIFY(saved);
        QCOMPARE(saved->title, QStringLiteral("買い物"));
        QCOMPARE(saved->note, QString(""));
        QCOMPARE(saved->color, QStringLiteral("#FFF9C4"));
        // No column was given to forNew, so the card goes into the first.
        QCOMPARE(saved->gridX, 0);
        // With the time switch off the chosen times are kept in the form but not stored.
        f.hasTime = false;
        f.endTime = QTime(11, 0);
        QVERIFY(!f.saved(fixedId)->start);
    }

    // Times set in the dialog move an edited card to them; without times it keeps its place.
    void editedTimesMoveTheCard() {
        TimelineEntry e;
        e.id = QStringLiteral("card");
        e.title = QStringLiteral("Old");
        e.gridX = 3;
        e.gridY = 40;
        e.gridWidth = 1;
        e.gridHeight = 1;
        e.color = QStringLiteral("#E1F5FE");
        // The entry has no start, so its form opens with the time switched off.
        auto f = TimelineEntryForm::forEdit(page(), e);
        QVERIFY(!f.hasTime);
        auto saved = f.saved(fixedId);
        QCOMPARE((GridPlacement{saved->gridX, saved->gridY, saved->gridWidth, saved->gridHeight}),
                 (GridPlacement{3, 40, 1, 2}));  // a stored height below 2 is saved as 2
        f.hasTime = true;
        f.startTime = QTime(6, 0);
        f.endTime = QTime(12, 0);
        saved = f.saved(fixedId);
        QVERIFY(saved);
        // The id, column and width stay those of the entry, although an id source is passed in.
        // 06:00 to 12:00 gives row 12 and a height of 12.
        QCOMPARE(saved->id, QStringLiteral("card"));
        QCOMPARE((GridPlacement{saved->gridX, saved->gridY, saved->gridWidth, saved->gridHeight}),
                 (GridPlacement{3, 12, 1, 12}));
        QCOMPARE(*saved->start, DateTime::local(2026, 3, 7, 6, 0));
        QCOMPARE(saved->color, QStringLiteral("#E1F5FE"));
        // A start alone moves it and keeps its height.
        e.gridHeight = 6;
        // The form works on its own values: e still has no times and is at row 40, so each new
        // form starts from there. 09:30 then gives row 19.
        f = TimelineEntryForm::forEdit(page(), e);
        f.hasTime = true;
        f.startTime = QTime(9, 30);
        saved = f.saved(fixedId);
        QCOMPARE((GridPlacement{saved->gridX, saved->gridY, saved->gridWidth, saved->gridHeight}),
                 (GridPlacement{3, 19, 1, 6}));

        // An end past the page's day (imported over midnight) opens as the day's end and saves.
        e.start = DateTime::local(2026, 3, 7, 23, 0);
        e.end = DateTime::local(2026, 3, 8, 0, 30);
        f = TimelineEntryForm::forEdit(page(), e);
        QCOMPARE(f.endTime, QTime(0, 0));
        saved = f.saved(fixedId);
        QVERIFY(saved);
        QCOMPARE(*saved->end, DateTime::local(2026, 3, 8, 0, 0));
        // The stored row is still 40 and the height 6, so 46 and 2 come from the times: 23:00 is
        // row 46, and the end is cut to midnight at row 48.
        QCOMPARE((GridPlacement{saved->gridX, saved->gridY, saved->gridWidth, saved->gridHeight}),
                 (GridPlacement{3, 46, 1, 2}));

        e.title = QStringLiteral("enc:v1:AAAA");
        QVERIFY(TimelineEntryForm::forEdit(page(), e).isLocked());
        // A locked entry is not saved even though its title is not empty, so its stored text is
        // not written back through the form.
        QVERIFY(!TimelineEntryForm::forEdit(page(), e).saved(fixedId));
    }

    void handoffAddresses_data() {
        QTest::addColumn<CalendarHandoff>("handoff");
        QTest::addColumn<QString>("url");
        const QString base = QStringLiteral("https://calendar.google.com/calendar/render?action=TEMPLATE");
        // The fields in order are title, details, start, end, the page's day and the calendar id,
        // which becomes src.
        CalendarHandoff timed{QStringLiteral("Team sync"), QStringLiteral("Room 4 & 5"),
                              DateTime::local(2026, 3, 7, 9, 5), DateTime::local(2026, 3, 7, 10, 30), page(),
                              QStringLiteral("team@group.calendar.google.com")};
        QTest::newRow("timed, preset") << timed
                                       << base + "&text=Team+sync&dates=20260307T090500%2F20260307T103000"
                                                 "&details=Room+4+%26+5&src=team%40group.calendar.google.com";
        // Without a start the event lasts all day, and the second date is the day after, since the
        // end is exclusive. The empty details and the absent id add no parameters.
        CalendarHandoff allDay{QStringLiteral("休み"), QString(), std::nullopt, std::nullopt, page(), std::nullopt};
        QTest::newRow("all day, default calendar")
            << allDay << base + "&text=%E4%BC%91%E3%81%BF&dates=20260307%2F20260308";
        // A missing end becomes one hour after the start, here in the next year. A space is
        // written as + and a real plus as %2B, so the two stay apart in the address.
        CalendarHandoff lateNight{QStringLiteral("A&B = C+D"), QString(), DateTime::local(2026, 12, 31, 23, 30),
                                  std::nullopt, DateTime::local(2026, 12, 31), QString()};
        QTest::newRow("start + 1 hour across midnight, empty id")
            << lateNight << base + "&text=A%26B+%3D+C%2BD&dates=20261231T233000%2F20270101T003000";
        CalendarHandoff monthEnd{QStringLiteral("x"), QString(), std::nullopt, std::nullopt,
                                 DateTime::local(2028, 2, 29), std::nullopt};
        QTest::newRow("all day at a month end") << monthEnd << base + "&text=x&dates=20280229%2F20280301";
    }
    void handoffAddresses() {
        QFETCH(CalendarHandoff, handoff);
        QFETCH(QString, url);
        // Comparing the fully encoded form makes the escapes part of the check, such as %2F
        // between the dates.
        QCOMPARE(handoff.url().toString(QUrl::FullyEncoded), url);
        // Read back as the browser would, the values are the original texts.
        const QUrlQuery query(handoff.url());
        QCOMPARE(query.queryItemValue(QStringLiteral("text"), QUrl::FullyDecoded).replace('+', ' '),
                 QString(handoff.title).replace('+', ' '));
    }
};


// Makes main() with the application object that the font measuring needs. The .moc include after
// it is required because a class with Q_OBJECT is declared in a .cpp file.
QTEST_MAIN(TestTimelineRules)
#include "test_timeline_rules.moc"
