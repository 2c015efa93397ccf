/*
 * Turns one day page into positioned boxes and texts for printing. Builder measures text with the
 * sheet's fonts and produces blocks, whose contents keep a y counted from the block's own top, so
 * the same blocks can be placed again at other heights. In portrait, layout flows header, rule and
 * sections over as many pages as they need, and flows them a second time when footers must fit. In
 * landscape it fills a single page, the timeline above and the other sections side by side below,
 * and placement stops where the space ends.
 */
#include "services/print/day_sheet_layout.h"

#include "drawing/holiday_flag.h"
#include "models/clock_text.h"
#include "models/day_key.h"

#include <QDateTime>
#include <algorithm>

namespace {

// Colours of the sheet.
const QColor kBlack(0x00, 0x00, 0x00);
// Used for the hints of empty sections, the text of done to-dos and the page footers.
const QColor kGrey(0x9E, 0x9E, 0x9E);
const QColor kDarkGrey(0x61, 0x61, 0x61);
const QColor kRule(0xDD, 0xDD, 0xDD);
const QColor kColumnRule(0xE0, 0xE0, 0xE0);
// The fill of a card without a colour of its own, and the fallback when its colour text cannot be
// read.
const QColor kCardFill(0xFD, 0xFB, 0xF7);
const QColor kCardBorder(0xE0, 0xE0, 0xE0);
const QColor kChipFill(0xEE, 0xEE, 0xEE);
const QColor kHolidayFill(0xC0, 0x39, 0x2B);

constexpr qreal kColumnGap = 8;
constexpr qreal kFooterSize = 7;
// Space kept free between the content and the footer line; it counts only when the sheet has more
// than one page.
constexpr qreal kFooterGap = 8;
constexpr char32_t kFlagEmoji = 0x1F38C;  // 🎌

// A run of content placed as one piece: positions are absolute in x and relative to the
// block's top in y.
struct Block {
    // Must cover what the items draw, since the placing functions look at this number alone and
    // not at the items.
    qreal height = 0;
    qreal gapBefore = 0;       // dropped at the top of a page
    // Read by flow only; placeUntilFull ignores it.
    bool keepWithNext = false;
    SheetPage items;
};

// Works on copies, so the source block stays relative to its own top and can be placed again. Only
// y changes, because x is already final.
void shiftInto(SheetPage& target, const SheetPage& source, qreal dy) {
    for (SheetBox box : source.boxes) {
        box.rect.translate(0, dy);
        target.boxes.append(box);
    }
    for (SheetText text : source.texts) {
        text.baseline.ry() += dy;
        target.texts.append(text);
    }
}

// Six digits give an opaque colour, eight are read with the alpha first: "#FF8800" is solid
// orange, "80FF8800" the same at about half opacity. Other lengths, such as "F80", and text that
// is not hexadecimal give the fallback.
QColor colorOfHex(const QString& hex, const QColor& fallback) {
    QString digits = hex.trimmed();
    if (digits.startsWith(u'#')) digits.remove(0, 1);
    bool ok = false;
    const uint value = digits.toUInt(&ok, 16);
    if (!ok || (digits.size() != 6 && digits.size() != 8)) return fallback;
    return digits.size() == 6 ? QColor::fromRgb(0xFF000000u | value) : QColor::fromRgba(value);
}

// Builds blocks with the sheet's fonts and texts.
class Builder {
public:
    Builder(const SheetFonts& fonts, const PrintTexts& texts) : fonts_(fonts), texts_(texts) {}

