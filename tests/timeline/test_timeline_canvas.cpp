/*
 * Sends real mouse and key events to a shown canvas and checks the outcome in three places: the
 * controller's entries, the canvas selection and the signals the canvas emits. A gesture runs from
 * the canvas to the controller, whose state change hands the new page back to the canvas, so both
 * sides can be compared after it. Each test builds its own rig, so cards, selection and clock
 * never carry over from one test to the next. Expected numbers follow from a grid of 4 columns and
 * 48 half-hour rows, where row 20 starts at 10:00.
 */
#include "models/day_key.h"
#include "providers/day_notifier.h"
#include "scope_fixture.h"
#include "services/tasks/task_wait.h"
#include "timeline/timeline_canvas.h"

#include <QSignalSpy>
#include <QTest>

// The times test passes placements through QVariant, by addColumn and QFETCH, which needs this
// metatype declaration at global scope ahead of their use.
Q_DECLARE_METATYPE(GridPlacement)

// The timeline canvas driven by mouse and keyboard over the real day controller of a local
// notebook; every commit shows up in the controller's page.
class TestTimelineCanvas : public QObject {
    Q_OBJECT

    struct Rig {
        // Member order matters: the day comes from the fixture and the canvas from the day.
        // Destruction runs the other way, so the canvas goes before the fixture it depends on.
        ScopeFixture fixture;
        DayNotifier& day = fixture.bootedDay();
        TimelineCanvas canvas{day};

