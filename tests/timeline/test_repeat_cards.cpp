/*
 * Repeats cards through the card menu and dialogs, or straight through the repeat service, and
 * compares the resulting days with what the store holds and has queued. Each test that needs a
 * timeline builds a Rig, which joins a scope over temporary files, its day controller and a shown
 * view. The Rig's `first` is the day that copies are counted from, so it has to be set before
 * keyAfter() is used. Work goes on in the background, so stored() waits for it to finish before
 * reading, while the queue is read as it stands.
 */
#include "kit/confirm_dialog.h"
#include "models/day_key.h"
#include "providers/day_notifier.h"
#include "providers/day_undo.h"
#include "providers/provider_scope.h"
#include "providers/repeat_cards.h"
#include "scope_fixture.h"
#include "services/store/database_service.h"
#include "services/tasks/task_wait.h"
#include "timeline/repeat_dialog.h"
#include "timeline/timeline_canvas.h"
#include "timeline/timeline_entry_dialog.h"
#include "timeline/timeline_view.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QUndoStack>
#include <memory>

// Cards repeated to later days through the timeline's menu and dialogs, on the real day
// controller of a local notebook; the copies are read back from the store's file and queue.
class TestRepeatCards : public QObject {
    Q_OBJECT

    struct Rig {
        // Declared before the view, so it is built first and destroyed last; the view works on its
        // scope.
        ScopeFixture fixture;
        // Has to be fetched again after fixture.restart(), which remakes the scope.
        DayNotifier* day = &fixture.bootedDay();
        std::unique_ptr<TimelineView> view;

        Rig() { makeView(); }
        // Also called after a restart, when the old view is already gone. The width is fixed for
        // the tests and the height stays the view's own.
        void makeView() {
            view = std::make_unique<TimelineView>(fixture.scope());
            view->resize(700, view->height());
            view->show();
            QVERIFY(QTest::qWaitForWindowExposed(view.get()));
        }
        TimelineCanvas* canvas() { return view->canvas(); }
        // The day shown now, which moves with changeDay(); `first` stays where it was.
        QString key() const { return day->state().currentDay.date; }
        QString keyAfter(int days) const { return addDaysToKey(first, days); }
        QString first;
        // Puts a card from 9:00 to 10:00 on the shown day and makes that day the base for
        // keyAfter(). Tests look for its title, row 18 and 9:00 start in the copies, so changing
        // these values means changing those checks.
        TimelineEntry add(const QString& id) {
            first = key();
            TimelineEntry e;
            e.id = id;
            e.title = QStringLiteral("Standup");
            e.gridX = 0;
            e.gridY = 18;
            e.gridWidth = 2;
            e.gridHeight = 2;
            const QDate d = calendarDateOfKey(key());
            e.start = DateTime::local(d.year(), d.month(), d.day(), 9, 0);
            e.end = DateTime::local(d.year(), d.month(), d.day(), 10, 0);
            waitForTask(day->addTimelineEntry(e));
            return e;
        }
        // Sends the event straight to the canvas, 12 pixels in from the card's top left corner so
        // that it falls inside the card. The card must be on the shown day. sendEvent() returns
        // after the event is handled, so the menu can be asked for right away.
        void rightClick(const QString& id) {
            const QRectF r = canvas()->geometry().bodyRect(canvas()->placementOf(id));
            const QPoint at(int(r.left() + 12), int(r.top() + 12));
            QContextMenuEvent event(QContextMenuEvent::Mouse, at, canvas()->mapToGlobal(at));
            QApplication::sendEvent(canvas(), &event);
        }
        // Gives null both when no menu exists and when the menu lacks this action, so a test
        // should check the result where either may happen.
        QAction* action(const QString& name) {
            QMenu* menu = view->cardMenu();
            return menu ? menu->findChild<QAction*>(name) : nullptr;
        }
        // The repeat service is waited for first, so that edits it hands to the day controller are
        // still covered by the second wait.
        void settle() {
            QTRY_COMPARE(fixture.scope().repeatCards().pendingWork(), 0);
            QTRY_COMPARE(day->pendingWork(), 0);
        }
        // The cards the store's file holds for that day.
        QList<TimelineEntry> stored(const QString& dayKey) {
            // Without this wait the read could come before the writes. A day with no page and a
            // page with no cards both give an empty list.
            settle();
            const std::optional<DayPage> page = waitForTask(fixture.scope().database().getDay(dayKey));
            return page ? page->timelineEntries : QList<TimelineEntry>{};
        }
        // Pending changes carry the day key as their entity id here. A set is enough, as the tests
        // ask whether a day is queued and not how often.
        QSet<QString> queuedDays() {
            QSet<QString> out;
            for (const PendingChange& c : waitForTask(fixture.scope().database().getPendingChanges())) out << c.entityId;
            return out;
        }
        // Repeats the card daily for `times` copies through its menu and the repeat dialog.
        void repeatDaily(const QString& id, int times) {
            rightClick(id);
            QAction* repeat = action(QStringLiteral("cardMenuRepeat"));
            QVERIFY(repeat && repeat->isEnabled());
            repeat->trigger();
            RepeatDialog* dialog = view->repeatDialog();
            QVERIFY(dialog);
            // The first choice has to be the daily one: callers expect copies on the `times` days
            // right after the card's day.
            dialog->frequencyChoice()->setCurrentIndex(0);
            dialog->timesChoice()->setChecked(true);
            dialog->timesField()->setValue(times);
            QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
            // The card counts as repeated once its series is known; settle() then waits for the
            // writes that may still be running.
            QTRY_VERIFY(fixture.scope().repeatCards().isRepeated(id));
            settle();
        }
    };