    // A text line whose top is at y; returns its advance.
    qreal text(SheetPage& page, qreal x, qreal top, const QString& s, qreal size, bool bold, const QColor& color,
               bool strikeOut = false) const {
        const QFont f = fonts_.font(size, bold, strikeOut);
        const qreal w = fonts_.width(s, f);
        // The stored position is the baseline, so the font's ascent is added to the top that
        // callers work with.
        page.texts.append(SheetText{{x, top + fonts_.ascent(f)}, s, size, bold, strikeOut, color, w});
        return w;
    }
    qreal lineHeight(qreal size, bool bold = false) const { return fonts_.height(fonts_.font(size, bold)); }
    qreal textWidth(const QString& s, qreal size, bool bold = false) const {
        return fonts_.width(s, fonts_.font(size, bold));
    }

    QSizeF badgeSize(CategoryType category) const {
        // The extra 8 and 2 are the padding of 4 at the left and right and 1 above and below;
        // placeBadge offsets its text by the same 4 and 1, so the two must change together.
        return {textWidth(badgeText(category), 5.5, true) + 8, lineHeight(5.5, true) + 2};
    }
    void placeBadge(SheetPage& page, CategoryType category, QPointF topLeft) const {
        const bool business = category == CategoryType::business;
        const QSizeF size = badgeSize(category);
        page.boxes.append(SheetBox{QRectF(topLeft, size), business ? QColor(0xFE, 0xF3, 0xC7) : QColor(0xEE, 0xF2, 0xF6),
                                   business ? QColor(0xFD, 0xE6, 0x8A) : QColor(0xD0, 0xD7, 0xDE), 1, 2.5});
        text(page, topLeft.x() + 4, topLeft.y() + 1, badgeText(category), 5.5, true,
             business ? QColor(0x92, 0x40, 0x0E) : QColor(0x4B, 0x55, 0x63));
    }

    // One row in which date, holiday badge, dot and label are centred vertically on a common
    // height. The date and badge are set from the left edge, the label and dot from the right.
    Block header(const DayPage& page, const NotebookProfile& profile, QDate date, qreal x0, qreal width,
                 bool compact) const {
        const qreal dateSize = compact ? 11 : 13;
        const qreal dotSize = compact ? 7 : 8.5;
        const qreal labelSize = compact ? 8 : 8.5;
        // Without a formatter from the caller the date is printed in ISO form.
        const QString dateText = texts_.formatDate ? texts_.formatDate(date) : date.toString(Qt::ISODate);
        QString holiday = page.holidayName.value_or(QString());
        if (!holiday.isEmpty() && texts_.holidayName) holiday = texts_.holidayName(holiday);
        const QString badgeText = QStringLiteral("🎌 ") + holiday;

        const qreal dateH = lineHeight(dateSize, true);
        const qreal badgeH = lineHeight(7.5) + 3;
        const qreal labelH = lineHeight(labelSize);
        // The tallest piece sets the row height, and the badge counts only on a holiday, so other
        // days do not reserve room for it.
        qreal height = std::max({dateH, dotSize, labelH});
        if (!holiday.isEmpty()) height = std::max(height, badgeH);

        Block b;
        b.height = height;
        const qreal dateW = text(b.items, x0, (height - dateH) / 2, dateText, dateSize, true, kBlack);
        if (!holiday.isEmpty()) {
            const qreal bx = x0 + dateW + 6;
            const qreal top = (height - badgeH) / 2;
            if (fonts_.hasGlyph(kFlagEmoji, fonts_.font(7.5))) {
                // The 10 is a padding of 5 on both sides, matching the bx + 5 where the text
                // starts.
                const qreal bw = textWidth(badgeText, 7.5) + 10;
                b.items.boxes.append(SheetBox{QRectF(bx, top, bw, badgeH), kHolidayFill, {}, 0, 3});
                text(b.items, bx + 5, top + 1.5, badgeText, 7.5, false, Qt::white);
            } else {
                // The typeface has no flag emoji: a small drawn flag stands in for it.
                const qreal flagW = 8, gap = textWidth(QStringLiteral(" "), 7.5);
                const qreal bw = flagW + gap + textWidth(holiday, 7.5) + 10;
                b.items.boxes.append(SheetBox{QRectF(bx, top, bw, badgeH), kHolidayFill, {}, 0, 3});
                const HolidayFlag flag = HolidayFlag::at(QPointF(bx + 5, top + badgeH / 2 - 2.75), 6.5);
                b.items.boxes.append(SheetBox{flag.pole, Qt::white, {}, 0, 0});
                b.items.boxes.append(SheetBox{flag.cloth, Qt::white, {}, 0, flag.clothRadius});
                // Drawn in the badge's own colour, so the sun looks like a hole in the white
                // cloth.
                b.items.boxes.append(SheetBox{flag.sun, kHolidayFill, {}, 0, 0, true});
                text(b.items, bx + 5 + flagW + gap, top + 1.5, holiday, 7.5, false, Qt::white);
            }
        }
        const qreal labelW = textWidth(profile.label, labelSize);
        const qreal right = x0 + width;
        // Measured back from the right edge: the label ends exactly there and the dot stands 4 to
        // its left, whatever the label's length.
        const qreal labelX = right - labelW;
        const qreal dotX = labelX - 4 - dotSize;
        b.items.boxes.append(SheetBox{QRectF(dotX, (height - dotSize) / 2, dotSize, dotSize),
                                      QColor::fromRgba(parseHexColor(profile.colorHex)), {}, 0, 0, true});
        text(b.items, labelX, (height - labelH) / 2, profile.label, labelSize, false, kDarkGrey);
        return b;
    }