        Rig() {
            // The canvas is the context object, so the connection ends with it. The lambda holds
            // the address of this rig, which therefore has to stay where it was built.
            QObject::connect(&day, &DayNotifier::stateChanged, &canvas,
                             [this] { canvas.setPage(day.state().currentDay); });
            // The height gives 48 rows of 28 units. Pixel positions throughout the tests, such as
            // 20 * 28 + 5 for a point in row 20, depend on this exact size.
            canvas.resize(400, 1344);  // columns of 100 units
            // A clock on another day keeps the now line out of the pictures; tests of the
            // line set their own.
            canvas.setClock([] { return DateTime::local(2000, 1, 1, 12, 0); });
            // The connection above only reports later changes, so the page that is already loaded
            // has to be handed over once by hand.
            canvas.setPage(day.state().currentDay);
            canvas.show();
            QVERIFY(QTest::qWaitForWindowExposed(&canvas));
        }
        // Adds a card without times, that is, a sticky note. The title equals the id, which lets a
        // test look for the id in text shown to the user. Waiting for the task makes the order of
        // the calls the stacking order, with the last card on top.
        void add(const QString& id, GridPlacement p, const QString& color = {}) {
            TimelineEntry e;
            e.id = id;
            e.title = id;
            e.gridX = p.x;
            e.gridY = p.y;
            e.gridWidth = p.width;
            e.gridHeight = p.height;
            if (!color.isEmpty()) e.color = color;
            waitForTask(day.addTimelineEntry(e));
        }
        // An invalid start leaves the entry without one, and an absent end does the same for the
        // end. An end of 00:00 means the midnight that closes the day, so it is stored on the
        // following date; otherwise it would lie before the start.
        void addTimed(const QString& id, GridPlacement p, QTime start, std::optional<QTime> end) {
            TimelineEntry e;
            e.id = id;
            e.title = id;
            e.gridX = p.x;
            e.gridY = p.y;
            e.gridWidth = p.width;
            e.gridHeight = p.height;
            if (start.isValid()) e.start = at(start, false);
            if (end) e.end = at(*end, *end == QTime(0, 0));
            waitForTask(day.addTimelineEntry(e));
        }
        // That time of the shown page's day, or of the next day.
        DateTime at(QTime t, bool nextDay) const {
            // The day is added on the QDate before it is split into fields, so the day after the
            // 31st becomes the 1st of the next month.
            const QDate d = calendarDateOfKey(day.state().currentDay.date).addDays(nextDay ? 1 : 0);
            return DateTime::local(d.year(), d.month(), d.day(), t.hour(), t.minute());
        }
        // Returns a reference, so compare it before making another edit. An unknown id gives an
        // empty static entry, which keeps the reference valid.
        const TimelineEntry& entry(const QString& id) const {
            for (const auto& e : day.state().currentDay.timelineEntries) {
                if (e.id == id) return e;
            }
            static const TimelineEntry none;
            return none;
        }
        // The placement as committed to the controller, whereas the canvas's placementOf also
        // follows a drag in progress. The -1 values match no expected placement, so a missing card
        // fails the comparison.
        GridPlacement stored(const QString& id) const {
            for (const auto& e : day.state().currentDay.timelineEntries) {
                if (e.id == id) return {e.gridX, e.gridY, e.gridWidth, e.gridHeight};
            }
            return {-1, -1, -1, -1};
        }
        // The list order is the stacking order: the last id is the card on top.
        QStringList order() const {
            QStringList ids;
            for (const auto& e : day.state().currentDay.timelineEntries) ids << e.id;
            return ids;
        }
        // The middle of a card's body, away from its grip.
        QPoint bodyPoint(const QString& id) const {
            // Uses the placement the canvas shows now, so the point has to be computed again once
            // a card has moved or changed size.
            const QRectF r = canvas.geometry().bodyRect(canvas.placementOf(id));
            return QPoint(int(r.left() + 12), int(r.top() + 12));
        }
        QPoint gripPoint(const QString& id) const {
            return canvas.geometry().gripSquare(canvas.placementOf(id)).center().toPoint();
        }
        // The halfway move makes the canvas see a movement in steps rather than one jump. There is
        // no pause after the press, which sets this apart from longPress.
        void drag(QPoint from, QPoint by) {
            QTest::mousePress(&canvas, Qt::LeftButton, {}, from);
            QTest::mouseMove(&canvas, from + by / 2);
            QTest::mouseMove(&canvas, from + by);
            QTest::mouseRelease(&canvas, Qt::LeftButton, {}, from + by);
        }
        // A selection appearing is the sign that the hold was recognised. Nothing may be selected
        // beforehand, or the wait ends at once and the gesture is only a short press. A null
        // offset sends no move at all, to test a hold in place.
        void longPress(QPoint at, QPoint by) {
            QTest::mousePress(&canvas, Qt::LeftButton, {}, at);
            QTRY_VERIFY_WITH_TIMEOUT(!canvas.selectedId().isEmpty(), 2000);
            if (!by.isNull()) QTest::mouseMove(&canvas, at + by);
            QTest::mouseRelease(&canvas, Qt::LeftButton, {}, at + by);
        }
        // Runs the event loop until the controller has no work pending. Tests compare the page
        // straight after a gesture and settle only at the end, so an edit has to show in the page
        // without waiting for that work.
        void settle() {
            QTRY_COMPARE(day.pendingWork(), 0);
        }
    };

private Q_SLOTS:
    void emptyCanvasClicks() {
        Rig r;
        QSignalSpy requested(&r.canvas, &TimelineCanvas::newCardRequested);
        // The last pixel of the canvas still belongs to the last cell: 399 / 100 is column 3 and
        // 1343 / 28 is row 47. The second click, at x 150 and y 565, gives column 1 and row 20 in
        // the same way.
        QTest::mouseClick(&r.canvas, Qt::LeftButton, {}, QPoint(399, 1343));
        QCOMPARE(requested.size(), 1);
        QCOMPARE(requested[0], (QVariantList{3, 47}));  // the cell itself: the dialog places the card
        QTest::mouseClick(&r.canvas, Qt::LeftButton, {}, QPoint(150, 20 * 28 + 5));
        QCOMPARE(requested[1], (QVariantList{1, 20}));

        // With a card selected the first click only clears the selection.
        r.add(QStringLiteral("a"), {0, 0, 2, 4});
        r.canvas.setSelectedId(QStringLiteral("a"));
        // Card "a" covers x 0 to 200 and y 0 to 112, so this point is on empty canvas. The same
        // click is sent twice to show that only the second one asks for a card.
        QTest::mouseClick(&r.canvas, Qt::LeftButton, {}, QPoint(350, 600));
        QCOMPARE(requested.size(), 2);
        QVERIFY(r.canvas.selectedId().isEmpty());
        QTest::mouseClick(&r.canvas, Qt::LeftButton, {}, QPoint(350, 600));
        QCOMPARE(requested.size(), 3);
    }

