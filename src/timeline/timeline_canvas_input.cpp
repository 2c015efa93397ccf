// Pointer and keyboard input of the timeline canvas.
#include "timeline/timeline_canvas.h"

#include "kit/app_shortcuts.h"
#include "kit/run_detached.h"
#include "l10n/app_strings.h"
#include "providers/day_notifier.h"
#include "timeline/timeline_times.h"

#include <QAccessible>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollArea>
#include <algorithm>
#include <cmath>
#include <numeric>

// ---- Pointer -----------------------------------------------------------------------------

void TimelineCanvas::mousePressEvent(QMouseEvent* event) {
    // A press of another button, or a second press while a gesture runs, goes to the base class,
    // so active_ keeps the press it began with.
    if (event->button() != Qt::LeftButton || active_.kind != Gesture::none) {
        QWidget::mousePressEvent(event);
        return;
    }
    keyboardFocus_ = false;
    const QPointF pos = event->position();
    const auto cards = stack();
    const TimelineGeometry g = geometry();
    // The index found among the placements is used on page_.timelineEntries too, so stack() has to
    // list the cards in the order of the entries.
    const int index = g.hitCard(cards, pos);
    active_ = Active{};
    active_.pressPos = pos;
    if (index < 0) {
        active_.kind = Gesture::emptyTap;
        return;
    }
    const TimelineEntry& entry = page_.timelineEntries[index];
    // The gesture keeps its own copies of the id and placements: `entry` is a reference into
    // page_, which may change before the button is released.
    active_.id = entry.id;
    active_.stored = placementOfEntry(entry);
    // `stored` stays as the entry has it, even outside the grid, while the drag starts from the
    // corrected `origin`. The commit compares with `stored`, so the correction is written along
    // with the move.
    active_.origin = TimelineGeometry::normalized(active_.stored);
    active_.working = active_.origin;
    if (entry.id != selectedId()) {
        // An unselected card: a tap opens it, holding the button picks it up.
        active_.kind = Gesture::cardTap;
        longPressTimer_.start(kLongPressMs);
    } else if (g.hitGrip(cards[index], pos)) {
        active_.kind = Gesture::resize;
        active_.gripPressed = true;
        active_.resizing = true;
        update();
        runDetached(day_.bringCardToFront(entry.id), "bringCardToFront");
    } else {
        active_.kind = Gesture::bodyPan;
        active_.moved = false;
    }
    update();
}

void TimelineCanvas::onLongPressStart() {
    // Only a press still waiting as a tap can become a pick-up; a timeout that finds another
    // gesture, or none, does nothing.
    if (active_.kind != Gesture::cardTap) return;
    active_.kind = Gesture::longPress;
    active_.dragging = true;
    liftedId_ = active_.id;
    liftTimer_.start(kLiftMs);
    select(active_.id);
    runDetached(day_.bringCardToFront(active_.id), "bringCardToFront");
}

void TimelineCanvas::mouseMoveEvent(QMouseEvent* event) {
    if (active_.kind == Gesture::none) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    moveGesture(event->position());
}

void TimelineCanvas::moveGesture(QPointF pos) {
    // Placements are worked out from the origin and the whole way since the press, never from the
    // last step, so rounding to cells does not add up over many small moves.
    const QPointF offset = pos - active_.pressPos;
    const TimelineGeometry g = geometry();
    const GridPlacement before = active_.working;
    switch (active_.kind) {
    case Gesture::emptyTap:
        // Dragged over empty cells: the range of a new card.
        if (std::hypot(offset.x(), offset.y()) > kTapSlop && selectedId().isEmpty()) {
            active_.kind = Gesture::emptyRange;
            active_.working = rangeTo(pos);
            update();
        } else if (std::hypot(offset.x(), offset.y()) > kTapSlop) {
            active_ = Active{};
        }
        return;
    case Gesture::emptyRange:
        active_.working = rangeTo(pos);
        if (active_.working != before) update(paintedArea(before).united(paintedArea(active_.working)));
        return;
    case Gesture::cardTap:
        // Moved too far before counting as a long press: neither a tap nor a pick-up.
        if (std::hypot(offset.x(), offset.y()) > kTapSlop) {
            longPressTimer_.stop();
            active_ = Active{};
        }
        return;
    case Gesture::longPress:
        active_.working = g.moved(active_.origin, offset);
        break;
    case Gesture::bodyPan:
        // `moved` stays set once the threshold is reached. A card dragged out and back to its
        // start therefore still ends as a drag, not as the plain click that clears the selection.
        if (!active_.moved && std::hypot(offset.x(), offset.y()) >= TimelineGeometry::kDragThreshold) {
            active_.moved = true;
            active_.dragging = true;
            update();
        }
        if (active_.moved) active_.working = g.moved(active_.origin, offset);
        break;
    case Gesture::resize:
        // Resizing has no threshold: the grip was hit on purpose, so the first movement already
        // counts.
        active_.working = g.resized(active_.origin, offset);
        break;
    case Gesture::none:
        return;
    }
    if (active_.working != before) {
        // Only where the card was and where it is now.
        update(paintedArea(before).united(paintedArea(active_.working)));
    }
}

