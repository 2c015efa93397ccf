/*
 * Runs `mergeDayPages` on a base page and two pages that grew from it, and checks the merged page,
 * the list of lost values and the flag for clashing notes. In the main table, to-dos and cards are
 * matched by id and merged field by field, while notes are merged line by line. When one field was
 * changed differently on both sides, the page with the later `updatedAt` wins and the other value
 * is reported as a clash. Clashing notes lose nothing: both versions stay, with a separator line
 * between them. Separate slots cover a merge with no base, a page with missing keys and very long
 * notes.
 */
#include "models/page_merge.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

// The three-way merge of a day page: a table of base, this computer's page and the server's
// page, with the merged page and the values that lost.
namespace {

const QString kDay = QStringLiteral("2026-12-16");
// Handed to the merge as an argument. No row has this text in its input notes, so finding it in a
// merged page means the merge put it there.
const QString kSeparator = QStringLiteral("--- other computer ---");

TodoItem todo(const QString& id, const QString& text, bool done = false) {
    return TodoItem{id, text, done, CategoryType::private_};
}

TimelineEntry card(const QString& id, const QString& title, int gridY = 16) {
    TimelineEntry entry;
    entry.id = id;
    entry.title = title;
    entry.gridY = gridY;
    return entry;
}

// A page written at 09:<minute>.
DayPage page(const QString& notes, QList<TodoItem> todos = {}, QList<TimelineEntry> cards = {}, int minute = 0) {
    DayPage p = DayPage::empty(kDay);
    p.notes = notes;
    p.todos = std::move(todos);
    p.timelineEntries = std::move(cards);
    p.updatedAt = DateTime::utc(2026, 12, 16, 9, minute);
    return p;
}

// Flattens a clash into one line, so that a row can list its expected clashes as plain strings.
// The last word tells which side lost: "here" for this computer, "server" for the other. A clash
// on the page itself has an empty item id, which leaves two slashes together, as in
// "page//holidayName".
QString describe(const MergeClash& clash) {
    // A QJsonDocument holds an array or an object at its top, not a bare value, so a value that
    // isn't a string is wrapped in an array first. That is why a lost gridY of 20 appears as
    // "[20]" in the table.
    const auto text = [](const QJsonValue& v) {
        return v.isString() ? v.toString() : QString::fromUtf8(QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact));
    };
    return clash.kind + u'/' + clash.itemId + u'/' + clash.field + QStringLiteral(" lost ") + text(clash.lostValue) +
           QStringLiteral(" kept ") + text(clash.keptValue) + (clash.lostHere ? QStringLiteral(" here") : QStringLiteral(" server"));
}

}  // namespace

Q_DECLARE_METATYPE(DayPage)

class TestPageMerge : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // QTest calls this before `merges` to fill its table, and does not run it as a test of its
    // own.
    void merges_data();
    void merges();
    void noBaseTakesWhatBothShare();
    void readsPagesAPeerWroteWithMissingFields();
    void keepsEverythingPastTheNotesLimit();
};

