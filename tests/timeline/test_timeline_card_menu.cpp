/*
 * Sends right-clicks and key presses to a real timeline canvas and checks which cards the day
 * holds afterwards. A test builds a Rig, which boots the fixture's day, empties the clipboard and
 * shows a view. Input goes to the canvas, and results are read from the day controller's current
 * state, mostly without waiting, because the list has to change before the action returns while
 * the write may still be pending. Clipboard content has to be set after the Rig exists. Tests that
 * check the store end with storedCards(), which drops the view and restarts the fixture.
 */
#include "kit/confirm_dialog.h"
#include "models/day_key.h"
#include "providers/day_notifier.h"
#include "scope_fixture.h"
#include "services/tasks/task_wait.h"
#include "timeline/card_clipboard.h"
#include "timeline/timeline_canvas.h"
#include "timeline/timeline_view.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <memory>

Q_DECLARE_METATYPE(GridPlacement)

// A card's menu and the clipboard keys through the timeline section, on the real day
// controller of a local notebook; what they do is read back from the store after a restart.
class TestTimelineCardMenu : public QObject {
    Q_OBJECT

    struct Rig {
        // Declared first because the members below are built from it and have to be destroyed
        // before it.
        ScopeFixture fixture;
        // A pointer, not a reference, because storedCards() points it at the controller of the
        // restarted fixture.
        DayNotifier* day = &fixture.bootedDay();
        // Held by pointer so that storedCards() can destroy it before the restart.
        std::unique_ptr<TimelineView> view;

        // The clipboard outlives a test function, so a card copied by an earlier test would
        // otherwise still be there for checks such as the one in duplicateKey().
        explicit Rig(const QList<NotebookProfile>& notebooks = {}) : fixture(notebooks) {
            QGuiApplication::clipboard()->clear();
            makeView();
        }
        void makeView() {
            view = std::make_unique<TimelineView>(fixture.scope());
            view->resize(700, view->height());
            view->show();
            QVERIFY(QTest::qWaitForWindowExposed(view.get()));
        }
        TimelineCanvas* canvas() { return view->canvas(); }
        QString key() const { return day->state().currentDay.date; }
        const QList<TimelineEntry>& entries() const { return day->state().currentDay.timelineEntries; }
        // Returns a copy, so the result stays valid when a later action changes the list; empty
        // when no card has the id.
        std::optional<TimelineEntry> entry(const QString& id) const {
            for (const auto& e : entries()) {
                if (e.id == id) return e;
            }
            return std::nullopt;
        }
        // Puts a card on the day shown and waits for the task, so the card is there when the next
        // input is sent. Returns the entry as built here, which a test can alter and pass to
        // updateTimelineEntry().
        TimelineEntry add(const QString& id, GridPlacement p, std::optional<QTime> start = {},
                          std::optional<QTime> end = {}) {
            TimelineEntry e;
            e.id = id;
            e.title = QStringLiteral("title ") + id;
            e.gridX = p.x;
            e.gridY = p.y;
            e.gridWidth = p.width;
            e.gridHeight = p.height;
            // Times are laid on the day currently shown, so a card added after changeDay() gets
            // that day's date.
            const QDate d = calendarDateOfKey(key());
            if (start) e.start = DateTime::local(d.year(), d.month(), d.day(), start->hour(), start->minute());
            if (end) e.end = DateTime::local(d.year(), d.month(), d.day(), end->hour(), end->minute());
            waitForTask(day->addTimelineEntry(e));
            return e;
        }
        // Sets the selection directly, without a click, and gives the canvas the focus for the
        // keys that follow.
        void select(const QString& id) {
            canvas()->setSelectedId(id);
            canvas()->setFocus();
        }
        void keys(QKeyCombination k) { QTest::keyClick(canvas(), k.key(), k.keyboardModifiers()); }
        // Looks the action up by object name. The search is recursive, so the colour actions of
        // the submenu are found from the card menu as well. Null when no menu exists or no action
        // has that name.
        QAction* action(const QString& name) {
            QMenu* menu = view->cardMenu();
            return menu ? menu->findChild<QAction*>(name) : nullptr;
        }
        // Aims 12 pixels inside the top left corner of the card's body. sendEvent() delivers at
        // once, so the canvas has handled the event when this returns.
        void rightClick(const QString& id) {
            const QRectF r = canvas()->geometry().bodyRect(canvas()->placementOf(id));
            const QPoint at(int(r.left() + 12), int(r.top() + 12));
            QContextMenuEvent event(QContextMenuEvent::Mouse, at, canvas()->mapToGlobal(at));
            QApplication::sendEvent(canvas(), &event);
        }
        void settle() { QTRY_COMPARE(day->pendingWork(), 0); }
        // The page of that day as the store gives it to a restarted program.
        QList<TimelineEntry> storedCards(const QString& dayKey) {
            // The order matters: pending writes finish first, then the view goes, because it was
            // built on the scope that the restart replaces. No new view is made, so canvas(),
            // keys() and action() cannot be used afterwards.
            settle();
            view.reset();
            fixture.restart();
            day = &fixture.bootedDay();
            // The day is opened by its key because a test may have stored its cards on a day other
            // than the one the program starts on.
            waitForTask(day->changeDay(dayKey));
            return entries();
        }
    };

