/*
 * Shows the to-dos of one day as a column of rows above a field that adds new ones. The rows only
 * send requests; this view turns them into calls on the DayNotifier, and the changed list comes
 * back through the watch into showItems(), which matches rows to items by id. So a handler does
 * not reorder or remove rows itself, and at most hides one early. rows_ finds a row by id, while
 * list_ holds the order on screen, which rows() reads back for dropping, stepping and focus.
 * Dialogs, sheets and moves answer later, so they carry ids and look the row up again.
 */
#include "day/todo_list_view.h"

#include "day/journal_date_picker_sheet.h"
#include "day/squircle_checkbox.h"
#include "day/strike_through_text.h"
#include "day/todo_edit_dialog.h"
#include "day/todo_row.h"
#include "kit/app_icon.h"
#include "kit/bottom_sheet.h"
#include "kit/confirm_dialog.h"
#include "kit/length_limit_validator.h"
#include "kit/message_bar.h"
#include "kit/pill.h"
#include "kit/run_detached.h"
#include "kit/scaled_font.h"
#include "kit/smart_counter.h"
#include "l10n/app_color_scheme.h"
#include "l10n/app_strings.h"
#include "l10n/appearance.h"
#include "models/day_key.h"
#include "providers/day_notifier.h"
#include "providers/provider_scope.h"
#include "providers/selection_watcher.h"
#include "providers/settings_notifier.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

// The widgets come first because showItems() at the end already needs list_, addField_ and
// moveUnfinished_. retranslate() follows it and fills in the texts of the heading, the button and
// the field.
TodoListView::TodoListView(ProviderScope& scope, QWidget* parent)
    : QWidget(parent), scope_(scope), day_(&scope.day()), settings_(scope.settings()) {
    DayNotifier& day = scope.day();
    SettingsNotifier& settings = scope.settings();
    setObjectName(QStringLiteral("todoListView"));
    const AppColorScheme s = AppColorScheme::current();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 4, 0, 4);
    column->setSpacing(4);

    auto* headingRow = new QHBoxLayout;
    headingRow->setContentsMargins(16, 0, 16, 0);
    headingRow->setSpacing(6);
    auto* icon = new QLabel(this);
    // The pixmap has its colour baked in, so it must be drawn anew when the appearance changes;
    // the add mark below is handled likewise.
    ActiveAppearance::follow(icon, [icon] {
        icon->setPixmap(appIcon(AppIcon::checklist, AppColorScheme::current().primary, 20).pixmap(20, 20));
    });
    headingRow->addWidget(icon);
    heading_ = new QLabel(this);
    setScaledFont(heading_, 14, QFont::Bold);
    headingRow->addWidget(heading_);
    headingRow->addStretch();
    moveUnfinished_ = new QPushButton(this);
    moveUnfinished_->setObjectName(QStringLiteral("moveUnfinishedButton"));
    moveUnfinished_->setFlat(true);
    moveUnfinished_->setIcon(appIcon(AppIcon::calendarToday, s.primary, 18));
    moveUnfinished_->hide();
    connect(moveUnfinished_, &QPushButton::clicked, this, &TodoListView::moveUnfinishedToToday);
    headingRow->addWidget(moveUnfinished_);
    column->addLayout(headingRow);

    list_ = new QVBoxLayout;
    list_->setSpacing(0);
    column->addLayout(list_);
    // Belongs to no layout: showDropIndicator() places it by hand over the rows. It lets mouse
    // events through so that it can't get between the pointer and the row being dragged.
    dropIndicator_ = new QWidget(this);
    dropIndicator_->setObjectName(QStringLiteral("todoDropIndicator"));
    dropIndicator_->setAttribute(Qt::WA_TransparentForMouseEvents);
    dropIndicator_->setAutoFillBackground(true);
    QPalette line = dropIndicator_->palette();
    line.setColor(QPalette::Window, s.primary);
    dropIndicator_->setPalette(line);
    dropIndicator_->hide();

    auto* fieldBox = new QVBoxLayout;
    fieldBox->setContentsMargins(16, 4, 16, 0);
    fieldBox->setSpacing(2);
    addField_ = new QLineEdit(this);
    addField_->setObjectName(QStringLiteral("addTodoField"));
    LengthLimitValidator::install(addField_, kMaxLength);  // applied to committed text, after composition
    // The add mark also adds what was typed, when clicked or pressed through a screen reader.
    addAction_ = addField_->addAction(appIcon(AppIcon::add, s.onSurfaceVariant, 20), QLineEdit::LeadingPosition);
    ActiveAppearance::watch(addAction_, [this] {
        addAction_->setIcon(appIcon(AppIcon::add, AppColorScheme::current().onSurfaceVariant, 20));
    });
    connect(addAction_, &QAction::triggered, this, &TodoListView::submit);
    addField_->setMinimumHeight(40);
    fieldBox->addWidget(addField_);
    counter_ = new QLabel(this);
    counter_->setObjectName(QStringLiteral("todoCounter"));
    counter_->setAlignment(Qt::AlignRight);
    counter_->hide();
    fieldBox->addWidget(counter_);
    column->addLayout(fieldBox);

    connect(addField_, &QLineEdit::returnPressed, this, &TodoListView::submit);
    connect(addField_, &QLineEdit::textChanged, this, &TodoListView::updateCounter);

    // The view stays with the day it was built for. When the notifier turns to another day, its
    // to-dos are ignored here, so this page does not fill with the other day's items.
    const QString dayKey = day.state().currentDay.date;
    watchSelection(&day, this, [](const DayPageState& st) { return st.currentDay.todos; },
                   [this, dayKey](const QList<TodoItem>& items) {
                       if (day_ && day_->state().currentDay.date == dayKey) showItems(items);
                   });
    // Reaches only the rows that exist now; showItems() reads the same setting for the ones it
    // creates.
    watchSelection(&settings, this, [](const SettingsState& st) { return st.activeProfile().isDeleteProtected; },
                   [this](bool protectedNotebook) {
                       for (TodoRow* r : std::as_const(rows_)) r->setOptions({.canDelete = !protectedNotebook});
                   });
    showItems(day.state().currentDay.todos);
    retranslate();
}