    Block rule(qreal x0, qreal width, qreal gapBefore) const {
        Block b;
        b.height = 0.5;
        b.gapBefore = gapBefore;
        b.items.boxes.append(SheetBox{QRectF(x0, 0, width, 0.5), kRule, {}, 0, 0});
        return b;
    }

    Block heading(const QString& title, qreal x0, qreal gapBefore) const {
        Block b;
        b.height = lineHeight(9.5, true);
        b.gapBefore = gapBefore;
        // Keeps a heading from being left alone at the foot of a portrait page.
        b.keepWithNext = true;
        text(b.items, x0, 0, title, 9.5, true, kBlack);
        return b;
    }

    Block emptyText(const QString& s, qreal x0, qreal gapBefore) const {
        Block b;
        b.height = lineHeight(8);
        b.gapBefore = gapBefore;
        text(b.items, x0, 0, s, 8, false, kGrey);
        return b;
    }

    // The card of one timeline entry at the top of `b`, of the given height (0: its own).
    qreal entryCard(SheetPage& page, const TimelineEntry& e, qreal x, qreal width, qreal height) const {
        // Text keeps 5 clear of the card's left and right edges.
        const qreal inner = width - 10;
        const QSizeF badgeBox = badgeSize(e.category);
        const qreal chipH = lineHeight(6) + 2;
        // The first line holds the time chip and the badge and is as high as the taller one; a
        // card without a start has no chip, so the badge alone decides.
        const qreal line1 = e.start ? std::max(chipH, badgeBox.height()) : badgeBox.height();
        const QFont titleFont = fonts_.font(8, true);
        const QStringList titleLines = fonts_.wrap(e.title, titleFont, inner);
        const qreal titleLineH = lineHeight(8, true);
        const bool hasNote = e.note && !e.note->trimmed().isEmpty();
        const QStringList noteLines = hasNote ? fonts_.wrap(*e.note, fonts_.font(7), inner) : QStringList();
        const qreal noteLineH = lineHeight(7);
        // Must add up the same steps as the drawing below. With a first line of 12, two title
        // lines of 10 and one note line of 9 it gives 3.5 + 12 + 2 + 20 + 10.5 + 3.5 = 51.5.
        const qreal own = 3.5 + line1 + 2 + titleLines.size() * titleLineH +
                          (hasNote ? 1.5 + noteLines.size() * noteLineH : 0) + 3.5;
        // A measuring call ends here, before anything is added to the page.
        if (height <= 0) return own;

        const QString hex = e.color.value_or(QString());
        // The box takes the height passed in, which may exceed the card's own when its neighbour
        // in the row is taller; the text stays at the top.
        page.boxes.append(SheetBox{QRectF(x, 0, width, height), hex.isEmpty() ? kCardFill : colorOfHex(hex, kCardFill),
                                   kCardBorder, 1, 5});
        qreal y = 3.5;
        if (e.start) {
            const QString chip = clockSpanText(*e.start, e.end);
            const qreal chipW = textWidth(chip, 6) + 8;
            page.boxes.append(SheetBox{QRectF(x + 5, y + (line1 - chipH) / 2, chipW, chipH), kChipFill, {}, 0, 2});
            text(page, x + 9, y + (line1 - chipH) / 2 + 1, chip, 6, false, kBlack);
        }
        placeBadge(page, e.category, {x + width - 5 - badgeBox.width(), y + (line1 - badgeBox.height()) / 2});
        y += line1 + 2;
        for (const QString& line : titleLines) {
            text(page, x + 5, y, line, 8, true, kBlack);
            y += titleLineH;
        }
        if (hasNote) {
            y += 1.5;
            for (const QString& line : noteLines) {
                text(page, x + 5, y, line, 7, false, kDarkGrey);
                y += noteLineH;
            }
        }
        return own;
    }