void TestPageMerge::merges_data() {
    QTest::addColumn<DayPage>("base");
    QTest::addColumn<DayPage>("local");
    QTest::addColumn<DayPage>("server");
    QTest::addColumn<DayPage>("expected");  // its updatedAt is not compared
    QTest::addColumn<QStringList>("clashes");

    const TodoItem milk = todo(QStringLiteral("t1"), QStringLiteral("牛乳"));
    const TodoItem bread = todo(QStringLiteral("t2"), QStringLiteral("パン"));
    const TodoItem eggs = todo(QStringLiteral("t3"), QStringLiteral("卵"));
    const TimelineEntry meeting = card(QStringLiteral("c1"), QStringLiteral("会議"), 18);
    const TimelineEntry lunch = card(QStringLiteral("c2"), QStringLiteral("昼食"), 24);
    const TimelineEntry call = card(QStringLiteral("c3"), QStringLiteral("電話"), 30);
    // Most rows start from this page and change a copy of it. It is written at minute 0, and the
    // minute given to the other pages decides which side is newer.
    const DayPage base = page(QStringLiteral("朝\n昼\n夜"), {milk, bread}, {meeting, lunch});

    QTest::newRow("both add to-dos: the server's order, then this computer's")
        << base << page(base.notes, {milk, bread, eggs}, base.timelineEntries, 5)
        << page(base.notes, {milk, bread, todo(QStringLiteral("t4"), QStringLiteral("水"))}, base.timelineEntries, 3)
        << page(base.notes, {milk, bread, todo(QStringLiteral("t4"), QStringLiteral("水")), eggs}, base.timelineEntries)
        << QStringList();
    // The server's page is the base itself, so nothing there speaks against the deletions: milk
    // and the meeting both go.
    QTest::newRow("deleted here, unchanged there: deleted")
        << base << page(base.notes, {bread}, {lunch}, 5) << base
        << page(base.notes, {bread}, {lunch}) << QStringList();
    // A change outweighs a deletion, even though the server's page is newer, 7 against 5. The kept
    // to-do follows the server's list, so milk comes after bread although it stood first on both
    // the base and the local page.
    QTest::newRow("deleted on the server, changed here: kept with the change")
        << base << page(base.notes, {milk.copyWith({.done = true}), bread}, base.timelineEntries, 5)
        << page(base.notes, {bread}, base.timelineEntries, 7)
        << page(base.notes, {bread, milk.copyWith({.done = true})}, base.timelineEntries) << QStringList();
    // Both outcomes meet in one row: milk is untouched on the server and stays deleted, while the
    // meeting has a new title there and comes back. It returns to its place before lunch, as in
    // the server's list.
    QTest::newRow("deleted here, changed on the server: kept with the change")
        << base << page(base.notes, {bread}, {lunch}, 5)
        << page(base.notes, base.todos, {meeting.copyWith({.title = QStringLiteral("定例会議")}), lunch}, 3)
        << page(base.notes, {bread}, {meeting.copyWith({.title = QStringLiteral("定例会議")}), lunch}) << QStringList();
    QTest::newRow("deleted on both sides")
        << base << page(base.notes, {bread}, base.timelineEntries, 5) << page(base.notes, {bread}, base.timelineEntries, 3)
        << page(base.notes, {bread}, base.timelineEntries) << QStringList();
    QTest::newRow("changed on one side only")
        << base << base << page(base.notes, {milk.copyWith({.done = true}), bread}, base.timelineEntries, 3)
        << page(base.notes, {milk.copyWith({.done = true}), bread}, base.timelineEntries) << QStringList();
    // The text comes from this computer and the tick from the server. Taking the whole item from
    // the newer page would lose the tick.
    QTest::newRow("different fields of one item changed on each side: both")
        << base << page(base.notes, {milk.copyWith({.text = QStringLiteral("豆乳")}), bread}, base.timelineEntries, 5)
        << page(base.notes, {milk.copyWith({.done = true}), bread}, base.timelineEntries, 3)
        << page(base.notes, {milk.copyWith({.text = QStringLiteral("豆乳"), .done = true}), bread}, base.timelineEntries)
        << QStringList();
    // Minute 5 beats minute 3, so the local title is kept and the server's is reported as lost.
    QTest::newRow("one field changed differently, this computer's page newer")
        << base << page(base.notes, base.todos, {meeting.copyWith({.title = QStringLiteral("A案")}), lunch}, 5)
        << page(base.notes, base.todos, {meeting.copyWith({.title = QStringLiteral("B案")}), lunch}, 3)
        << page(base.notes, base.todos, {meeting.copyWith({.title = QStringLiteral("A案")}), lunch})
        << QStringList{QStringLiteral("card/c1/title lost B案 kept A案 server")};
    // Here minute 8 on the server beats minute 5, so 22 is kept and the local 20 is the value that
    // lost.
    QTest::newRow("one field changed differently, the server's page newer")
        << base << page(base.notes, base.todos, {meeting.copyWith({.gridY = 20}), lunch}, 5)
        << page(base.notes, base.todos, {meeting.copyWith({.gridY = 22}), lunch}, 8)
        << page(base.notes, base.todos, {meeting.copyWith({.gridY = 22}), lunch})
        << QStringList{QStringLiteral("card/c1/gridY lost [20] kept [22] here")};
    QTest::newRow("the same change on both sides is no clash")
        << base << page(base.notes, {milk.copyWith({.done = true}), bread}, base.timelineEntries, 5)
        << page(base.notes, {milk.copyWith({.done = true}), bread}, base.timelineEntries, 3)
        << page(base.notes, {milk.copyWith({.done = true}), bread}, base.timelineEntries) << QStringList();
    // The last card in the list is in front. The server appended a new card behind which the
    // meeting would vanish if additions simply went last; since the meeting was moved to the end
    // here, it has to end up after the new card too.
    QTest::newRow("a card brought to the front here stays in front")
        << base << page(base.notes, base.todos, {lunch, meeting.copyWith({.gridX = 1})}, 5)
        << page(base.notes, base.todos, {meeting, lunch, call}, 3)
        << page(base.notes, base.todos, {lunch, call, meeting.copyWith({.gridX = 1})}) << QStringList();
    // The server's order, lunch then meeting, is the starting point, and the card added here goes
    // after it. The meeting stays in front of lunch, though the new card is in front of both.
    QTest::newRow("a card brought to the front on the server stays in front")
        << base << page(base.notes, base.todos, {meeting, lunch, call}, 5)
        << page(base.notes, base.todos, {lunch, meeting.copyWith({.gridX = 2})}, 3)
        << page(base.notes, base.todos, {lunch, meeting.copyWith({.gridX = 2}), call}) << QStringList();
    QTest::newRow("notes edited in different places: both kept")
        << base << page(QStringLiteral("朝ごはん\n昼\n夜"), base.todos, base.timelineEntries, 5)
        << page(QStringLiteral("朝\n昼\n夜ごはん\n寝る"), base.todos, base.timelineEntries, 3)
        << page(QStringLiteral("朝ごはん\n昼\n夜ごはん\n寝る"), base.todos, base.timelineEntries) << QStringList();
    // The server's page is newer, 9 against 5, yet the local line still comes first: for notes the
    // times decide neither the order nor what is kept. The clash list stays empty because both
    // texts survive.
    QTest::newRow("notes: the same lines changed on both sides, this computer's first")
        << base << page(QStringLiteral("朝\n昼は蕎麦\n夜"), base.todos, base.timelineEntries, 5)
        << page(QStringLiteral("朝\n昼はカレー\n夜"), base.todos, base.timelineEntries, 9)
        << page(QStringLiteral("朝\n昼は蕎麦\n") + kSeparator + QStringLiteral("\n昼はカレー\n夜"), base.todos,
                base.timelineEntries)
        << QStringList();
    // Two insertions at one spot count as a clash even though no base line was changed, so the
    // separator goes between A and B.
    QTest::newRow("notes: lines added at the same place on both sides")
        << base << page(base.notes + QStringLiteral("\nA"), base.todos, base.timelineEntries, 5)
        << page(base.notes + QStringLiteral("\nB"), base.todos, base.timelineEntries, 3)
        << page(base.notes + QStringLiteral("\nA\n") + kSeparator + QStringLiteral("\nB"), base.todos, base.timelineEntries)
        << QStringList();
    // The server's added lines, B and A, already contain the local addition A. Without this case
    // each further sync could add the same lines again, with another separator.
    QTest::newRow("notes: the server holds an earlier merge of this computer's lines: taken once")
        << base << page(base.notes + QStringLiteral("\nA"), base.todos, base.timelineEntries, 5)
        << page(base.notes + QStringLiteral("\nB\nA"), base.todos, base.timelineEntries, 3)
        << page(base.notes + QStringLiteral("\nB\nA"), base.todos, base.timelineEntries) << QStringList();
    // The deleted line and the edited line touch, but they are different base lines, so both edits
    // apply without a separator.
    QTest::newRow("notes: deleted here, edited there next to it")
        << base << page(QStringLiteral("朝\n夜"), base.todos, base.timelineEntries, 5)
        << page(QStringLiteral("朝\n昼\n夜更かし"), base.todos, base.timelineEntries, 3)
        << page(QStringLiteral("朝\n夜更かし"), base.todos, base.timelineEntries) << QStringList();
    DayPage categoryHere = base;
    categoryHere.notesCategory = CategoryType::business;
    categoryHere.updatedAt = DateTime::utc(2026, 12, 16, 9, 5);
    DayPage holidayThere = base;
    holidayThere.holidayName = QStringLiteral("振替休日");
    holidayThere.updatedAt = DateTime::utc(2026, 12, 16, 9, 3);
    // The expected page carries a time of 09:05 from the copy; `merges` overwrites it before
    // comparing.
    DayPage both = categoryHere;
    both.holidayName = QStringLiteral("振替休日");
    QTest::newRow("category and holiday name, one on each side")
        << base << categoryHere << holidayThere << both << QStringList();
    DayPage holidayHere = base;
    holidayHere.holidayName = QStringLiteral("祝日A");
    holidayHere.updatedAt = DateTime::utc(2026, 12, 16, 9, 5);
    DayPage holidayServer = holidayThere;
    QTest::newRow("holiday name changed differently on both sides")
        << base << holidayHere << holidayServer << holidayHere
        << QStringList{QStringLiteral("page//holidayName lost 振替休日 kept 祝日A server")};
    QTest::newRow("empty pages")
        << DayPage::empty(kDay) << DayPage::empty(kDay) << DayPage::empty(kDay) << DayPage::empty(kDay)
        << QStringList();
    // With nothing in the base, items on either side count as additions, so none is dropped. The
    // server's bread precedes the local milk.
    QTest::newRow("an empty base, additions on both sides")
        << DayPage::empty(kDay) << page(QStringLiteral("メモ"), {milk}, {}, 5)
        << page(QString(), {bread}, {lunch}, 3) << page(QStringLiteral("メモ"), {bread, milk}, {lunch}) << QStringList();
    // Shares the id of milk but has its own text. The first t1 on each side is matched with the
    // base, so the tick lands on milk, and the second t1 is kept as a local addition.
    const TodoItem twin = todo(QStringLiteral("t1"), QStringLiteral("同じid"));
    QTest::newRow("duplicate ids are matched by their order")
        << base << page(base.notes, {milk, bread, twin}, base.timelineEntries, 5)
        << page(base.notes, {milk.copyWith({.done = true}), bread}, base.timelineEntries, 3)
        << page(base.notes, {milk.copyWith({.done = true}), bread, twin}, base.timelineEntries) << QStringList();
    // The two additions are treated as one item because their id is equal, and the newer local
    // text wins. The local page also has no cards while the server's are unchanged, so the cards
    // are deleted.
    QTest::newRow("the same new id on both sides, different texts")
        << base << page(base.notes, {milk, bread, todo(QStringLiteral("n"), QStringLiteral("here"))}, {}, 5)
        << page(base.notes, {milk, bread, todo(QStringLiteral("n"), QStringLiteral("there"))}, base.timelineEntries, 3)
        << page(base.notes, {milk, bread, todo(QStringLiteral("n"), QStringLiteral("here"))}, {})
        << QStringList{QStringLiteral("todo/n/text lost there kept here server")};
}