    // Converts to local time first, so a start at 9:00 compares equal whatever zone the value
    // carries. Seconds are dropped.
    static QTime clockOf(const DateTime& t) {
        const DateTime::Fields f = t.toLocal().fields();
        return QTime(f.hour, f.minute);
    }

    // Keeps order and duplicates, so comparing with a one-title list also proves that the day
    // holds exactly one card.
    static QStringList titles(const QList<TimelineEntry>& cards) {
        QStringList out;
        for (const TimelineEntry& e : cards) out << e.title;
        return out;
    }

private Q_SLOTS:
    // Several checks compare English texts such as "3 days will get a copy", which must not depend
    // on the machine's language.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    // Weekly on Monday and Friday, three copies: they land on those days after the card's day,
    // with fresh ids and the card's wall-clock times, cached and queued for the server.
    void dialogCopiesToChosenDays() {
        Rig r;
        const TimelineEntry card = r.add(QStringLiteral("a"));
        r.rightClick(QStringLiteral("a"));
        r.action(QStringLiteral("cardMenuRepeat"))->trigger();
        RepeatDialog* dialog = r.view->repeatDialog();
        QVERIFY(dialog);
        // Looked up by its data and not by position, so the order of the list does not matter
        // here.
        dialog->frequencyChoice()->setCurrentIndex(dialog->frequencyChoice()->findData(int(RepeatFrequency::weekly)));
        // The boxes run from Monday at 0, so 0 and 4 are Monday and Friday. Setting all seven also
        // clears whatever the dialog had ticked by itself.
        for (int i = 0; i < 7; ++i) dialog->weekdayBoxes()[i]->setChecked(i == 0 || i == 4);
        dialog->timesField()->setValue(3);
        QCOMPARE(dialog->summary()->text(), QStringLiteral("3 days will get a copy"));

        QList<QString> expected;
        const QDate first = calendarDateOfKey(r.first);
        // Works out the days without the code under test, where Qt counts Monday as 1 and Friday
        // as 5. For a card on a Wednesday the copies fall 2, 5 and 9 days later: Friday, Monday,
        // Friday.
        for (QDate d = first.addDays(1); expected.size() < 3; d = d.addDays(1)) {
            if (d.dayOfWeek() == 1 || d.dayOfWeek() == 5) expected << dayKeyOfDate(d);
        }
        QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
        QTRY_VERIFY(r.fixture.scope().repeatCards().isRepeated(QStringLiteral("a")));
        const QSet<QString> queued = r.queuedDays();
        // Starts with the source card's id, so a copy that reuses it fails just like two copies
        // sharing one.
        QSet<QString> ids{QStringLiteral("a")};
        for (const QString& key : expected) {
            const QList<TimelineEntry> cards = r.stored(key);
            QCOMPARE(cards.size(), 1);
            QCOMPARE(cards[0].title, card.title);
            QVERIFY(!ids.contains(cards[0].id));
            ids << cards[0].id;
            QVERIFY(cards[0].start && cards[0].end);
            // The date part must have moved to the copy's own day, while the clock time below
            // stays that of the source.
            QCOMPARE(dateToKey(*cards[0].start), key);
            QCOMPARE(clockOf(*cards[0].start), QTime(9, 0));
            QCOMPARE(cards[0].gridY, 18);
            QVERIFY2(queued.contains(key), qPrintable(key));
        }
        // No other day got anything.
        for (int i = 1; i <= 14; ++i) {
            // The third copy is at most 11 days away, for a card on a Monday (4, 7 and 11 days),
            // so 14 days take in the whole series and some days past its end.
            if (!expected.contains(r.keyAfter(i))) QVERIFY(r.stored(r.keyAfter(i)).isEmpty());
        }
        // The source day keeps its one card and gets no copy of its own.
        QCOMPARE(r.stored(r.first).size(), 1);
    }

