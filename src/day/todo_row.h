#pragma once

// One to-do in the list: check box, text, category chip. Dragging the row from its end edge
// towards the start (touch or mouse) uncovers a red delete band; released far enough it asks
// to be deleted, and slides back when the answer is no. A long press or a double click on
// the text asks for the edit dialog. Keys on the focused text: Enter or F2 edit, Delete
// deletes; its context menu and screen readers offer both as actions. A locked item
// (encrypted with another key) shows the lock text and reacts to nothing.
//
//     auto* row = new TodoRow(item, {.canDelete = !protectedNotebook}, this);
//     connect(row, &TodoRow::toggleRequested, ...);   // and the other requests

#include "models/day_page.h"

#include <QTimer>
#include <QVariantAnimation>
#include <QWidget>

class Pill;
class QAction;
class SquircleCheckbox;
class StrikeThroughText;

class TodoRow : public QWidget {
    Q_OBJECT

public:
    static constexpr int kLongPressMs = 500;
    static constexpr qreal kDeleteShare = 0.35;  // of the row's width, to ask for deletion

    struct Options {
        bool canDelete = true;
    };

    TodoRow(const TodoItem& item, Options options, QWidget* parent = nullptr);

    // Shows a changed item of the same id (animating a change of done).
    void setItem(const TodoItem& item);
    void setOptions(Options options);
    const TodoItem& item() const { return item_; }
    bool isLocked() const { return locked_; }

    // The swipe: how far the row is pulled towards the start edge (0 at rest).
    qreal swipeOffset() const { return offset_; }
    // Slides the row back after a refused deletion.
    void slideBack();

    SquircleCheckbox* checkbox() const { return checkbox_; }
    StrikeThroughText* textView() const { return text_; }
    Pill* categoryChip() const { return chip_; }
    // Edit and delete on the text's context menu and for screen readers; hidden when not offered.
    QAction* editAction() const { return editAction_; }
    QAction* deleteAction() const { return deleteAction_; }
    QAction* moveUpAction() const { return moveUpAction_; }
    QAction* moveDownAction() const { return moveDownAction_; }
    QAction* moveToDayAction() const { return moveToDayAction_; }
    // Whether the row is the list's first or last (it cannot move further that way).
    void setPlace(bool first, bool last);
    // Being dragged to a new place in the list.
    bool isReordering() const { return reordering_; }
    QWidget* content() const { return content_; }

    void retranslate();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

Q_SIGNALS:
    void toggleRequested(const QString& id);
    void categoryRequested(const QString& id, CategoryType category);
    void editRequested(const QString& id);
    void deleteRequested(const QString& id);
    // One place up (-1) or down (+1).
    void moveRequested(const QString& id, int step);
    void moveToDayRequested(const QString& id);
    // A drag to a new place: where the pointer is (global), and where it was let go.
    void reorderDragged(const QString& id, QPoint globalPos);
    void reorderDropped(const QString& id, QPoint globalPos);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void placeContent();
    void requestEdit();
    bool canSwipe() const;
    void updateActions();

    TodoItem item_;
    Options options_;
    bool locked_ = false;
    QWidget* content_;
    SquircleCheckbox* checkbox_;
    StrikeThroughText* text_;
    Pill* chip_;
    QAction* editAction_;
    QAction* deleteAction_;
    QAction* moveUpAction_;
    QAction* moveDownAction_;
    QAction* moveToDayAction_;
    bool first_ = false;
    bool last_ = false;
    bool reordering_ = false;
    qreal offset_ = 0;
    std::optional<QPointF> pressAt_;
    bool swiping_ = false;
    QTimer longPress_;
    QVariantAnimation slide_;
};