    void clickOnACardBringsItForwardAndOpensIt() {
        Rig r;
        // "low" covers x 0 to 200 and y 0 to 112, "high" x 100 to 300 and y 56 to 168. They
        // overlap at x 100 to 200 and y 56 to 112; the first click, at (50, 20), hits "low" alone.
        r.add(QStringLiteral("low"), {0, 0, 2, 4});
        r.add(QStringLiteral("high"), {1, 2, 2, 4});
        r.canvas.setSelectedId(QStringLiteral("high"));
        QSignalSpy opened(&r.canvas, &TimelineCanvas::cardOpenRequested);
        // Where both lie, the upper card takes the click; elsewhere the lower one does.
        QTest::mouseClick(&r.canvas, Qt::LeftButton, {}, QPoint(50, 20));
        QCOMPARE(opened.size(), 1);
        QCOMPARE(opened[0][0].toString(), QStringLiteral("low"));
        QVERIFY(r.canvas.selectedId().isEmpty());
        QCOMPARE(r.order(), (QStringList{"high", "low"}));
        // This point lies in the overlap. It opens "low" because the first click has already put
        // that card on top.
        QTest::mouseClick(&r.canvas, Qt::LeftButton, {}, QPoint(150, 100));
        QCOMPARE(opened[1][0].toString(), QStringLiteral("low"));
        r.settle();
    }

    void longPressPicksUpMovesAndCommitsEvenWithoutMoving() {
        Rig r;
        r.add(QStringLiteral("a"), {0, 10, 2, 4});
        r.add(QStringLiteral("b"), {2, 30, 1, 2});
        // Taken after the cards are added, so the difference at the end counts the edits of the
        // gesture alone.
        const int before = r.day.editRevision();
        QSignalSpy opened(&r.canvas, &TimelineCanvas::cardOpenRequested);
        r.longPress(r.bodyPoint(QStringLiteral("a")), {});
        QCOMPARE(opened.size(), 0);
        QCOMPARE(r.canvas.selectedId(), QStringLiteral("a"));  // stays selected
        QCOMPARE(r.order(), (QStringList{"b", "a"}));
        QCOMPARE(r.stored(QStringLiteral("a")), (GridPlacement{0, 10, 2, 4}));
        // Brought forward at the start and its (unchanged) place committed at the end.
        QCOMPARE(r.day.editRevision(), before + 2);

        // "a" is still selected from the first hold; without clearing it, longPress would not wait
        // for "b" to be picked up.
        r.canvas.setSelectedId({});
        // The offset leads far outside the widget, and the card stops at the edges: column 0, and
        // row 46 because 48 rows less its height of 2 is 46.
        r.longPress(r.bodyPoint(QStringLiteral("b")), QPoint(-1000, 5000));
        QCOMPARE(r.stored(QStringLiteral("b")), (GridPlacement{0, 46, 1, 2}));
        QCOMPARE(r.order(), (QStringList{"a", "b"}));
        // Releasing ends the lifted state, even though the card stays selected.
        QVERIFY(!r.canvas.isLifted(QStringLiteral("b")));
        r.settle();
    }

    void pressMovedAwayIsNoTap() {
        Rig r;
        r.add(QStringLiteral("a"), {0, 10, 2, 4});
        QSignalSpy opened(&r.canvas, &TimelineCanvas::cardOpenRequested);
        QSignalSpy requested(&r.canvas, &TimelineCanvas::newCardRequested);
        const int before = r.day.editRevision();
        // The card is not selected, so a quick drag neither moves it nor, on release, counts as a
        // click that opens it.
        r.drag(r.bodyPoint(QStringLiteral("a")), QPoint(0, 60));
        // Press and release both fall in column 3, row 32. It is the movement, not a change of
        // cell, that keeps this from asking for a new card.
        r.drag(QPoint(350, 900), QPoint(40, 0));
        QCOMPARE(opened.size() + requested.size(), 0);
        QCOMPARE(r.day.editRevision(), before);
    }

