/*
 * Checks how the differences between two versions of a day page are counted, and how those counts
 * are worded in English and Japanese. Small builders make pages from to-dos, cards and notes, and
 * pageDifference turns two of them into a number of to-dos, a number of cards and a flag for the
 * notes. The wording is tested apart from the counting: HistoryStrings gets plain numbers, so
 * neither test depends on the other.
 */
#include "l10n/history_strings.h"
#include "models/page_difference.h"

#include <QTest>

// What the page history says differs between a version and the page shown now.
namespace {

const QString kDay = QStringLiteral("2026-12-16");

// The category is the same for all to-dos built here, so two of them differ only in id, text or
// done.
TodoItem todo(const char* id, const char* text, bool done = false) {
    return TodoItem{QString::fromUtf8(id), QString::fromUtf8(text), done, CategoryType::private_};
}

// The default gridY lets two calls with the same id and title give equal cards; a row that moves a
// card passes another value.
TimelineEntry card(const char* id, const char* title, int gridY = 16) {
    TimelineEntry entry;
    entry.id = QString::fromUtf8(id);
    entry.title = QString::fromUtf8(title);
    entry.gridY = gridY;
    return entry;
}

// Starts from an empty page of one fixed day, so the date does not add a difference of its own.
DayPage page(const QString& notes, QList<TodoItem> todos = {}, QList<TimelineEntry> cards = {}) {
    DayPage p = DayPage::empty(kDay);
    p.notes = notes;
    p.todos = std::move(todos);
    p.timelineEntries = std::move(cards);
    return p;
}

}  // namespace

// Allows whole pages as table columns.
Q_DECLARE_METATYPE(DayPage)

class TestPageDifference : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void differences_data() {
        QTest::addColumn<DayPage>("version");
        QTest::addColumn<DayPage>("current");
        QTest::addColumn<int>("todos");
        QTest::addColumn<int>("cards");
        QTest::addColumn<bool>("notes");

        const DayPage base = page(QStringLiteral("n"), {todo("a", "A"), todo("b", "B")}, {card("c", "C")});
        QTest::newRow("same") << base << base << 0 << 0 << false;
        DayPage later = base;
        // Only the time of writing changes, which must not count as a difference.
        later.updatedAt = DateTime::utc(2027, 1, 1);
        QTest::newRow("only the time of writing") << base << later << 0 << 0 << false;
        // To-do a is now done and x is new, which makes two; b is unchanged.
        QTest::newRow("to-do added and one done")
            << base << page(QStringLiteral("n"), {todo("a", "A", true), todo("b", "B"), todo("x", "X")}, {card("c", "C")})
            << 2 << 0 << false;
        // Cards are matched by id, so moving c from 16 to 20 counts as one changed card and not as
        // one removed and one added.
        QTest::newRow("to-do removed, card moved")
            << base << page(QStringLiteral("n"), {todo("a", "A")}, {card("c", "C", 20)}) << 1 << 1 << false;
        // The position in the list does not count as long as the same ids hold the same content.
        QTest::newRow("to-dos in another order") << base
            << page(QStringLiteral("n"), {todo("b", "B"), todo("a", "A")}, {card("c", "C")}) << 0 << 0 << false;
        // Entries that exist on one side only count once each, giving two to-dos and one card.
        QTest::newRow("everything against an empty page")
            << base << page(QString()) << 2 << 1 << true;
        QTest::newRow("notes text") << base << page(QStringLiteral("m"), base.todos, base.timelineEntries) << 0 << 0 << true;
        DayPage business = base;
        // The category of the notes counts as part of the notes, so the flag is set although the
        // text is equal.
        business.notesCategory = CategoryType::business;
        QTest::newRow("category of notes") << base << business << 0 << 0 << true;
        DayPage blank = page(QString());
        DayPage blankBusiness = blank;
        blankBusiness.notesCategory = CategoryType::business;
        // Without any text there is nothing the category could apply to, so the change is not
        // reported.
        QTest::newRow("category of no notes") << blank << blankBusiness << 0 << 0 << false;
        // Two entries share the id a, and the count goes by ids, so the result is 1 and not 2.
        QTest::newRow("an id twice counts once")
            << page(QString(), {todo("a", "A"), todo("a", "A2")}) << page(QString()) << 1 << 0 << false;
    }
    void differences() {
        QFETCH(DayPage, version);
        QFETCH(DayPage, current);
        QFETCH(int, todos);
        QFETCH(int, cards);
        QFETCH(bool, notes);
        const PageDifference expected{.todos = todos, .cards = cards, .notes = notes};
        QCOMPARE(pageDifference(version, current), expected);
        // Swapping the pages turns added entries into removed ones, and the counts must stay the
        // same.
        QCOMPARE(pageDifference(current, version), expected);  // either way round
        // isNone must hold exactly when both counts are zero and the notes flag is off.
        QCOMPARE(expected.isNone(), todos == 0 && cards == 0 && !notes);
    }

    void summaryLines_data() {
        QTest::addColumn<int>("todos");
        QTest::addColumn<int>("cards");
        QTest::addColumn<bool>("notes");
        QTest::addColumn<QString>("english");
        QTest::addColumn<QString>("japanese");
        // The English verb follows the whole subject: one card alone differs, while several items
        // or any mention of notes take differ.
        QTest::newRow("all") << 2 << 1 << true << QStringLiteral("2 to-dos, 1 card, notes differ")
                             << QStringLiteral("ToDo 2件・カード 1件・メモが異なります");
        QTest::newRow("one card") << 0 << 1 << false << QStringLiteral("1 card differs")
                                  << QStringLiteral("カード 1件が異なります");
        QTest::newRow("one to-do and notes") << 1 << 0 << true << QStringLiteral("1 to-do, notes differ")
                                             << QStringLiteral("ToDo 1件・メモが異なります");
        QTest::newRow("cards") << 0 << 3 << false << QStringLiteral("3 cards differ") << QStringLiteral("カード 3件が異なります");
        QTest::newRow("none") << 0 << 0 << false << QStringLiteral("Same as the current page")
                              << QStringLiteral("現在のページと同じ内容");
    }
    void summaryLines() {
        QFETCH(int, todos);
        QFETCH(int, cards);
        QFETCH(bool, notes);
        QFETCH(QString, english);
        QFETCH(QString, japanese);
        // The flag in HistoryStrings selects the language, false for English and true for
        // Japanese.
        QCOMPARE(HistoryStrings{false}.difference(todos, cards, notes), english);
        QCOMPARE(HistoryStrings{true}.difference(todos, cards, notes), japanese);
    }
};

// Creates no application object, as these tests need no event loop.
QTEST_APPLESS_MAIN(TestPageDifference)
#include "test_page_difference.moc"