// Reads the layout rather than rows_, because a QHash has no order. Indexes into this list are the
// positions that dropRow() and moveByStep() give to moveTodo().
QList<TodoRow*> TodoListView::rows() const {
    QList<TodoRow*> ordered;
    for (int i = 0; i < list_->count(); ++i) {
        if (auto* r = qobject_cast<TodoRow*>(list_->itemAt(i)->widget())) ordered << r;
    }
    return ordered;
}

// Without a category, rows of every category can match; locked rows never do. " Milk " is trimmed
// to "Milk" and marks "buy milk". The result is the topmost hit, or null when there is none.
TodoRow* TodoListView::markMatches(const QString& needle, std::optional<CategoryType> category) {
    const QString n = needle.trimmed();
    TodoRow* first = nullptr;
    for (TodoRow* r : rows()) {
        const TodoItem& item = r->item();
        const bool hit = !n.isEmpty() && !r->isLocked() && (!category || item.category == *category) &&
                         item.text.contains(n, Qt::CaseInsensitive);
        // Rows that don't match get an empty mark, which clears what an earlier search left on
        // them.
        r->textView()->setMarked(hit ? n : QString());
        if (hit && !first) first = r;
    }
    return first;
}

// Brings the rows in line with the items while reusing widgets, so a row whose id is still listed
// keeps its focus and running animations.
void TodoListView::showItems(const QList<TodoItem>& items) {
    const bool canDelete = !settings_.state().activeProfile().isDeleteProtected;
    QHash<QString, TodoRow*> kept;
    for (const TodoItem& item : items) {
        // take() removes each reused row from rows_, so what is left there after the loop are the
        // rows whose items have gone.
        TodoRow* r = rows_.take(item.id);
        if (r) {
            r->setItem(item);
        } else {
            r = new TodoRow(item, {.canDelete = canDelete}, this);
            connect(r, &TodoRow::toggleRequested, this, [this](const QString& id) {
                if (day_) runDetached(day_->toggleTodo(id), "toggleTodo");
            });
            connect(r, &TodoRow::categoryRequested, this, [this](const QString& id, CategoryType category) {
                if (day_) runDetached(day_->updateTodoCategory(id, category), "updateTodoCategory");
            });
            connect(r, &TodoRow::editRequested, this, &TodoListView::openEditor);
            connect(r, &TodoRow::deleteRequested, this, &TodoListView::askDelete);
            connect(r, &TodoRow::moveRequested, this, &TodoListView::moveByStep);
            connect(r, &TodoRow::moveToDayRequested, this, &TodoListView::chooseDayFor);
            connect(r, &TodoRow::reorderDragged, this,
                    [this](const QString&, QPoint globalPos) { showDropIndicator(globalPos); });
            connect(r, &TodoRow::reorderDropped, this, &TodoListView::dropRow);
        }
        kept.insert(item.id, r);
    }
    // Deleted later, not at once, since this may run while one of these rows is still inside its
    // own signal.
    for (TodoRow* gone : std::as_const(rows_)) gone->deleteLater();
    rows_ = kept;
    // Showing a row lays out the whole window again; with the layout held, the rows of a new
    // page are laid out once, all together, below.
    layout()->setEnabled(false);
    // Stored order; done items stay where they are.
    QWidget* previous = nullptr;
    for (int i = 0; i < items.size(); ++i) {
        TodoRow* r = rows_.value(items.at(i).id);
        // Moves only rows that are out of place. Going from A, B, C to C, A, B, C is put at 0,
        // after which A and B already stand at 1 and 2. A new row has index -1 and is simply
        // inserted.
        if (list_->indexOf(r) != i) {
            list_->removeWidget(r);
            list_->insertWidget(i, r);
        }
        r->stackUnder(addField_);  // screen readers read the rows in this order, before the field
        r->setPlace(i == 0, i == items.size() - 1);
        r->show();
        // Chains the tab order through checkbox, text and category chip of each row, then on to
        // the next row. It is rebuilt each time because a reorder would otherwise leave Tab in the
        // old sequence.
        for (QWidget* w : {static_cast<QWidget*>(r->checkbox()), static_cast<QWidget*>(r->textView()),
                           static_cast<QWidget*>(r->categoryChip())}) {
            if (previous) setTabOrder(previous, w);
            previous = w;
        }
    }
    if (previous) setTabOrder(previous, addField_);
    updateMoveUnfinished();
    layout()->setEnabled(true);
    // Lays out now, from this view out to its window, instead of waiting for a posted layout
    // request. It ends at the first ancestor that is hidden or has no layout; during construction
    // the view itself is still hidden, so nothing happens.
    for (QWidget* w = this; w && w->isVisible() && w->layout(); w = w->parentWidget()) {
        w->layout()->activate();
        if (w->isWindow()) break;
    }
}

