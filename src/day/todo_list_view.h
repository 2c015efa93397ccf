#pragma once

// The to-do section of a day page: a heading, the page's items in stored order, and a field
// that adds an item (at most 150 characters, trimmed, in the default category). Ticking,
// recategorising, editing and deleting go through the day controller; deleting asks first
// and is not offered on a delete-protected notebook; an item deleted from the keyboard hands
// the focus to the next item (or to the field after the last).
//
// Items are reordered by dragging a row up or down (a line shows where it will land) or with
// Alt+Up / Alt+Down on its text (the focus stays on it). An item's menu moves it to a day
// chosen on the month sheet; a day before today with unfinished items offers to move them
// all to today. A message bar then says where they went.
//
//     auto* todos = new TodoListView(scope);

#include "models/day_page.h"

#include <QHash>
#include <QPointer>
#include <QWidget>
#include <optional>
#include <qcoro/qcorotask.h>

class DayNotifier;
class QAction;
class QLabel;
class QLineEdit;
class QPushButton;
class ProviderScope;
class QVBoxLayout;
class SettingsNotifier;
class TodoRow;

class TodoListView : public QWidget {
    Q_OBJECT

public:
    static constexpr int kMaxLength = 150;

    explicit TodoListView(ProviderScope& scope, QWidget* parent = nullptr);

    QLineEdit* addField() const { return addField_; }
    QAction* addAction() const { return addAction_; }
    QLabel* counter() const { return counter_; }
    // Shown on a day before today that has unfinished items.
    QPushButton* moveUnfinishedButton() const { return moveUnfinished_; }
    // The line that shows where a dragged row will land (shown while one is dragged).
    QWidget* dropIndicator() const { return dropIndicator_; }
    TodoRow* row(const QString& id) const { return rows_.value(id); }
    QList<TodoRow*> rows() const;
    // Marks the needle in the texts of the items that hold it (of that category, when one is
    // given); returns the first such row, or none.
    TodoRow* markMatches(const QString& needle, std::optional<CategoryType> category);

protected:
    void changeEvent(QEvent* event) override;

private:
    void showItems(const QList<TodoItem>& items);
    void submit();
    void askDelete(const QString& id);
    // Where the keyboard goes when the item goes: the next shown item's text, else the field.
    QWidget* focusAfterDeleting(const QString& id) const;
    void openEditor(const QString& id);
    void updateCounter();
    // The gap (0 = before the first row, n = after the last) nearest a point of the screen.
    int dropGap(QPoint globalPos) const;
    void showDropIndicator(QPoint globalPos);
    void dropRow(const QString& id, QPoint globalPos);
    void moveByStep(const QString& id, int step);
    void chooseDayFor(const QString& id);
    void moveUnfinishedToToday();
    void updateMoveUnfinished();
    // Moves them and says where they went; `focusAfter` then takes the keyboard, if given.
    QCoro::Task<void> moveTodos(QStringList ids, QString dayKey, QPointer<QWidget> focusAfter);
    void retranslate();

    ProviderScope& scope_;
    QPointer<DayNotifier> day_;
    SettingsNotifier& settings_;
    QLabel* heading_;
    QVBoxLayout* list_;
    QHash<QString, TodoRow*> rows_;
    QLineEdit* addField_;
    QAction* addAction_;
    QLabel* counter_;
    QPushButton* moveUnfinished_;
    QWidget* dropIndicator_;
};
