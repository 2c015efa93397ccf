/*
 * Builds the content of the month sheet and keeps its cells in step with the shown month, the
 * settings and the day's state. A change of month redraws the grid at once with the marks already
 * held and then starts a load; a load that is still current when it ends replaces the marks and
 * redraws again. rebuildCells() writes the look of the cells from displayMonth_, selected_,
 * today_date_, contentDays_ and holidays_, so a change to one of these shows only after it runs. A
 * choice leaves as a day key through chosen(), which open() turns into the sheet's result.
 */
#include "day/journal_date_picker_sheet.h"

#include "day/date_cell.h"
#include "kit/app_icon.h"
#include "kit/app_shortcuts.h"
#include "kit/bottom_sheet.h"
#include "kit/icon_button.h"
#include "kit/run_detached.h"
#include "kit/scaled_font.h"
#include "l10n/app_color_scheme.h"
#include "l10n/app_strings.h"
#include "l10n/journal_colors.h"
#include "models/date_time.h"
#include "models/holiday_law.h"
#include "providers/day_notifier.h"
#include "providers/notebook_data.h"
#include "providers/provider_scope.h"
#include "providers/selection_watcher.h"
#include "providers/settings_notifier.h"

#include <QApplication>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Converts to local time before taking the fields, so the date is the user's: 23:30 UTC on 31
// March is 1 April at UTC+9.
QDate toQDate(const DateTime& d) {
    const DateTime::Fields f = d.toLocal().fields();
    return QDate(int(f.year), f.month, f.day);
}

// Must give the same text as MonthGridCell::dayKey(), since cell() compares the two as strings: 5
// March 2024 is 2024-03-05.
QString keyOf(const QDate& d) { return monthGridKey(d.year(), d.month(), d.day()); }

}  // namespace

BottomSheet* JournalDatePickerSheet::open(QWidget* anchor, ProviderScope& scope, const QDate& first,
                                          const QDate& selected) {
    auto* sheet = new BottomSheet(anchor);
    sheet->setObjectName(QStringLiteral("datePickerSheet"));
    sheet->setMaxPanelWidth(kMaxWidth);
    sheet->setMaxHeightFraction(0.9);
    auto* picker = new JournalDatePickerSheet(scope, first, selected);
    sheet->setContent(picker);
    // The sheet is the context object, so the lambda cannot run once the sheet is destroyed.
    connect(picker, &JournalDatePickerSheet::chosen, sheet, [sheet](const QString& key) { sheet->done(key); });
    connect(picker, &JournalDatePickerSheet::closeRequested, sheet, &BottomSheet::dismiss);
    sheet->open();
    // Start on the selected day, so that the arrow keys move from there.
    if (DateCell* cell = picker->cell(keyOf(selected))) cell->setFocus();
    return sheet;
}

JournalDatePickerSheet::JournalDatePickerSheet(ProviderScope& scope, const QDate& first, const QDate& selected,
                                               QWidget* parent)
    : QWidget(parent), scope_(scope) {
    setObjectName(QStringLiteral("journalDatePicker"));
    // Held to the 1st of the month: jumpToToday() and loadMonthData() compare whole dates, and
    // addMonths() then has no day to shorten.
    displayMonth_ = QDate(first.year(), first.month(), 1);
    selected_ = selected;
    today_date_ = toQDate(DateTime::nowLocal());

    const AppColorScheme s = AppColorScheme::current();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 0, 12, 12);
    column->setSpacing(4);

    auto* header = new QHBoxLayout;
    header->setSpacing(0);
    previous_ = new IconButton(AppIcon::chevronLeft, QString(), this);
    next_ = new IconButton(AppIcon::chevronRight, QString(), this);
    close_ = new IconButton(AppIcon::close, QString(), this);
    title_ = new QLabel(this);
    title_->setObjectName(QStringLiteral("monthTitle"));
    title_->setAlignment(Qt::AlignCenter);
    setScaledFont(title_, 16, QFont::Bold);
    today_ = new QPushButton(this);
    today_->setProperty("variant", QStringLiteral("text"));
    header->addWidget(previous_);
    header->addWidget(title_, 1);
    header->addWidget(next_);
    header->addWidget(today_);
    header->addWidget(close_);
    column->addLayout(header);

    auto* weekRow = new QHBoxLayout;
    weekRow->setSpacing(0);
    const JournalColors colors = JournalColors::current();
    // Sunday is 0 and Saturday 6, the same columns that i % 7 gives the cells. The texts come
    // later, from retranslate().
    for (int i = 0; i < 7; ++i) {
        auto* label = new QLabel(this);
        label->setAlignment(Qt::AlignCenter);
        setScaledFont(label, 12, QFont::Bold);
        const QColor color = i == 0 ? colors.accentRed : i == 6 ? QColor(0x4A, 0x6F, 0xA5) : s.onSurface;
        label->setStyleSheet(QStringLiteral("color: %1;").arg(color.name()));
        weekRow->addWidget(label, 1);
        weekdays_.append(label);
    }
    column->addLayout(weekRow);

    grid_ = new QGridLayout;
    grid_->setSpacing(0);
    column->addLayout(grid_);

    connect(previous_, &QAbstractButton::clicked, this, [this] { changeMonth(-1); });
    connect(next_, &QAbstractButton::clicked, this, [this] { changeMonth(1); });
    connect(today_, &QPushButton::clicked, this, &JournalDatePickerSheet::jumpToToday);
    connect(close_, &QAbstractButton::clicked, this, &JournalDatePickerSheet::closeRequested);

    // Reloads while open: another notebook (or its database), the end of a load or a sync,
    // a changed cache.
    SettingsNotifier& settings = scope.settings();
    watchSelection(&settings, this,
                   [](const SettingsState& st) { return std::pair(st.activeProfileId, st.activeProfile().dbName); },
                   [this](const auto&) { startLoad(); });
    // A redraw is enough here: holidays_ is filled by a load whether or not holidays are shown.
    watchSelection(&settings, this, [](const SettingsState& st) { return st.showJapaneseHolidays; },
                   [this](bool) { rebuildCells(); });
    DayNotifier& day = scope.day();
    watchSelection(&day, this, [](const DayPageState& st) { return st.isLoading; },
                   [this](bool loading) {
                       if (!loading) startLoad();
                   });
    watchSelection(&day, this, [](const DayPageState& st) { return st.syncStatus; },
                   [this](SyncStatus status) {
                       if (status == SyncStatus::synced) startLoad();
                   });
    watchSelection(&day, this, [](const DayPageState& st) { return st.cacheRevision; },
                   [this](int) { startLoad(); });

    // Needs the buttons, labels and grid_ made above: it sets their texts and, through
    // rebuildCells(), the title and the first cells.
    retranslate();
    rebuildCells();
    startLoad();
}

