#include "screens/day_screen.h"

#include "day/date_bar.h"
#include "day/journal_date_picker_sheet.h"
#include "day/notebook_chip.h"
#include "day/notebook_switcher.h"
#include "day/notes_view.h"
#include "day/page_history_sheet.h"
#include "day/sync_indicator.h"
#include "day/todo_list_view.h"
#include "kit/app_icon.h"
#include "kit/app_shortcuts.h"
#include "kit/bottom_sheet.h"
#include "kit/icon_button.h"
#include "kit/limited_text_edit.h"
#include "kit/message_bar.h"
#include "kit/run_detached.h"
#include "kit/shortcut_sheet.h"
#include "l10n/app_color_scheme.h"
#include "l10n/app_strings.h"
#include "l10n/appearance.h"
#include "l10n/history_strings.h"
#include "providers/day_notifier.h"
#include "providers/day_undo.h"
#include "providers/notebook_data.h"
#include "providers/provider_scope.h"
#include "providers/selection_watcher.h"
#include "providers/settings_notifier.h"
#include "screens/day_body_position.h"
#include "screens/week_mode.h"
#include "timeline/timeline_canvas.h"
#include "timeline/timeline_view.h"

#include <QDebug>
#include <QEvent>
#include <QKeyEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QResizeEvent>
#include <QPushButton>
#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QVBoxLayout>

namespace {

// A divider between two sections: 32 high, the line indented 16 at both ends.
QWidget* sectionDivider(QWidget* parent) {
    auto* box = new QWidget(parent);
    box->setFixedHeight(32);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(16, 0, 16, 0);
    auto* line = new QFrame(box);
    line->setProperty("role", QStringLiteral("divider"));
    line->setFrameShape(QFrame::NoFrame);
    line->setFixedHeight(1);
    row->addWidget(line);
    box->setObjectName(QStringLiteral("sectionDivider"));
    return box;
}

// A notice of the day controller, in the user's language.
QString noticeText(const DayNotice& notice) {
    switch (notice.kind) {
    case DayNotice::Kind::queuedChangesUnreadable:
        return AppStrings::of().queuedChangesUnreadable(notice.days.join(QStringLiteral(", ")), notice.reason);
    }
    return {};
}

}  // namespace