    static std::optional<TimelineEntry> find(const QList<TimelineEntry>& cards, const QString& id) {
        for (const auto& e : cards) {
            if (e.id == id) return e;
        }
        return std::nullopt;
    }

private Q_SLOTS:
    void menuEntriesAct() {
        Rig r;
        r.add(QStringLiteral("a"), {0, 10, 2, 4});
        r.rightClick(QStringLiteral("a"));
        QVERIFY(r.view->cardMenu());
        QCOMPARE(r.canvas()->selectedId(), QStringLiteral("a"));

        // Every entry, the colours' too, is named for assistive technology.
        QMenu* colors = r.view->cardMenu()->findChild<QMenu*>(QStringLiteral("cardMenuColor"));
        QVERIFY(colors);
        for (QMenu* m : {r.view->cardMenu(), colors}) {
            QAccessibleInterface* menu = QAccessible::queryAccessibleInterface(m);
            QVERIFY(menu);
            QVERIFY(!menu->text(QAccessible::Name).isEmpty());
            // Fixed counts: an entry added to the menu or a colour added to the submenu has to be
            // counted here too.
            QCOMPARE(menu->childCount(), m == colors ? 7 : 6);
            for (int i = 0; i < menu->childCount(); ++i) {
                QVERIFY2(!menu->child(i)->text(QAccessible::Name).isEmpty(), qPrintable(QString::number(i)));
            }
        }
        // add() sets no colour, and for such a card the first colour is the one marked.
        QVERIFY(r.action(QStringLiteral("cardColor0"))->isChecked());

        // Duplicate: a new card beside it, selected.
        r.action(QStringLiteral("cardMenuDuplicate"))->trigger();
        QCOMPARE(r.entries().size(), 2);
        // A copy, not a reference, because the deletion and the restart below change the list.
        const TimelineEntry copy = r.entries().last();
        QVERIFY(copy.id != QStringLiteral("a"));
        QCOMPARE(copy.title, QStringLiteral("title a"));
        // The original covers columns 0 and 1, so the card beside it starts at column 0 + 2 = 2,
        // with row and size unchanged.
        QCOMPARE((GridPlacement{copy.gridX, copy.gridY, copy.gridWidth, copy.gridHeight}), (GridPlacement{2, 10, 2, 4}));
        QCOMPARE(r.canvas()->selectedId(), copy.id);

        // Colour of the copy.
        r.rightClick(copy.id);
        r.action(QStringLiteral("cardColor3"))->trigger();
        // The same value that the fourth swatch of the card dialog gives in the dialog's tests.
        QCOMPARE(r.entry(copy.id)->color.value_or(QString()), QStringLiteral("#FCE4EC"));

        // Delete asks first.
        r.rightClick(QStringLiteral("a"));
        r.action(QStringLiteral("cardMenuDelete"))->trigger();
        // trigger() has to return while the question is still open, otherwise the button could not
        // be clicked from here.
        ConfirmDialog* confirm = r.view->findChild<ConfirmDialog*>();
        QVERIFY(confirm);
        QTest::mouseClick(confirm->confirmButton(), Qt::LeftButton);
        QVERIFY(!r.entry(QStringLiteral("a")));

        const QString key = r.key();
        const QList<TimelineEntry> stored = r.storedCards(key);
        QCOMPARE(stored.size(), 1);
        QCOMPARE(stored[0].id, copy.id);
        QCOMPARE(stored[0].color.value_or(QString()), QStringLiteral("#FCE4EC"));
        QCOMPARE(stored[0].gridX, 2);
    }