// Serves both Enter and the add mark. Clearing the field also fires textChanged, which brings the
// counter up to date.
void TodoListView::submit() {
    const QString text = addField_->text().trimmed();
    if (text.isEmpty() || !day_) return;  // what was typed stays
    runDetached(day_->addTodo(text, settings_.state().defaultCategory), "addTodo");
    addField_->clear();
}

// Gives the text of the next row that isn't hidden, or the add field when there is none or the id
// is unknown. With A, B, C and B already hidden by a confirmed delete, deleting A leads to C, and
// deleting C to the field.
QWidget* TodoListView::focusAfterDeleting(const QString& id) const {
    const QList<TodoRow*> ordered = rows();
    for (int i = 0; i < ordered.size(); ++i) {
        if (ordered[i]->item().id != id) continue;
        for (int j = i + 1; j < ordered.size(); ++j) {
            if (!ordered[j]->isHidden()) return ordered[j]->textView();
        }
        break;
    }
    return addField_;
}

void TodoListView::askDelete(const QString& id) {
    const AppStrings t = AppStrings::of();
    // Deleting by keyboard leaves the focus in the list, on the next to-do.
    TodoRow* asking = rows_.value(id);
    QWidget* focused = QApplication::focusWidget();
    // Noted before the dialog opens, because the dialog takes the focus and the answer comes too
    // late to ask.
    const bool hadFocus = asking && focused && asking->isAncestorOf(focused);
    // Window-modal and answered through a signal: the swipe that asked stays responsive.
    auto* dialog = new ConfirmDialog(this, {.title = t.deleteLabel(),
                                            .text = t.deleteTodoQuestion(),
                                            .confirmLabel = t.deleteLabel(),
                                            .cancelLabel = t.cancel()});
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QDialog::finished, this, [this, id, hadFocus](int result) {
        // Looked up again: the row may have been removed while the question was open.
        TodoRow* r = rows_.value(id);
        if (result == QDialog::Accepted) {
            // The focus moves before the row is hidden; hiding a focused widget makes Qt pick the
            // next one itself.
            if (hadFocus) focusAfterDeleting(id)->setFocus(Qt::OtherFocusReason);
            // Hidden at once, ahead of the notifier's answer. If the to-do is still in the next
            // list, showItems() shows the row again.
            if (r) r->hide();
            if (day_) runDetached(day_->deleteTodo(id), "deleteTodo");
        } else if (r) {
            r->slideBack();
        }
    });
    dialog->open();
}

