// The series of repeated cards this computer remembers, and the writing of many days' edits at
// once, on a real notebook file.
#include "database_test_helpers.h"
#include "services/store/database_service.h"

#include <QTemporaryDir>
#include <QtTest>

using db_test::await;
using db_test::Raw;

namespace {

// Grid position and note are the same for every card, so two cards built with equal id and title
// compare equal. The tests rely on that when they compare whole cards and whole series.
TimelineEntry card(const QString& id, const QString& title) {
    TimelineEntry e;
    e.id = id;
    e.title = title;
    e.note = QString();  // as a stored card reads back
    e.gridX = 2;
    e.gridY = 18;
    return e;
}

// The rule's count is one less than the number of copies: three copies give a count of 2, a single
// copy gives 0. The size has to be read before the list is moved into the series, since a
// moved-from list can no longer be relied on for it.
RepeatSeries series(const QString& id, QList<RepeatCopy> copies) {
    RepeatSeries s;
    s.id = id;
    s.rule.frequency = RepeatFrequency::weekly;
    s.rule.weekdays = {1, 3};
    s.rule.count = int(copies.size()) - 1;
    s.copies = std::move(copies);
    return s;
}

// The update time is fixed, so pages from here differ only in their day and their notes.
DayPage pageWith(const QString& key, const QString& notes) {
    DayPage page = DayPage::empty(key);
    page.notes = notes;
    page.updatedAt = DateTime::utc(2027, 1, 4, 9, 0);
    return page;
}

}  // namespace

// Qt Test runs the private slots in the order they are declared. Each one makes its own temporary
// directory and service, so no test depends on rows another one left behind.
class TestRepeatStore : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void upgradeFromVersionThreeKeepsEveryTable();
    void seriesAreSavedFoundChangedAndRemoved();
    void manyDaysAreWrittenAndQueuedAtOnce();
    void aNewerFileWithoutTheTablesKeepsNoSeries();
};

// Builds a version 3 file by hand with at least one row in each table, lets the service open it,
// then reads every row back through the service's own calls.
void TestRepeatStore::upgradeFromVersionThreeKeepsEveryTable() {
    QTemporaryDir tmp;
    // Declared after the directory, so it is destroyed first and the directory is removed only
    // once the service is gone.
    DatabaseService svc(tmp.path());
    {
        // The inner block ends this connection's life before the service opens the same file.
        Raw v3(svc.databasePath(QStringLiteral("old")));
        v3.db.exec(
            "CREATE TABLE cached_days (date TEXT PRIMARY KEY, data_json TEXT NOT NULL, updated_at TEXT NOT NULL);"
            "CREATE TABLE pending_changes (id INTEGER PRIMARY KEY AUTOINCREMENT, entity_type TEXT NOT NULL, "
            "entity_id TEXT NOT NULL, action TEXT NOT NULL, payload_json TEXT NOT NULL, created_at TEXT NOT NULL);"
            "CREATE TABLE holidays (date TEXT PRIMARY KEY, name TEXT NOT NULL);"
            "CREATE TABLE agreed_days (date TEXT PRIMARY KEY, data_json TEXT NOT NULL, tag TEXT);"
            "CREATE TABLE page_history (id INTEGER PRIMARY KEY AUTOINCREMENT, date TEXT NOT NULL, "
            "data_json TEXT NOT NULL, reason TEXT NOT NULL, saved_at INTEGER NOT NULL, clashes_json TEXT);"
            "CREATE INDEX page_history_by_date ON page_history (date, id);"
            "INSERT INTO cached_days VALUES ('2026-12-24', '{\"date\":\"2026-12-24\",\"notes\":\"queued\"}', 'x');"
            "INSERT INTO cached_days VALUES ('2026-12-25', '{\"date\":\"2026-12-25\",\"notes\":\"agreed\"}', 'x');"
            "INSERT INTO pending_changes (entity_type, entity_id, action, payload_json, created_at) "
            "VALUES ('day', '2026-12-24', 'save', '{}', '2026-12-24T10:00:00.000');"
            "INSERT INTO holidays VALUES ('2026-12-23', 'named');"
            "INSERT INTO agreed_days VALUES ('2026-12-25', '{\"date\":\"2026-12-25\",\"notes\":\"agreed\"}', 'tag-1');"
            "INSERT INTO page_history (date, data_json, reason, saved_at) "
            "VALUES ('2026-12-25', '{\"date\":\"2026-12-25\",\"notes\":\"before\"}', 'server', 9999999999999999);"
            "PRAGMA user_version = 3;");
    }
    await(svc.switchDatabase(QStringLiteral("old")));
    // The queued row's payload is an empty object, so the notes can only come from the cached day.
    QCOMPARE(await(svc.getDay(QStringLiteral("2026-12-24")))->notes, QStringLiteral("queued"));
    QCOMPARE(await(svc.getPendingChanges()).size(), 1);
    QCOMPARE(await(svc.getHolidayName(QStringLiteral("2026-12-23"))), std::optional(QStringLiteral("named")));
    const std::optional<AgreedPage> agreed = await(svc.agreedPage(svc.bindCurrent(), QStringLiteral("2026-12-25")));
    // A failed check returns from the test here, so the empty optional is not dereferenced below.
    QVERIFY(agreed);
    QCOMPARE(agreed->tag, std::optional(QStringLiteral("tag-1")));
    const QList<PageVersion> versions = await(svc.versionsOf(QStringLiteral("2026-12-25")));
    QCOMPARE(versions.size(), 1);
    QCOMPARE(versions[0].page.notes, QStringLiteral("before"));

    // The new tables are there and work on the upgraded file.
    const RepeatSeries s = series(QStringLiteral("s"), {{QStringLiteral("2026-12-24"), card("a", "A")},
                                                        {QStringLiteral("2026-12-28"), card("b", "A")}});
    await(svc.saveRepeatSeries(svc.bindCurrent(), s));
    // Looked up by the second card, not the first: any card of a series leads to it. The whole
    // series can be compared because its copies were already given in date order.
    QCOMPARE(await(svc.repeatSeriesOf(QStringLiteral("b"))), std::optional(s));
    // A second connection to the file sees only what the service has committed.
    Raw raw(svc.databasePath(QStringLiteral("old")));
    QCOMPARE(raw.count("PRAGMA user_version"), 4);
    QCOMPARE(raw.count("SELECT COUNT(*) FROM repeat_copies"), 2);
    // Nothing of it is queued for the server.
    QCOMPARE(raw.count("SELECT COUNT(*) FROM pending_changes"), 1);
}