DayScreen::DayScreen(ProviderScope& scope, QWidget* parent, int openingWidth)
    : QWidget(parent), scope_(scope), day_(scope.day()), undo_(scope.dayUndo()), openingWidth_(openingWidth) {
    setObjectName(QStringLiteral("dayScreen"));
    // The page itself holds the focus at start, so that no control looks selected.
    setFocusPolicy(Qt::ClickFocus);
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);

    header_ = new QWidget(this);
    header_->setObjectName(QStringLiteral("dayHeader"));
    header_->setProperty("role", QStringLiteral("appBar"));
    header_->setAttribute(Qt::WA_StyledBackground);
    header_->setFixedHeight(kTitleRowHeight);
    auto* titleRow = new QGridLayout(header_);
    titleRow->setContentsMargins(8, 0, 4, 0);
    chip_ = new NotebookChip(header_);
    titleRow->addWidget(chip_, 0, 0, Qt::AlignCenter);
    actionsRow_ = new QHBoxLayout;
    actionsRow_->setSpacing(0);
    titleRow->addLayout(actionsRow_, 0, 0, Qt::AlignRight | Qt::AlignVCenter);
    page->addWidget(header_);

    dateBar_ = new DateBar(this);
    page->addWidget(dateBar_);

    // The day's part under the date bar: the hint of an empty page over the one or two columns.
    bodyRow_ = new QWidget(this);
    bodyRow_->setObjectName(QStringLiteral("dayBodyRow"));
    auto* bodyPart = new QVBoxLayout(bodyRow_);
    bodyPart->setContentsMargins(0, 0, 0, 0);
    bodyPart->setSpacing(0);
    emptyHint_ = new QLabel(bodyRow_);
    emptyHint_->setObjectName(QStringLiteral("emptyDayHint"));
    emptyHint_->setProperty("role", QStringLiteral("hint"));
    emptyHint_->setAlignment(Qt::AlignCenter);
    emptyHint_->setContentsMargins(16, 6, 16, 0);
    // One line that never widens the window: cut short where the window is narrower.
    emptyHint_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    emptyHint_->hide();
    bodyPart->addWidget(emptyHint_);
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    bodyPart->addLayout(row, 1);
    const auto makeArea = [this](const QString& name) {
        auto* area = new QScrollArea(bodyRow_);
        area->setObjectName(name);
        area->setFocusPolicy(Qt::NoFocus);  // no stop of its own: it follows the focus through the page
        area->setWidgetResizable(true);
        area->setFrameShape(QFrame::NoFrame);
        area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        return area;
    };
    body_ = makeArea(QStringLiteral("dayBody"));
    side_ = makeArea(QStringLiteral("daySideBody"));
    side_->hide();
    row->addWidget(body_, 3);
    row->addWidget(side_, 2);
    page->addWidget(bodyRow_, 1);
    position_ = std::make_unique<DayBodyPosition>(body_, day_);
    // The body's first size may come while the window is still hidden (its first frame is
    // drawn before it appears): the page opens at its place from then on.
    body_->viewport()->installEventFilter(this);
    connect(qApp, &QApplication::focusChanged, this, &DayScreen::noteFocusedField);
    connect(body_->verticalScrollBar(), &QScrollBar::valueChanged, this, &DayScreen::noteFocusedField);
    connect(side_->verticalScrollBar(), &QScrollBar::valueChanged, this, &DayScreen::noteFocusedField);

    buildHeader();
    buildShortcuts();
    buildPageMenu();
    week_ = new WeekMode(*this, scope_, page, {dateBar_, bodyRow_});
    setHeaderAction(HeaderAction::weekToggle, week_->toggle());
    connect(dateBar_, &DateBar::previousDay, this, &DayScreen::showPreviousDay);
    connect(dateBar_, &DateBar::nextDay, this, &DayScreen::showNextDay);
    connect(dateBar_, &DateBar::pickDate, this, &DayScreen::pickDate);
    connect(chip_, &QAbstractButton::clicked, this, &DayScreen::showNotebookSwitcher);

    SettingsNotifier& settings = scope_.settings();
    watchSelection(&day_, this, [](const DayPageState& s) { return s.currentDay; },
                   [this](const DayPage&) {
                       updateHeader();
                       updateDateBar();
                       if (!rebuildSections()) position_->pageChanged();
                       updateEmptyHint();
                   });
    watchSelection(&day_, this, [](const DayPageState& s) {
        const DayPage& p = s.currentDay;
        return p.timelineEntries.isEmpty() && p.todos.isEmpty() && p.notes.trimmed().isEmpty();
    }, [this](bool) { updateEmptyHint(); });
    watchSelection(&day_, this, [](const DayPageState& s) { return s.isLoading; },
                   [this](bool) {
                       position_->pageChanged();
                       updateEmptyHint();
                   });
    watchSelection(&day_, this, [](const DayPageState& s) { return s.syncStatus; },
                   [this](SyncStatus) { updateHeader(); });
    // A page that could not be read from the store says so; sync errors have the indicator.
    watchSelection(&day_, this, [](const DayPageState& s) { return s.errorMessage; },
                   [this](const std::optional<QString>& error) {
                       if (error && day_.state().syncStatus != SyncStatus::error && !day_.state().isUnauthorized)
                           MessageBar::showMessage(this, AppStrings::of().pageReadFailed(*error), {.sticky = true});
                   });
    watchSelection(&day_, this, [](const DayPageState& s) { return s.notice; },
                   [this](const std::optional<DayNotice>& notice) {
                       if (notice && day_.state().syncStatus != SyncStatus::error && !day_.state().isUnauthorized)
                           MessageBar::showMessage(this, noticeText(*notice), {.sticky = true});
                   });
    // An edit that could not be written says why until it is on disk.
    watchSelection(&day_, this, [](const DayPageState& s) { return s.saveError; },
                   [this](const std::optional<QString>& why) { showSaveError(why); });
    watchSelection(&settings, this, [](const SettingsState& s) { return s.activeProfile(); },
                   [this](const NotebookProfile&) {
                       updateHeader();
                       rebuildSections();
                   });
    watchSelection(&settings, this, [](const SettingsState& s) { return s.showJapaneseHolidays; },
                   [this](bool) { updateDateBar(); });

    connect(&day_, &DayNotifier::bootstrapped, this, [this] {
        if (!firstPaintReported_ && column_) column_->update();
        updateEmptyHint();
    });

    updateHeader();
    updateDateBar();
    rebuildSections();
    updateEmptyHint();
    retranslate();
}