void TimelineCanvas::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || active_.kind == Gesture::none) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    // The release point is handled as a last move, so a gesture ends where the button came up.
    // This move may itself drop the gesture; finishGesture then finds Gesture::none and only
    // repaints.
    moveGesture(event->position());
    finishGesture();
}

void TimelineCanvas::finishGesture() {
    const Active done = active_;
    // The gesture ends before its commits: they change the page at once, and the card then
    // takes its place from the stored entry again.
    active_ = Active{};
    longPressTimer_.stop();
    switch (done.kind) {
    case Gesture::emptyTap:
        // A click on empty canvas first clears a selection, and only a click with nothing selected
        // asks for a new card. It takes two clicks to get from a selected card to a new one.
        if (!selectedId().isEmpty()) {
            select(QString());
        } else {
            const QPoint cell = geometry().tapCell(done.pressPos);
            Q_EMIT newCardRequested(cell.x(), cell.y());
        }
        break;
    case Gesture::emptyRange:
        Q_EMIT newRangeRequested(done.working.x, done.working.width, done.working.y, done.working.height);
        break;
    case Gesture::cardTap:
        select(QString());
        runDetached(day_.bringCardToFront(done.id), "bringCardToFront");
        Q_EMIT cardOpenRequested(done.id);
        break;
    case Gesture::longPress:
        clearLift();
        // `always` is true here: dropping a picked-up card writes its position even when it lands
        // on the cells it came from.
        commitPlacement(done.id, done.stored, done.working, true, false);
        break;
    case Gesture::bodyPan:
        // A click on the body of the selected card, without a drag, only clears the selection. The
        // next click finds the card unselected and opens it.
        if (!done.moved) {
            select(QString());
        } else {
            commitPlacement(done.id, done.stored, done.working, false, false);
        }
        break;
    case Gesture::resize:
        commitPlacement(done.id, done.stored, done.working, false, true);
        break;
    case Gesture::none:
        break;
    }
    update();
}

// Drops the working placement without a commit, so the card is drawn from its entry again. A
// selection or a move to the front made when the gesture began is not taken back.
void TimelineCanvas::cancelGesture() {
    longPressTimer_.stop();
    clearLift();
    active_ = Active{};
    update();
}

void TimelineCanvas::clearLift() {
    liftTimer_.stop();
    liftedId_.clear();
}

// Works for a drag in any direction, since the smaller cell becomes the corner and both end cells
// count. From column 3, row 10 to column 1, row 7 the range starts at column 1, row 7 and is 3
// wide and 4 high.
GridPlacement TimelineCanvas::rangeTo(QPointF pos) const {
    const TimelineGeometry g = geometry();
    const QPoint from = g.tapCell(active_.pressPos);
    const QPoint to = g.tapCell(pos);
    return GridPlacement{std::min(from.x(), to.x()), std::min(from.y(), to.y()), std::abs(to.x() - from.x()) + 1,
                         std::abs(to.y() - from.y()) + 1};
}

std::optional<GridPlacement> TimelineCanvas::pendingRange() const {
    if (active_.kind != Gesture::emptyRange) return std::nullopt;
    return active_.working;
}