    // What cannot be done to a card is offered disabled: nothing but opening a card still
    // encrypted under another key, no deleting on a delete-protected notebook.
    void menuOffersWhatIsAllowed_data() {
        QTest::addColumn<bool>("locked");
        QTest::addColumn<bool>("deleteProtected");
        QTest::newRow("locked card") << true << false;
        QTest::newRow("delete-protected notebook") << false << true;
    }
    void menuOffersWhatIsAllowed() {
        QFETCH(bool, locked);
        QFETCH(bool, deleteProtected);
        NotebookProfile notebook = ScopeFixture::localNotebook(QStringLiteral("n"), QStringLiteral("n_db"));
        // Set before the Rig is built, because the fixture receives the profile in its
        // constructor.
        notebook.isDeleteProtected = deleteProtected;
        Rig r({notebook});
        TimelineEntry e = r.add(QStringLiteral("a"), {0, 10, 2, 4});
        if (locked) {
            // The card is added readable and then updated; an encrypted title alone is enough to
            // make it count as locked.
            e.title = QStringLiteral("enc:v1:AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA");
            waitForTask(r.day->updateTimelineEntry(e));
        }
        r.rightClick(QStringLiteral("a"));
        QVERIFY(r.view->cardMenu());
        QVERIFY(r.action(QStringLiteral("cardMenuEdit"))->isEnabled());
        QCOMPARE(r.action(QStringLiteral("cardMenuDuplicate"))->isEnabled(), !locked);
        QCOMPARE(r.action(QStringLiteral("cardMenuCopy"))->isEnabled(), !locked);
        QCOMPARE(r.action(QStringLiteral("cardMenuColorItem"))->isEnabled(), !locked);
        // Disabled in both rows, each time for a different reason: the lock in one, the notebook's
        // protection in the other.
        QCOMPARE(r.action(QStringLiteral("cardMenuDelete"))->isEnabled(), false);
        // The keys refuse a locked card too.
        r.select(QStringLiteral("a"));
        r.keys(Qt::CTRL | Qt::Key_D);
        r.keys(Qt::CTRL | Qt::Key_C);
        // Ctrl+D adds a second card in the protected notebook, since protection stops deleting but
        // not duplicating or copying.
        QCOMPARE(r.entries().size(), locked ? 1 : 2);
        // Meaningful for the locked row only because the Rig emptied the clipboard beforehand.
        QCOMPARE(bool(CardClipboard::pasted()), !locked);
    }

    void menuFromKeyboard_data() {
        QTest::addColumn<QKeyCombination>("key");
        // Wrapped explicitly because the type streamed into a row has to match the column's type;
        // a bare Qt::Key would not. The combination with Shift already has it.
        QTest::newRow("menu key") << QKeyCombination(Qt::Key_Menu);
        QTest::newRow("shift+f10") << (Qt::SHIFT | Qt::Key_F10);
    }
    void menuFromKeyboard() {
        QFETCH(QKeyCombination, key);
        Rig r;
        r.add(QStringLiteral("a"), {0, 10, 2, 4});
        r.canvas()->setFocus();
        r.keys(key);  // no card selected: no menu
        QVERIFY(!r.view->cardMenu());
        r.select(QStringLiteral("a"));
        r.keys(key);
        QVERIFY(r.view->cardMenu());
        // The menu object exists at once, but its window may need the event loop before it is
        // visible.
        QTRY_VERIFY(r.view->cardMenu()->isVisible());
        // Edit… opens the card's dialog.
        r.action(QStringLiteral("cardMenuEdit"))->trigger();
        QVERIFY(r.view->openDialog());
    }