// Also finds the faded days of the neighbouring months, such as 2024-04-01 while March 2024 is
// shown. Null when the day is not in the grid.
DateCell* JournalDatePickerSheet::cell(const QString& dayKey) const {
    for (DateCell* c : cells_) {
        if (c->look().cell.dayKey() == dayKey) return c;
    }
    return nullptr;
}

// Until the load ends, the old month's marks stay in place. They cannot land on a wrong day, as
// their keys hold the year and month.
void JournalDatePickerSheet::changeMonth(int delta) {
    displayMonth_ = displayMonth_.addMonths(delta);
    rebuildCells();
    startLoad();
}

// Works in two steps: from another month it only returns to the current one, and once that is
// shown it chooses today. The clock is read afresh, so a sheet left open past midnight goes to the
// new day.
void JournalDatePickerSheet::jumpToToday() {
    const QDate now = toQDate(DateTime::nowLocal());
    const QDate thisMonth(now.year(), now.month(), 1);
    if (displayMonth_ == thisMonth) {
        Q_EMIT chosen(keyOf(now));
        return;
    }
    displayMonth_ = thisMonth;
    rebuildCells();
    startLoad();
}

// Callers need not wait for a load under way: the newer one raises loadCounter_, and the older
// result is then dropped.
void JournalDatePickerSheet::startLoad() { runDetached(loadMonthData(), "loadMonthData"); }

QCoro::Task<void> JournalDatePickerSheet::loadMonthData() {
    // The sheet can be closed while the read is pending. After the co_await no member may be
    // touched until this pointer has been tested.
    QPointer<JournalDatePickerSheet> self(this);
    // Numbers the loads: if load 1 for March ends after load 2 for April has started, 1 no longer
    // equals loadCounter_ and its marks are discarded.
    const int load = ++loadCounter_;
    const QDate month = displayMonth_;
    auto reading = scope_.notebookData().monthMarks(month.year(), month.month());
    NotebookData::MonthMarks marks = co_await std::move(reading);
    if (!self) co_return;
    // Only the latest load, for the month still shown, is applied.
    if (load != loadCounter_ || month != displayMonth_) co_return;
    // These marks are not applied or counted; the new load gets a new number and reads again.
    if (marks.notebookSwitched) {
        startLoad();  // the store switched notebooks meanwhile
        co_return;
    }
    contentDays_ = std::move(marks.contentDays);
    holidays_ = std::move(marks.holidays);
    // Counts applied loads only. The signal comes after the redraw, so its receivers see the new
    // looks.
    ++loadsFinished_;
    rebuildCells();
    Q_EMIT monthLoaded();
}

