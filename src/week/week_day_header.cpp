/*
 * Draws the summary at the head of a day's column. setDay() derives the texts and colour flags
 * from the page once, and paintEvent() stacks those texts from the top for as long as there is
 * room. The click itself comes from the button base class, with Return and Enter added here.
 */
#include "week/week_day_header.h"

#include "l10n/app_color_scheme.h"
#include "l10n/app_fonts.h"
#include "l10n/app_strings.h"
#include "l10n/journal_colors.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

WeekDayHeader::WeekDayHeader(QWidget* parent) : QAbstractButton(parent) {
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(kHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void WeekDayHeader::setDay(const DayPage& page, bool showHolidays, bool isToday) {
    const AppStrings s = AppStrings::of();
    const QDate date = calendarDateOfKey(page.date);
    dayKey_ = page.date;
    title_ = s.weekDayTitle(date);
    // With holidays switched off the name is dropped at this point, so the text, the red title and
    // the accessible name all go without it.
    const std::optional<QString> holiday = showHolidays ? page.holidayName : std::nullopt;
    holiday_ = holiday.value_or(QString());
    int done = 0;
    for (const TodoItem& t : page.todos) done += t.done ? 1 : 0;
    todos_ = page.todos.isEmpty() ? QString() : s.weekTodoCount(done, int(page.todos.size()));
    notes_ = page.notes.section(u'\n', 0, 0).trimmed();
    // Looks for the first line with visible text: two blank lines followed by " Milk" give "Milk".
    // Notes made only of blanks leave the text empty.
    for (const QString& line : page.notes.split(u'\n')) {
        if (!line.trimmed().isEmpty()) {
            notes_ = line.trimmed();
            break;
        }
    }
    // Qt counts days from Monday as 1 to Sunday as 7. Red wins over blue, so a holiday on a
    // Saturday is red.
    red_ = holiday.has_value() || date.dayOfWeek() == 7;
    blue_ = !red_ && date.dayOfWeek() == 6;
    today_ = isToday;
    setAccessibleName(s.weekDayName(date, holiday, done, int(page.todos.size()), notes_));
    setAccessibleDescription(s.weekOpenDay());
    setToolTip(s.weekOpenDay());
    update();
}

void WeekDayHeader::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const AppColorScheme scheme = AppColorScheme::current();
    const JournalColors journal = JournalColors::current();
    const QRectF box = QRectF(rect()).adjusted(2, 2, -2, -2);
    QPainterPath path;
    path.addRoundedRect(box, 8, 8);
    QColor fill = today_ ? scheme.primaryContainer : scheme.surfaceContainerLow;
    if (isDown()) fill = fill.darker(108);
    else if (underMouse()) fill = fill.darker(103);
    p.fillPath(path, fill);
    if (hasFocus()) {
        p.setPen(QPen(scheme.primary, 2));
        p.drawPath(path);
    }
    const QRectF content = box.adjusted(8, 4, -6, -4);
    qreal y = content.top();
    const QFont titleFont = AppFonts::font(14, QFont::Bold);
    const QFont small = AppFonts::font(10);
    p.setFont(titleFont);
    p.setPen(red_ ? journal.accentRed : blue_ ? journal.accentBlue : scheme.onSurface);
    const qreal titleHeight = QFontMetricsF(titleFont).height();
    p.drawText(QRectF(content.left(), y, content.width(), titleHeight), Qt::AlignLeft | Qt::AlignVCenter, title_);
    y += titleHeight;
    p.setFont(small);
    const QFontMetricsF metrics(small);
    const qreal line = metrics.height();
    auto drawLine = [&](const QString& text, const QColor& color) {
        // A line that does not fit is left out whole, with one unit of tolerance. At height 76 the
        // content is 64 high: a title of 20 and lines of 16 leave room for two lines, as the third
        // would end at 68.
        if (y + line > content.bottom() + 1) return;
        p.setPen(color);
        p.drawText(QRectF(content.left(), y, content.width(), line), Qt::AlignLeft | Qt::AlignVCenter,
                   metrics.elidedText(text, Qt::ElideRight, content.width()));
        y += line;
    };
    // The order is also the priority, since the last lines are the first to be dropped.
    if (!holiday_.isEmpty()) drawLine(holiday_, journal.accentRed);
    if (!todos_.isEmpty()) drawLine(todos_, scheme.onSurfaceVariant);
    if (!notes_.isEmpty()) drawLine(notes_, scheme.onSurface);
}

void WeekDayHeader::keyPressEvent(QKeyEvent* event) {
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && event->modifiers() == Qt::NoModifier) {
        // click() sends the same signals as a mouse click, so listeners need no separate case for
        // the keyboard.
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}
