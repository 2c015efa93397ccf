// The versions of pages kept on this computer and the page each day last agreed on with the
// server, on a real notebook file.
#include "database_test_helpers.h"
#include "services/store/database_service.h"

#include <QTemporaryDir>
#include <QtTest>

using db_test::await;
using db_test::Raw;

namespace {
const QString kDay = QStringLiteral("2026-12-16");

// The minute sets only updatedAt, 9:00 plus that many minutes on kDay, so successive pages in a
// test can carry rising times while their notes tell them apart.
DayPage pageWith(const QString& notes, int minute = 0) {
    DayPage page = DayPage::empty(kDay);
    page.notes = notes;
    page.updatedAt = DateTime::utc(2026, 12, 16, 9, minute);
    return page;
}

// Flattens each version to "reason:notes", for example "server:mine", in the order versionsOf
// returned them. One comparison then checks the reason, the content, the count and the order
// together.
QStringList notesOf(const QList<PageVersion>& versions) {
    QStringList out;
    for (const PageVersion& v : versions) out << VersionReasons::name(v.reason) + u':' + v.page.notes;
    return out;
}
}  // namespace

// Each test opens its own DatabaseService on a notebook named "n" in a fresh temporary directory,
// so no state passes between tests. A test selects the notebook with switchDatabase, drives pages
// through saves, edits and uploads, then compares three things: the cached page (getDay), the
// agreed page with its tag (agreedPage) and the kept versions (versionsOf). await turns each
// asynchronous call into a plain result, which keeps the steps in order. The directory is declared
// before the service, so the service is destroyed first and the files are removed after it.
class TestPageHistory : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void serverPagesKeepWhatTheyReplaceAndBecomeAgreed();
    void anUploadAgreesOnWhatWasSentOrOnWhatWasQueued();
    void resetImportAndFullDownloadKeepVersions();
    void oldVersionsArePrunedAtOpenKeepingTheNewestOfEachDay();
    void aVersionIsFetchedAndRestoredAsAnEdit();
};

void TestPageHistory::serverPagesKeepWhatTheyReplaceAndBecomeAgreed() {
    QTemporaryDir tmp;
    DatabaseService svc(tmp.path());
    await(svc.switchDatabase(QStringLiteral("n")));
    await(svc.saveServerPage(DayPage::empty(kDay), QStringLiteral("\"t0\"")));  // nothing to keep
    await(svc.persistEdit(svc.bindCurrent(), pageWith(QStringLiteral("mine"))));
    // While the day is queued its edit builds on the page agreed before, which stays.
    await(svc.saveServerPage(pageWith(QStringLiteral("theirs"), 5), QStringLiteral("\"t1\"")));
    // The tag is still "t0" although "t1" has just been saved, because the edit above is still
    // queued.
    QCOMPARE(await(svc.agreedPage(svc.bindCurrent(), kDay))->tag, std::optional(QStringLiteral("\"t0\"")));
    // Emptying the queue releases the day, so repeating the same save below can now move the
    // agreed page on to "t1".
    for (const PendingChange& change : await(svc.getPendingChanges())) await(svc.deletePendingChange(*change.id));
    await(svc.saveServerPage(pageWith(QStringLiteral("theirs"), 5), QStringLiteral("\"t1\"")));  // same page again
    // Downloaded without a tag: an agreed page equal to it keeps its tag, another one has none.
    await(svc.saveDayCache(pageWith(QStringLiteral("theirs"), 5)));

    // Three saves of "theirs" leave a single version. Replacing a page by an equal one adds
    // nothing, and neither the empty first page nor the edit itself left a version.
    QCOMPARE(notesOf(await(svc.versionsOf(kDay))), QStringList{QStringLiteral("server:mine")});
    auto agreed = await(svc.agreedPage(svc.bindCurrent(), kDay));
    QVERIFY(agreed);
    QCOMPARE(agreed->page, pageWith(QStringLiteral("theirs"), 5));
    QCOMPARE(agreed->tag, std::optional(QStringLiteral("\"t1\"")));
    QCOMPARE(await(svc.getDay(kDay))->notes, QStringLiteral("theirs"));
    await(svc.saveDayCache(pageWith(QStringLiteral("later"), 9)));
    agreed = await(svc.agreedPage(svc.bindCurrent(), kDay));
    QCOMPARE(agreed->page.notes, QStringLiteral("later"));
    // "t1" belonged to "theirs"; carrying it over to "later" would pair a tag with a page it does
    // not describe.
    QCOMPARE(agreed->tag, std::nullopt);
    // Versions are listed newest first.
    QCOMPARE(notesOf(await(svc.versionsOf(kDay))), (QStringList{QStringLiteral("server:theirs"), QStringLiteral("server:mine")}));
}