DayScreen::~DayScreen() {
    // The section views store what they hold as they go (notes flush on disposal), which
    // changes the page: the screen, half gone by then, no longer follows the notifiers.
    QObject::disconnect(&day_, nullptr, this, nullptr);
    QObject::disconnect(&undo_, nullptr, this, nullptr);
    QObject::disconnect(&scope_.settings(), nullptr, this, nullptr);
    // Nor the focus moves of the fields going away (a focused field clears its focus as it
    // is destroyed), nor the scrolling of the body.
    QObject::disconnect(qApp, nullptr, this, nullptr);
    QObject::disconnect(body_->verticalScrollBar(), nullptr, this, nullptr);
    QObject::disconnect(side_->verticalScrollBar(), nullptr, this, nullptr);
    body_->viewport()->removeEventFilter(this);
}

void DayScreen::buildHeader() {
    todayButton_ = new QPushButton(header_);
    todayButton_->setObjectName(QStringLiteral("todayButton"));
    todayButton_->setProperty("variant", QStringLiteral("text"));
    ActiveAppearance::follow(todayButton_, [this] {
        todayButton_->setIcon(appIcon(AppIcon::calendarToday, AppColorScheme::current().primary, 18));
    });
    // The date's colour (weekend, holiday) is the appearance's too.
    ActiveAppearance::watch(this, [this] { updateDateBar(); });
    todayButton_->setIconSize(QSize(18, 18));
    todayButton_->setCursor(Qt::PointingHandCursor);
    connect(todayButton_, &QPushButton::clicked, this, &DayScreen::showToday);
    setHeaderAction(HeaderAction::today, todayButton_);

    refreshButton_ = new IconButton(AppIcon::sync, QString(), header_);
    refreshButton_->setObjectName(QStringLiteral("refreshButton"));
    connect(refreshButton_, &QAbstractButton::clicked, this, [this] { runDetached(day_.syncNow(), "syncNow"); });
    setHeaderAction(HeaderAction::refresh, refreshButton_);

    historyButton_ = new IconButton(AppIcon::sync, QString(), header_);
    historyButton_->setObjectName(QStringLiteral("historyButton"));
    historyButton_->setIconPainter(&paintHistoryIcon);
    connect(historyButton_, &QAbstractButton::clicked, this, [this] {
        if (!sheetOpen()) showHistory();
    });
    setHeaderAction(HeaderAction::history, historyButton_);

    syncIndicator_ = new SyncIndicator(day_, scope_.settings(), header_);
    setHeaderAction(HeaderAction::syncIndicator, syncIndicator_);

    actionsRow_->addSpacing(4);
}

void DayScreen::setHeaderAction(HeaderAction slot, QWidget* widget) {
    const int index = int(slot);
    if (QWidget* old = actions_[index]) {
        actionsRow_->removeWidget(old);
        if (old != widget) old->deleteLater();
    }
    actions_[index] = widget;
    if (!widget) return;
    int position = 0;
    for (int i = 0; i < index; ++i) {
        if (actions_[i]) ++position;
    }
    widget->setParent(header_);
    actionsRow_->insertWidget(position, widget, 0, Qt::AlignVCenter);
    // The header's children, and so what assistive technology reads, follow the row too.
    for (int i = index + 1; i < kHeaderActionCount; ++i) {
        if (actions_[i]) {
            widget->stackUnder(actions_[i]);
            break;
        }
    }
    // Tab follows the row from left to right.
    QWidget* previous = chip_;
    for (const auto& action : actions_) {
        if (!action) continue;
        setTabOrder(previous, action);
        previous = action;
    }
    setTabOrder(previous, dateBar_->previousButton());
}

QWidget* DayScreen::headerAction(HeaderAction slot) const { return actions_[int(slot)]; }