void TodoListView::openEditor(const QString& id) {
    TodoRow* r = rows_.value(id);
    if (!r) return;
    const QString before = r->item().text;
    auto* dialog = new TodoEditDialog(this, before);
    // Remembers the id and the old text, not the row, which may be gone when the user saves. An
    // empty or unchanged text is dropped without a call.
    connect(dialog, &TodoEditDialog::saved, this, [this, id, before](const QString& text) {
        if (!text.isEmpty() && text != before && day_) runDetached(day_->updateTodoText(id, text), "updateTodoText");
    });
    dialog->open();
}

// ---- Moving ------------------------------------------------------------------------------

int TodoListView::dropGap(QPoint globalPos) const {
    // Gap i lies above row i, and the row count stands for the gap below the last. With three rows
    // 40 high from y = 0, the centres are 19, 59 and 99, so y = 50 gives gap 1 and y = 120 gives
    // gap 3. The rows are direct children, so their geometry shares this view's coordinates.
    const QList<TodoRow*> ordered = rows();
    const int y = mapFromGlobal(globalPos).y();
    for (int i = 0; i < ordered.size(); ++i) {
        if (y < ordered[i]->geometry().center().y()) return i;
    }
    return int(ordered.size());
}

void TodoListView::showDropIndicator(QPoint globalPos) {
    const QList<TodoRow*> ordered = rows();
    if (ordered.isEmpty()) return;
    const int gap = dropGap(globalPos);
    const QRect at = gap < ordered.size() ? ordered[gap]->geometry() : ordered.last()->geometry();
    // QRect::bottom() is the last pixel inside the row, so 1 is added to reach its lower edge.
    const int y = gap < ordered.size() ? at.top() : at.bottom() + 1;
    // Three pixels high and starting one above y, so the line is centred on the edge between two
    // rows.
    dropIndicator_->setGeometry(at.left() + 12, y - 1, at.width() - 24, 3);
    // showItems() stacks the rows just under the add field, which puts them above the indicator;
    // without this they would cover it.
    dropIndicator_->raise();
    dropIndicator_->show();
}

void TodoListView::dropRow(const QString& id, QPoint globalPos) {
    dropIndicator_->hide();
    const QList<TodoRow*> ordered = rows();
    const int from = int(std::find_if(ordered.begin(), ordered.end(), [&](TodoRow* r) { return r->item().id == id; }) -
                         ordered.begin());
    // find_if() gives the end for an unknown id, so from equals the row count when the row
    // vanished during the drag.
    if (from >= ordered.size() || !day_) return;
    const int gap = dropGap(globalPos);
    // The gaps just above and below the row leave it where it is.
    const int to = gap > from ? gap - 1 : gap;
    // The target is counted with the dragged row taken out. Row 1 of four stays put for gaps 1 and
    // 2, goes to 0 for gap 0 and to 3 for gap 4.
    if (to != from) runDetached(day_->moveTodo(id, to), "moveTodo");
}

void TodoListView::moveByStep(const QString& id, int step) {
    const QList<TodoRow*> ordered = rows();
    for (int i = 0; i < ordered.size(); ++i) {
        if (ordered[i]->item().id != id) continue;
        const int to = i + step;
        // A step beyond either end is ignored, such as -1 on the first row.
        if (to >= 0 && to < ordered.size() && day_) runDetached(day_->moveTodo(id, to), "moveTodo");
        return;
    }
}

