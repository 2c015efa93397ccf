/*
 * Swaps the day screen between its day widgets and a week view, following the stored weekView
 * setting. The toggle and the shortcuts go through setWeek, which writes the setting; a watcher on
 * it then runs apply, which changes what is visible. When the setting already has the wanted
 * value, setWeek calls apply itself. The week view is built at the first switch to it, so view_
 * may be null until then. Cards picked in the week open a single dialog whose signals become calls
 * on the week controller or the repeat flow.
 */
#include "screens/week_mode.h"

#include "kit/app_shortcuts.h"
#include "kit/bottom_sheet.h"
#include "kit/message_bar.h"
#include "kit/run_detached.h"
#include "l10n/app_strings.h"
#include "providers/day_notifier.h"
#include "providers/provider_scope.h"
#include "providers/repeat_cards.h"
#include "providers/selection_watcher.h"
#include "providers/settings_notifier.h"
#include "providers/week_notifier.h"
#include "screens/day_screen.h"
#include "timeline/repeat_flow.h"
#include "timeline/timeline_entry_dialog.h"
#include "week/week_day_header.h"
#include "week/week_view.h"

#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

WeekMode::WeekMode(DayScreen& screen, ProviderScope& scope, QVBoxLayout* page, QList<QWidget*> dayParts)
    : QObject(&screen), screen_(screen), scope_(scope), dayParts_(std::move(dayParts)) {
    page_ = page;

    toggle_ = new QPushButton(&screen_);
    toggle_->setObjectName(QStringLiteral("weekToggle"));
    toggle_->setProperty("variant", QStringLiteral("text"));
    toggle_->setCheckable(true);
    toggle_->setCursor(Qt::PointingHandCursor);
    // A checkable button flips itself before clicked is emitted, so `on` is already the wanted
    // state. setChecked in apply does not emit clicked, so the two do not call each other in a
    // loop.
    connect(toggle_, &QPushButton::clicked, this, [this](bool on) { setWeek(on); });

    auto shortcut = [this](QKeySequence keys, bool week) {
        auto* s = new QShortcut(keys, &screen_);
        s->setContext(Qt::WindowShortcut);
        // The keys do nothing while a bottom sheet is open on the screen, so the view is not
        // swapped beneath it.
        connect(s, &QShortcut::activated, this, [this, week] {
            if (!BottomSheet::openSheet(&screen_)) setWeek(week);
        });
    };
    shortcut(QKeySequence(app_shortcuts::kDayView), false);
    shortcut(QKeySequence(app_shortcuts::kWeekView), true);

    watchSelection(&scope_.settings(), this, [](const SettingsState& s) { return s.weekView; },
                   [this](bool week) { apply(week); });
    // A day shown from elsewhere (Today, the month sheet) brings its week along.
    watchSelection(&scope_.day(), this, [](const DayPageState& s) { return s.currentDay.date; },
                   [this](const QString& dayKey) {
                       if (!isWeek()) return;
                       const WeekState& week = scope_.week().state();
                       const bool inWeek = std::any_of(week.days.begin(), week.days.end(),
                                                       [&](const DayPage& p) { return p.date == dayKey; });
                       if (!inWeek) runDetached(scope_.week().showWeekOf(dayKey), "showWeekOf");
                   });
    retranslate();
    // Brings the toggle and the visible view in line with the stored setting at construction.
    apply(scope_.settings().state().weekView);
}

TimelineEntryDialog* WeekMode::openDialog() const { return dialog_; }

// isVisibleTo tells whether the view would show if the screen were shown, so the answer also holds
// while the screen itself is still hidden, as during construction. isVisible would be false then.
bool WeekMode::isWeek() const { return view_ && view_->isVisibleTo(&screen_); }

void WeekMode::makeView() {
    // Made when the week is first shown, with the week's controller: a start in the day view
    // builds neither.
    if (view_) return;
    view_ = new WeekView(scope_, &screen_);
    // The explicit hide keeps the layout from showing the view when it is added; apply decides
    // when it appears.
    view_->hide();
    page_->addWidget(view_, 1);
    connect(view_, &WeekView::dayOpenRequested, this, &WeekMode::openDay);
    connect(view_, &WeekView::cardOpenRequested, this, &WeekMode::openCard);
    // The week controller's errors are told like the day page's.
    watchSelection(&scope_.week(), this, [](const WeekState& s) { return s.errorMessage; },
                   [this](const std::optional<QString>& error) {
                       if (error && isWeek()) MessageBar::showMessage(&screen_, AppStrings::of().weekFailed(*error), {});
                   });
}

void WeekMode::setWeek(bool on) {
    // Writing an equal value would give the settings watcher no change to report, so the widgets
    // are brought in line directly.
    if (on == scope_.settings().state().weekView) {
        apply(on);
        return;
    }
    runDetached(scope_.settings().setWeekView(on), "setWeekView");
}