void DayScreen::buildShortcuts() {
    auto add = [this](QKeySequence keys, void (DayScreen::*action)()) {
        auto* shortcut = new QShortcut(keys, this);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, [this, action] {
            if (!sheetOpen()) (this->*action)();
        });
    };
    using namespace app_shortcuts;
    add(QKeySequence(kPreviousDay), &DayScreen::showPreviousDay);
    add(QKeySequence(kPreviousDayAlt), &DayScreen::showPreviousDay);
    add(QKeySequence(kNextDay), &DayScreen::showNextDay);
    add(QKeySequence(kNextDayAlt), &DayScreen::showNextDay);
    add(QKeySequence(kToday), &DayScreen::showToday);
    add(QKeySequence(kChooseDate), &DayScreen::pickDate);
    add(QKeySequence(kShortcuts), &DayScreen::showShortcuts);
    add(QKeySequence(kShortcutsAlt), &DayScreen::showShortcuts);
    add(QKeySequence(kHistory), &DayScreen::showHistory);
    add(QKeySequence(kUndo), &DayScreen::undo);
    add(QKeySequence(kRedo), &DayScreen::redo);
    add(QKeySequence(kRedoAlt), &DayScreen::redo);
}

void DayScreen::showShortcuts() { ShortcutSheet::open(this); }

bool DayScreen::sheetOpen() const { return BottomSheet::openSheet(this) != nullptr; }

void DayScreen::commitCompositions() {
    // Text being composed in the notes belongs to the page being left.
    for (NotesView* notes : findChildren<NotesView*>()) notes->commitComposition();
}

void DayScreen::moveDays(int days) {
    commitCompositions();
    if (week_ && week_->isWeek()) {
        week_->moveWeeks(days > 0 ? 1 : -1);
        return;
    }
    // Calendar days, not 24 hours: a day of a clock change is 23, 25 or 24.5 hours long.
    runDetached(day_.changeDay(addDaysToKey(day_.state().currentDay.date, days)), "changeDay");
}

void DayScreen::showPreviousDay() { moveDays(-1); }
void DayScreen::showNextDay() { moveDays(1); }
void DayScreen::showToday() {
    commitCompositions();
    if (week_ && week_->isWeek()) week_->showWeekOf(dateToKey(DateTime::nowLocal()));
    runDetached(day_.changeDate(DateTime::nowLocal()), "changeDate");
}

void DayScreen::pickDate() {
    commitCompositions();
    const QDate shown = calendarDateOfKey(day_.state().currentDay.date);
    BottomSheet* sheet = JournalDatePickerSheet::open(this, scope_, shown, shown);
    connect(sheet, &BottomSheet::finished, this, [this, sheet] {
        const std::optional<QVariant> chosen = sheet->result();
        if (chosen) runDetached(day_.changeDay(chosen->toString()), "changeDay");
    });
}

void DayScreen::showNotebookSwitcher() {
    auto* sheet = new BottomSheet(this);
    sheet->setObjectName(QStringLiteral("notebookSwitcherSheet"));
    auto* list = new NotebookSwitcher(scope_.settings());
    sheet->setContent(list);
    connect(list, &NotebookSwitcher::chosen, sheet, [this, sheet](const QString& id) {
        commitCompositions();
        runDetached(day_.switchNotebook(id), "switchNotebook");
        sheet->done(id);
    });
    connect(list, &NotebookSwitcher::manageRequested, sheet, [this, sheet] {
        sheet->dismiss();
        if (openSettings_) openSettings_();
    });
    list->setManageAvailable(bool(openSettings_));
    sheet->open();
}

void DayScreen::showHistory() {
    commitCompositions();
    BottomSheet* sheet = PageHistoryView::open(this, scope_.notebookData(), day_.state().currentDay);
    auto* history = static_cast<PageHistoryView*>(sheet->content());
    connect(history, &PageHistoryView::restoreRequested, sheet, [this, sheet](const PageVersion& version) {
        runDetached(restoreVersion(version.dayKey, version.id), "restoreVersion");
        sheet->done(version.id);
    });
}

// The one place where a version comes back as the page. The day controller has no call that
// writes a whole page as an edit, so the store brings it back (cached and queued, the page it
// replaces kept as a version) and the controller is made to show the day again and upload.
QCoro::Task<void> DayScreen::restoreVersion(QString dayKey, qint64 versionId) {
    QPointer<DayScreen> self(this);
    DayNotifier* day = &day_;
    // Notes still waiting for their write would land over the restored page.
    auto flushing = day->flushPendingNotes();
    co_await flushing;
    if (!self) co_return;
    auto restoring = scope_.notebookData().restoreVersion(dayKey, versionId);
    const std::optional<DayPage> restored = co_await restoring;
    if (!self || !restored) co_return;
    // Shown while that day is, and sent with the next sync like any edit.
    day->showWrittenPage(*restored);
}