void TimelineCanvas::commitPlacement(const QString& id, const GridPlacement& stored, const GridPlacement& next,
                                     bool always, bool resized) {
    // Its new size and place are one change of the card, to be taken back at once.
    const DayEditor::Step step(day_.editor());
    // A card with times takes those of its new rows, in one change of the whole entry.
    const TimelineEntry* entry = entryById(id);
    if (entry && entry->start && next != stored) {
        // Only a resize that changes the height counts as resized rows. A move may change the
        // height as well, when it brings a card that is too tall inside the grid, but it is still
        // passed on as a move.
        const bool rowsResized = resized && next.height != stored.height;
        runDetached(day_.updateTimelineEntry(TimelineTimes::followPlacement(*entry, page_.date, next, rowsResized)),
                    "updateTimelineEntry");
        return;
    }
    // Size and position are written separately, and only where they differ. Widening a card from 2
    // to 3 columns in place writes the size alone, unless `always` asks for the position too.
    if (next.width != stored.width || next.height != stored.height) {
        runDetached(day_.updateCardSize(id, next.width, next.height), "updateCardSize");
    }
    if (always || next.x != stored.x || next.y != stored.y) {
        runDetached(day_.updateCardPosition(id, next.x, next.y), "updateCardPosition");
    }
}

// ---- Keyboard ----------------------------------------------------------------------------

void TimelineCanvas::keyPressEvent(QKeyEvent* event) {
    const QString selected = selectedId();
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    const bool other = event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    const int key = event->key();
    // The shortcuts for card commands come first, because the plain keys below turn away most
    // combinations with Ctrl, Alt or Meta. While a gesture runs they are skipped, so no command
    // acts on a card in mid-drag.
    if (active_.kind == Gesture::none && cardKey(event->keyCombination(), selected)) return;
    const bool arrow = key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down;
    // Without a selected card the arrows fall through to the base class, which leaves them to the
    // parent widget, such as a scroll area.
    if (arrow && !selected.isEmpty() && !other && active_.kind == Gesture::none) {
        const int dx = key == Qt::Key_Left ? -1 : key == Qt::Key_Right ? 1 : 0;
        const int dy = key == Qt::Key_Up ? -1 : key == Qt::Key_Down ? 1 : 0;
        if (shift) {
            resizeSelectedBy(dx, dy);
        } else {
            moveSelectedBy(dx, dy);
        }
        return;
    }
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && !selected.isEmpty() && !other) {
        runDetached(day_.bringCardToFront(selected), "bringCardToFront");
        Q_EMIT cardOpenRequested(selected);
        return;
    }
    if (key == Qt::Key_N && !other && !shift) {
        const QPoint cell = nextFreeCell();
        Q_EMIT newCardRequested(cell.x(), cell.y());
        return;
    }
    if (key == Qt::Key_Delete && !selected.isEmpty() && !other) {
        Q_EMIT deleteRequested(selected);
        return;
    }
    // Esc undoes one thing at a time: during a gesture it cancels that and keeps the selection,
    // and a second Esc clears the selection.
    if (key == Qt::Key_Escape && (active_.kind != Gesture::none || !selected.isEmpty())) {
        if (active_.kind != Gesture::none) {
            cancelGesture();
        } else {
            select(QString());
        }
        return;
    }
    QWidget::keyPressEvent(event);
}

bool TimelineCanvas::cardKey(QKeyCombination key, const QString& selected) {
    using namespace app_shortcuts;
    // Pasting needs no selected card, so it is tested before the check that ends the method for an
    // empty selection.
    if (key == kPasteCard) {
        Q_EMIT pasteRequested();
        return true;
    }
    if (selected.isEmpty()) return false;
    if (key == kCopyCard) {
        Q_EMIT copyRequested(selected);
        return true;
    }
    if (key == kDuplicateCard) {
        Q_EMIT duplicateRequested(selected);
        return true;
    }
    if (key == kCardMenu || key == kCardMenuAlt) {
        // Scrolling has to come before the point is worked out: it moves the canvas on the screen,
        // and mapToGlobal would otherwise give the card's old place.
        revealCard(selected);
        const QRectF card = geometry().bodyRect(placementOf(selected));
        Q_EMIT cardMenuRequested(selected, mapToGlobal(card.center().toPoint()));
        return true;
    }
    return false;
}

void TimelineCanvas::contextMenuEvent(QContextMenuEvent* event) {
    // A running gesture ends first, so the hit test below sees the cards at their stored places
    // and a waiting long press cannot fire under the open menu.
    if (active_.kind != Gesture::none) cancelGesture();
    QString id;
    QPoint at = event->globalPos();
    // With the mouse the menu belongs to the card under the pointer, selected or not. From the
    // keyboard it belongs to the selected card and opens at its centre, as there is no pointer
    // position to go by.
    if (event->reason() == QContextMenuEvent::Mouse) {
        const int index = geometry().hitCard(stack(), QPointF(event->pos()));
        if (index >= 0) id = page_.timelineEntries[index].id;
    } else {
        id = selectedId();
        if (!id.isEmpty()) at = mapToGlobal(geometry().bodyRect(placementOf(id)).center().toPoint());
    }
    if (id.isEmpty()) {
        event->ignore();
        return;
    }
    select(id);
    Q_EMIT cardMenuRequested(id, at);
    event->accept();
}