    // Measures and, when place is set, also draws, so both passes wrap the text alike. Mark at the
    // left, badge at the right, wrapped text between them.
    qreal todoRow(SheetPage& page, const TodoItem& t, qreal x, qreal width, bool place) const {
        const QString mark = t.done ? QStringLiteral("[✓] ") : QStringLiteral("[ ] ");
        const qreal markW = textWidth(mark, 8);
        const QSizeF badgeBox = badgeSize(t.category);
        // A row of 200 with a mark of 12 and a badge of 30 leaves 200 - 12 - 4 - 30 = 154 for the
        // text. The lower limit of 10 keeps the wrap width positive in a very narrow column.
        const qreal textW = std::max<qreal>(width - markW - 4 - badgeBox.width(), 10);
        const QStringList lines = fonts_.wrap(t.text, fonts_.font(8, false, t.done), textW);
        const qreal lineH = lineHeight(8);
        // An empty or one-line text may be lower than the badge, which then sets the height.
        const qreal height = std::max(lines.size() * lineH, badgeBox.height());
        if (!place) return height;
        text(page, x, 0, mark, 8, false, kBlack);
        qreal y = 0;
        for (const QString& line : lines) {
            // Continued lines start at the same x as the first, so they line up under the text and
            // not under the mark.
            text(page, x + markW, y, line, 8, false, t.done ? kGrey : kBlack, t.done);
            y += lineH;
        }
        placeBadge(page, t.category, {x + markW + textW + 4, 0});
        return height;
    }

    // Rows of two: pairs in order, the last alone when the count is odd.
    template <typename T, typename Measure, typename Place>
    QList<Block> pairs(const QList<T>& items, qreal x0, qreal width, qreal firstGap, qreal rowGap, Measure measure,
                       Place place) const {
        QList<Block> rows;
        // A width of 500 gives two columns of 246, the second starting 254 to the right of the
        // first.
        const qreal col = (width - kColumnGap) / 2;
        for (qsizetype i = 0; i < items.size(); i += 2) {
            Block b;
            b.gapBefore = i == 0 ? firstGap : rowGap;
            // Both neighbours are measured before either is drawn, as the row needs the larger
            // height first. A row is one block, so a page break falls between rows and not inside
            // a card.
            b.height = measure(items[i], col);
            if (i + 1 < items.size()) b.height = std::max(b.height, measure(items[i + 1], col));
            place(b.items, items[i], x0, col, b.height);
            if (i + 1 < items.size()) place(b.items, items[i + 1], x0 + col + kColumnGap, col, b.height);
            rows.append(b);
        }
        return rows;
    }