    void bodyDragOfTheSelectedCard() {
        Rig r;
        r.add(QStringLiteral("a"), {0, 10, 2, 4});
        r.add(QStringLiteral("b"), {0, 0, 1, 2});
        const int before = r.day.editRevision();
        // Under the 18-unit threshold the press is a tap: it deselects and commits nothing.
        r.canvas.setSelectedId(QStringLiteral("a"));
        // The offset is about 17 units long in a straight line, though 24 if both axes were added
        // up, so this also pins down how the distance is measured.
        r.drag(r.bodyPoint(QStringLiteral("a")), QPoint(12, 12));
        QVERIFY(r.canvas.selectedId().isEmpty());
        QCOMPARE(r.day.editRevision(), before);
        // A drag out and back to the origin commits nothing either.
        r.canvas.setSelectedId(QStringLiteral("a"));
        const QPoint start = r.bodyPoint(QStringLiteral("a"));
        QTest::mousePress(&r.canvas, Qt::LeftButton, {}, start);
        QTest::mouseMove(&r.canvas, start + QPoint(100, 56));
        // One column is 100 units and two rows are 56, so column 0, row 10 becomes column 1, row
        // 12. The canvas shows this before the release, while nothing has been committed yet.
        QCOMPARE(r.canvas.placementOf(QStringLiteral("a")), (GridPlacement{1, 12, 2, 4}));
        QTest::mouseMove(&r.canvas, start);
        QTest::mouseRelease(&r.canvas, Qt::LeftButton, {}, start);
        // An equal revision also means that the card was not brought forward. A long press differs
        // here: it commits even when the card ends where it began.
        QCOMPARE(r.day.editRevision(), before);
        QCOMPARE(r.canvas.selectedId(), QStringLiteral("a"));
        // A real move commits, stops at column 2 and row 44, and puts the card on top.
        r.drag(start, QPoint(1000, 2000));
        // The limits come from the size of the card: 4 columns less 2 give column 2, and 48 rows
        // less 4 give row 44.
        QCOMPARE(r.stored(QStringLiteral("a")), (GridPlacement{2, 44, 2, 4}));
        QCOMPARE(r.order(), (QStringList{"b", "a"}));
        r.settle();
    }

    void resizeByTheGrip() {
        Rig r;
        r.add(QStringLiteral("a"), {1, 20, 2, 4});
        r.add(QStringLiteral("b"), {0, 0, 1, 2});
        r.canvas.setSelectedId(QStringLiteral("a"));
        r.drag(r.gripPoint(QStringLiteral("a")), QPoint(-1000, -1000));
        // The smallest card is 1 column by 2 rows. The origin stays put, since the grip moves only
        // the right and bottom edges.
        QCOMPARE(r.stored(QStringLiteral("a")), (GridPlacement{1, 20, 1, 2}));
        QCOMPARE(r.order(), (QStringList{"b", "a"}));
        QCOMPARE(r.canvas.selectedId(), QStringLiteral("a"));
        r.drag(r.gripPoint(QStringLiteral("a")), QPoint(1000, 1000));
        // From column 1 and row 20 the largest size is 4 - 1 = 3 columns and 48 - 20 = 28 rows.
        // The grip point was computed anew because the card had shrunk.
        QCOMPARE(r.stored(QStringLiteral("a")), (GridPlacement{1, 20, 3, 28}));
        // A grip press without movement changes nothing but the stacking.
        r.canvas.setSelectedId(QStringLiteral("b"));
        const int before = r.day.editRevision();
        r.drag(r.gripPoint(QStringLiteral("b")), QPoint(0, 0));
        QCOMPARE(r.stored(QStringLiteral("b")), (GridPlacement{0, 0, 1, 2}));
        QCOMPARE(r.order(), (QStringList{"a", "b"}));
        // The one edit is bringing the card forward; the unchanged size is not committed.
        QCOMPARE(r.day.editRevision(), before + 1);
        r.settle();
    }

