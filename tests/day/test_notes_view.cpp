/*
 * Checks the notes field and its counter together with the day controller and the store behind
 * them. Typed keys go through QTest, while compose() and commit() send the events of an input
 * method, and cachedNotes() reads back what was stored. The tests follow a text from the field to
 * the controller's current page, which changes with each key, and on to the store, which is
 * written later or when the field is left. They also go the other way, from a loaded or changed
 * page into the field. Each window or screen is declared after its fixture, so it is destroyed
 * while the controller still lives.
 */
#include "day/notes_view.h"
#include "kit/limited_text_edit.h"
#include "kit/smart_counter.h"
#include "l10n/app_color_scheme.h"
#include "l10n/app_strings.h"
#include "providers/day_notifier.h"
#include "providers/day_undo.h"
#include "providers/provider_scope.h"
#include "scope_fixture.h"
#include "screens/day_screen.h"
#include "services/store/database_service.h"
#include "services/tasks/task_wait.h"

#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QVBoxLayout>

#include <memory>

namespace {

// Waits for the read to finish. A day that was never stored and a day with empty notes both give
// an empty string.
QString cachedNotes(ProviderScope& scope, const QString& key) {
    const auto page = waitForTask(scope.database().getDay(key));
    return page ? page->notes : QString();
}

// Sends only preedit text, which the field shows but does not yet hold in its document.
// sendEvent() delivers at once, so the result can be checked on the next line.
void compose(QWidget* field, const QString& preedit) {
    QInputMethodEvent event(preedit, {});
    QCoreApplication::sendEvent(field, &event);
}

// The event's preedit is empty, so it ends a running composition and puts the committed text in
// its place.
void commit(QWidget* field, const QString& text) {
    QInputMethodEvent event;
    event.setCommitString(text);
    QCoreApplication::sendEvent(field, &event);
}

// Text put in as the user's own edit (a paste), quicker than thousands of key presses.
void typeBulk(LimitedTextEdit* field, const QString& text) {
    // textCursor() gives a copy, so moving it does not move the field's own cursor. If that one
    // also stands at the end, the insertion pushes it along, and later key presses go on after the
    // bulk text.
    QTextCursor cursor = field->textCursor();
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(text);
}

// A window with the notes view and another field to move the focus to.
struct NotesWindow {
    explicit NotesWindow(DayNotifier& day) {
        window = std::make_unique<QWidget>();
        auto* column = new QVBoxLayout(window.get());
        notes = new NotesView(day, window.get());
        other = new QLineEdit(window.get());
        column->addWidget(notes);
        column->addWidget(other);
        window->resize(800, 600);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }
    // Owns the two fields below through their Qt parent, so they are plain pointers and are never
    // deleted here.
    std::unique_ptr<QWidget> window;
    NotesView* notes = nullptr;
    QLineEdit* other = nullptr;
    LimitedTextEdit* field() const { return notes->field(); }
};

}  // namespace