    // A section: heading and content blocks. The trailing gap after its last row is returned
    // in trailingGap.
    QList<Block> section(DaySectionType type, const DayPage& page, qreal x0, qreal width, qreal gapBefore,
                         qreal& trailingGap) const {
        QList<Block> blocks;
        switch (type) {
        case DaySectionType::timeline: {
            blocks.append(heading(texts_.timelineHeading, x0, gapBefore));
            const auto entries = DaySheetLayoutEngine::sortedEntries(page.timelineEntries);
            if (entries.isEmpty()) {
                blocks.append(emptyText(texts_.noEntries, x0, 5));
                // The hint line has no gap of its own after it, so the next section follows at the
                // plain section distance.
                trailingGap = 0;
                break;
            }
            // The first function measures with a height of 0 on a throwaway page; the second draws
            // with the row's height, which makes both cards of a row equally high.
            blocks += pairs(
                entries, x0, width, 5, 5,
                [this](const TimelineEntry& e, qreal w) {
                    SheetPage none;
                    return entryCard(none, e, 0, w, 0);
                },
                [this](SheetPage& p, const TimelineEntry& e, qreal x, qreal w, qreal h) { entryCard(p, e, x, w, h); });
            trailingGap = 5;
            break;
        }
        case DaySectionType::notes: {
            blocks.append(heading(texts_.notesHeading, x0, gapBefore));
            if (page.notes.trimmed().isEmpty()) {
                Block b = emptyText(texts_.noNotes, x0 + 2, 4 + 2);
                blocks.append(b);
            } else {
                const QStringList lines = fonts_.wrap(page.notes, fonts_.font(8), width - 4);
                const qreal lineH = lineHeight(8);
                // One block for each wrapped line lets long notes break between any two lines.
                // Only the first line is tied to the heading.
                for (qsizetype i = 0; i < lines.size(); ++i) {
                    Block b;
                    b.height = lineH;
                    b.gapBefore = i == 0 ? 4 + 2 : 2.2;
                    text(b.items, x0 + 2, 0, lines[i], 8, false, kBlack);
                    blocks.append(b);
                }
            }
            trailingGap = 2;
            break;
        }
        case DaySectionType::todo: {
            blocks.append(heading(texts_.todoHeading, x0, gapBefore));
            if (page.todos.isEmpty()) {
                blocks.append(emptyText(texts_.noTodos, x0, 5));
                trailingGap = 0;
                break;
            }
            // The drawing function leaves the row height unused: a to-do has no box to stretch, so
            // a shorter neighbour simply ends earlier.
            blocks += pairs(
                page.todos, x0, width, 5, 3,
                [this](const TodoItem& t, qreal w) {
                    SheetPage none;
                    return todoRow(none, t, 0, w, false);
                },
                [this](SheetPage& p, const TodoItem& t, qreal x, qreal w, qreal) { todoRow(p, t, x, w, true); });
            trailingGap = 3;
            break;
        }
        }
        return blocks;
    }

private:
    QString badgeText(CategoryType category) const {
        return category == CategoryType::business ? texts_.business : texts_.personal;
    }