    // A card with times takes the times of the rows it covers when it is moved or resized,
    // by any gesture; a sticky note stays without times.
    void cardTimesFollowTheirRows_data() {
        // Each column name has to match the variable in the QFETCH of the test, which looks the
        // values up by that name.
        QTest::addColumn<GridPlacement>("placement");
        QTest::addColumn<QTime>("start");  // invalid: a sticky note
        QTest::addColumn<std::optional<QTime>>("end");
        QTest::addColumn<QString>("gesture");
        QTest::addColumn<QPoint>("by");  // columns and rows
        QTest::addColumn<GridPlacement>("placed");
        QTest::addColumn<QTime>("newStart");
        QTest::addColumn<std::optional<QTime>>("newEnd");  // 00:00: the midnight ending the day
        using T = std::optional<QTime>;
        // Rows 20 to 22 run from 10:00 to 11:30: a row number halved is the hour, and the end is
        // the row just below the card.
        const GridPlacement meeting{0, 20, 2, 3};
        // Six rows down are three hours: row 26 starts at 13:00, and row 29, just below the card,
        // at 14:30.
        QTest::newRow("drag 10:00-11:30 to 13:00") << meeting << QTime(10, 0) << T(QTime(11, 30)) << "drag" << QPoint(0, 6)
                                                   << GridPlacement{0, 26, 2, 3} << QTime(13, 0) << T(QTime(14, 30));
        QTest::newRow("long press up to 08:00") << meeting << QTime(10, 0) << T(QTime(11, 30)) << "longPress" << QPoint(0, -4)
                                                << GridPlacement{0, 16, 2, 3} << QTime(8, 0) << T(QTime(9, 30));
        QTest::newRow("grip two rows longer") << meeting << QTime(10, 0) << T(QTime(11, 30)) << "resize" << QPoint(0, 2)
                                              << GridPlacement{0, 20, 2, 5} << QTime(10, 0) << T(QTime(12, 30));
        QTest::newRow("grip one row shorter") << meeting << QTime(10, 0) << T(QTime(11, 30)) << "resize" << QPoint(0, -1)
                                              << GridPlacement{0, 20, 2, 2} << QTime(10, 0) << T(QTime(11, 0));
        QTest::newRow("grip wider only keeps the times") << meeting << QTime(10, 0) << T(QTime(11, 30)) << "resize"
                                                         << QPoint(1, 0) << GridPlacement{0, 20, 3, 3} << QTime(10, 0)
                                                         << T(QTime(11, 30));
        QTest::newRow("arrow key down") << meeting << QTime(10, 0) << T(QTime(11, 30)) << "key" << QPoint(0, 1)
                                        << GridPlacement{0, 21, 2, 3} << QTime(10, 30) << T(QTime(12, 0));
        QTest::newRow("shift arrow longer") << meeting << QTime(10, 0) << T(QTime(11, 30)) << "shiftKey" << QPoint(0, 1)
                                            << GridPlacement{0, 20, 2, 4} << QTime(10, 0) << T(QTime(12, 0));
        // The card is 2 rows high, the minimum, but the meeting fills only one. After the move it
        // still lasts half an hour, to 12:30, and does not stretch to 13:00 where the card ends.
        QTest::newRow("half-hour meeting keeps its length")
            << GridPlacement{0, 20, 2, 2} << QTime(10, 0) << T(QTime(10, 30)) << "drag" << QPoint(0, 4)
            << GridPlacement{0, 24, 2, 2} << QTime(12, 0) << T(QTime(12, 30));
        // The stored times do not agree with row 20. Even a sideways move takes the times from the
        // rows, so 07:10 to 08:40 becomes 10:00 to 11:30.
        QTest::newRow("times off the grid snap to the rows")
            << meeting << QTime(7, 10) << T(QTime(8, 40)) << "drag" << QPoint(1, 0) << GridPlacement{1, 20, 2, 3}
            << QTime(10, 0) << T(QTime(11, 30));
        // Moving must not invent an end for a card that has only a start, although the card covers
        // four rows.
        QTest::newRow("start alone stays alone") << GridPlacement{0, 20, 2, 4} << QTime(10, 0) << T() << "drag"
                                                 << QPoint(0, 2) << GridPlacement{0, 22, 2, 4} << QTime(11, 0) << T();
        // Ten rows down from row 40 would be row 50, but the card stops at 44. It then starts at
        // 22:00 and ends at row 48, the midnight that belongs to the next date.
        QTest::newRow("down to midnight") << GridPlacement{0, 40, 2, 4} << QTime(20, 0) << T(QTime(22, 0)) << "drag"
                                          << QPoint(0, 10) << GridPlacement{0, 44, 2, 4} << QTime(22, 0)
                                          << T(QTime(0, 0));
        QTest::newRow("sticky note") << GridPlacement{0, 20, 2, 4} << QTime() << T() << "drag" << QPoint(0, 6)
                                     << GridPlacement{0, 26, 2, 4} << QTime() << T();
    }
    void cardTimesFollowTheirRows() {
        QFETCH(GridPlacement, placement);
        QFETCH(QTime, start);
        QFETCH(std::optional<QTime>, end);
        QFETCH(QString, gesture);
        QFETCH(QPoint, by);
        QFETCH(GridPlacement, placed);
        QFETCH(QTime, newStart);
        QFETCH(std::optional<QTime>, newEnd);
        Rig r;
        const QString id = QStringLiteral("card");
        r.addTimed(id, placement, start, end);
        // Turns whole cells into canvas units, so the pointer travels exact multiples of a column
        // or row.
        const QPoint offset(by.x() * 100, by.y() * 28);
        // Only this branch leaves the selection alone, because longPress relies on an empty one.
        // The other gestures act on a card that is already selected.
        if (gesture == u"longPress") {
            r.longPress(r.bodyPoint(id), offset);
        } else if (gesture == u"drag" || gesture == u"resize") {
            r.canvas.setSelectedId(id);
            r.drag(gesture == u"drag" ? r.bodyPoint(id) : r.gripPoint(id), offset);
        } else {
            r.canvas.setSelectedId(id);
            // Sends a single key press chosen by the sign of the offset, vertical first. Rows of
            // the table that use the keyboard can therefore describe only a step of one cell along
            // one axis.
            const Qt::Key key = by.y() > 0 ? Qt::Key_Down : by.y() < 0 ? Qt::Key_Up : by.x() > 0 ? Qt::Key_Right : Qt::Key_Left;
            QTest::keyClick(&r.canvas, key, gesture == u"shiftKey" ? Qt::ShiftModifier : Qt::NoModifier);
        }
        QCOMPARE(r.stored(id), placed);
        const TimelineEntry& e = r.entry(id);
        QCOMPARE(e.start.has_value(), newStart.isValid());
        if (newStart.isValid()) QCOMPARE(*e.start, r.at(newStart, false));
        QCOMPARE(e.end.has_value(), newEnd.has_value());
        // Applies the same midnight rule as addTimed, so an expected 00:00 is compared with the
        // next date.
        if (newEnd) QCOMPARE(*e.end, r.at(*newEnd, *newEnd == QTime(0, 0)));
        QCOMPARE(r.order().last(), id);
        r.settle();
    }