void DayScreen::setOpenSettings(std::function<void()> open) {
    openSettings_ = std::move(open);
    syncIndicator_->setOpenSettings(openSettings_);
}

void DayScreen::showSaveError(const std::optional<QString>& why) {
    updateHeader();
    if (!why) {
        if (saveErrorBar_) saveErrorBar_->dismiss();
        return;
    }
    const AppStrings t = AppStrings::of();
    saveErrorBar_ = MessageBar::showMessage(
        this, t.pageSaveFailed(*why),
        {.sticky = true, .actionLabel = t.retrySaving(), .action = [this] {
             runDetached(day_.retrySaving(), "retrySaving");
         }});
}

void DayScreen::updateHeader() {
    const NotebookProfile notebook = scope_.settings().state().activeProfile();
    chip_->setNotebook(notebook);
    const bool isToday = day_.state().currentDay.date == dateToKey(DateTime::nowLocal());
    todayButton_->setVisible(!isToday);
    refreshButton_->setVisible(!notebook.isLocal);
    // A local notebook shows the light only while an edit could not be saved.
    syncIndicator_->setVisible(!notebook.isLocal || day_.state().saveError.has_value());
    refreshButton_->setBusy(day_.state().syncStatus == SyncStatus::syncing);
}

void DayScreen::updateDateBar() {
    const DayPage& page = day_.state().currentDay;
    const bool showHolidays = scope_.settings().state().showJapaneseHolidays;
    const QDate date = calendarDateOfKey(page.date);
    DateBar::Day shown{.date = date, .isToday = page.date == dateToKey(DateTime::nowLocal())};
    if (showHolidays && page.holidayName) shown.holiday = page.holidayName;
    shown.accent = dateAccentColor(date, page.holidayName, showHolidays, JournalColors::current());
    dateBar_->setDay(shown);
}

QString DayScreen::sectionKey(const QString& notebookId, const QString& dayKey, DaySectionType type) {
    return notebookId + u'_' + dayKey + u'_' + DaySectionTypes::name(type);
}

QWidget* DayScreen::makeSectionView(DaySectionType type, const QString& key, QWidget* parent) {
    QWidget* view = nullptr;
    switch (type) {
    case DaySectionType::timeline:
        view = new TimelineView(scope_, parent);
        break;
    case DaySectionType::notes:
        view = new NotesView(day_, parent);
        break;
    case DaySectionType::todo: {
        auto* todos = new TodoListView(scope_, parent);
        // Empty, the add field has nothing of its own to undo: the page's undo keys reach the page.
        todos->addField()->installEventFilter(this);
        view = todos;
        break;
    }
    }
    view->setObjectName(key);
    view->setProperty("sectionKey", key);
    return view;
}

bool DayScreen::wantsWide(const QList<DaySectionType>& order) const {
    return (sized_ ? width() : openingWidth_) >= kWideLayoutWidth && order.size() > 1 && order.contains(DaySectionType::timeline);
}

