/*
 * Builds the week page once and afterwards only refills it: a bar with the week buttons and the
 * range, a row of day heads, and the scrolled grid. Week buttons and card moves start controller
 * operations as detached tasks, and the view redraws through the two watches on the days and the
 * holiday setting. refresh() is the one path from state to widgets; retranslate() ends in it
 * because the range text depends on the language too. retranslate() and refresh() need every
 * widget to exist, so the constructor calls them last.
 */
#include "week/week_view.h"

#include "kit/icon_button.h"
#include "kit/run_detached.h"
#include "l10n/app_fonts.h"
#include "l10n/app_strings.h"
#include "providers/day_notifier.h"
#include "providers/provider_scope.h"
#include "providers/selection_watcher.h"
#include "providers/settings_notifier.h"
#include "providers/week_notifier.h"
#include "week/week_day_header.h"
#include "week/week_grid.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

WeekView::WeekView(ProviderScope& scope, QWidget* parent) : QWidget(parent), scope_(scope) {
    setObjectName(QStringLiteral("weekView"));
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);

    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("weekBar"));
    auto* barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(8, 4, 8, 4);
    previous_ = new IconButton(AppIcon::chevronLeft, QString(), bar);
    previous_->setObjectName(QStringLiteral("previousWeekButton"));
    next_ = new IconButton(AppIcon::chevronRight, QString(), bar);
    next_->setObjectName(QStringLiteral("nextWeekButton"));
    range_ = new QLabel(bar);
    range_->setObjectName(QStringLiteral("weekRange"));
    range_->setAlignment(Qt::AlignCenter);
    range_->setFont(AppFonts::font(16, QFont::Bold));
    barRow->addWidget(previous_);
    barRow->addWidget(range_, 1);
    barRow->addWidget(next_);
    page->addWidget(bar);

    headerRow_ = new QWidget(this);
    auto* heads = new QHBoxLayout(headerRow_);
    // The left margin is the width of the grid's hour labels, so the first head begins where the
    // first day column does.
    heads->setContentsMargins(WeekGrid::kLabelWidth, 0, 0, 4);
    heads->setSpacing(0);
    for (int i = 0; i < WeekNotifier::kDays; ++i) {
        auto* head = new WeekDayHeader(headerRow_);
        head->setObjectName(QStringLiteral("weekDayHeader%1").arg(i));
        // The key is read at the click, not captured here, because refresh() gives the same head
        // another day when the week changes.
        connect(head, &QAbstractButton::clicked, this, [this, head] { Q_EMIT dayOpenRequested(head->dayKey()); });
        heads->addWidget(head, 1);
        headers_ << head;
    }
    page->addWidget(headerRow_);

    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("weekBody"));
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Tab goes from the day heads straight to the cards; a focused card is scrolled into view.
    scroll_->setFocusPolicy(Qt::NoFocus);
    // The signal reports focus moves in the whole application, hence the test that the new widget
    // lies in the grid. `now` is null when no widget takes the focus.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (now && grid_->isAncestorOf(now)) scroll_->ensureWidgetVisible(now, 0, 8);
    });
    // Made without a parent because setWidget() hands the grid to the scroll area, which then owns
    // it.
    grid_ = new WeekGrid;
    scroll_->setWidget(grid_);
    page->addWidget(scroll_, 1);
    // The heads stay above their columns whatever the scroll bar takes.
    connect(scroll_->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this, heads](int, int max) {
        // A maximum above 0 means the grid is taller than the view and the scroll bar takes width,
        // so the heads give up the same width on the right. At 0 the margin goes back to 0.
        heads->setContentsMargins(WeekGrid::kLabelWidth, 0, max > 0 ? scroll_->verticalScrollBar()->sizeHint().width() : 0, 4);
    });

    // The lambdas below refer to the controller itself, not to this local name, so they stay valid
    // after the constructor as long as the scope's controller lives.
    WeekNotifier& week = scope_.week();
    connect(previous_, &QAbstractButton::clicked, this, [&week] { runDetached(week.moveWeeks(-1), "moveWeeks"); });
    connect(next_, &QAbstractButton::clicked, this, [&week] { runDetached(week.moveWeeks(1), "moveWeeks"); });
    connect(grid_, &WeekGrid::cardOpenRequested, this, &WeekView::cardOpenRequested);
    connect(grid_, &WeekGrid::cardMoveRequested, this,
            [&week](const QString& from, const QString& id, const QString& to, int row) {
                runDetached(week.moveEntry(from, id, to, row), "moveEntry");
            });
    // Neither watch uses the value it is handed: refresh() reads both states again, so days and
    // holiday setting are always drawn together.
    watchSelection(&week, this, [](const WeekState& s) { return s.days; }, [this](const QList<DayPage>&) { refresh(); });
    watchSelection(&scope_.settings(), this, [](const SettingsState& s) { return s.showJapaneseHolidays; },
                   [this](bool) { refresh(); });

    // Tab goes from the week buttons through the day heads to the cards.
    setTabOrder(previous_, next_);
    setTabOrder(next_, headers_.first());
    for (int i = 1; i < headers_.size(); ++i) setTabOrder(headers_.at(i - 1), headers_.at(i));
    retranslate();
    refresh();
}

void WeekView::refresh() {
    const WeekState& state = scope_.week().state();
    const bool showHolidays = scope_.settings().state().showJapaneseHolidays;
    const QString today = dateToKey(DateTime::nowLocal());
    for (int i = 0; i < headers_.size(); ++i) {
        // With fewer days than heads, for instance an empty list, the remaining heads keep what
        // they last showed.
        if (i < state.days.size()) headers_.at(i)->setDay(state.days.at(i), showHolidays, state.days.at(i).date == today);
    }
    grid_->setDays(state.days);
    // first() and last() need a day in the list; without one the range keeps its earlier text.
    if (!state.days.isEmpty()) {
        range_->setText(AppStrings::of().weekRange(calendarDateOfKey(state.days.first().date),
                                                   calendarDateOfKey(state.days.last().date)));
    }
    range_->setAccessibleName(range_->text());
}

void WeekView::retranslate() {
    const AppStrings s = AppStrings::of();
    previous_->setLabel(s.previousWeek());
    next_->setLabel(s.nextWeek());
    grid_->setAccessibleName(s.weekHours());
    refresh();
}

void WeekView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The working day is in view at first, as on a paper planner: from 07:00.
    if (!scrolledOnce_) {
        scrolledOnce_ = true;
        // Row 14 of 30 minutes is 7 hours down the scale, 14 * 14 = 196 pixels. The flag limits
        // this to the first show, so a later one keeps the user's scroll position.
        scroll_->verticalScrollBar()->setValue(14 * WeekGrid::kRowHeight);
    }
}

void WeekView::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::LocaleChange) retranslate();
    QWidget::changeEvent(event);
}
