#pragma once

// The to-do section of a day page: a heading, the page's items in stored order, and a field
// that adds an item (at most 150 characters, trimmed, in the default category). Ticking,
// recategorising, editing and deleting go through the day controller; deleting asks first
// and is not offered on a delete-protected notebook; an item deleted from the keyboard hands
// the focus to the next item (or to the field after the last).
//
//     auto* todos = new TodoListView(scope.day(), scope.settings());

#include "models/day_page.h"

#include <QHash>
#include <QPointer>
#include <QWidget>
#include <optional>

class DayNotifier;
class QAction;
class QLabel;
class QLineEdit;
class QVBoxLayout;
class SettingsNotifier;
class TodoRow;

class TodoListView : public QWidget {
    Q_OBJECT

public:
    static constexpr int kMaxLength = 150;

    TodoListView(DayNotifier& day, SettingsNotifier& settings, QWidget* parent = nullptr);

    QLineEdit* addField() const { return addField_; }
    QAction* addAction() const { return addAction_; }
    QLabel* counter() const { return counter_; }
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
    void retranslate();

    QPointer<DayNotifier> day_;
    SettingsNotifier& settings_;
    QLabel* heading_;
    QVBoxLayout* list_;
    QHash<QString, TodoRow*> rows_;
    QLineEdit* addField_;
    QAction* addAction_;
    QLabel* counter_;
};