// Keeps the existing cells and gives them new looks, adding or removing only at the end of the
// list when the month needs 28, 35 or 42.
void JournalDatePickerSheet::rebuildCells() {
    const QList<MonthGridCell> layout = monthGridCells(displayMonth_.year(), displayMonth_.month());
    const bool showHolidays = scope_.settings().state().showJapaneseHolidays;
    // Only a cell that holds the focus now gets it back (focusWidget() would also name the
    // last one of a sheet that has closed meanwhile).
    QWidget* focused = QApplication::focusWidget();
    // The key is noted before the looks change, because a cell is reused by position and may stand
    // for another day afterwards.
    const QString focusedKey = cells_.contains(focused) ? static_cast<DateCell*>(focused)->look().cell.dayKey()
                                                        : QString();
    while (cells_.size() > layout.size()) delete cells_.takeLast();
    while (cells_.size() < layout.size()) {
        auto* c = new DateCell(this);
        const int i = int(cells_.size());
        // Fills the grid row by row: index 9 goes to row 1, column 2.
        grid_->addWidget(c, i / 7, i % 7);
        // The key is read at the click, not captured here, since the same cell shows different
        // days over time.
        connect(c, &QAbstractButton::clicked, this, [this, c] { Q_EMIT chosen(c->look().cell.dayKey()); });
        cells_.append(c);
    }
    const AppStrings t = AppStrings::of();
    for (int i = 0; i < layout.size(); ++i) {
        const MonthGridCell& g = layout.at(i);
        DateCell::Look look{.cell = g};
        const QDate date(g.year, g.month, g.day);
        look.isSelected = date == selected_;
        look.isToday = date == today_date_;
        const QString key = g.dayKey();
        if (g.inMonth && showHolidays && holidays_.contains(key)) {
            look.holidayName = holidayNameIn(holidays_.value(key), !t.isJapanese);
        }
        look.hasContent = g.inMonth && contentDays_.contains(key);
        cells_[i]->setLook(look);
        // Gives assistive tools the whole date, with the holiday and today's mark as words.
        QString name = t.formatDate(date);
        if (look.holidayName) name += QStringLiteral(", ") + *look.holidayName;
        if (look.isToday) name += QStringLiteral(" (") + t.today() + u')';
        cells_[i]->setAccessibleName(name);
    }
    title_->setText(t.formatYearMonth(displayMonth_.year(), displayMonth_.month()));
    // If the day is not in the new grid, the focus is not moved here; focusDay() sets it on its
    // target next.
    if (!focusedKey.isEmpty()) {
        if (DateCell* again = cell(focusedKey)) again->setFocus();
    }
}

// Switches the month even when the date is already visible as a faded day, so the focus lands on a
// day of the shown month: from 31 March, Right shows April and focuses the 1st.
void JournalDatePickerSheet::focusDay(const QDate& date) {
    if (date.year() != displayMonth_.year() || date.month() != displayMonth_.month()) {
        displayMonth_ = QDate(date.year(), date.month(), 1);
        rebuildCells();
        startLoad();
    }
    if (DateCell* c = cell(keyOf(date))) c->setFocus(Qt::OtherFocusReason);
}

void JournalDatePickerSheet::keyPressEvent(QKeyEvent* event) {
    // Null when a button of the header has the focus; the move then starts from the selected day.
    auto* focused = qobject_cast<DateCell*>(focusWidget());
    int step = 0;
    int months = 0;
    switch (event->key()) {
    case Qt::Key_Left: step = -1; break;
    case Qt::Key_Right: step = 1; break;
    case Qt::Key_Up: step = -7; break;
    case Qt::Key_Down: step = 7; break;
    case Qt::Key_PageUp: months = -1; break;
    case Qt::Key_PageDown: months = 1; break;
    default: break;
    }
    if (step != 0 || months != 0) {
        const MonthGridCell from = focused ? focused->look().cell : MonthGridCell{selected_.year(), selected_.month(), selected_.day()};
        // A month away keeps the day of the month, held to the other month's last day
        // (31 January → 28 or 29 February).
        const QDate date(from.year, from.month, from.day);
        // Days run across month ends: Up from 1 March 2024 gives 23 February.
        focusDay(months != 0 ? date.addMonths(months) : date.addDays(step));
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void JournalDatePickerSheet::retranslate() {
    const AppStrings t = AppStrings::of();
    using app_shortcuts::keysText;
    previous_->setLabel(t.withKeys(t.previousMonth(), keysText({QKeySequence(Qt::Key_PageUp)})));
    next_->setLabel(t.withKeys(t.nextMonth(), keysText({QKeySequence(Qt::Key_PageDown)})));
    close_->setLabel(t.withKeys(t.close(), keysText({QKeySequence(Qt::Key_Escape)})));
    today_->setText(t.today());
    for (int i = 0; i < weekdays_.size(); ++i) weekdays_[i]->setText(t.weekdayShort(i));
    // The title and the cells' accessible names hold translated text too, and only rebuildCells()
    // sets them.
    rebuildCells();
}

void JournalDatePickerSheet::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange) retranslate();
    QWidget::changeEvent(event);
}
