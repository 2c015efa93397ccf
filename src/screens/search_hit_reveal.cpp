/*
 * Holds an opened search result until the page for its day is ready, then marks the matches and
 * scrolls to the first one. Two triggers lead to the same check: a result being opened, and the
 * shown day or its loading flag changing. Once the check passes, the work is put off to the next
 * turn of the event loop, where the conditions are tested again. A newer result replaces one that
 * is still waiting.
 */
#include "screens/search_hit_reveal.h"

#include "day/notes_view.h"
#include "day/todo_list_view.h"
#include "day/todo_row.h"
#include "providers/day_notifier.h"
#include "providers/provider_scope.h"
#include "providers/search_notifier.h"
#include "providers/selection_watcher.h"
#include "screens/day_screen.h"
#include "timeline/timeline_view.h"

#include <QScrollArea>
#include <QTimer>

SearchHitReveal::SearchHitReveal(DayScreen& screen, ProviderScope& scope)
    : QObject(&screen), screen_(screen), scope_(scope) {
    // Tries at once as well, because a result on the day already shown may bring no change of date
    // or loading flag to wait for.
    connect(&scope.search(), &SearchNotifier::resultOpened, this,
            [this](const QString& dayKey, const QString& needle, std::optional<CategoryType> category) {
                pending_ = Pending{dayKey, needle, category};
                revealWhenShown();
            });
    // Just these two values are compared, so an edit on the page, which changes neither, does not
    // count as a new day.
    struct Shown {
        QString date;
        bool loading;
        bool operator==(const Shown&) const = default;
    };
    watchSelection(&scope.day(), this, [](const DayPageState& s) { return Shown{s.currentDay.date, s.isLoading}; },
                   [this](const Shown&) { revealWhenShown(); });
}

void SearchHitReveal::revealWhenShown() {
    // One queued call is enough: it reads pending_ when it runs, so it picks up a result opened in
    // between.
    if (!pending_ || queued_) return;
    const DayPageState& s = scope_.day().state();
    if (s.currentDay.date != pending_->dayKey || s.isLoading) return;
    // After the screen has made the page's sections and laid them out.
    queued_ = true;
    QTimer::singleShot(0, this, [this] {
        queued_ = false;
        reveal();
    });
}

void SearchHitReveal::reveal() {
    if (!pending_) return;
    const DayPageState& s = scope_.day().state();
    if (s.currentDay.date != pending_->dayKey || s.isLoading) return;  // not yet: wait for the day
    // Taken out before the work, so a result is revealed once and later reloads of the day do not
    // scroll the page again.
    const Pending hit = *pending_;
    pending_.reset();

    QWidget* targetView = nullptr;
    QRect target;
    // Keeps the first view with a non-empty rectangle, so the order of the calls below sets the
    // priority. The later calls still run, as they also put the marks and the selection in their
    // views.
    auto take = [&](QWidget* view, const QRect& where) {
        if (!targetView && view && !where.isEmpty()) {
            targetView = view;
            target = where;
        }
    };
    NotesView* notes = nullptr;
    TimelineView* timeline = nullptr;
    TodoListView* todos = nullptr;
    for (QWidget* view : screen_.sectionViews()) {
        if (auto* v = qobject_cast<NotesView*>(view)) notes = v;
        if (auto* v = qobject_cast<TimelineView*>(view)) timeline = v;
        if (auto* v = qobject_cast<TodoListView*>(view)) todos = v;
    }
    // The notes have one category for the whole page, so under a filter they are marked all
    // together or not at all.
    if (notes && (!hit.category || s.currentDay.notesCategory == *hit.category)) {
        take(notes, notes->markMatches(hit.needle));
    }
    if (timeline) take(timeline, timeline->selectMatch(hit.needle, hit.category));
    if (todos) {
        if (TodoRow* row = todos->markMatches(hit.needle, hit.category)) take(row, row->rect());
    }
    // In the wide layout the match may stand in the side column, which scrolls by itself.
    QScrollArea* body = screen_.scrollAreaOf(targetView);
    QWidget* content = body->widget();
    if (!targetView || !content || !content->isAncestorOf(targetView)) return;
    const QPoint centre = targetView->mapTo(content, target.center());
    // The margin is counted from the centre: a target 40 high gets 20 + 60 = 80, which shows all
    // of it with 60 to spare above and below.
    body->ensureVisible(centre.x(), centre.y(), 40, target.height() / 2 + 60);
}