void TestPageMerge::merges() {
    QFETCH(DayPage, base);
    QFETCH(DayPage, local);
    QFETCH(DayPage, server);
    QFETCH(DayPage, expected);
    QFETCH(QStringList, clashes);
    const DateTime now = DateTime::utc(2026, 12, 16, 12, 0);
    const PageMergeResult result =
        mergeDayPages(base, local, server, now, kSeparator);
    QCOMPARE(result.page.updatedAt, now);
    // The JSON text compared below includes the time, so the expected page takes the merge time
    // first.
    expected.updatedAt = now;
    QCOMPARE(result.page.notes, expected.notes);
    QCOMPARE(result.page.toJsonText(), expected.toJsonText());
    QStringList got;
    for (const MergeClash& clash : result.clashes) got << describe(clash);
    QCOMPARE(got, clashes);
    // The flag has to agree with the text: set exactly when a separator was written into the
    // notes.
    QCOMPARE(result.notesClashed, result.page.notes.contains(kSeparator));
}

void TestPageMerge::noBaseTakesWhatBothShare() {
    // Never agreed: what both notes share stands in for the base, and items are all kept.
    const DayPage local = page(QStringLiteral("一\n二\n三"), {todo(QStringLiteral("a"), QStringLiteral("A"))}, {}, 5);
    const DayPage server = page(QStringLiteral("一\n二"), {todo(QStringLiteral("b"), QStringLiteral("B"))}, {}, 3);
    // The lines 一 and 二 are in both notes and act as the base, so 三 is a plain local addition and
    // needs no separator. The to-dos have different ids and both stay.
    const PageMergeResult result = mergeDayPages(std::nullopt, local, server, DateTime::utc(2026, 1, 1), kSeparator);
    QCOMPARE(result.page.notes, QStringLiteral("一\n二\n三"));
    QCOMPARE(result.page.todos.size(), 2);
    QVERIFY(!result.notesClashed);

    // Only 一 is shared here. The second lines differ, so they clash just as they would against a
    // real base, with the local one first.
    const PageMergeResult apart = mergeDayPages(std::nullopt, page(QStringLiteral("一\nここ")), page(QStringLiteral("一\nそこ")),
                                                DateTime::utc(2026, 1, 1), kSeparator);
    QCOMPARE(apart.page.notes, QStringLiteral("一\nここ\n") + kSeparator + QStringLiteral("\nそこ"));
    // Notes on one side only are taken as they are.
    QCOMPARE(mergeDayPages(std::nullopt, page(QStringLiteral("x")), page(QString()), DateTime(), kSeparator).page.notes,
             QStringLiteral("x"));
}