    // Held by reference, so the fonts and texts must outlive the builder; layout keeps it as a
    // local, within the life of both.
    const SheetFonts& fonts_;
    const PrintTexts& texts_;
};

// Places blocks from y on one page region, stopping at the first that does not fit.
// Returns the y after the last placed block.
qreal placeUntilFull(SheetPage& page, const QList<Block>& blocks, qreal y, qreal bottom) {
    for (const Block& b : blocks) {
        const qreal top = y + b.gapBefore;
        // The 0.01 absorbs rounding in the summed heights, so a block that ends exactly at the
        // bottom still fits. After the first miss nothing more is tried, even a smaller block,
        // which keeps the content in order without holes.
        if (top + b.height > bottom + 0.01) break;
        shiftInto(page, b.items, top);
        y = top + b.height;
    }
    return y;
}

// Flows blocks over pages between top and bottom.
QList<SheetPage> flow(const QList<Block>& blocks, qreal top, qreal bottom) {
    // Starts with one page, so the result has a page even for an empty list.
    QList<SheetPage> pages(1);
    qreal y = top;
    bool pageEmpty = true;
    for (qsizetype i = 0; i < blocks.size(); ++i) {
        const Block& b = blocks[i];
        // A heading moves on together with the block after it.
        qreal needed = b.height;
        // A heading of height 12 starting at 792, before a row with gap 5 and height 10, needs 27
        // and would reach 819. With the bottom at 814 it moves to the next page, although alone it
        // would end at 804.
        if (b.keepWithNext && i + 1 < blocks.size()) needed += blocks[i + 1].gapBefore + blocks[i + 1].height;
        qreal start = pageEmpty ? y : y + b.gapBefore;
        // A block on an empty page is placed even when it is too tall; moving it on would only
        // leave a blank page and meet the same problem again.
        if (!pageEmpty && start + needed > bottom + 0.01) {
            pages.append(SheetPage{});
            y = top;
            // The gap before the block is left out here, so the new page begins exactly at the top
            // margin.
            start = top;
        }
        shiftInto(pages.last(), b.items, start);
        y = start + b.height;
        pageEmpty = false;
    }
    return pages;
}

}  // namespace

// The order is left, top, right, bottom. The left and right modes widen one side to 52 and share
// the same content width, so changing between them moves the content sideways without wrapping it
// differently.
QMarginsF DaySheetLayoutEngine::contentMargins(PrintMarginMode mode) {
    switch (mode) {
    case PrintMarginMode::left: return {52, 24, 24, 24};
    case PrintMarginMode::right: return {24, 24, 52, 24};
    case PrintMarginMode::none: break;
    }
    return {28, 28, 28, 28};
}

// The profile decides the order but not the choice: sections it leaves out are printed after its
// own, and duplicates count once. A profile with only to-do gives to-do, timeline, notes.
QList<DaySectionType> DaySheetLayoutEngine::resolveAllSectionsForPrint(const QList<DaySectionType>& activeSections) {
    QList<DaySectionType> order;
    for (DaySectionType s : activeSections) {
        if (!order.contains(s)) order.append(s);
    }
    for (DaySectionType s : {DaySectionType::timeline, DaySectionType::notes, DaySectionType::todo}) {
        if (!order.contains(s)) order.append(s);
    }
    return order;
}

QList<TimelineEntry> DaySheetLayoutEngine::sortedEntries(const QList<TimelineEntry>& entries) {
    QList<TimelineEntry> sorted = entries;
    std::stable_sort(sorted.begin(), sorted.end(), [](const TimelineEntry& a, const TimelineEntry& b) {
        // Entries without a start go after the timed ones. Two of them compare as equal, which the
        // sort requires, and being stable it leaves them in their given order: (none, 10:00,
        // 09:00) becomes (09:00, 10:00, none).
        if (!a.start || !b.start) return a.start.has_value() && !b.start.has_value();
        return a.start->isBefore(*b.start);
    });
    return sorted;
}

std::optional<QDate> DaySheetLayoutEngine::dateOfKey(const QString& key) {
    // Checked first, so that only a well-formed key reaches the conversion; the caller chooses
    // what to use instead.
    if (!isDayKey(key)) return std::nullopt;
    return calendarDateOfKey(key);
}