    // A repeat is one undo step: undoing it takes every copy off its day (written and queued),
    // redoing it puts them back; the card itself stays.
    void aRepeatIsOneUndoStep() {
        Rig r;
        r.add(QStringLiteral("a"));
        DayUndo& undo = r.fixture.scope().dayUndo();
        // Removes any step left by adding the card, so that the count below belongs to the repeat
        // alone.
        undo.shownStack().clear();
        r.repeatDaily(QStringLiteral("a"), 4);
        for (int i = 1; i <= 4; ++i) QCOMPARE(r.stored(r.keyAfter(i)).size(), 1);
        QTRY_VERIFY(undo.canUndo());
        // Four days were changed, yet they must share a single step.
        QCOMPARE(undo.shownStack().count(), 1);

        undo.undo();
        // The undo has background work of its own, which has to end before stored() waits for the
        // rest and reads the days.
        QTRY_COMPARE(undo.pendingWork(), 0);
        for (int i = 1; i <= 4; ++i) QVERIFY(r.stored(r.keyAfter(i)).isEmpty());
        QCOMPARE(titles(r.stored(r.first)), QStringList{QStringLiteral("Standup")});
        QVERIFY(r.queuedDays().contains(r.keyAfter(4)));

        undo.redo();
        QTRY_COMPARE(undo.pendingWork(), 0);
        for (int i = 1; i <= 4; ++i) QCOMPARE(titles(r.stored(r.keyAfter(i))), QStringList{QStringLiteral("Standup")});
    }

