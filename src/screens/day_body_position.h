#pragma once

// Where the day page's body is scrolled to as pages come and go, like a paper planner that
// opens at the morning:
// - a page of another notebook, or of another day while the user has not scrolled, opens at
//   TimelineGeometry::openingRow (07:00, or the first card) when the timeline is the first
//   section, at the top otherwise;
// - a page of another day after the user has scrolled keeps the body where it was, so the
//   same time of day stays in view;
// - while the new page is still loading (its cards arrive after it is shown) the opening
//   position follows it, until the user scrolls or the loading ends.
//
//     DayBodyPosition position(body, day);
//     position.pageShown(timelineOrNull, sameNotebook, valueBeforeTheNewColumn);
//     position.pageChanged();   // on every change of the shown page or its loading
//     position.sized();         // when the body gets its size or is shown

#include <QPointer>

class DayNotifier;
class QScrollArea;
class TimelineView;

class DayBodyPosition {
public:
    // Space above the opening row, so that its hour label shows whole.
    static constexpr int kTopMargin = 10;

    DayBodyPosition(QScrollArea* body, DayNotifier& day) : body_(body), day_(day) {}

    void pageShown(TimelineView* firstSection, bool sameNotebook, int previousValue);
    void pageChanged();
    void sized();
    // The body's position that the last opening chose.
    int openedAt() const { return openedAt_; }

private:
    bool userMoved() const;
    void open();

    QScrollArea* body_;
    DayNotifier& day_;
    QPointer<TimelineView> timeline_;
    int openedAt_ = -1;
    bool following_ = false;
    bool pending_ = false;  // an opening waits for the body's size
};