    void outOfRangeEntriesAreDrawnAsStoredAndBroughtInsideWhenMoved() {
        Rig r;
        // The card would reach column 6 and row 51 on a grid of 4 by 48, so only its top left cell
        // is visible.
        r.add(QStringLiteral("wide"), {3, 47, 3, 4});
        QCOMPARE(r.canvas.placementOf(QStringLiteral("wide")), (GridPlacement{3, 47, 3, 4}));
        // Its visible corner is still clickable: a long press without movement fixes it.
        r.longPress(QPoint(320, 47 * 28 + 10), {});
        // The size is kept and the origin moves: 4 - 3 gives column 1 and 48 - 4 gives row 44.
        QCOMPARE(r.stored(QStringLiteral("wide")), (GridPlacement{1, 44, 3, 4}));

        r.add(QStringLiteral("tall"), {0, 0, 1, 60});
        r.canvas.setSelectedId(QStringLiteral("tall"));
        QTest::keyClick(&r.canvas, Qt::Key_Down, Qt::ShiftModifier);
        // The key asks for one row more than 60, but the result is cut to the 48 rows of the day.
        QCOMPARE(r.stored(QStringLiteral("tall")), (GridPlacement{0, 0, 1, 48}));
        r.settle();
    }

    void keyboard() {
        Rig r;
        // The later card is added first, so that time order and stacking order differ and Tab
        // cannot pass by following the list.
        r.add(QStringLiteral("late"), {0, 30, 2, 4});
        r.add(QStringLiteral("early"), {2, 4, 1, 2});
        r.canvas.setFocus();
        QSignalSpy opened(&r.canvas, &TimelineCanvas::cardOpenRequested);
        QSignalSpy deleting(&r.canvas, &TimelineCanvas::deleteRequested);
        QSignalSpy requested(&r.canvas, &TimelineCanvas::newCardRequested);

        // Tab walks the cards in time order, whatever their stacking.
        QTest::keyClick(&r.canvas, Qt::Key_Tab);
        // With nothing selected, the first Tab starts at the earliest card.
        QCOMPARE(r.canvas.selectedId(), QStringLiteral("early"));
        QVERIFY(r.canvas.accessibleDescription().contains(QStringLiteral("early")));
        QTest::keyClick(&r.canvas, Qt::Key_Tab);
        QCOMPARE(r.canvas.selectedId(), QStringLiteral("late"));
        QTest::keyClick(&r.canvas, Qt::Key_Backtab);
        QCOMPARE(r.canvas.selectedId(), QStringLiteral("early"));

        // Arrows move by one cell within the grid; Shift+arrows resize.
        QTest::keyClick(&r.canvas, Qt::Key_Right);
        QCOMPARE(r.stored(QStringLiteral("early")), (GridPlacement{3, 4, 1, 2}));
        QTest::keyClick(&r.canvas, Qt::Key_Right);
        // A card one column wide is already at the right edge in column 3, so the second press
        // changes nothing.
        QCOMPARE(r.stored(QStringLiteral("early")), (GridPlacement{3, 4, 1, 2}));
        QTest::keyClick(&r.canvas, Qt::Key_Up);
        QTest::keyClick(&r.canvas, Qt::Key_Down, Qt::ShiftModifier);
        // Up moved the card from row 4 to row 3, then Shift+Down raised its height from 2 to 3.
        QCOMPARE(r.stored(QStringLiteral("early")), (GridPlacement{3, 3, 1, 3}));
        QTest::keyClick(&r.canvas, Qt::Key_Up, Qt::ShiftModifier);
        QTest::keyClick(&r.canvas, Qt::Key_Up, Qt::ShiftModifier);
        // The first Shift+Up brings the height back to 2, and the second has no effect because 2
        // rows are the minimum.
        QCOMPARE(r.stored(QStringLiteral("early")), (GridPlacement{3, 3, 1, 2}));
        QTest::keyClick(&r.canvas, Qt::Key_Left);
        QTest::keyClick(&r.canvas, Qt::Key_Right, Qt::ShiftModifier);
        // Widening needs a free column on the right, hence the step left to column 2 first.
        QCOMPARE(r.stored(QStringLiteral("early")), (GridPlacement{2, 3, 2, 2}));
        QCOMPARE(r.order(), (QStringList{"late", "early"}));

        // In this rig only the spies listen to these signals, so no dialog opens and what is
        // checked is the request itself.
        QTest::keyClick(&r.canvas, Qt::Key_Return);
        QCOMPARE(opened.size(), 1);
        QTest::keyClick(&r.canvas, Qt::Key_Delete);
        QCOMPARE(deleting.size(), 1);
        QTest::keyClick(&r.canvas, Qt::Key_Escape);
        QVERIFY(r.canvas.selectedId().isEmpty());
        QTest::keyClick(&r.canvas, Qt::Key_N);
        QCOMPARE(requested.size(), 1);
        r.settle();
    }