    // "This and following" from the second copy: it and the later copies still as copied act;
    // the copy changed on its own day is left as it is, and the question says so.
    void followingSkipsChangedCopies_data() {
        QTest::addColumn<bool>("deleting");
        QTest::newRow("edit") << false;
        QTest::newRow("delete") << true;
    }
    void followingSkipsChangedCopies() {
        QFETCH(bool, deleting);
        Rig r;
        r.add(QStringLiteral("a"));
        // Copies land on days 1 to 4. Day 3 is then changed by hand and the action starts from day
        // 1, so days 1, 2 and 4 are acted on, while day 0 lies before the chosen card and stays.
        r.repeatDaily(QStringLiteral("a"), 4);
        // The copy three days on is changed on its own.
        waitForTask(r.day->changeDay(r.keyAfter(3)));
        // Read after changeDay(), so this is the copy on day 3 and not the source card. Saving it
        // under the same id with another title makes it differ from what was copied.
        TimelineEntry changed = r.day->state().currentDay.timelineEntries.value(0);
        changed.title = QStringLiteral("Moved to the afternoon");
        waitForTask(r.day->updateTimelineEntry(changed));
        // From the copy on the next day.
        waitForTask(r.day->changeDay(r.keyAfter(1)));
        const QString second = r.day->state().currentDay.timelineEntries.value(0).id;
        // The menu is opened after the copy is known to belong to a series, as the "following"
        // actions are about that series.
        QTRY_VERIFY(r.fixture.scope().repeatCards().isRepeated(second));
        r.rightClick(second);
        if (deleting) {
            r.action(QStringLiteral("cardMenuDeleteFollowing"))->trigger();
        } else {
            r.action(QStringLiteral("cardMenuEditFollowing"))->trigger();
            TimelineEntryDialog* dialog = r.view->openDialog();
            QVERIFY(dialog);
            QCOMPARE(dialog->saveButton()->text(), QStringLiteral("Save this and following"));
            dialog->titleField()->setText(QStringLiteral("Retro"));
            QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
        }
        ConfirmDialog* confirm = nullptr;
        // The assignment sits inside the condition so that each retry looks again and the pointer
        // found is kept for the steps below.
        QTRY_VERIFY((confirm = r.view->findChild<ConfirmDialog*>(QStringLiteral("followingConfirm"))));
        bool saysSkipped = false;
        // The notice may stand in a label apart from the question itself, so all labels of the
        // dialog are searched.
        for (QLabel* l : confirm->findChildren<QLabel*>()) {
            if (l->text().contains(QStringLiteral("1 copy changed since it was made is skipped"))) saysSkipped = true;
        }
        QVERIFY(saysSkipped);
        QTest::mouseClick(confirm->confirmButton(), Qt::LeftButton);
        r.settle();
        // An edited copy stays in its series, while a deleted one is no longer known to it.
        QTRY_COMPARE(r.fixture.scope().repeatCards().isRepeated(second), !deleting);

        // On a day acted on, an edit leaves one card with the new title and a deletion leaves
        // none.
        const QStringList acted = deleting ? QStringList{} : QStringList{QStringLiteral("Retro")};
        QCOMPARE(titles(r.stored(r.first)), QStringList{QStringLiteral("Standup")});
        QCOMPARE(titles(r.stored(r.keyAfter(1))), acted);
        QCOMPARE(titles(r.stored(r.keyAfter(2))), acted);
        QCOMPARE(titles(r.stored(r.keyAfter(3))), QStringList{QStringLiteral("Moved to the afternoon")});
        QCOMPARE(titles(r.stored(r.keyAfter(4))), acted);
        // Every day that changed is queued for the server.
        const QSet<QString> queued = r.queuedDays();
        // Day 3 is left out because its own earlier edit would have queued it anyway.
        for (int i : {1, 2, 4}) QVERIFY(queued.contains(r.keyAfter(i)));
        if (!deleting) {
            // The edited copies keep their times on their own days.
            const TimelineEntry later = r.stored(r.keyAfter(4)).value(0);
            // The edit was made on day 1, so this would fail if that day's date had been written
            // into the later copies along with the title.
            QCOMPARE(dateToKey(*later.start), r.keyAfter(4));
            QCOMPARE(clockOf(*later.start), QTime(9, 0));
        }
    }

    // A failing disk keeps the copies in memory like any edit: the page says why, the days show
    // them, and the next try writes them all.
    void failedWriteKeepsTheCopies() {
        Rig r;
        r.add(QStringLiteral("a"));
        DatabaseService& store = r.fixture.scope().database();
        // Set after the source card is stored, so that it is the copies that fail. The check keeps
        // throwing until it is replaced further down.
        store.setEditWriteCheck([] { throw std::runtime_error("disk full"); });
        // The frequency stays at its default, and the checks below expect copies on the three days
        // right after the first.
        RepeatRule rule;
        rule.count = 3;
        // No dialog is involved here, so the test itself says how a copy is made for a day. It
        // changes the id alone, which is enough because titles and days are what gets checked.
        RepeatCards::Placement keep;
        keep.copyTo = [](const TimelineEntry& card, const QString&, const QString&, const QList<TimelineEntry>&,
                         const QString& id) {
            TimelineEntry copy = card;
            copy.id = id;
            return copy;
        };
        const RepeatCards::Result result =
            waitForTask(r.fixture.scope().repeatCards().repeat(r.first, r.day->state().currentDay.timelineEntries[0], rule, keep));
        QVERIFY(!result.written);
        QCOMPARE(result.changed, 3);
        QVERIFY(r.day->state().saveError.has_value());
        for (int i = 1; i <= 3; ++i) {
            // Unsaved edits are kept per database name and day, so both are needed to ask for one.
            QVERIFY(r.day->editor().hasUnsavedEdit(store.currentDbName(), r.keyAfter(i)));
            // Reads the file, which must still lack the copy that the editor is holding.
            QVERIFY(r.stored(r.keyAfter(i)).isEmpty());
        }
        // Asks the editor instead of the store, so the answer includes the unsaved copy even
        // though the file has nothing for that day.
        const QMap<QString, DayPage> shown = waitForTask(r.day->editor().pagesOf({r.keyAfter(2)}));
        QCOMPARE(titles(shown.value(r.keyAfter(2)).timelineEntries), QStringList{QStringLiteral("Standup")});

        // An empty function takes the check away, so the retry can write.
        store.setEditWriteCheck({});
        waitForTask(r.day->retrySaving());
        QVERIFY(!r.day->state().saveError);
        const QSet<QString> queued = r.queuedDays();
        for (int i = 1; i <= 3; ++i) {
            QCOMPARE(titles(r.stored(r.keyAfter(i))), QStringList{QStringLiteral("Standup")});
            QVERIFY(queued.contains(r.keyAfter(i)));
        }
    }