DaySheetLayout DaySheetLayoutEngine::layout(const Input& in) const {
    DaySheetLayout out;
    out.pageSize = in.pageSize;
    out.mode = in.mode;
    // A square page counts as portrait.
    out.landscape = in.pageSize.width() > in.pageSize.height();

    const Builder build(fonts_, in.texts);
    const QMarginsF m = contentMargins(in.mode);
    const qreal x0 = m.left();
    const qreal width = in.pageSize.width() - m.left() - m.right();
    const qreal top = m.top();
    const qreal bottom = in.pageSize.height() - m.bottom();
    // A page whose key is not a day key is headed with the caller's today, or with the system date
    // when that is not valid.
    const QDate date = dateOfKey(in.page.date).value_or(in.today.isValid() ? in.today : QDate::currentDate());
    const QList<DaySectionType> order = resolveAllSectionsForPrint(in.profile.activeSections);

    if (!out.landscape) {
        QList<Block> blocks;
        blocks.append(build.header(in.page, in.profile, date, x0, width, false));
        blocks.append(build.rule(x0, width, 8));
        qreal gap = 12;
        // A blank sheet has no sections, only the header and the rule.
        for (DaySectionType type : in.blank ? QList<DaySectionType>() : order) {
            qreal trailing = 0;
            blocks += build.section(type, in.page, x0, width, gap, trailing);
            // The space a section asks for after itself is added to the fixed 12: 17 after
            // timeline cards, 14 after notes, 15 after to-dos, 12 after an empty timeline or to-do
            // list.
            gap = trailing + 12;
        }
        // The first flow uses the full height, so a day that fits on one page keeps that room and
        // gets no footer.
        out.pages = flow(blocks, top, bottom);
        if (out.pages.size() > 1) {
            // The footers need their room: flow again above them.
            const qreal footerH = build.lineHeight(kFooterSize);
            out.pages = flow(blocks, top, bottom - kFooterGap - footerH);
            const qreal footerTop = bottom - footerH;
            for (qsizetype i = 0; i < out.pages.size(); ++i) {
                // The total is read after the second flow, because the lower height can push
                // content onto a further page.
                const QString footer = QStringLiteral("%1 / %2").arg(i + 1).arg(out.pages.size());
                const qreal w = build.textWidth(footer, kFooterSize);
                build.text(out.pages[i], x0 + width - w, footerTop, footer, kFooterSize, false, kGrey);
            }
        }
        return out;
    }

    // Landscape: one page.
    SheetPage page;
    QList<Block> upper;
    upper.append(build.header(in.page, in.profile, date, x0, width, true));
    upper.append(build.rule(x0, width, 5));
    if (in.blank) {
        placeUntilFull(page, upper, top, bottom);
        out.pages.append(page);
        return out;
    }
    qreal trailing = 0;
    // The timeline comes first here wherever the profile puts it; the profile's order only decides
    // which of the others stands at the left.
    upper += build.section(DaySectionType::timeline, in.page, x0, width, 6, trailing);
    qreal y = placeUntilFull(page, upper, top, bottom);
    // When the timeline has used up the page this rule does not fit, y stays as it was, and the
    // check below can then leave out the lower band.
    y = placeUntilFull(page, {build.rule(x0, width, 6)}, y, bottom);
    const qreal bandTop = y + 6;
    if (bandTop < bottom) {
        // The 20.5 is 10 on both sides of a rule 0.5 wide. A width of 794 gives columns of 386.75,
        // with the rule 396.75 and the second column 407.25 from the left edge.
        const qreal col = (width - 20.5) / 2;
        page.boxes.append(SheetBox{QRectF(x0 + col + 10, bandTop, 0.5, bottom - bandTop), kColumnRule, {}, 0, 0});
        QList<DaySectionType> others;
        for (DaySectionType type : order) {
            if (type != DaySectionType::timeline) others.append(type);
        }
        for (int c = 0; c < 2 && c < others.size(); ++c) {
            const qreal cx = x0 + c * (col + 20.5);
            qreal unused = 0;
            // Both columns start at the top of the band and are cut at the bottom separately, so a
            // long list at one side does not shorten the other.
            placeUntilFull(page, build.section(others[c], in.page, cx, col, 0, unused), bandTop, bottom);
        }
    }
    out.pages.append(page);
    return out;
}