void TestPageHistory::anUploadAgreesOnWhatWasSentOrOnWhatWasQueued() {
    QTemporaryDir tmp;
    DatabaseService svc(tmp.path());
    await(svc.switchDatabase(QStringLiteral("n")));
    const DayPage queued = pageWith(QStringLiteral("queued"));
    await(svc.persistEdit(svc.bindCurrent(), queued));
    // A copy of the queue row as read now. Its payloadJson is what completeUpload later compares
    // with the stored row to notice an edit made in between.
    PendingChange change = await(svc.getPendingChanges()).at(0);
    const DayPage merged = pageWith(QStringLiteral("queued\nmerged"), 7);

    // Edited while it was sent: the row stays and the queued page is the agreed one, untagged.
    await(svc.persistEdit(svc.bindCurrent(), pageWith(QStringLiteral("newer"), 8)));
    // The row now holds "newer", so the payload read earlier no longer matches and the result is
    // false. The tag "a" goes with merged, which is not adopted, so the agreed page has none.
    QVERIFY(!await(svc.completeUpload(svc.bindCurrent(), *change.id, change.payloadJson, merged, QStringLiteral("\"a\""))));
    auto agreed = await(svc.agreedPage(svc.bindCurrent(), kDay));
    QCOMPARE(agreed->page, queued);
    QCOMPARE(agreed->tag, std::nullopt);
    QCOMPARE(await(svc.getDay(kDay))->notes, QStringLiteral("newer"));

    // Unchanged since it was read: the row goes, the sent page is cached and agreed with its tag.
    change = await(svc.getPendingChanges()).at(0);
    // The change was read again, so its payload matches the row holding "newer". The upload
    // therefore completes, and merged replaces "newer" in the cache.
    QVERIFY(await(svc.completeUpload(svc.bindCurrent(), *change.id, change.payloadJson, merged, QStringLiteral("\"b\""))));
    agreed = await(svc.agreedPage(svc.bindCurrent(), kDay));
    QCOMPARE(agreed->page, merged);
    QCOMPARE(agreed->tag, std::optional(QStringLiteral("\"b\"")));
    QCOMPARE(*await(svc.getDay(kDay)), merged);
    QVERIFY(await(svc.getPendingChanges()).isEmpty());
}

void TestPageHistory::resetImportAndFullDownloadKeepVersions() {
    QTemporaryDir tmp;
    DatabaseService svc(tmp.path());
    await(svc.switchDatabase(QStringLiteral("n")));
    const QString other = QStringLiteral("2026-12-17");
    DayPage second = DayPage::empty(other);
    second.notes = QStringLiteral("予定");
    await(svc.saveServerPage(pageWith(QStringLiteral("one")), QStringLiteral("\"x\"")));
    await(svc.saveServerPage(second, std::nullopt));

    // The full download: a changed page is kept; an unchanged agreed page keeps its tag; a
    // queued day is neither cached nor agreed.
    DayPage secondOnServer = second;
    secondOnServer.notes = QStringLiteral("予定を変更");
    // Queues an edit of the second day, so the download below has to leave that day alone while it
    // still handles kDay.
    await(svc.persistEdit(svc.bindCurrent(), second.copyWith({.notes = QStringLiteral("queued here")})));
    await(svc.saveDaysCacheUnlessQueued({pageWith(QStringLiteral("one")), secondOnServer}));
    QCOMPARE(await(svc.agreedPage(svc.bindCurrent(), kDay))->tag, std::optional(QStringLiteral("\"x\"")));
    // Still the page saved at the start, not secondOnServer: moving it would lose the base the
    // queued edit builds on.
    QCOMPARE(await(svc.agreedPage(svc.bindCurrent(), other))->page, second);
    QCOMPARE(await(svc.getDay(other))->notes, QStringLiteral("queued here"));

    // A day the server no longer has, pruned after the download, is kept as well.
    const QString gone = QStringLiteral("2026-12-18");
    DayPage goneDay = DayPage::empty(gone);
    goneDay.notes = QStringLiteral("消えた日");
    await(svc.saveDayCache(goneDay));
    // The list names the days to keep. Only the day missing from it is dropped, and its last page
    // becomes a version with the reason "server".
    await(svc.pruneCachedDaysExcept({kDay, other}));
    QVERIFY(!await(svc.getDay(gone)));
    QCOMPARE(notesOf(await(svc.versionsOf(gone))), QStringList{QStringLiteral("server:消えた日")});

    // The backup holds kDay alone, so importing it replaces "one" there and gives the second day
    // no "import" version.
    const QByteArray backup = R"({"schemaVersion":1,"days":[{"date":"2026-12-16","notes":"imported"}]})";
    await(svc.importAll(backup));
    await(svc.clearCacheOnly());
    // Read from the end: the import replaced "one", then clearing the cache removed "imported".
    // Each step kept the page it took away under its own reason.
    QCOMPARE(notesOf(await(svc.versionsOf(kDay))), (QStringList{QStringLiteral("reset:imported"), QStringLiteral("import:one")}));
    QCOMPARE(notesOf(await(svc.versionsOf(other))), QStringList{QStringLiteral("reset:queued here")});
    QVERIFY(!await(svc.getDay(kDay)));
}