    // The card dialog's Repeat… saves the new card first, then asks how to repeat it.
    void cardDialogRepeatsANewCard() {
        Rig r;
        // add() is not used in this test, so the base for keyAfter() is set by hand.
        r.first = r.key();
        r.view->openNewCardDialog(0, 20);
        TimelineEntryDialog* dialog = r.view->openDialog();
        QVERIFY(dialog && dialog->repeatButton() && dialog->repeatButton()->isVisible());
        // A card that has not been saved yet has no later copies to act on.
        QVERIFY(!dialog->saveFollowingButton()->isVisible());
        dialog->titleField()->setText(QStringLiteral("Walk"));
        QTest::mouseClick(dialog->repeatButton(), Qt::LeftButton);
        QTRY_VERIFY(r.view->repeatDialog());
        // The card is already on the day while the repeat dialog is still open, which shows that
        // saving came first and does not depend on confirming the repeat.
        QCOMPARE(r.day->state().currentDay.timelineEntries.size(), 1);
        RepeatDialog* repeat = r.view->repeatDialog();
        // The other fields stay as the dialog opens them; the checks expect copies on days 1 and 2
        // and nothing on day 3.
        repeat->timesField()->setValue(2);
        QTest::mouseClick(repeat->confirmButton(), Qt::LeftButton);
        // The test never chose an id for this card, so it is read back from the day.
        const QString id = r.day->state().currentDay.timelineEntries.value(0).id;
        QTRY_VERIFY(r.fixture.scope().repeatCards().isRepeated(id));
        QCOMPARE(titles(r.stored(r.keyAfter(1))), QStringList{QStringLiteral("Walk")});
        QCOMPARE(titles(r.stored(r.keyAfter(2))), QStringList{QStringLiteral("Walk")});
        QVERIFY(r.stored(r.keyAfter(3)).isEmpty());

        // Its dialog now offers the series' actions.
        r.view->openEditDialog(id);
        QVERIFY(r.view->openDialog()->saveFollowingButton()->isVisible());
        QVERIFY(r.view->openDialog()->deleteFollowingButton()->isVisible());
        // Closed without saving, so that no dialog is open when the view is destroyed below.
        r.view->openDialog()->reject();

        // The series is remembered across a restart: a copy's menu offers them at once.
        r.settle();
        // The view works on the scope that restart() replaces, so it has to go first. The day
        // controller is then fetched anew, and after that a new view is built on both.
        r.view.reset();
        r.fixture.restart();
        r.day = &r.fixture.bootedDay();
        r.makeView();
        // Goes to day 2, so the menu is tried on a copy and not on the source card, with the
        // series known from the files alone.
        waitForTask(r.day->changeDay(r.keyAfter(2)));
        const QString copy = r.day->state().currentDay.timelineEntries.value(0).id;
        QTRY_VERIFY(r.fixture.scope().repeatCards().isRepeated(copy));
        r.rightClick(copy);
        QVERIFY(r.action(QStringLiteral("cardMenuEditFollowing")));
        QVERIFY(r.action(QStringLiteral("cardMenuDeleteFollowing"))->isEnabled());
    }

