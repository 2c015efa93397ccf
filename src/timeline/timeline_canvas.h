#pragma once

#include "models/day_page.h"
#include "timeline/timeline_card_painter.h"
#include "timeline/timeline_geometry.h"
#include "timeline/timeline_grid_painter.h"

#include <QElapsedTimer>
#include <QHash>
#include <QPainterPath>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class DayNotifier;

// The timeline's drawing surface: the grid, the now line on today's page and one sticky-note
// card per entry, all painted here, with the cards' gestures. The mouse stands in for touch:
// a click on a card opens it, holding the button picks the card up (long press) and moves
// it, and a selected card is dragged by its body or resized by its grip; dragging over empty
// cells asks for a new card over the rows and columns it covered. With the keyboard,
// arrows move and Shift+arrows resize the selected card, Tab walks the cards in time order,
// Enter opens one, N asks for a new card, Delete asks to delete, Esc clears the selection;
// Ctrl+C, Ctrl+D, the Menu key and Shift+F10 ask to copy, duplicate or show the menu of the
// selected card, Ctrl+V to paste one. A right click on a card selects it and asks for its menu.
//
// Moves, resizes and stacking go straight to the day controller; a card with times gets the
// times of the rows it now covers with its new place (timeline_times.h). Opening, creating and
// deleting cards involve dialogs, which the canvas asks its owner for by signals.
//
// A stored card that lies outside the grid (possible in data from another device or a
// backup) is drawn where its numbers put it. As soon as the user moves or resizes it, it is
// first brought inside: its size is held to 1…4 columns and 2…48 rows, then its position to
// what that size leaves; both are committed at the end of the gesture.
class TimelineCanvas : public QWidget {
    Q_OBJECT

public:
    static constexpr int kLongPressMs = 500;
    static constexpr int kLiftMs = 150;
    static constexpr int kLookMs = 140;
    static constexpr int kNowRefreshMs = 30000;
    // A press that moves farther than this before it counts as a long press is no tap.
    static constexpr qreal kTapSlop = 18;

    explicit TimelineCanvas(DayNotifier& day, QWidget* parent = nullptr);
    ~TimelineCanvas() override;

    // The shown page; cards not being dragged or resized take their places from it.
    void setPage(const DayPage& page);
    const DayPage& page() const { return page_; }

    // The selected card's id, or empty (also when the selected card has left the page).
    QString selectedId() const;
    void setSelectedId(const QString& id);

    // The cells a drag over empty canvas covers now, while one runs.
    std::optional<GridPlacement> pendingRange() const;

    // The card's place as drawn now (the working copy during a gesture).
    GridPlacement placementOf(const QString& id) const;
    TimelineGeometry geometry() const { return TimelineGeometry(width()); }
    bool isLifted(const QString& id) const { return liftedId_ == id && !id.isEmpty(); }

    // The now line: shown on today's page only; its clock can be replaced (tests, pictures).
    void setClock(std::function<DateTime()> clock);
    bool showsNowLine() const { return showNow_; }
    std::optional<qreal> nowLineTop() const;
    void refreshNow();

    // Where N puts a new card: the first free 2 × 2 block at or after the current half hour
    // (today) or 08:00 (other days), left half first; 08:00 in column 0 when none is free.
    QPoint nextFreeCell() const;

    QSize sizeHint() const override;

Q_SIGNALS:
    void newCardRequested(int column, int row);
    // A drag over empty cells: the columns and rows it covered (at least one of each).
    void newRangeRequested(int column, int width, int row, int height);
    void cardOpenRequested(const QString& id);
    void deleteRequested(const QString& id);
    void selectionChanged(const QString& id);
    // The card's menu, at that point of the screen.
    void cardMenuRequested(const QString& id, QPoint globalPos);
    void copyRequested(const QString& id);
    void duplicateRequested(const QString& id);
    void pasteRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool event(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    enum class Gesture { none, emptyTap, emptyRange, cardTap, longPress, bodyPan, resize };
    struct Active {
        Gesture kind = Gesture::none;
        QString id;
        QPointF pressPos;
        GridPlacement stored;   // the entry's placement when the gesture began
        GridPlacement origin;   // the drag or resize origin, inside the grid
        GridPlacement working;  // where the card is drawn while dragging or resizing
        bool moved = false;     // the body drag passed the threshold
        bool dragging = false;
        bool resizing = false;
        bool gripPressed = false;
    };
    struct Tween {
        double from = 0;
        double to = 0;
        qint64 startMs = 0;
        int durationMs = 0;
        bool easeOut = false;
        double valueAt(qint64 nowMs) const;
        bool runningAt(qint64 nowMs) const { return nowMs < startMs + durationMs && from != to; }
    };
    struct CardAnimation {
        Tween raised, border, lift;
    };

    const TimelineEntry* entryById(const QString& id) const;
    static GridPlacement placementOfEntry(const TimelineEntry& e);
    QList<GridPlacement> stack() const;

    // Gestures.
    void onLongPressStart();
    void moveGesture(QPointF pos);
    void finishGesture();
    void cancelGesture();
    void commitPlacement(const QString& id, const GridPlacement& stored, const GridPlacement& next, bool always,
                         bool resized);
    // The cells from the press to `pos`, both included.
    GridPlacement rangeTo(QPointF pos) const;
    void paintRange(QPainter& painter);
    void select(const QString& id);
    void clearLift();

    // Keyboard.
    void moveSelectedBy(int dx, int dy);
    void resizeSelectedBy(int dw, int dh);
    bool selectNeighbour(bool forward);
    bool cardKey(QKeyCombination key, const QString& selected);
    void revealCard(const QString& id);
    void updateAccessibleText();

    CardLook lookFor(const TimelineEntry& entry, const QString& selected, qint64 nowMs, bool& animating);
    void retarget(Tween& tween, double target, int durationMs, bool easeOut, qint64 nowMs);
    void paintNowLine(QPainter& painter);
    // What a card covers on screen, shadow and lift included: the part a move repaints.
    QRect paintedArea(const GridPlacement& placement) const;
    void rebuildPainters();

    DayNotifier& day_;
    DayPage page_;
    QString selectedId_;
    QString liftedId_;
    Active active_;
    QTimer longPressTimer_;
    QTimer liftTimer_;
    QTimer nowTimer_;
    QTimer animationTimer_;
    QElapsedTimer clockMs_;
    QHash<QString, CardAnimation> animations_;
    std::function<DateTime()> clock_;
    bool showNow_ = false;
    DateTime now_;
    bool keyboardFocus_ = false;
    std::unique_ptr<TimelineGridPainter> grid_;
    std::unique_ptr<TimelineCardPainter> cards_;
    QPainterPath corners_;  // outside the rounded corners, for the size in cornersSize_
    QSizeF cornersSize_;
};
