/*
 * Draws one to-do and turns input on it into request signals that carry the item's id; it never
 * changes the item itself, so what is shown stays put until setItem hands in the new state. Mouse
 * input runs as a small state machine: a press sets pressAt_, the first move past a threshold
 * settles on a swipe or a reorder, and the release ends it. The swipe and the slide animation
 * share offset_, which placeContent turns into the position of the content. The lock flag, derived
 * from the item's text, gates every request.
 */
#include "day/todo_row.h"

#include "day/squircle_checkbox.h"
#include "day/strike_through_text.h"
#include "kit/app_icon.h"
#include "kit/app_shortcuts.h"
#include "kit/pill.h"
#include "l10n/app_color_scheme.h"
#include "l10n/app_strings.h"
#include "l10n/appearance.h"
#include "l10n/journal_colors.h"
#include "models/day_page.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace {

QColor withAlpha(QColor c, double opacity) {
    c.setAlphaF(float(opacity));
    return c;
}

// Reads the current appearance on each call, so a colour kept from an earlier call goes stale when
// the appearance changes. Any category other than business takes the primary colour.
QColor categoryColor(CategoryType category) {
    return category == CategoryType::business ? JournalColors::current().accentBlue : AppColorScheme::current().primary;
}

}  // namespace

TodoRow::TodoRow(const TodoItem& item, Options options, QWidget* parent)
    : QWidget(parent), item_(item), options_(options) {
    setObjectName(QStringLiteral("todo-") + item.id);
    // The content is placed by hand in placeContent, not by a layout on the row, so that it can
    // slide aside. Its filled background hides the band the row paints behind it.
    content_ = new QWidget(this);
    content_->setObjectName(QStringLiteral("dismiss-") + item.id);
    content_->setAutoFillBackground(true);
    auto* row = new QHBoxLayout(content_);
    row->setContentsMargins(16, 6, 16, 6);
    row->setSpacing(0);
    checkbox_ = new SquircleCheckbox(categoryColor(item.category), content_);
    text_ = new StrikeThroughText(content_);
    text_->setFocusPolicy(Qt::StrongFocus);
    text_->installEventFilter(this);
    chip_ = new Pill(QString(), content_);
    chip_->setTextStyle(10.5, QFont::Bold);
    chip_->setPadding(8, 3);
    chip_->setRadius(20);
    chip_->setGap(3);
    row->addWidget(checkbox_, 0, Qt::AlignVCenter);
    row->addSpacing(12);
    row->addWidget(text_, 1);
    row->addSpacing(8);
    row->addWidget(chip_, 0, Qt::AlignVCenter);

    connect(checkbox_, &QAbstractButton::clicked, this, [this] {
        if (!locked_) Q_EMIT toggleRequested(item_.id);
    });
    connect(chip_, &QAbstractButton::clicked, this, [this] {
        if (locked_) return;
        // Only asks for the other category; the chip keeps its look until setItem brings the
        // changed item.
        const CategoryType other =
            item_.category == CategoryType::business ? CategoryType::private_ : CategoryType::business;
        Q_EMIT categoryRequested(item_.id, other);
    });
    // Editing and deleting are also actions of the text: its context menu (also by keyboard)
    // and what screen readers offer on it.
    editAction_ = new QAction(this);
    deleteAction_ = new QAction(this);
    moveUpAction_ = new QAction(this);
    moveDownAction_ = new QAction(this);
    moveToDayAction_ = new QAction(this);
    // The keys work while the text has the focus, and the menu names them.
    moveUpAction_->setShortcut(QKeySequence(app_shortcuts::kMoveTodoUp));
    moveDownAction_->setShortcut(QKeySequence(app_shortcuts::kMoveTodoDown));
    // Every row adds actions with these same keys, so a wider context would make them ambiguous
    // between rows.
    for (QAction* a : {moveUpAction_, moveDownAction_}) a->setShortcutContext(Qt::WidgetShortcut);
    text_->addAction(editAction_);
    text_->addAction(deleteAction_);
    text_->addAction(moveUpAction_);
    text_->addAction(moveDownAction_);
    text_->addAction(moveToDayAction_);
    text_->setContextMenuPolicy(Qt::ActionsContextMenu);
    connect(editAction_, &QAction::triggered, this, &TodoRow::requestEdit);
    // Checked again at the moment of triggering, with the same test that decides whether the
    // action is visible.
    connect(deleteAction_, &QAction::triggered, this, [this] {
        if (canSwipe()) Q_EMIT deleteRequested(item_.id);
    });
    connect(moveUpAction_, &QAction::triggered, this, [this] {
        if (!locked_ && !first_) Q_EMIT moveRequested(item_.id, -1);
    });
    connect(moveDownAction_, &QAction::triggered, this, [this] {
        if (!locked_ && !last_) Q_EMIT moveRequested(item_.id, 1);
    });
    connect(moveToDayAction_, &QAction::triggered, this, [this] {
        if (!locked_) Q_EMIT moveToDayRequested(item_.id);
    });
    longPress_.setSingleShot(true);
    longPress_.setInterval(kLongPressMs);
    // Dropping the press here keeps the rest of the same hold from turning into a swipe or a
    // reorder.
    connect(&longPress_, &QTimer::timeout, this, [this] {
        pressAt_.reset();
        requestEdit();
    });
    slide_.setDuration(200);
    slide_.setEasingCurve(QEasingCurve::OutCubic);
    connect(&slide_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        offset_ = v.toDouble();
        placeContent();
    });

    // The box takes its state first, so the showDone call inside setItem finds no change to
    // animate. setItem itself must come after all children and actions exist, because it writes to
    // them.
    checkbox_->setDoneNow(item.done);
    setItem(item);
    // The category's colour is the appearance's.
    ActiveAppearance::watch(this, [this] { setItem(item_); });
    text_->setDone(item.done);  // a done item draws its line on first display
}