// The notes section and its counter, through the real day controller and store.
class TestNotesView : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A max of 0 stands for a field without a limit; the test turns it into an empty optional.
    void counterThresholds_data() {
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("max");
        QTest::addColumn<QString>("text");
        // The rows lie on both sides of the threshold: 90 % of 5000 is 4500, so 4499 shows nothing
        // and 4500 shows 500 left. For 150 the threshold is 135, which leaves 15.
        QTest::newRow("below 90 %") << 4499 << 5000 << "";
        QTest::newRow("at 90 %") << 4500 << 5000 << "残り500文字";
        QTest::newRow("one left") << 4999 << 5000 << "残り1文字";
        QTest::newRow("at the limit") << 5000 << 5000 << "上限（5000文字）です";
        QTest::newRow("to-do from 135") << 135 << 150 << "残り15文字";
        QTest::newRow("to-do 134") << 134 << 150 << "";
        QTest::newRow("no limit") << 100000 << 0 << "";
    }
    void counterThresholds() {
        QFETCH(int, length);
        QFETCH(int, max);
        QFETCH(QString, text);
        const auto counter = buildSmartCounter(length, max > 0 ? std::optional<int>(max) : std::nullopt, true);
        // No counter is compared as an empty string, which is how the hidden rows are written in
        // the table.
        QCOMPARE(counter ? counter->text : QString(), text);
        if (counter) {
            QCOMPARE(counter->atLimit, length >= max);
            QCOMPARE(counter->weight, length >= max ? QFont::DemiBold : QFont::Normal);
            // Focus does not change it.
            QCOMPARE(buildSmartCounter(length, max, false)->text, counter->text);
        }
    }

    void everyChangeReachesThePageAndLeavingStoresIt() {
        ScopeFixture f;
        DayNotifier& day = f.bootedDay();
        NotesWindow w(day);
        const QString key = day.state().currentDay.date;
        w.field()->setFocus();
        QTest::keyClicks(w.field(), QStringLiteral("buy milk"));
        // Compared without waiting: each key has to reach the controller's page directly, while
        // the store follows later.
        QCOMPARE(day.state().currentDay.notes, QStringLiteral("buy milk"));
        QVERIFY(day.notesDirty());
        QCOMPARE(cachedNotes(f.scope(), key), QString());  // the pause has not passed yet

        w.other->setFocus();  // clicking elsewhere stores at once
        // The store is written asynchronously after the focus has moved, so this check has to
        // wait, unlike the one on the page.
        QTRY_COMPARE(cachedNotes(f.scope(), key), QStringLiteral("buy milk"));
        QVERIFY(!day.notesDirty());
        QCOMPARE(w.field()->accessibleName(), AppStrings::of().notesHeading());
    }

    void limitAndCounterWithAnInputMethod() {
        ScopeFixture f;
        DayNotifier& day = f.bootedDay();
        NotesWindow w(day);
        w.field()->setFocus();
        // 4499 characters are one short of the threshold, so the single key press below makes 4500
        // and brings up the counter with 500 left.
        typeBulk(w.field(), QString(4499, u'あ'));
        QVERIFY(w.notes->counter()->isHidden());
        QTest::keyClick(w.field(), Qt::Key_A);
        QVERIFY(w.notes->counter()->isVisible());
        QCOMPARE(w.notes->counter()->text(), QStringLiteral("残り500文字"));

        // 4500 + 499 = 4999, which leaves room for exactly one more character.
        typeBulk(w.field(), QString(499, u'い'));
        QCOMPARE(w.field()->length(), 4999);
        // A composition is never cut while it runs; its committed text is.
        compose(w.field(), QStringLiteral("にほんご"));
        // The four composed characters would pass the limit by three, yet the length stays 4999
        // because preedit text is not counted.
        QVERIFY(w.field()->isComposing());
        QCOMPARE(w.field()->length(), 4999);
        // Of the three committed characters only the first fits into the one free place, so the
        // text ends in the last filler and that character.
        commit(w.field(), QStringLiteral("日本語"));
        QVERIFY(!w.field()->isComposing());
        QCOMPARE(w.field()->length(), 5000);
        QVERIFY(w.field()->text().endsWith(QStringLiteral("い日")));
        QCOMPARE(day.state().currentDay.notes, w.field()->text());
        QCOMPARE(w.notes->counter()->text(), QStringLiteral("上限（5000文字）です"));
        // name() begins with a number sign, which mid(1) drops, so only the hex digits of the
        // colour have to appear in the style sheet.
        QVERIFY(w.notes->counter()->styleSheet().contains(AppColorScheme::current().error.name().mid(1)));

        QTest::keyClick(w.field(), Qt::Key_B);  // further typing is cut off
        QCOMPARE(w.field()->length(), 5000);
        QVERIFY(!w.field()->text().contains(u'b'));

        // Inserting in the middle keeps the text after the insertion.
        QTest::keyClick(w.field(), Qt::Key_Backspace);
        // The key press above removed the last character, so one place is free again at 4999. The
        // changed cursor has to be set back, as textCursor() is a copy.
        QTextCursor c = w.field()->textCursor();
        c.setPosition(0);
        w.field()->setTextCursor(c);
        // Only X fits. If the limit were kept by cutting the end of the whole text instead of the
        // insertion, all three letters would stay and the old last characters would be lost.
        commit(w.field(), QStringLiteral("XYZ"));
        QVERIFY(w.field()->text().startsWith(QStringLiteral("Xあ")));
        QVERIFY(w.field()->text().endsWith(QStringLiteral("い")));
        QCOMPARE(w.field()->length(), 5000);
    }

    void compositionInProgressIsKeptOnFocusLossDayChangeAndQuit() {
        ScopeFixture f;
        DayNotifier& day = f.bootedDay();
        const QString today = day.state().currentDay.date;
        {
            // The screen lives in its own block so that its end destroys it in the middle of a
            // composition, while the fixture remains to look into the store.
            DayScreen screen(f.scope());
            screen.resize(1280, 720);
            screen.show();
            QVERIFY(QTest::qWaitForWindowExposed(&screen));
            auto* notes = screen.findChild<NotesView*>();
            QVERIFY(notes);
            notes->field()->setFocus();
            // The first part is typed and already in the document, the second is only composed.
            // The stored notes must hold both, in this order.
            QTest::keyClicks(notes->field(), QStringLiteral("memo "));
            compose(notes->field(), QStringLiteral("かきかけ"));
            // Next day by key: the composed text belongs to the page that is left.
            QTest::keyClick(&screen, Qt::Key_Right, Qt::AltModifier);
            QTRY_VERIFY(day.state().currentDay.date != today);
            QTRY_COMPARE(cachedNotes(f.scope(), today), QStringLiteral("memo かきかけ"));
            // The composed text must not have moved on to the page just opened.
            QCOMPARE(day.state().currentDay.notes, QString());

            // On the new page: composing, then the window goes away (quit).
            auto* next = screen.findChild<NotesView*>();
            // The new day gets a view of its own, so the search is repeated until it finds another
            // one. The old pointer is only compared, as its view may already be deleted.
            QTRY_VERIFY((next = screen.findChild<NotesView*>()) && next != notes);
            next->field()->setFocus();
            QTest::keyClicks(next->field(), QStringLiteral("tomorrow "));
            compose(next->field(), QStringLiteral("みらい"));
        }
        const QString tomorrow = day.state().currentDay.date;
        // Nothing left the field by a focus change or a day change here; the composed text is
        // stored because the screen went away.
        QTRY_COMPARE(cachedNotes(f.scope(), tomorrow), QStringLiteral("tomorrow みらい"));
    }

    void pageChangesReachTheFieldOnlyWhenDifferent() {
        ScopeFixture f;
        DayNotifier& day = f.bootedDay();
        NotesWindow w(day);
        w.field()->setFocus();
        QTest::keyClicks(w.field(), QStringLiteral("abc"));
        QTextCursor c = w.field()->textCursor();
        // A place in the middle shows whether the field was filled again, since a new text would
        // put the cursor at the end.
        c.setPosition(1);
        w.field()->setTextCursor(c);
        day.updateNotes(QStringLiteral("abc"));  // the same text: the field is left alone
        QCOMPARE(w.field()->textCursor().position(), 1);
        day.updateNotes(QStringLiteral("from the server\nsecond line\n\nfourth"));
        QCOMPARE(w.field()->text(), QStringLiteral("from the server\nsecond line\n\nfourth"));
        // Every line of a page's text keeps the field's line height; the cursor waits at the end.
        QCOMPARE(w.field()->document()->blockCount(), 4);
        for (QTextBlock b = w.field()->document()->begin(); b.isValid(); b = b.next()) {
            QCOMPARE(b.blockFormat().lineHeightType(), int(QTextBlockFormat::ProportionalHeight));
            // With the proportional type the height is a percentage, so this is 1.6 times the
            // normal line.
            QCOMPARE(b.blockFormat().lineHeight(), 160.0);
        }
        QCOMPARE(w.field()->textCursor().position(), w.field()->text().size());
    }

    // Loading a page is not an edit: right after it there is nothing to undo, and undo takes
    // back what was typed, never the page's text or its line height.
    void undoTakesBackTypingOnly() {
        ScopeFixture f;
        DayNotifier& day = f.bootedDay();
        DayPage page = DayPage::empty(QStringLiteral("2030-01-03"));
        page.notes = QStringLiteral("line one\nline two");
        // Stored before the screen exists, so that changeDate() below finds a page with notes to
        // load.
        waitForTask(f.scope().database().saveDayCache(page));
        DayScreen screen(f.scope());
        screen.resize(1280, 720);
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));

        struct Load {
            QString day;
            QString notes;
        };
        // A page with notes, then an empty one (its field is never given a text).
        for (const Load& load : {Load{page.date, page.notes}, Load{QStringLiteral("2030-01-04"), QString()}}) {
            waitForTask(day.changeDate(dayKeyToDate(load.day)));
            NotesView* notes = nullptr;
            // During the change findChild() may still give the view of the day before, so the wait
            // also asks for the new day in the section key.
            QTRY_VERIFY((notes = screen.findChild<NotesView*>()) && notes->property("sectionKey").toString().contains(load.day));
            LimitedTextEdit* field = notes->field();
            QTRY_COMPARE(field->text(), load.notes);
            const auto lineHeightsKept = [field] {
                for (QTextBlock b = field->document()->begin(); b.isValid(); b = b.next()) {
                    if (b.blockFormat().lineHeight() != 160.0) return false;
                }
                return true;
            };
            field->setFocus();
            QTRY_VERIFY(field->hasFocus());
            QVERIFY(lineHeightsKept());
            QVERIFY(!field->document()->isUndoAvailable());
            // Undo directly after loading must change neither the text nor the line height.
            QTest::keyClick(field, Qt::Key_Z, Qt::ControlModifier);
            QCOMPARE(field->text(), load.notes);
            QVERIFY(lineHeightsKept());

            QTest::keyClicks(field, QStringLiteral(" more"));
            QTest::keyClick(field, Qt::Key_Return);
            QTest::keyClicks(field, QStringLiteral("next"));
            // The Return adds one block to those of the loaded text: one line break in the first
            // page gives 1 + 2 = 3, the empty page gives 2.
            QCOMPARE(field->document()->blockCount(), int(load.notes.count(u'\n')) + 2);
            QVERIFY(lineHeightsKept());
            // Ctrl+Z in the field takes back the page's steps (the field keeps no history).
            DayUndo& undo = f.scope().dayUndo();
            QVERIFY(!field->document()->isUndoAvailable());
            // How many steps the typing made is left open. The bound of 20 ends the loop if undo
            // never runs out, and the check below then fails.
            for (int i = 0; i < 20 && undo.canUndo(); ++i) QTest::keyClick(field, Qt::Key_Z, Qt::ControlModifier);
            QVERIFY(!undo.canUndo());
            QCOMPARE(field->text(), load.notes);
            QVERIFY(lineHeightsKept());
            // Undo has to bring back the controller's page as well as the field, or the two would
            // differ.
            QCOMPARE(day.state().currentDay.notes, load.notes);
        }
    }

    void encryptedNotesAreLockedAndNeverWrittenBack() {
        ScopeFixture f;
        DayNotifier& day = f.bootedDay();
        DayPage page = DayPage::empty(QStringLiteral("2030-01-02"));
        page.notes = QStringLiteral("enc:v1:AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA");
        waitForTask(f.scope().database().saveDayCache(page));
        // The day is changed before the window is made, so the view meets the locked page at its
        // construction.
        waitForTask(day.changeDate(DateTime::local(2030, 1, 2)));
        QCOMPARE(day.state().currentDay.notes, page.notes);
        NotesWindow w(day);
        QVERIFY(w.field()->isReadOnly());
        // The field shows a notice in place of the stored text, while the page keeps that text
        // unchanged. The notice must therefore never be taken for an edit.
        QCOMPARE(w.field()->text(), AppStrings::of().protectedWithAnotherKey());
        w.field()->setFocus();
        // A key press, a committed composition and leaving the field are tried in turn, since each
        // of them stores text on an ordinary page.
        QTest::keyClicks(w.field(), QStringLiteral("x"));
        commit(w.field(), QStringLiteral("y"));
        w.other->setFocus();
        QCOMPARE(day.state().currentDay.notes, page.notes);
        QVERIFY(!day.notesDirty());
    }
};

// The test class is declared in a source file, so its moc output is included after it; without
// that the Q_OBJECT parts would have no definition.
QTEST_MAIN(TestNotesView)
#include "test_notes_view.moc"