// The steps build on each other: card c moves from s1 to s2, and s1 is then emptied card by card,
// so their order matters.
void TestRepeatStore::seriesAreSavedFoundChangedAndRemoved() {
    QTemporaryDir tmp;
    DatabaseService svc(tmp.path());
    await(svc.init(QStringLiteral("nb")));
    // Saved out of date order: read back in it.
    RepeatSeries first = series(QStringLiteral("s1"), {{QStringLiteral("2027-01-04"), card("a", "Gym")},
                                                       {QStringLiteral("2027-01-11"), card("c", "Gym")},
                                                       {QStringLiteral("2027-01-06"), card("b", "Gym")}});
    await(svc.saveRepeatSeries(svc.bindCurrent(), first));
    const std::optional<RepeatSeries> found = await(svc.repeatSeriesOf(QStringLiteral("c")));
    QVERIFY(found);
    // Only the rule is compared, as the copies come back in another order (a, b, c) than they were
    // given (a, c, b) and the two series would not be equal.
    QCOMPARE(found->rule, first.rule);
    QStringList order;
    for (const RepeatCopy& c : found->copies) order << c.card.id;
    QCOMPARE(order, (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));
    QVERIFY(!await(svc.repeatSeriesOf(QStringLiteral("nobody"))));

    // The card as copied follows an edit of it.
    TimelineEntry edited = card("b", "Swim");
    await(svc.replaceRepeatCopies(svc.bindCurrent(), QStringLiteral("s1"), {{QStringLiteral("2027-01-06"), edited}}));
    // The edit keeps the id b and changes the title, and is found through another card of the same
    // series.
    QCOMPARE(await(svc.repeatSeriesOf(QStringLiteral("a")))->copyOf(QStringLiteral("b"))->card, edited);

    // A card repeated again belongs to the later series.
    const RepeatSeries second = series(QStringLiteral("s2"), {{QStringLiteral("2027-01-11"), card("c", "Gym")},
                                                              {QStringLiteral("2027-01-18"), card("d", "Gym")}});
    await(svc.saveRepeatSeries(svc.bindCurrent(), second));
    QCOMPARE(await(svc.repeatSeriesOf(QStringLiteral("c")))->id, QStringLiteral("s2"));
    // Five copies were saved in the two series but four ids come back, as c is in both lists.
    QCOMPARE(await(svc.repeatedCardIds()), (QSet<QString>{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"),
                                                           QStringLiteral("d")}));

    // Copies leave their series; a series left without copies goes.
    await(svc.removeRepeatCopies(svc.bindCurrent(), QStringLiteral("s1"), {QStringLiteral("b"), QStringLiteral("c")}));
    // b is removed and c had already gone to s2, which leaves a alone.
    QCOMPARE(await(svc.repeatSeriesOf(QStringLiteral("a")))->copies.size(), 1);
    await(svc.removeRepeatCopies(svc.bindCurrent(), QStringLiteral("s1"), {QStringLiteral("a")}));
    QVERIFY(!await(svc.repeatSeriesOf(QStringLiteral("a"))));
    Raw raw(svc.databasePath(QStringLiteral("nb")));
    // Reads the table itself: a lookup by card could not tell a deleted series from one that
    // merely has no copies.
    QCOMPARE(raw.texts("SELECT id FROM repeat_series"), QStringList{QStringLiteral("s2")});
}