void TodoRow::setItem(const TodoItem& item) {
    item_ = item;
    // Set before updateActions and retranslate, which both read it along with item_.
    locked_ = isEncrypted(item.text);
    const QColor color = categoryColor(item.category);
    const bool business = item.category == CategoryType::business;
    checkbox_->setColor(color);
    checkbox_->showDone(item.done);
    checkbox_->setInteractive(!locked_);
    text_->setDone(item.done);
    chip_->setColors(color, withAlpha(color, 0.12));
    chip_->setLeadingIcon(business ? AppIcon::work : AppIcon::person, 12);
    chip_->setClickable(!locked_);
    updateActions();
    retranslate();
}

void TodoRow::setOptions(Options options) {
    options_ = options;
    updateActions();
}

void TodoRow::updateActions() {
    editAction_->setVisible(!locked_ && !item_.done);
    deleteAction_->setVisible(canSwipe());
    moveUpAction_->setVisible(!locked_);
    moveDownAction_->setVisible(!locked_);
    // At either end of the list the move is greyed out, while a locked item loses it from the menu
    // altogether.
    moveUpAction_->setEnabled(!first_);
    moveDownAction_->setEnabled(!last_);
    moveToDayAction_->setVisible(!locked_);
}

void TodoRow::setPlace(bool first, bool last) {
    first_ = first;
    last_ = last;
    updateActions();
}

void TodoRow::retranslate() {
    const AppStrings t = AppStrings::of();
    // A locked item's stored text is encrypted, so the replacement goes both to the text and to
    // the name screen readers get for the box.
    const QString shown = locked_ ? t.protectedWithAnotherKey() : item_.text;
    text_->setText(shown);
    checkbox_->setAccessibleName(shown);
    editAction_->setText(t.editTodoTitle());
    deleteAction_->setText(t.deleteTodoAction());
    moveUpAction_->setText(t.moveTodoUp());
    moveDownAction_->setText(t.moveTodoDown());
    moveToDayAction_->setText(t.moveTodoToDay());
    const QString keys = app_shortcuts::keysText({moveUpAction_->shortcut(), moveDownAction_->shortcut()});
    text_->setToolTip(locked_ ? QString() : t.reorderTodoHint(keys));
    chip_->setText(item_.category == CategoryType::business ? t.business() : t.personal());
    chip_->setToolTip(t.toggleCategory());
    chip_->setAccessibleName(chip_->text() + QStringLiteral(" — ") + t.toggleCategory());
    chip_->updateGeometry();
}

bool TodoRow::canSwipe() const { return options_.canDelete && !locked_; }

// The one gate for menu, keys, long press and double click: locked or done items emit nothing.
void TodoRow::requestEdit() {
    if (!locked_ && !item_.done) Q_EMIT editRequested(item_.id);
}

// Starts from the current offset, so it can take over from a slide still running without a jump.
void TodoRow::slideBack() {
    slide_.stop();
    slide_.setStartValue(offset_);
    slide_.setEndValue(0.0);
    slide_.start();
}

void TodoRow::placeContent() {
    // The width stays full, so the content moves out past the left edge: an offset of 37.6 puts it
    // at x = -37. The row is repainted as well, since the band shows only while the offset is
    // above 0.
    content_->setGeometry(int(-offset_), 0, width(), height());
    update();
}

void TodoRow::resizeEvent(QResizeEvent*) { placeContent(); }

QSize TodoRow::sizeHint() const { return content_->sizeHint(); }
QSize TodoRow::minimumSizeHint() const { return content_->minimumSizeHint(); }
// The row has no layout of its own to work this out, so the content's layout is asked.
int TodoRow::heightForWidth(int width) const { return content_->layout()->totalHeightForWidth(width); }