void TodoListView::chooseDayFor(const QString& id) {
    if (!day_) return;
    const QDate shown = calendarDateOfKey(day_->state().currentDay.date);
    BottomSheet* sheet = JournalDatePickerSheet::open(this, scope_, shown, shown);
    // A sheet closed without a choice has no result, and nothing moves.
    connect(sheet, &BottomSheet::finished, this, [this, sheet, id] {
        const std::optional<QVariant> chosen = sheet->result();
        if (!chosen) return;
        // The keyboard stays in the list, as after a delete: on the next to-do once this one left.
        TodoRow* r = rows_.value(id);
        QWidget* focused = QApplication::focusWidget();
        // Worked out while the row is still in the list, since focusAfterDeleting() starts from
        // its place. It stays null if the focus was elsewhere, so the move doesn't pull it here.
        QPointer<QWidget> next = r && focused && r->isAncestorOf(focused) ? focusAfterDeleting(id) : nullptr;
        runDetached(moveTodos({id}, chosen->toString(), next), "moveTodosToDay");
    });
}

void TodoListView::moveUnfinishedToToday() {
    if (!day_) return;
    QStringList ids;
    for (const TodoItem& item : day_->state().currentDay.todos) {
        // The same test as in updateMoveUnfinished(): done items and those still encrypted stay on
        // their day. The two must agree, or the button would be offered with nothing to move.
        if (!item.done && !isEncrypted(item.text)) ids << item.id;
    }
    if (ids.isEmpty()) return;
    // The button goes with them: the keyboard goes on to the add field.
    QPointer<QWidget> next = moveUnfinished_->hasFocus() ? addField_ : nullptr;
    runDetached(moveTodos(ids, day_->todayKey(), next), "moveTodosToDay");
}

void TodoListView::updateMoveUnfinished() {
    bool offered = false;
    if (day_) {
        const DayPage& page = day_->state().currentDay;
        // Compares the keys directly, which relies on day keys sorting in calendar order. Today's
        // page and later ones don't offer the button.
        offered = page.date < day_->todayKey() &&
                  std::any_of(page.todos.begin(), page.todos.end(),
                              [](const TodoItem& t) { return !t.done && !isEncrypted(t.text); });
    }
    moveUnfinished_->setVisible(offered);
}

// The parameters are taken by value because they are used after the co_await, when the caller's
// own objects may be gone; the coroutine keeps its copies.
QCoro::Task<void> TodoListView::moveTodos(QStringList ids, QString dayKey, QPointer<QWidget> focusAfter) {
    QPointer<TodoListView> self(this);
    QPointer<DayNotifier> day = day_;
    if (!day) co_return;
    auto moving = day->moveTodosToDay(ids, dayKey);
    const int moved = co_await moving;
    // The view can be destroyed while the move runs, so no member may be touched before this
    // check. A move of nothing ends without a message.
    if (!self || moved == 0) co_return;
    // The chosen widget may itself have been deleted or hidden in the meantime; then the focus is
    // left alone.
    if (focusAfter && focusAfter->isVisible()) focusAfter->setFocus(Qt::OtherFocusReason);
    const AppStrings t = AppStrings::of();
    MessageBar::showMessage(this, t.movedTodos(moved, t.formatDate(calendarDateOfKey(dayKey))));
}

void TodoListView::updateCounter() {
    showSmartCounter(counter_, buildSmartCounter(textLength(addField_->text()), kMaxLength, addField_->hasFocus()));
}

// Sets every text that is stored in a widget, so it must run again after a language change. The
// rows translate their own.
void TodoListView::retranslate() {
    const AppStrings t = AppStrings::of();
    heading_->setText(t.todoHeading());
    addField_->setPlaceholderText(t.addTodoHint());
    addField_->setAccessibleName(t.addTodoHint());
    addAction_->setText(t.addTodoHint());  // also its tooltip and accessible name
    moveUnfinished_->setText(t.moveUnfinishedToToday());
    moveUnfinished_->setAccessibleName(t.moveUnfinishedToToday());
    moveUnfinished_->setToolTip(t.moveUnfinishedToToday());
    for (TodoRow* r : std::as_const(rows_)) r->retranslate();
    updateCounter();
}

void TodoListView::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange) retranslate();
    QWidget::changeEvent(event);
}