    void copyThenPasteOnAnotherDay() {
        Rig r;
        r.add(QStringLiteral("meeting"), {1, 20, 2, 2}, QTime(10, 0), QTime(11, 0));
        r.select(QStringLiteral("meeting"));
        r.keys(Qt::CTRL | Qt::Key_C);
        const QString text = QGuiApplication::clipboard()->text();
        // The copy also carries plain text with the times and the title, which is what a program
        // that knows nothing of cards can paste.
        QVERIFY2(text.contains(QStringLiteral("10:00")) && text.contains(QStringLiteral("11:00")) &&
                     text.contains(QStringLiteral("title meeting")),
                 qPrintable(text));

        const QString next = addDaysToKey(r.key(), 1);
        waitForTask(r.day->changeDay(next));
        QCOMPARE(r.key(), next);
        // The meeting's rows are taken in its own column there: it goes to the first free one.
        r.add(QStringLiteral("busy"), {0, 19, 2, 2});
        r.canvas()->setFocus();
        r.keys(Qt::CTRL | Qt::Key_V);
        QCOMPARE(r.entries().size(), 2);
        const TimelineEntry pasted = r.entries().last();
        QVERIFY(pasted.id != QStringLiteral("meeting"));
        QCOMPARE((GridPlacement{pasted.gridX, pasted.gridY, pasted.gridWidth, pasted.gridHeight}),
                 (GridPlacement{2, 20, 2, 2}));
        // The date follows the day pasted into, while the time of day stays that of the copied
        // card.
        const QDate d = calendarDateOfKey(next);
        QVERIFY(pasted.start == DateTime::local(d.year(), d.month(), d.day(), 10, 0));
        QVERIFY(pasted.end == DateTime::local(d.year(), d.month(), d.day(), 11, 0));

        // Pasting again: no column of those rows is free any more, so it keeps its own.
        r.keys(Qt::CTRL | Qt::Key_V);
        QCOMPARE(r.entries().size(), 3);
        // Columns 0 and 1 are held by the busy card, 2 and 3 by the first paste. A card two
        // columns wide fits nowhere, so it overlaps at its original column 1.
        QCOMPARE(r.entries().last().gridX, 1);
        QVERIFY(r.entries().last().id != pasted.id);

        const QList<TimelineEntry> stored = r.storedCards(next);
        QCOMPARE(stored.size(), 3);
        // Compares the whole card, not only its place; a card that was not stored gives an empty
        // optional, which never equals a value.
        QVERIFY(find(stored, pasted.id) == pasted);
    }

    void duplicateKey() {
        Rig r;
        r.add(QStringLiteral("wide"), {0, 10, 4, 4});
        r.select(QStringLiteral("wide"));
        r.keys(Qt::CTRL | Qt::Key_D);
        QCOMPARE(r.entries().size(), 2);
        const TimelineEntry first = r.entries().last();
        // No room beside a sticky note as wide as the grid: the next free rows below it.
        QCOMPARE((GridPlacement{first.gridX, first.gridY, first.gridWidth, first.gridHeight}),
                 (GridPlacement{0, 14, 4, 4}));
        QVERIFY(!first.start);
        // The copy is selected, so a second Ctrl+D copies the copy.
        r.keys(Qt::CTRL | Qt::Key_D);
        QCOMPARE(r.entries().size(), 3);
        QCOMPARE(r.entries().last().gridY, 18);
        // The clipboard is left as it was.
        QVERIFY(!CardClipboard::pasted());
        const QString key = r.key();
        QCOMPARE(r.storedCards(key).size(), 3);
    }

    void pasteWithoutACard_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("nothing copied") << QString() << QByteArray();
        // Has the outline of a copied card but arrives as plain text, so only data under the
        // card's own MIME type may count.
        QTest::newRow("foreign text") << QStringLiteral("{\"day\":\"2025-01-01\",\"card\":{}}") << QByteArray();
        QTest::newRow("damaged card") << QString() << QByteArray("{\"day\":\"2025-01-01\",\"card\":[1");
        QTest::newRow("not a day") << QString() << QByteArray("{\"day\":\"soon\",\"card\":{\"id\":\"x\",\"title\":\"t\"}}");
    }
    void pasteWithoutACard() {
        QFETCH(QString, text);
        QFETCH(QByteArray, json);
        Rig r;
        r.add(QStringLiteral("a"), {0, 10, 2, 4});
        // Comes after the Rig, whose constructor clears the clipboard. The row with neither text
        // nor data leaves it empty.
        if (!text.isEmpty()) QGuiApplication::clipboard()->setText(text);
        if (!json.isEmpty()) {
            auto* mime = new QMimeData;
            mime->setData(QString::fromLatin1(CardClipboard::kMimeType), json);
            // The clipboard takes ownership of the data object, so it is not deleted here.
            QGuiApplication::clipboard()->setMimeData(mime);
        }
        r.canvas()->setFocus();
        r.keys(Qt::CTRL | Qt::Key_V);
        QCOMPARE(r.entries().size(), 1);
        // Compared without waiting: a refused paste must not even start a write.
        QCOMPARE(r.day->pendingWork(), 0);
    }
};

QTEST_MAIN(TestTimelineCardMenu)
#include "test_timeline_card_menu.moc"