void TodoRow::paintEvent(QPaintEvent*) {
    if (offset_ <= 0) return;
    // The band behind the row: red at 15 %, a delete mark at the end side.
    const QColor red = JournalColors::current().accentRed;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(withAlpha(red, 0.15));
    p.drawRoundedRect(QRectF(rect()).adjusted(8, 2, -8, -2), 10, 10);
    // In a row of 400 by 40 the mark sits at x = 360, y = 8, leaving 16 free at the right.
    paintAppIcon(p, AppIcon::delete_, QRectF(width() - 16 - 24, height() / 2.0 - 12, 24, 24), red);
}

void TodoRow::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || locked_) return QWidget::mousePressEvent(event);
    pressAt_ = event->position();
    swiping_ = false;
    // A slide still running would go on writing offset_ against the drag.
    slide_.stop();
    longPress_.start();
    event->accept();
}

void TodoRow::mouseMoveEvent(QMouseEvent* event) {
    if (!pressAt_) return QWidget::mouseMoveEvent(event);
    const QPointF delta = event->position() - *pressAt_;
    // The direction is settled once per press. A move of (-12, 5) is a swipe if deleting is
    // allowed, (3, 9) or an exact diagonal to the right is a reorder, and (12, 5) is neither, so
    // the press is dropped and later moves are ignored.
    if (!swiping_ && !reordering_ && (qAbs(delta.x()) > 8 || qAbs(delta.y()) > 8)) {
        longPress_.stop();
        swiping_ = canSwipe() && qAbs(delta.x()) > qAbs(delta.y()) && delta.x() < 0;
        reordering_ = !swiping_ && qAbs(delta.y()) >= qAbs(delta.x());
        if (!swiping_ && !reordering_) {
            pressAt_.reset();
            return;
        }
        if (reordering_) {
            // The pointer leaves the row on its way: the row keeps it until it is let go.
            grabMouse(Qt::ClosedHandCursor);
        }
    }
    if (reordering_) {
        Q_EMIT reorderDragged(item_.id, event->globalPosition().toPoint());
    } else if (swiping_) {
        // Pressed at x = 300 and now at 180 gives 120; moving back right of the press stops at 0.
        offset_ = qBound(0.0, -delta.x(), qreal(width()));
        placeContent();
    }
}

void TodoRow::mouseReleaseEvent(QMouseEvent* event) {
    longPress_.stop();
    if (!pressAt_) return QWidget::mouseReleaseEvent(event);
    pressAt_.reset();
    if (reordering_) {
        // The state is cleared and the mouse released before the signal, so its handler meets a
        // row no longer being dragged.
        reordering_ = false;
        releaseMouse();
        Q_EMIT reorderDropped(item_.id, event->globalPosition().toPoint());
        return;
    }
    if (!swiping_) return;
    swiping_ = false;
    // At a width of 400 the limit is 140: a pull of 150 asks for deletion, one of 100 slides back.
    // The signal comes after the slide has started, so a handler that refuses at once through
    // slideBack replaces that slide instead of being overridden by it.
    if (offset_ >= width() * kDeleteShare) {
        slide_.stop();
        slide_.setStartValue(offset_);
        slide_.setEndValue(qreal(width()));
        slide_.start();
        Q_EMIT deleteRequested(item_.id);
    } else {
        slideBack();
    }
}

// Qt sends press, release, double click, release; with pressAt_ empty the last release does
// nothing here.
void TodoRow::mouseDoubleClickEvent(QMouseEvent* event) {
    longPress_.stop();
    pressAt_.reset();
    requestEdit();
    event->accept();
}

// Sees the text's keys before the text does; returning true keeps them from it. Enter on a done
// item is consumed although no edit is asked for, whereas Delete on an undeletable one passes on.
bool TodoRow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == text_ && event->type() == QEvent::KeyPress && !locked_) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter || key->key() == Qt::Key_F2) {
            requestEdit();
            return true;
        }
        if ((key->key() == Qt::Key_Delete || key->key() == Qt::Key_Backspace) && canSwipe()) {
            Q_EMIT deleteRequested(item_.id);
            return true;
        }
        if (QKeyCombination(key->modifiers(), Qt::Key(key->key())) == app_shortcuts::kTodoMenuAlt) {
            // The menu key opens the context menu by itself; Shift+F10 does the same here.
            const QPoint at(8, text_->height() / 2);
            // The text's ActionsContextMenu policy answers this event with the menu. sendEvent
            // delivers before it returns, so the event can live on the stack.
            QContextMenuEvent menu(QContextMenuEvent::Keyboard, at, text_->mapToGlobal(at));
            QCoreApplication::sendEvent(text_, &menu);
            return true;
        }
        if (key->key() == Qt::Key_Space) {
            Q_EMIT toggleRequested(item_.id);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