    void nextFreeCellSkipsCards() {
        Rig r;
        r.canvas.setClock([] { return DateTime::local(2001, 1, 1, 12, 0); });  // the page is not today
        // On a page that is not today the search begins at row 16, which is 08:00.
        QCOMPARE(r.canvas.nextFreeCell(), QPoint(0, 16));
        r.add(QStringLiteral("a"), {0, 16, 2, 2});
        // "a" takes columns 0 and 1 of rows 16 and 17. The search goes across a row before moving
        // down, so column 2 of the same row comes next.
        QCOMPARE(r.canvas.nextFreeCell(), QPoint(2, 16));
        r.add(QStringLiteral("b"), {1, 15, 3, 3});
        // "b" covers columns 1 to 3 of rows 15 to 17. Together with "a" it fills rows 16 and 17,
        // which leaves row 18 as the first with space.
        QCOMPARE(r.canvas.nextFreeCell(), QPoint(0, 18));
        r.settle();
    }

    void nowLineOnTodayOnly() {
        Rig r;
        // Today is taken from the page rather than the system clock, so the result does not depend
        // on when the test runs.
        const DateTime today = dayKeyToDate(r.day.state().currentDay.date);
        const auto d = today.fields();
        r.canvas.setClock([d] { return DateTime::local(d.year, d.month, d.day, 13, 45); });
        QVERIFY(r.canvas.showsNowLine());
        // 13:45 is 13.75 hours, or 27.5 rows, which is 770 units; the top edge lies one unit above
        // that, at 769.
        QCOMPARE(*r.canvas.nowLineTop(), 27.5 * 28 - 1);
        // The line never takes a click.
        QSignalSpy requested(&r.canvas, &TimelineCanvas::newCardRequested);
        // The click lands at y 774, close to the line and inside row 27, which spans 756 to 784.
        // The cell beneath gets it as usual.
        QTest::mouseClick(&r.canvas, Qt::LeftButton, {}, QPoint(20, int(27.5 * 28 + 4)));
        QCOMPARE(requested[0], (QVariantList{0, 27}));
        r.canvas.setClock([d] { return DateTime::local(d.year, d.month, d.day + 1, 13, 45); });
        QVERIFY(!r.canvas.showsNowLine());
    }