void TestPageMerge::readsPagesAPeerWroteWithMissingFields() {
    // A peer's page with only some keys: the missing ones read as their defaults and merge as such.
    const DayPage base = page(QStringLiteral("memo"), {todo(QStringLiteral("t1"), QStringLiteral("牛乳"))},
                              {card(QStringLiteral("c1"), QStringLiteral("会議"))});
    // The card arrives with just an id and a title, and the to-do without a category. Reading such
    // a page must not fail.
    const DayPage server = DayPage::fromJsonText(
        R"({"date":"2026-12-16","notes":"memo","todos":[{"id":"t1","text":"牛乳","done":true}],)"
        R"("timelineEntries":[{"id":"c1","title":"会議"}],"updatedAt":"2026-12-16T09:03:00.000Z"})");
    DayPage local = base;
    local.timelineEntries[0].note = QStringLiteral("資料");
    local.updatedAt = DateTime::utc(2026, 12, 16, 9, 5);
    const PageMergeResult result = mergeDayPages(base, local, server, DateTime::utc(2026, 12, 16, 10), kSeparator);
    QCOMPARE(result.page.todos.at(0).done, true);
    // The note is absent on both the base and the server's page, so a missing key must not count
    // as an edit that erases the local note.
    QCOMPARE(result.page.timelineEntries.at(0).note, std::optional(QStringLiteral("資料")));
    QVERIFY(result.clashes.isEmpty());
}

// Both sides fill empty notes with 3000 characters, so the two texts clash. The merged notes hold
// both in full plus the separator between line breaks, over 6000 characters, and the merge must
// not shorten them.
void TestPageMerge::keepsEverythingPastTheNotesLimit() {
    const QString mine = QString(3000, u'あ');
    const QString theirs = QString(3000, u'い');
    const PageMergeResult result =
        mergeDayPages(page(QString()), page(mine, {}, {}, 5), page(theirs, {}, {}, 3), DateTime(), kSeparator);
    QCOMPARE(result.page.notes, mine + u'\n' + kSeparator + u'\n' + theirs);
}

QTEST_GUILESS_MAIN(TestPageMerge)
#include "test_page_merge.moc"
