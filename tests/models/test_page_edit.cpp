/*
 * Checks how the step between two versions of a day page is named, and how two versions of the
 * notes are reduced to one replaced stretch of text. Small builders make to-dos, cards and pages,
 * so a case spells out little more than what changes. The `_data` slots fill tables, and QTest
 * then runs the slot of the same name once per row, with the columns fetched by name. A card going
 * to another day involves two pages, so that case passes a list of page changes instead of a table
 * row.
 */
#include "models/page_edit.h"

#include <QTest>

// How an edit is named from the pages before and after it, and what a keystroke did to the notes.
namespace {

const QString kDay = QStringLiteral("2026-12-16");

TodoItem todo(const char* id, const char* text, bool done = false) {
    return TodoItem{QString::fromUtf8(id), QString::fromUtf8(text), done, CategoryType::private_};
}

TimelineEntry card(const char* id, const char* title, int gridY = 16) {
    TimelineEntry entry;
    entry.id = QString::fromUtf8(id);
    entry.title = QString::fromUtf8(title);
    entry.gridY = gridY;
    return entry;
}

DayPage page(QList<TodoItem> todos, QList<TimelineEntry> cards = {}, const QString& date = kDay) {
    DayPage p = DayPage::empty(date);
    p.todos = std::move(todos);
    p.timelineEntries = std::move(cards);
    return p;
}

}  // namespace

// QTest stores row values through Qt's metatype system, so the types used as table columns are
// declared to it here.
Q_DECLARE_METATYPE(DayPage)
Q_DECLARE_METATYPE(PageEditKind)

class TestPageEdit : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void namesTheEdit_data() {
        QTest::addColumn<DayPage>("before");
        QTest::addColumn<DayPage>("after");
        QTest::addColumn<PageEditKind>("kind");
        QTest::addColumn<QString>("title");
        const DayPage two = page({todo("a", "Milk"), todo("b", "Bread")}, {card("c", "Standup"), card("d", "Lunch", 24)});

        // A reorder belongs to no single to-do, so the expected title is empty.
        QTest::newRow("to-dos reordered") << two << page({todo("b", "Bread"), todo("a", "Milk")}, two.timelineEntries)
                                          << PageEditKind::reorderTodos << QString();
        QTest::newRow("to-do unticked") << page({todo("a", "Milk", true)}) << page({todo("a", "Milk")})
                                        << PageEditKind::untickTodo << "Milk";
        // Three things differ from the page before: gridY goes from 16 to 20, the start time is
        // set, and the card is now last in the list. The move has to win over both the time change
        // and the new order.
        TimelineEntry moved = card("c", "Standup", 20);
        moved.start = DateTime::local(2026, 12, 16, 10, 0);
        QTest::newRow("card moved, its times following") << two << page(two.todos, {card("d", "Lunch", 24), moved})
                                                         << PageEditKind::moveCard << "Standup";
        TimelineEntry taller = card("d", "Lunch", 24);
        taller.gridHeight = 4;
        QTest::newRow("card resized") << two << page(two.todos, {card("c", "Standup"), taller}) << PageEditKind::resizeCard
                                      << "Lunch";
        TimelineEntry red = card("c", "Standup");
        red.color = QStringLiteral("#FFCDD2");
        QTest::newRow("card recoloured") << two << page(two.todos, {red, card("d", "Lunch", 24)})
                                         << PageEditKind::recolourCard << "Standup";
        // List order is stacking order, with the last card in front. Going from c, d to d, c could
        // be read as either card shifting; the one that ends up last is the one named.
        QTest::newRow("card brought forward") << two << page(two.todos, {card("d", "Lunch", 24), card("c", "Standup")})
                                              << PageEditKind::bringCardForward << "Standup";
        DayPage noted = two;
        noted.notes = QStringLiteral("x");
        QTest::newRow("notes") << two << noted << PageEditKind::notes << QString();
        QTest::newRow("nothing") << two << two << PageEditKind::other << QString();
    }
    void namesTheEdit() {
        QFETCH(DayPage, before);
        QFETCH(DayPage, after);
        QFETCH(PageEditKind, kind);
        QFETCH(QString, title);
        const PageEditSummary summary = describePageEdit(before, after);
        QCOMPARE(summary.kind, kind);
        QCOMPARE(summary.title, title);
    }

    // A card that left one page and came onto another moved, whichever page comes first.
    void aCardGoingToAnotherDayMoves() {
        const QString other = QStringLiteral("2026-12-18");
        const PageChange left{page({}, {card("c", "Standup")}), page({})};
        const PageChange came{page({}, {}, other), page({}, {card("c", "Standup")}, other)};
        for (const QList<PageChange>& changes : {QList<PageChange>{came, left}, QList<PageChange>{left, came}}) {
            const PageEditSummary summary = describePageEdits(changes);
            QCOMPARE(summary.kind, PageEditKind::moveCard);
            QCOMPARE(summary.itemId, QStringLiteral("c"));
        }
        // Without the arrival on the other page, the same change reads as a deletion.
        QCOMPARE(describePageEdits({left}).kind, PageEditKind::deleteCard);
    }

    void findsWhatAKeystrokeDid_data() {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("removed");
        QTest::addColumn<QString>("inserted");
        QTest::newRow("typed at the end") << "hell" << "hello" << 4 << "" << "o";
        // The new letter could be at 0, 1 or 2. The shared start is matched first and as far as it
        // goes, so both old letters are used up and the position is 2.
        QTest::newRow("typed among equal letters") << "aa" << "aaa" << 2 << "" << "a";
        QTest::newRow("backspace") << "hello" << "helo" << 3 << "l" << "";
        // The shared start "a " gives position 2 and the shared end "cat" is cut off, leaving "big
        // ". Matching the end first would give " big" at position 1 instead.
        QTest::newRow("selection replaced") << "a big cat" << "a cat" << 2 << "big " << "";
        QTest::newRow("composition committed") << "今日" << "今日は晴れ" << 2 << "" << "は晴れ";
    }
    void findsWhatAKeystrokeDid() {
        QFETCH(QString, before);
        QFETCH(QString, after);
        QFETCH(int, position);
        QFETCH(QString, removed);
        QFETCH(QString, inserted);
        const NotesTyping typing = notesTyping(before, after);
        QCOMPARE(typing.position, position);
        QCOMPARE(typing.removed, removed);
        QCOMPARE(typing.inserted, inserted);
    }
};

QTEST_MAIN(TestPageEdit)
#include "test_page_edit.moc"