bool DayScreen::rebuildSections() {
    const NotebookProfile notebook = scope_.settings().state().activeProfile();
    const QString dayKey = day_.state().currentDay.date;
    QList<DaySectionType> order = notebook.activeSections;
    if (order.isEmpty()) order = {DaySectionType::timeline, DaySectionType::notes, DaySectionType::todo};
    const bool wide = wantsWide(order);
    QStringList keys;
    for (DaySectionType type : order) keys << sectionKey(notebook.id, dayKey, type);
    const QString all = keys.join(u'|') + (wide ? QStringLiteral("|wide") : QString());
    if (all == sectionsKey_ && column_) return false;
    sectionsKey_ = all;
    // The keyboard stays in the section it was in, on the new page.
    const std::optional<DaySectionType> focused = focusedSection();
    const bool sameNotebook = column_ && notebook.id == shownNotebookId_ && wide == wide_;
    shownNotebookId_ = notebook.id;
    const int previousValue = body_->verticalScrollBar()->value();
    commitCompositions();

    // New keys, new views: the old column goes with every view in it. The new column is made
    // in its place inside the scroll area, and every view inside the column, so that the style
    // of each widget is worked out once and not again for every move to a new parent.
    const auto makeColumn = [](QScrollArea* area, const QString& name) {
        auto* column = new QWidget(area->viewport());
        column->setObjectName(name);
        auto* layout = new QVBoxLayout(column);
        layout->setContentsMargins(0, 8, 0, 0);
        layout->setSpacing(0);
        return column;
    };
    QWidget* column = makeColumn(body_, QStringLiteral("sectionColumn"));
    QWidget* sideColumn = wide ? makeColumn(side_, QStringLiteral("sideSectionColumn")) : nullptr;
    sections_.clear();
    sectionTypes_ = order;
    for (int i = 0; i < order.size(); ++i) {
        // Wide, the timeline alone on the left and the rest on the right in the same order.
        QWidget* holder = wide && order.at(i) != DaySectionType::timeline ? sideColumn : column;
        auto* layout = static_cast<QVBoxLayout*>(holder->layout());
        if (layout->count() > 0) layout->addWidget(sectionDivider(holder));
        QWidget* view = makeSectionView(order.at(i), keys.at(i), holder);
        layout->addWidget(view);
        sections_.append(view);
    }
    for (QWidget* holder : {column, sideColumn}) {
        if (!holder) continue;
        auto* layout = static_cast<QVBoxLayout*>(holder->layout());
        layout->addSpacing(24);
        layout->addStretch(1);
    }
    // The page holds a focus that was in the old column while that goes (a hidden column
    // would pass it on to the next control in the window: the header). The old column is
    // hidden, then deleted by the scroll area as it takes the new one.
    if (focused) setFocus(Qt::OtherFocusReason);
    if (QWidget* old = body_->widget()) old->hide();
    // The scroll area deletes the old column and then moves its bars, whose listeners ask for
    // the column: it must already be the new one.
    column_ = column;
    body_->setWidget(column);
    sideColumn_ = sideColumn;
    if (sideColumn) {
        if (QWidget* old = side_->widget()) old->hide();
        side_->setWidget(sideColumn);
        sideColumn->installEventFilter(this);
    } else if (side_->widget()) {
        delete side_->takeWidget();
    }
    wide_ = wide;
    side_->setVisible(wide);
    if (focused) focusSection(*focused);
    column->installEventFilter(this);
    position_->pageShown(qobject_cast<TimelineView*>(sections_.value(sectionTypes_.indexOf(DaySectionType::timeline))),
                         sameNotebook, previousValue);
    return true;
}

void DayScreen::updateEmptyHint() {
    const DayPage& p = day_.state().currentDay;
    const bool empty = p.timelineEntries.isEmpty() && p.todos.isEmpty() && p.notes.trimmed().isEmpty();
    emptyHint_->setVisible(empty && day_.isBootstrapped() && !day_.state().isLoading);
}

QScrollArea* DayScreen::scrollAreaOf(const QWidget* w) const {
    if (w && sideColumn_ && sideColumn_->isAncestorOf(w)) return side_;
    return body_;
}

void DayScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    sized_ = true;
    // Across the width where the page goes from one column to two, or back.
    QList<DaySectionType> order = scope_.settings().state().activeProfile().activeSections;
    if (order.isEmpty()) order = {DaySectionType::timeline, DaySectionType::notes, DaySectionType::todo};
    if (wantsWide(order) != wide_) rebuildSections();
}

std::optional<DaySectionType> DayScreen::focusedSection() const {
    // The window's focus widget, also while another window is active.
    QWidget* focus = window()->focusWidget();
    if (!focus) return std::nullopt;
    for (int i = 0; i < sections_.size(); ++i) {
        if (sections_.at(i)->isAncestorOf(focus)) return sectionTypes_.at(i);
    }
    return std::nullopt;
}

QWidget* DayScreen::focusTarget(QWidget* view) {
    if (auto* notes = qobject_cast<NotesView*>(view)) return notes->field();
    if (auto* todos = qobject_cast<TodoListView*>(view)) return todos->addField();
    if (auto* timeline = qobject_cast<TimelineView*>(view)) return timeline->canvas();
    return nullptr;
}