void TimelineCanvas::moveSelectedBy(int dx, int dy) {
    const TimelineEntry* entry = entryById(selectedId());
    if (!entry) return;
    const GridPlacement stored = placementOfEntry(*entry);
    const TimelineGeometry g = geometry();
    // A key press is turned into a drag of exactly one column or row, so the keyboard goes through
    // the same geometry and grid limits as the mouse.
    const GridPlacement next =
        g.moved(TimelineGeometry::normalized(stored), QPointF(dx * g.columnWidth(), dy * TimelineGeometry::kRowHeight));
    // The id is copied because the commit can change the page at once, after which `entry` may no
    // longer be valid.
    const QString id = entry->id;
    commitPlacement(id, stored, next, false, false);
    revealCard(id);
}

void TimelineCanvas::resizeSelectedBy(int dw, int dh) {
    const TimelineEntry* entry = entryById(selectedId());
    if (!entry) return;
    const GridPlacement stored = placementOfEntry(*entry);
    const TimelineGeometry g = geometry();
    // Shift+Right adds one column width and Shift+Up takes off one row height, measured from the
    // size already brought inside the grid.
    const GridPlacement next = g.resized(TimelineGeometry::normalized(stored),
                                         QPointF(dw * g.columnWidth(), dh * TimelineGeometry::kRowHeight));
    const QString id = entry->id;
    commitPlacement(id, stored, next, false, true);
    revealCard(id);
}

bool TimelineCanvas::selectNeighbour(bool forward) {
    QList<int> order(page_.timelineEntries.size());
    std::iota(order.begin(), order.end(), 0);
    // Time order: by row, then column, then stacking.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        const auto& ea = page_.timelineEntries[a];
        const auto& eb = page_.timelineEntries[b];
        return std::pair(ea.gridY, ea.gridX) < std::pair(eb.gridY, eb.gridX);
    });
    if (order.isEmpty()) return false;
    const QString current = selectedId();
    qsizetype position = -1;
    for (qsizetype i = 0; i < order.size(); ++i) {
        if (page_.timelineEntries[order[i]].id == current) position = i;
    }
    qsizetype next;
    // With nothing selected, going forward starts at the first card and going back at the last.
    if (position < 0) {
        next = forward ? 0 : order.size() - 1;
    } else {
        next = position + (forward ? 1 : -1);
    }
    // Stepping past either end clears the selection and returns false, which tells the caller that
    // there is no further card. The next step then starts again from an end.
    if (next < 0 || next >= order.size()) {
        select(QString());
        return false;
    }
    const QString id = page_.timelineEntries[order[next]].id;
    select(id);
    revealCard(id);
    return true;
}

void TimelineCanvas::revealCard(const QString& id) {
    for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
        if (auto* area = qobject_cast<QScrollArea*>(w); area && area->widget()) {
            const QRect r = geometry().cardRect(placementOf(id)).toAlignedRect();
            // ensureVisible expects coordinates of the scrolled widget, so the centre is mapped
            // there. Half the card's size plus 16 is the margin: a card 100 high asks for 66 above
            // and below its centre.
            const QPoint centre = mapTo(area->widget(), r.center());
            area->ensureVisible(centre.x(), centre.y(), r.width() / 2 + 16, r.height() / 2 + 16);
            return;
        }
    }
}

void TimelineCanvas::updateAccessibleText() {
    const AppStrings s = AppStrings::of(QLocale());
    setAccessibleName(s.timelineHeading());
    const TimelineEntry* entry = entryById(selectedId());
    const QString description =
        entry ? s.timelineSelected(TimelineCardPainter::timeText(*entry), cards_->titleText(*entry))
              : s.timelineNoSelection();
    // An unchanged description is not announced again, so a screen reader is not made to repeat
    // the same card.
    if (description == accessibleDescription()) return;
    setAccessibleDescription(description);
    QAccessibleEvent change(this, QAccessible::DescriptionChanged);
    QAccessible::updateAccessibility(&change);
}