    void paintsCardsOverTheGrid() {
        Rig r;
        r.add(QStringLiteral("blue"), {0, 2, 2, 6}, QStringLiteral("#E1F5FE"));
        r.add(QStringLiteral("dark"), {2, 2, 2, 6}, QStringLiteral("#2D4B3E"));
        // The image has the size of the canvas, so canvas coordinates serve directly as pixel
        // positions.
        QImage image(r.canvas.size(), QImage::Format_ARGB32);
        r.canvas.render(&image);
        // Low in each body, where no text is: the card's own colour.
        const auto fillAt = [&](const QString& id) {
            const QRectF body = r.canvas.geometry().bodyRect(r.canvas.placementOf(id));
            // Eight units above the bottom edge and halfway across keeps the sample clear of the
            // border as well as the text.
            return image.pixelColor(QPoint(int(body.center().x()), int(body.bottom() - 8)));
        };
        QCOMPARE(fillAt(QStringLiteral("blue")), QColor(0xE1, 0xF5, 0xFE));
        QCOMPARE(fillAt(QStringLiteral("dark")), QColor(0x2D, 0x4B, 0x3E));
        // Between the cards the white canvas with its grid.
        QCOMPARE(image.pixelColor(QPoint(160, 1200)).rgb(), QColor(Qt::white).rgb());
    }
};

// Runs the private slots as tests, with the _data slot supplying the table for its namesake. The
// moc include that follows is needed because the Q_OBJECT class is defined in a source file, not a
// header.
QTEST_MAIN(TestTimelineCanvas)
#include "test_timeline_canvas.moc"