void DayScreen::focusSection(DaySectionType type) {
    // The section of that kind, else the first one that takes the focus.
    QList<QWidget*> candidates;
    if (const qsizetype at = sectionTypes_.indexOf(type); at >= 0) candidates << sections_.at(at);
    candidates << sections_;
    for (QWidget* view : candidates) {
        QWidget* target = focusTarget(view);
        if (!target || !target->isEnabled() || target->focusPolicy() == Qt::NoFocus) continue;
        if (auto* notes = qobject_cast<NotesView*>(view)) notes->field()->moveCursor(QTextCursor::End);
        target->setFocus(Qt::OtherFocusReason);
        return;
    }
}

void DayScreen::retranslate() {
    const AppStrings t = AppStrings::of();
    chip_->setActionLabel(t.switchNotebook());
    todayButton_->setText(t.today());
    // The keys are in the tooltip and, for screen readers, in the name as well.
    todayButton_->setToolTip(t.withKeys(t.today(), app_shortcuts::keysText({app_shortcuts::kToday})));
    todayButton_->setAccessibleName(todayButton_->toolTip());
    refreshButton_->setLabel(t.refreshLatest());
    emptyHint_->setText(t.emptyDayHint());
    historyButton_->setLabel(HistoryStrings::of().historyAction());
    pageMenuButton_->setLabel(t.pageMenu());
    updatePageMenu();
    dateBar_->retranslate();
    if (week_) week_->retranslate();
}

bool DayScreen::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::ShortcutOverride && passesUndoKeys(watched, static_cast<QKeyEvent*>(event))) {
        event->ignore();
        return true;
    }
    // One line in the debug log when the started day page is first drawn (start-up figures
    // are measured against it).
    if (event->type() == QEvent::Paint && watched == column_ && !firstPaintReported_ && day_.isBootstrapped()) {
        firstPaintReported_ = true;
        qDebug().noquote() << "Day page first painted:" << day_.state().currentDay.date;
    }
    // The page grew or shrank (a to-do added, a card moved): once the layout has settled, a
    // field being typed in that was on screen stays wholly on screen.
    if (event->type() == QEvent::Resize && watched == body_->viewport()) position_->sized();
    if (event->type() == QEvent::Resize && (watched == column_ || (sideColumn_ && watched == sideColumn_))) {
        QMetaObject::invokeMethod(this, &DayScreen::keepFocusedFieldVisible, Qt::QueuedConnection);
    }
    return QWidget::eventFilter(watched, event);
}

QWidget* DayScreen::focusedField() const {
    QWidget* focused = QApplication::focusWidget();
    if (!focused) return nullptr;
    const bool inColumn = column_ && column_->isAncestorOf(focused);
    if (!inColumn && !(sideColumn_ && sideColumn_->isAncestorOf(focused))) return nullptr;
    const QWidget* viewport = scrollAreaOf(focused)->viewport();
    // The tall timeline is no field to keep in view.
    if (focused->height() > viewport->height()) return nullptr;
    return focused;
}

bool DayScreen::whollyInView(const QWidget* w) const {
    const QWidget* viewport = scrollAreaOf(w)->viewport();
    return viewport->rect().contains(QRect(w->mapTo(viewport, QPoint(0, 0)), w->size()));
}

void DayScreen::noteFocusedField() {
    QWidget* field = focusedField();
    focusedFieldWasInView_ = field && whollyInView(field);
}

void DayScreen::keepFocusedFieldVisible() {
    // Only a field that was wholly on screen before: the view never jumps to one the user
    // scrolled away from.
    QWidget* field = focusedField();
    if (field && focusedFieldWasInView_ && !whollyInView(field)) {
        // The whole field with a margin (ensureWidgetVisible would settle for its cursor).
        QScrollArea* area = scrollAreaOf(field);
        const QPoint at = field->mapTo(area->widget(), QPoint(0, 0));
        area->ensureVisible(at.x(), at.y() + field->height() / 2, 0, field->height() / 2 + 16);
    }
    noteFocusedField();
}

void DayScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!shownOnce_) {
        shownOnce_ = true;
        setFocus(Qt::OtherFocusReason);
    }
    position_->sized();
}

void DayScreen::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange) retranslate();
    QWidget::changeEvent(event);
}