void TestRepeatStore::manyDaysAreWrittenAndQueuedAtOnce() {
    QTemporaryDir tmp;
    DatabaseService svc(tmp.path());
    await(svc.init(QStringLiteral("nb")));
    await(svc.persistEdit(svc.bindCurrent(), pageWith(QStringLiteral("2027-01-05"), QStringLiteral("first"))));
    // Kept to show below that the second edit of this day reuses the row.
    const std::optional<qint64> queuedId = await(svc.getPendingChanges()).first().id;
    // The batch mixes a day that is already stored and queued with one that is new.
    await(svc.persistEdits(svc.bindCurrent(), {pageWith(QStringLiteral("2027-01-05"), QStringLiteral("second")),
                                               pageWith(QStringLiteral("2027-01-06"), QStringLiteral("new"))}));
    const QMap<QString, DayPage> pages = await(svc.getDays({QStringLiteral("2027-01-05"), QStringLiteral("2027-01-06"),
                                                            QStringLiteral("2027-01-07")}));
    // The 7th was never written and is left out of the map, not returned as an empty page.
    QCOMPARE(pages.keys(), (QStringList{QStringLiteral("2027-01-05"), QStringLiteral("2027-01-06")}));
    QCOMPARE(pages.value(QStringLiteral("2027-01-05")).notes, QStringLiteral("second"));
    // One queue row a day: the day already queued keeps its row with the new page.
    const QList<PendingChange> queue = await(svc.getPendingChanges());
    QCOMPARE(queue.size(), 2);
    QCOMPARE(queue[0].id, queuedId);
    QCOMPARE(DayPage::fromJsonText(queue[0].payloadJson.toUtf8()).notes, QStringLiteral("second"));
    QCOMPARE(queue[1].entityId, QStringLiteral("2027-01-06"));

    // A failing disk fails the whole batch: neither day changes.
    svc.setEditWriteCheck([] { throw std::runtime_error("disk full"); });
    QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                             await(svc.persistEdits(svc.bindCurrent(), {pageWith(QStringLiteral("2027-01-06"), QStringLiteral("lost"))})));
    QCOMPARE(await(svc.getDay(QStringLiteral("2027-01-06")))->notes, QStringLiteral("new"));
}

// The file's version, 5, is above the 4 an upgrade reaches, so it is opened as it is: no tables
// added, version unchanged.
void TestRepeatStore::aNewerFileWithoutTheTablesKeepsNoSeries() {
    QTemporaryDir tmp;
    DatabaseService svc(tmp.path());
    {
        Raw v5(svc.databasePath(QStringLiteral("newer")));
        v5.db.exec("CREATE TABLE cached_days (date TEXT PRIMARY KEY, data_json TEXT NOT NULL, updated_at TEXT NOT NULL);"
                   "PRAGMA user_version = 5;");
    }
    await(svc.switchDatabase(QStringLiteral("newer")));
    // Must finish without throwing although there is nowhere to store the series; an exception
    // would fail the test.
    await(svc.saveRepeatSeries(svc.bindCurrent(), series(QStringLiteral("s"), {{QStringLiteral("2027-01-04"), card("a", "A")}})));
    QVERIFY(!await(svc.repeatSeriesOf(QStringLiteral("a"))));
    QVERIFY(await(svc.repeatedCardIds()).isEmpty());
    Raw raw(svc.databasePath(QStringLiteral("newer")));
    QCOMPARE(raw.count("PRAGMA user_version"), 5);
    // Counts indexes as well as tables, since sqlite_master lists both.
    QCOMPARE(raw.count("SELECT COUNT(*) FROM sqlite_master WHERE name LIKE 'repeat_%'"), 0);
}

QTEST_GUILESS_MAIN(TestRepeatStore)
#include "test_repeat_store.moc"