void TestPageHistory::oldVersionsArePrunedAtOpenKeepingTheNewestOfEachDay() {
    QTemporaryDir tmp;
    QString path;
    {
        // The inner scope opens the notebook once, so that its file and tables exist, and closes
        // the service before the raw connection writes to the same file.
        DatabaseService svc(tmp.path());
        await(svc.switchDatabase(QStringLiteral("n")));
        path = svc.databasePath(QStringLiteral("n"));
    }
    {
        Raw raw(path);
        const qint64 now = DateTime::nowUtc().microsecondsSinceEpoch();
        // 100 days in microseconds, 8,640,000,000,000. The LL suffix makes the product 64 bits
        // wide; as plain int it would overflow.
        const qint64 old = now - 100LL * 24 * 3600 * 1000000;
        raw.db.exec("BEGIN");
        // 120 old versions of one day, 3 old of another and 5 recent ones of a third.
        for (int i = 0; i < 128; ++i) {
            const QString day = i < 120 ? kDay : i < 123 ? QStringLiteral("2026-01-01") : QStringLiteral("2026-01-02");
            SqliteStatement insert = raw.db.prepare(
                "INSERT INTO page_history (date, data_json, reason, saved_at) VALUES (?1, ?2, 'server', ?3)");
            insert.bind(1, day).bind(2, QStringLiteral("{\"date\":\"%1\",\"notes\":\"%2\"}").arg(day).arg(i));
            // Old rows lie one microsecond apart, so a higher i is strictly newer and the rows
            // that survive can be predicted. The five recent rows share one time.
            insert.bind(3, std::int64_t(i < 123 ? old + i : now));
            insert.run();
        }
        raw.db.exec("COMMIT");
    }
    DatabaseService svc(tmp.path());
    await(svc.switchDatabase(QStringLiteral("n")));
    const QList<PageVersion> kept = await(svc.versionsOf(kDay));
    // Of the rows 0 to 119 the newest 100 stay, which are 20 to 119; listed newest first, they run
    // from "119" down to "20".
    QCOMPARE(kept.size(), 100);
    QCOMPARE(kept.first().page.notes, QStringLiteral("119"));  // the newest stay
    QCOMPARE(kept.last().page.notes, QStringLiteral("20"));
    // These three are just as old but within the newest 100 of their own day, so age alone does
    // not remove a version.
    QCOMPARE(await(svc.versionsOf(QStringLiteral("2026-01-01"))).size(), 3);
    QCOMPARE(await(svc.versionsOf(QStringLiteral("2026-01-02"))).size(), 5);
}

void TestPageHistory::aVersionIsFetchedAndRestoredAsAnEdit() {
    QTemporaryDir tmp;
    DatabaseService svc(tmp.path());
    await(svc.switchDatabase(QStringLiteral("n")));
    await(svc.saveDayCache(pageWith(QStringLiteral("first"))));
    await(svc.saveDayCache(pageWith(QStringLiteral("second"), 3)));
    const QList<PageVersion> versions = await(svc.versionsOf(kDay));
    QCOMPARE(versions.size(), 1);
    const auto fetched = await(svc.pageVersion(versions.first().id));
    QVERIFY(fetched);
    QCOMPARE(*fetched, versions.first());
    // The day has one version, so the next id names none and the result is empty.
    QVERIFY(!await(svc.pageVersion(versions.first().id + 1)));

    // Restored: cached and queued as an edit of now; what it replaced becomes a version.
    const DateTime now = DateTime::utc(2026, 12, 17, 8);
    const auto restored = await(svc.restoreVersion(svc.bindCurrent(), versions.first().id, now));
    QVERIFY(restored);
    QCOMPARE(restored->notes, QStringLiteral("first"));
    QCOMPARE(restored->updatedAt, now);
    QCOMPARE(*await(svc.getDay(kDay)), *restored);
    const QList<PendingChange> queue = await(svc.getPendingChanges());
    QCOMPARE(queue.size(), 1);
    // The queued payload is the restored page's JSON to the character, including the new
    // updatedAt, so what is uploaded matches what is cached.
    QCOMPARE(queue.first().payloadJson, QString::fromUtf8(restored->toJsonText()));
    // Restoring leaves the chosen version in the list and adds the page it replaced on top.
    QCOMPARE(notesOf(await(svc.versionsOf(kDay))), (QStringList{QStringLiteral("restore:second"), QStringLiteral("server:first")}));
    QVERIFY(!await(svc.restoreVersion(svc.bindCurrent(), 9999, now)));
}

QTEST_GUILESS_MAIN(TestPageHistory)
#include "test_page_history.moc"