    // What the dialog says, in both languages: the days that get a copy, the months passed
    // over, the year's limit; every control named and reached by Tab.
    void dialogSaysWhatItWillDo_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("en") << QStringLiteral("en")
                            << QStringList{QStringLiteral("7 days will get a copy"),
                                           QStringLiteral("5 months without a day 31 are skipped"),
                                           QStringLiteral("Copies go at most a year ahead, to Mon, Jan 31, 2028")};
        QTest::newRow("ja") << QStringLiteral("ja")
                            << QStringList{QStringLiteral("7日にコピーされます"),
                                           QStringLiteral("31日がない月（5か月）は飛ばします"),
                                           QStringLiteral("コピーは1年先の 2028年1月31日 (月) までです")};
    }
    void dialogSaysWhatItWillDo() {
        QFETCH(QString, language);
        QFETCH(QStringList, lines);
        const QLocale before = QLocale();
        QLocale::setDefault(QLocale(language));
        // Brings the locale back even when a failed check leaves the function early, so later
        // tests do not run in Japanese.
        const auto restore = qScopeGuard([before] { QLocale::setDefault(before); });
        // A start on the 31st makes some months impossible, which brings out the line about
        // skipped months.
        RepeatDialog dialog(QDate(2027, 1, 31));
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        dialog.frequencyChoice()->setCurrentIndex(dialog.frequencyChoice()->findData(int(RepeatFrequency::monthly)));
        dialog.untilChoice()->setChecked(true);
        // Lies beyond the one-year limit, so the plan stops at January 31, 2028 and the summary
        // gains its third line. The twelve months from February 2027 divide into 7 copies and 5
        // skipped months.
        dialog.untilField()->setDate(QDate(2029, 1, 1));
        // Feb, Apr, Jun, Sep, Nov have no 31st; Mar, May, Jul, Aug, Oct, Dec 2027 and Jan 2028 do.
        QCOMPARE(dialog.summary()->text(), lines.join(QLatin1Char('\n')));
        QCOMPARE(dialog.plan().days.size(), 7);
        QVERIFY(dialog.confirmButton()->isEnabled());

        // No weekday ticked for a weekly rule: nothing to copy, and Copy cannot be pressed.
        dialog.frequencyChoice()->setCurrentIndex(dialog.frequencyChoice()->findData(int(RepeatFrequency::weekly)));
        for (QCheckBox* box : dialog.weekdayBoxes()) box->setChecked(false);
        QVERIFY(!dialog.confirmButton()->isEnabled());

        // Tab goes through every control, each with a name.
        // The end's two choices are one group: Tab reaches the group, the arrows go between them.
        QList<QWidget*> controls{dialog.frequencyChoice(), dialog.untilField(), dialog.cancelButton()};
        for (QCheckBox* box : dialog.weekdayBoxes()) controls << box;
        dialog.frequencyChoice()->setFocus();
        QSet<QWidget*> reached;
        // Thirty presses are well above the ten controls listed, leaving room for others in
        // between. Focus is noted before each press, so the starting control counts too.
        for (int i = 0; i < 30; ++i) {
            reached << QApplication::focusWidget();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        for (QWidget* w : controls) {
            // A compound control may hand the focus to a proxy or to a child widget, so either of
            // those counts as reaching it.
            QVERIFY2(reached.contains(w) || (w->focusProxy() && reached.contains(w->focusProxy())) ||
                         std::any_of(reached.begin(), reached.end(), [w](QWidget* f) { return f && w->isAncestorOf(f); }),
                     qPrintable(w->metaObject()->className()));
            QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
            QVERIFY(a && !a->text(QAccessible::Name).isEmpty());
        }
        // One of the two radio buttons is enough, since Tab stops at their group once.
        QVERIFY(reached.contains(dialog.timesChoice()) || reached.contains(dialog.untilChoice()));
        for (QWidget* w : {static_cast<QWidget*>(dialog.timesChoice()), static_cast<QWidget*>(dialog.untilChoice()),
                           static_cast<QWidget*>(dialog.timesField())}) {
            QVERIFY(!QAccessible::queryAccessibleInterface(w)->text(QAccessible::Name).isEmpty());
        }
        dialog.untilChoice()->setFocus();
        // Up moves from the until choice to the times choice within the group. It has to select
        // that choice as well as focus it, which in turn enables the times field.
        QTest::keyClick(dialog.untilChoice(), Qt::Key_Up);
        QVERIFY(dialog.timesChoice()->isChecked());
        QVERIFY(dialog.timesField()->isEnabled());
    }
};

QTEST_MAIN(TestRepeatCards)
#include "test_repeat_cards.moc"
