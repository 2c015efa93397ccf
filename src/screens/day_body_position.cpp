/*
 * Sets the day body's scroll value and detects a user's scroll by comparing the bar with the value
 * the last opening left. pageShown keeps the old value or starts following, and pageChanged then
 * reopens until a scroll or the end of loading stops it. An opening tried before layout stays
 * pending until sized retries it.
 */
#include "screens/day_body_position.h"

#include "providers/day_notifier.h"
#include "timeline/timeline_canvas.h"
#include "timeline/timeline_geometry.h"
#include "timeline/timeline_view.h"

#include <QLayout>
#include <QScrollArea>
#include <QScrollBar>

bool DayBodyPosition::userMoved() const {
    return openedAt_ >= 0 && !pending_ && qAbs(body_->verticalScrollBar()->value() - openedAt_) > 1;
}

void DayBodyPosition::pageShown(TimelineView* firstSection, bool sameNotebook, int previousValue) {
    // Uses the value from before the column swap, as the bar may have moved since.
    const bool keep = sameNotebook && openedAt_ >= 0 && !pending_ && qAbs(previousValue - openedAt_) > 1;
    timeline_ = firstSection;
    if (keep) {
        following_ = false;
        body_->verticalScrollBar()->setValue(previousValue);
        return;
    }
    following_ = true;
    open();
}

void DayBodyPosition::pageChanged() {
    if (!following_) return;
    if (userMoved()) {
        following_ = false;
        return;
    }
    open();
}

void DayBodyPosition::sized() {
    if (pending_) open();
}

void DayBodyPosition::open() {
    // Until the body has been laid out (hidden, no size yet) its measures mean nothing.
    if (!body_->isVisible() && body_->viewport()->testAttribute(Qt::WA_PendingResizeEvent)) {
        pending_ = true;
        return;
    }
    pending_ = false;
    QScrollBar* bar = body_->verticalScrollBar();
    int target = 0;
    if (timeline_ && body_->widget()) {
        QList<GridPlacement> cards;
        for (const TimelineEntry& e : day_.state().currentDay.timelineEntries)
            cards.append(TimelineGeometry::normalized({e.gridX, e.gridY, e.gridWidth, e.gridHeight}));
        const int visibleRows = int((body_->viewport()->height() - kTopMargin) / TimelineGeometry::kRowHeight);
        const int row = TimelineGeometry::openingRow(cards, qMax(1, visibleRows));
        // Settles pending geometry first, or mapTo could measure a stale canvas position.
        if (QLayout* layout = body_->widget()->layout()) layout->activate();
        const int canvasTop = timeline_->canvas()->mapTo(body_->widget(), QPoint(0, 0)).y();
        target = canvasTop + int(row * TimelineGeometry::kRowHeight) - kTopMargin;
    }
    bar->setValue(target);
    // Read back because the bar clamps: target 400 with maximum 250 leaves 250, and storing 400
    // would look like a user's scroll.
    openedAt_ = bar->value();
    if (!day_.state().isLoading) following_ = false;
}