void WeekMode::apply(bool week) {
    // Set before retranslate, which picks the button's text from the checked state.
    toggle_->setChecked(week);
    retranslate();
    // Stops here when the right view is already up, so the week is not read again and the keyboard
    // focus stays where it is.
    if (week == isWeek()) return;
    if (week) {
        // Must come before the visibility and focus steps below, which use view_ without a null
        // check when week is true.
        makeView();
        runDetached(scope_.week().showWeekOf(scope_.day().state().currentDay.date), "showWeekOf");
    }
    for (QWidget* part : dayParts_) part->setVisible(!week);
    if (view_) view_->setVisible(week);
    // The keyboard goes along to the view now shown.
    if (week) view_->headers().first()->setFocus(Qt::OtherFocusReason);
    else screen_.setFocus(Qt::OtherFocusReason);
}

void WeekMode::moveWeeks(int weeks) { runDetached(scope_.week().moveWeeks(weeks), "moveWeeks"); }

void WeekMode::showWeekOf(const QString& dayKey) { runDetached(scope_.week().showWeekOf(dayKey), "showWeekOf"); }

// Starts the change of day first and then leaves the week; the switch does not look at how the
// change turns out.
void WeekMode::openDay(const QString& dayKey) {
    runDetached(scope_.day().changeDay(dayKey), "changeDay");
    setWeek(false);
}

// Looks the card up in the loaded week by day key and id, and opens it for editing. It gives up
// silently when a dialog is already open, when the day or the card is no longer in the week, or
// when the key does not parse as a date.
void WeekMode::openCard(const QString& dayKey, const QString& id) {
    if (dialog_) return;
    const WeekState& week = scope_.week().state();
    const auto page = std::find_if(week.days.begin(), week.days.end(), [&](const DayPage& p) { return p.date == dayKey; });
    if (page == week.days.end()) return;
    const auto card = std::find_if(page->timelineEntries.begin(), page->timelineEntries.end(),
                                   [&](const TimelineEntry& e) { return e.id == id; });
    if (card == page->timelineEntries.end()) return;
    DateTime pageDate;
    try {
        pageDate = dayKeyToDate(dayKey);
    } catch (const std::exception&) {
        return;
    }
    const bool deleteHidden = scope_.settings().state().activeProfile().isDeleteProtected;
    auto* dialog =
        new TimelineEntryDialog(scope_.settings(), TimelineEntryForm::forEdit(pageDate, *card), deleteHidden, &screen_);
    // dialog_ is a QPointer, so it turns null by itself once the closed dialog is deleted, and the
    // next card can open.
    dialog_ = dialog;
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    WeekNotifier& weekNotifier = scope_.week();
    // dayKey is captured by copy because the slot runs after openCard has returned and its
    // reference parameter is gone.
    connect(dialog, &TimelineEntryDialog::saved, this, [&weekNotifier, dayKey](const TimelineEntry& entry, bool) {
        runDetached(weekNotifier.updateEntry(dayKey, entry), "updateEntry");
    });
    connect(dialog, &TimelineEntryDialog::deleted, this, [&weekNotifier, dayKey](const QString& cardId) {
        runDetached(weekNotifier.deleteEntry(dayKey, cardId), "deleteEntry");
    });
    // Repeats and series' changes write other days: the week is read again after them.
    RepeatCards& repeats = scope_.repeatCards();
    dialog->setRepeatActions(true, repeats.isRepeated(id), false);
    // The repeat flow holds on to this callback and may run it later; through the QPointer it does
    // nothing once the controller has been destroyed.
    const QPointer<WeekNotifier> shownWeek(&weekNotifier);
    const auto reload = [shownWeek] {
        if (shownWeek) runDetached(shownWeek->reload(), "reloadWeek");
    };
    connect(dialog, &TimelineEntryDialog::repeatRequested, this, [this, &repeats, dayKey, reload](const TimelineEntry& e) {
        repeat_flow::openRepeat(&screen_, repeats, dayKey, e, reload);
    });
    // Hands over two callbacks: reload reads the whole week again, while the last one writes just
    // this day's card through the week controller.
    connect(dialog, &TimelineEntryDialog::savedFollowing, this, [this, &repeats, shownWeek, dayKey, reload](const TimelineEntry& e) {
        repeat_flow::askFollowing(&screen_, repeats, e.id, e, reload, [shownWeek, dayKey](const TimelineEntry& alone) {
            if (shownWeek) runDetached(shownWeek->updateEntry(dayKey, alone), "updateEntry");
        });
    });
    // Deleting has no edited entry to pass on, hence nullopt, and the callback for a single card
    // stays empty.
    connect(dialog, &TimelineEntryDialog::deleteFollowingRequested, this, [this, &repeats, reload](const QString& cardId) {
        repeat_flow::askFollowing(&screen_, repeats, cardId, std::nullopt, reload, {});
    });
    // open() returns at once, so everything the dialog needs is connected before this point and
    // the results arrive through the signals.
    dialog->open();
}

void WeekMode::retranslate() {
    const AppStrings s = AppStrings::of();
    // The button names the view it goes to.
    toggle_->setText(toggle_->isChecked() ? s.dayViewToggle() : s.weekViewToggle());
    toggle_->setAccessibleName(s.weekViewToggleName());
    toggle_->setToolTip(s.weekViewToggleName());
}
