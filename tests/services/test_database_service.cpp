// The local store's files, opening and switching, and its table operations.

#include "database_test_helpers.h"
#include "day_fixture.h"
#include "services/store/database_connection.h"
#include "services/store/database_service.h"
#include "services/store/sqlite_connection.h"

#include <QCoroFuture>
#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>

namespace {

using db_test::await;
using db_test::Raw;

// Walks the folder recursively, hidden entries included, and sorts the paths, because QDirIterator
// gives no fixed order. Two snapshots of an unchanged tree therefore compare equal. Each path
// starts with the dir text as passed in, so an expected list has to be built from the same text.
QStringList listAll(const QString& dir) {
    QStringList out;
    QDirIterator it(dir, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) out << it.next();
    out.sort();
    return out;
}

// The fixed updatedAt makes two pages built from the same key and notes equal, whatever the time
// of the run. All other fields are those of DayPage::empty.
DayPage page(const QString& key, const QString& notes) {
    DayPage p = DayPage::empty(key);
    p.notes = notes;
    p.updatedAt = DateTime::local(2024, 5, 3, 12, 0);
    return p;
}

}  // namespace

// Each test makes its own temporary folder and its own service, so no test depends on what another
// one left behind. QtTest runs the private slots, and a slot ending in _data fills the table of
// rows for the slot of the same name without that ending. Raw is used to look at a file, or to
// change it, without going through the service.
class TestDatabaseService : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void newFileHasVersionTwoAndEmptyTables();
    void safeFileNames_data();
    void safeFileNames();
    void switchesRunInOrderAndOperationsUseTheLatest();
    void initTwiceOpensOnce();
    void upgradesVersionOneAndLeavesNewerAlone();
    void withoutDatabaseEveryOperationIsEmpty_data();
    void withoutDatabaseEveryOperationIsEmpty();
    void damagedFileReportsReadErrors();
    void dayCacheAndQueue();
    void queueKeepsTheOrderOfWrites();
    void pruningNeverRemovesQueuedDays();
    void holidays();
    void unreadableRowsReachTheCaller_data();
    void unreadableRowsReachTheCaller();
    void uploadCompletionAndDownloadSkipQueuedDays();
    void editsLandInTheNotebookTheyStartedIn();
    void queuedDeleteIsRemovedOnlyWhileUnchanged();
};

// Opens the same file twice, each time with a service that lives only in its own block, and
// inspects the file from outside between and after the two.
void TestDatabaseService::newFileHasVersionTwoAndEmptyTables() {
    QTemporaryDir tmp;
    // Two levels are missing here, so init has to create the whole path and not just the last
    // folder.
    const QString docs = tmp.filePath(QStringLiteral("missing/documents"));
    {
        DatabaseService svc(docs);
        await(svc.init(QStringLiteral("mynote_db")));
        QCOMPARE(svc.currentDbName(), QStringLiteral("mynote_db"));
        QCOMPARE(await(svc.hasPendingChanges()), false);
    }
    const QString path = QDir(docs).filePath(QStringLiteral("tarvik_cache_mynote_db.db"));
    QVERIFY(QFile::exists(path));  // the documents folder was created
    // The owner's alone, and an older file made readable by others is tightened when opened.
    const auto ownerOnly = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser;
    // The comparison is exact: one extra group or other bit fails it. Qt reports the rights of the
    // owner and of the current user as separate flags, which is why both pairs are in the expected
    // value.
    QCOMPARE(QFile::permissions(path), ownerOnly);
    // Widens the rights while no service has the file open, so the narrowing checked after the
    // next block can only come from opening it again.
    QVERIFY(QFile::setPermissions(path, ownerOnly | QFile::ReadGroup | QFile::ReadOther));
    {
        DatabaseService svc(docs);
        await(svc.init(QStringLiteral("mynote_db")));
        await(svc.saveDayCache(page(QStringLiteral("2024-01-01"), QStringLiteral("x"))));
        // The WAL file is a separate file with rights of its own. It has to be checked inside the
        // block, after a write, because SQLite deletes it when the last connection closes.
        QCOMPARE(QFile::permissions(path + QStringLiteral("-wal")), ownerOnly);
    }
    QCOMPARE(QFile::permissions(path), ownerOnly);
    Raw raw(path);
    // The schema version lives in the file header, so a separate connection can read it. A fresh
    // file starts at the same number that an upgraded one reaches in
    // upgradesVersionOneAndLeavesNewerAlone.
    QCOMPARE(raw.count("PRAGMA user_version"), 4);
    // WAL mode is stored in the file itself, so a connection that never asked for it still reports
    // it.
    QCOMPARE(raw.texts("PRAGMA journal_mode"), QStringList{QStringLiteral("wal")});
    // The name filter leaves out SQLite's own tables, such as the sqlite_sequence table that comes
    // with an AUTOINCREMENT column. A new table in the schema has to be added to this list in
    // alphabetical order.
    QCOMPARE(raw.texts("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' ORDER BY name"),
             (QStringList{QStringLiteral("agreed_days"), QStringLiteral("cached_days"), QStringLiteral("holidays"),
                          QStringLiteral("page_history"), QStringLiteral("pending_changes"),
                          QStringLiteral("repeat_copies"), QStringLiteral("repeat_series")}));
    QCOMPARE(raw.count("SELECT (SELECT COUNT(*) FROM pending_changes) + (SELECT COUNT(*) FROM holidays)"), 0);
}

// With kept set, the notebook name must appear unchanged between the prefix and the suffix.
// Without it, the name must be replaced by one that cannot leave the folder.
void TestDatabaseService::safeFileNames_data() {
    QTest::addColumn<QString>("dbName");
    QTest::addColumn<bool>("kept");
    QTest::newRow("plain") << QStringLiteral("mynote_db") << true;
    QTest::newRow("japanese and spaces") << QStringLiteral("仕事 ノート.v2") << true;
    // A percent sign is harmless in a file name and is kept. That is also why a replaced name
    // cannot simply be percent-encoded after the same prefix: "a/b" would then get the file of
    // this notebook.
    QTest::newRow("percent sign") << QStringLiteral("a%2Fb") << true;
    QTest::newRow("slash") << QStringLiteral("a/b") << false;
    QTest::newRow("parent") << QStringLiteral("../../etc/evil") << false;
    // There is no separator in this one, so a test for slashes alone would let it through.
    QTest::newRow("dots only") << QStringLiteral("..") << false;
    QTest::newRow("backslash") << QStringLiteral("..\\windows") << false;
    QTest::newRow("drive") << QStringLiteral("C:evil") << false;
    QTest::newRow("control") << QStringLiteral("line\nbreak") << false;
    QTest::newRow("absolute") << QStringLiteral("/tmp/x") << false;
}

// Checks the name as plain text first. For replaced names it then opens a real store under that
// name and looks at where the files ended up.
void TestDatabaseService::safeFileNames() {
    QFETCH(QString, dbName);
    QFETCH(bool, kept);
    const QString name = DatabaseService::safeFileName(dbName);
    if (kept) {
        QCOMPARE(name, QStringLiteral("tarvik_cache_") + dbName + QStringLiteral(".db"));
        return;
    }
    QVERIFY(!name.contains(u'/') && !name.contains(u'\\') && !name.contains(u':'));
    // Never the name of another notebook, such as the one of "a%2Fb" for "a/b".
    QVERIFY(name.startsWith(QStringLiteral("tarvik_cache_..")));
    // Replaced names must still depend on the whole input. With one common fallback name, "a/b"
    // and "a/bx" would share a file and mix their days.
    QVERIFY(DatabaseService::safeFileName(dbName + u'x') != name);

    QTemporaryDir tmp;
    const QString docs = tmp.filePath(QStringLiteral("docs"));
    {
        DatabaseService svc(docs);
        // Opens by switchDatabase with no init before it; a switch is enough to create the folder
        // and the file.
        await(svc.switchDatabase(dbName));
        await(svc.saveDayCache(page(QStringLiteral("2024-01-01"), QStringLiteral("x"))));
        QVERIFY(await(svc.getDay(QStringLiteral("2024-01-01"))).has_value());
        // The file must sit directly in the documents folder, not in a folder below it.
        QCOMPARE(QFileInfo(svc.databasePath(dbName)).absolutePath(), QFileInfo(docs).absoluteFilePath());
    }
    // Everything the store wrote lies inside the documents folder.
    const QStringList all = listAll(tmp.path());
    // The service is gone by now, so its WAL and shared memory files are too, leaving the folder
    // and one database file. The folder's path is a prefix of the file's path and therefore sorts
    // first.
    QCOMPARE(all, (QStringList{docs, QDir(docs).filePath(name)}));
}

// Covers the two promises of a switch: the name and the generation change at the moment of the
// call, while the opening runs later and in call order. Operations wait for the newest switch and
// then act on its file.
void TestDatabaseService::switchesRunInOrderAndOperationsUseTheLatest() {
    QTemporaryDir tmp;
    DatabaseService svc(tmp.path());
    auto path = [&](const char* n) { return svc.databasePath(QString::fromLatin1(n)); };

    // Dropping the returned future does not cancel the switch; the files of A and B are checked
    // further down.
    svc.switchDatabase(QStringLiteral("A"));
    svc.switchDatabase(QStringLiteral("B"));
    QFuture<void> toC = svc.switchDatabase(QStringLiteral("C"));
    // Three calls give generation 3 at once, although none of the three has been waited for.
    QCOMPARE(svc.switchGeneration(), quint64(3));
    QCOMPARE(svc.currentDbName(), QStringLiteral("C"));
    // Issued while the switches still run: they wait and then act on C.
    auto save = svc.saveDayCache(page(QStringLiteral("2024-02-01"), QStringLiteral("on C")));
    auto queue = svc.addPendingChange(QStringLiteral("2024-02-01"), QStringLiteral("{}"));
    auto read = svc.getDay(QStringLiteral("2024-02-01"));
    // Guards the test itself: had the switch to C already finished, the three operations above
    // would not have waited for anything and the checks below would prove nothing.
    QVERIFY(!toC.isFinished());
    // A QCoro task can be moved but not copied, so each one is handed over to await. All three
    // were started before the first is awaited.
    await(std::move(save));
    await(std::move(queue));
    const auto seen = await(std::move(read));
    QVERIFY(seen.has_value());
    QCOMPARE(seen->notes, QStringLiteral("on C"));

    // All three files were opened; A and B are closed again (SQLite removes the WAL file of a
    // database when its last connection closes), C stays open.
    for (const char* n : {"A", "B", "C"}) QVERIFY2(QFile::exists(path(n)), n);
    QVERIFY(!QFile::exists(path("A") + QStringLiteral("-wal")));
    QVERIFY(!QFile::exists(path("B") + QStringLiteral("-wal")));
    QVERIFY(QFile::exists(path("C") + QStringLiteral("-wal")));
    // An empty B shows that the save did not land in a file that was open only on the way to C.
    // The row count in C is read through a second connection while the service still has C open.
    QCOMPARE(Raw(path("B")).count("SELECT COUNT(*) FROM cached_days"), 0);
    QCOMPARE(Raw(path("C")).count("SELECT COUNT(*) FROM pending_changes"), 1);

    // A switch back sees A untouched, and one issued meanwhile acts on A.
    svc.switchDatabase(QStringLiteral("A"));
    // The day was saved in C only, so finding nothing here means that the read waited for A and
    // did not use C's connection.
    QCOMPARE(await(svc.getDay(QStringLiteral("2024-02-01"))).has_value(), false);
    // The Raw on C above was a temporary and closed at the end of its statement. The service's
    // connection was thus the last one, and the missing WAL file shows that it was closed.
    QVERIFY(!QFile::exists(path("C") + QStringLiteral("-wal")));

    // An operation waiting for one switch also waits for a switch started while it waits.
    svc.switchDatabase(QStringLiteral("B"));
    // The read is issued while B is the newest switch. If it waited for B alone it would find no
    // day there; the text "on C" can only come from the later switch.
    auto late = svc.getDay(QStringLiteral("2024-02-01"));
    svc.switchDatabase(QStringLiteral("C"));
    const auto fromC = await(std::move(late));
    QVERIFY(fromC.has_value());
    QCOMPARE(fromC->notes, QStringLiteral("on C"));
}

// Repeating init for the current name joins the switch that exists already, whether it is still
// running or finished. Only a different name starts a new one and raises the generation.
void TestDatabaseService::initTwiceOpensOnce() {
    QTemporaryDir tmp;
    DatabaseService svc(tmp.path());
    QFuture<void> first = svc.init(QStringLiteral("A"));
    QFuture<void> second = svc.init(QStringLiteral("A"));
    QCOMPARE(svc.switchGeneration(), quint64(1));
    // Only the second future is awaited. The first must be finished as well, because both stand
    // for the same opening.
    await(second);
    QVERIFY(first.isFinished());
    await(svc.init(QStringLiteral("A")));  // finished already: still the same switch
    QCOMPARE(svc.switchGeneration(), quint64(1));
    await(svc.init(QStringLiteral("B")));
    QCOMPARE(svc.switchGeneration(), quint64(2));
    QCOMPARE(svc.currentDbName(), QStringLiteral("B"));
}

// Two files are written by hand before the service sees them: one with version 1, which must be
// upgraded with its rows intact, and one with a version above the service's own, which must be
// read but not altered.
void TestDatabaseService::upgradesVersionOneAndLeavesNewerAlone() {
    QTemporaryDir tmp;
    DatabaseService svc(tmp.path());
    {
        // databasePath gives the path before anything is open. The surrounding block closes both
        // raw connections before the service opens the files.
        Raw v1(svc.databasePath(QStringLiteral("old")));
        // Two cached days with only the first one queued, so the upgrade has one row of each kind
        // to sort. The updated_at text 'x' is not a date, and the days must be readable all the
        // same.
        v1.db.exec("CREATE TABLE cached_days (date TEXT PRIMARY KEY, data_json TEXT NOT NULL, updated_at TEXT NOT NULL);"
                   "CREATE TABLE pending_changes (id INTEGER PRIMARY KEY AUTOINCREMENT, entity_type TEXT NOT NULL, "
                   "entity_id TEXT NOT NULL, action TEXT NOT NULL, payload_json TEXT NOT NULL, created_at TEXT NOT NULL);"
                   "INSERT INTO cached_days VALUES ('2023-12-24', '{\"date\":\"2023-12-24\",\"notes\":\"kept\"}', 'x');"
                   "INSERT INTO cached_days VALUES ('2023-12-25', '{\"date\":\"2023-12-25\",\"notes\":\"sent\"}', 'x');"
                   "INSERT INTO pending_changes (entity_type, entity_id, action, payload_json, created_at) "
                   "VALUES ('day', '2023-12-24', 'save', '{}', '2023-12-24T10:00:00.000');"
                   "PRAGMA user_version = 1;");
        // Version 5 is above the 4 that an upgrade ends at. The file has just one table, so any
        // table the service added would show.
        Raw v3(svc.databasePath(QStringLiteral("newer")));
        v3.db.exec("CREATE TABLE cached_days (date TEXT PRIMARY KEY, data_json TEXT NOT NULL, updated_at TEXT NOT NULL);"
                   "INSERT INTO cached_days VALUES ('2030-01-01', '{\"date\":\"2030-01-01\",\"notes\":\"future\"}', 'x');"
                   "PRAGMA user_version = 5;");
    }
    await(svc.switchDatabase(QStringLiteral("old")));
    QCOMPARE(await(svc.getDay(QStringLiteral("2023-12-24")))->notes, QStringLiteral("kept"));
    QCOMPARE(await(svc.getPendingChanges()).size(), 1);
    // The version 1 file had no table for holidays, so saving one and reading it back proves that
    // the upgrade created it.
    HolidaySet holidays;
    holidays.insert(QStringLiteral("2023-12-23"), QStringLiteral("天皇誕生日"));
    await(svc.saveHolidays(holidays));
    QCOMPARE(await(svc.getHolidayName(QStringLiteral("2023-12-23"))), std::optional(QStringLiteral("天皇誕生日")));
    QCOMPARE(Raw(svc.databasePath(QStringLiteral("old"))).count("PRAGMA user_version"), 4);
    // The day that is not queued is taken as agreed with the server; the queued one is not.
    QCOMPARE(Raw(svc.databasePath(QStringLiteral("old"))).texts("SELECT date FROM agreed_days"),
             QStringList{QStringLiteral("2023-12-25")});

    await(svc.switchDatabase(QStringLiteral("newer")));
    QCOMPARE(await(svc.getDay(QStringLiteral("2030-01-01")))->notes, QStringLiteral("future"));
    Raw v3(svc.databasePath(QStringLiteral("newer")));
    // Neither the version nor the set of tables may change. Lowering the number would make the
    // newer program that wrote the file upgrade it a second time.
    QCOMPARE(v3.count("PRAGMA user_version"), 5);
    QCOMPARE(v3.count("SELECT COUNT(*) FROM sqlite_master WHERE name = 'holidays'"), 0);
}

// Nothing opened yet, a file that is not a database, a directory in the file's place, a
// documents folder that cannot be created, no documents folder at all.
void TestDatabaseService::withoutDatabaseEveryOperationIsEmpty_data() {
    QTest::addColumn<QString>("setup");
    QTest::newRow("nothing opened") << QString();
    QTest::newRow("not a database") << QStringLiteral("garbage");
    QTest::newRow("directory at the path") << QStringLiteral("directory");
    QTest::newRow("folder cannot be made") << QStringLiteral("blocked folder");
    QTest::newRow("no documents folder") << QStringLiteral("no folder");
}

// Runs the operations against a store that has no usable file. Writes must return without
// throwing, reads must give their empty value, and a listing taken before and after must show that
// nothing was created.
void TestDatabaseService::withoutDatabaseEveryOperationIsEmpty() {
    QFETCH(QString, setup);
    QTemporaryDir tmp;
    QString docs = tmp.filePath(QStringLiteral("docs"));
    QDir().mkpath(docs);
    const QString path = QDir(docs).filePath(QStringLiteral("tarvik_cache_nb.db"));
    // The text is 39 bytes long and repeated 40 times, which gives 1560 bytes. That is well beyond
    // SQLite's 100-byte header, so the file is rejected for its content and not for being too
    // short.
    const QByteArray garbage = QByteArray("this is not a database, just some text\n").repeated(40);
    if (setup == u"garbage") {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(garbage);
    } else if (setup == u"directory") {
        QVERIFY(QDir().mkpath(path));
    } else if (setup == u"blocked folder") {
        // A plain file takes the place of the parent folder, so creating "plainfile/docs" must
        // fail on any system and for any user.
        QFile f(tmp.filePath(QStringLiteral("plainfile")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        docs = tmp.filePath(QStringLiteral("plainfile/docs"));
    } else if (setup == u"no folder") {
        // With an empty folder a file name could resolve against the working folder, which is why
        // that folder is listed before and after too.
        docs.clear();
    }
    // Taken after the setup has made its files, so any difference later on is the service's doing.
    const QStringList before = listAll(tmp.path());
    const QStringList cwdBefore = QDir::current().entryList(QDir::Files);

    DatabaseService svc(docs);
    if (!setup.isEmpty()) {
        // The message has to be announced before init runs. QtTest fails the test if it does not
        // appear, so this also checks that a failed open is logged with the notebook's name. init
        // itself must finish without an exception.
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("^Local DB open failed \\(nb\\): .+")));
        await(svc.init(QStringLiteral("nb")));
    }
    const QString key = QStringLiteral("2024-05-03");
    // None of these writes may throw or be kept for later. The note text "lost" is searched for
    // below and must not be found.
    await(svc.saveDayCache(page(key, QStringLiteral("lost"))));
    await(svc.addPendingChange(key, QStringLiteral("{}")));
    await(svc.deletePendingChange(1));
    await(svc.clearCacheOnly());
    await(svc.pruneCachedDaysExcept({}));
    HolidaySet holidays;
    holidays.insert(key, QStringLiteral("x"));
    await(svc.saveHolidays(holidays));
    await(svc.importAll(QByteArrayLiteral("{\"days\": [{\"date\": \"2024-05-03\"}]}")));
    await(svc.saveDaysCacheUnlessQueued({page(key, QStringLiteral("x"))}));
    QCOMPARE(await(svc.getDay(key)), std::nullopt);
    QCOMPARE(await(svc.getPendingChanges()), QList<PendingChange>());
    QCOMPARE(await(svc.hasPendingChanges()), false);
    QCOMPARE(await(svc.getHolidayName(key)), std::nullopt);
    QCOMPARE(await(svc.getDatesWithContentForMonth(2024, 5)), QSet<QString>());
    QCOMPARE(await(svc.getHolidaysForMonth(2024, 5)), (QMap<QString, QString>()));
    QCOMPARE(await(svc.searchDays(QStringLiteral("lost"), std::nullopt, std::nullopt, std::nullopt)), QList<DayPage>());
    // Without a database there is no queued row to complete, so the answer is false, the same as
    // for a row that has changed.
    QCOMPARE(await(svc.completeUpload(1, QStringLiteral("{}"), page(key, QString()))), false);
    // An export without data is still a complete document with its schema version and an empty
    // list, not an empty text.
    QCOMPARE(await(svc.exportAll(std::nullopt, std::nullopt)),
             QByteArrayLiteral("{\n  \"schemaVersion\": 1,\n  \"days\": []\n}"));

    // Nothing was written anywhere: not next to the file, not in the working folder.
    QCOMPARE(listAll(tmp.path()), before);
    QCOMPARE(QDir::current().entryList(QDir::Files), cwdBefore);
    // The listings compare names only, so the content of the foreign file needs its own check: it
    // must not be overwritten or turned into a database.
    if (setup == u"garbage") {
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), garbage);
    }
}

// The counterpart to withoutDatabaseEveryOperationIsEmpty. A file that opens but cannot be read
// must raise an error, because an empty answer would look as if the days had never been written.
void TestDatabaseService::damagedFileReportsReadErrors() {
    QTemporaryDir tmp;
    QString path;
    {
        DatabaseService svc(tmp.path());
        await(svc.init(QStringLiteral("nb")));
        for (const DayPage& p : makeTenYears(QStringLiteral("2024-01-01"), 7, 60)) await(svc.saveDayCache(p));
        // The path is taken out of the block because the service has to close first. Closing moves
        // the WAL content into the main file; left behind, it could hide the noise written below.
        path = svc.databasePath(QStringLiteral("nb"));
    }
    {
        // Overwrite the day table's root page (page 2) with noise.
        QFile f(path);
        // ReadWrite keeps the existing content. WriteOnly alone would truncate the file and leave
        // something other than one damaged page.
        QVERIFY(f.open(QIODevice::ReadWrite));
        // Pages count from 1, so with pages of 4096 bytes page 2 starts at (2 - 1) * 4096 = 4096.
        QVERIFY(f.seek(4096));
        f.write(QByteArray(4096, '\xA5'));
    }
    DatabaseService svc(tmp.path());
    // Opening must still succeed, since the damage lies in a table's page and not in the header.
    // The error belongs to the reads.
    await(svc.init(QStringLiteral("nb")));
    // Four reads with different queries: one day, one month, a search and the export. Each has to
    // pass the error on by itself.
    const QList<std::function<void()>> reads = {
        [&] { await(svc.getDay(QStringLiteral("2024-01-05"))); },
        [&] { await(svc.getDatesWithContentForMonth(2024, 1)); },
        [&] { await(svc.searchDays(QStringLiteral("the"), std::nullopt, std::nullopt, std::nullopt)); },
        [&] { await(svc.exportAll(std::nullopt, std::nullopt)); },
    };
    for (const auto& read : reads) {
        try {
            read();
            QFAIL("a read of a damaged table succeeded");
        } catch (const std::runtime_error& e) {
            // The word comes from SQLite's own message for a corrupt file, so an error with some
            // other cause does not pass. An exception of another type is not caught here and fails
            // the test.
            QVERIFY2(QByteArray(e.what()).contains("malformed"), e.what());
        }
    }
}

// Follows one day through cache and queue, then changes the queue from a second connection to show
// that the service looks at the rows themselves and not at a memory of them.
void TestDatabaseService::dayCacheAndQueue() {
    QTemporaryDir tmp;
    DatabaseService svc(tmp.path());
    await(svc.init(QStringLiteral("nb")));
    const QString key = QStringLiteral("2024-05-03");
    const DayPage first = makeRealisticPage(key, 1);
    const DayPage second = makeRealisticPage(key, 2);
    QCOMPARE(await(svc.getDay(key)), std::nullopt);
    await(svc.saveDayCache(first));
    await(svc.saveDayCache(second));
    // There is one row for each date, so the second save replaces the first.
    QCOMPARE(await(svc.getDay(key)), std::optional(second));
    // This connection stays open beside the service for the rest of the test and sees each write
    // as soon as it is committed.
    Raw raw(svc.databasePath(QStringLiteral("nb")));
    // The page's stamp is stored in its own column as well as in the JSON, and both must come from
    // the same page.
    QCOMPARE(raw.texts("SELECT updated_at FROM cached_days"), QStringList{second.updatedAt.toText()});
    QCOMPARE(raw.texts("SELECT data_json FROM cached_days"), QStringList{QString::fromUtf8(second.toJsonText())});

    await(svc.addPendingChange(key, QStringLiteral("p1")));
    const QStringList firstStamp = raw.texts("SELECT created_at FROM pending_changes");
    await(svc.addPendingChange(key, QStringLiteral("p2")));
    const auto queued = await(svc.getPendingChanges());
    QCOMPARE(queued.size(), 1);
    QCOMPARE(queued[0].payloadJson, QStringLiteral("p2"));
    QCOMPARE(queued[0].entityId, key);
    // Queueing the day again keeps the row's id and changes only its payload and stamp. An id held
    // by a caller stays valid, which is why completeUpload must also compare the payload.
    QCOMPARE(queued[0].id, std::optional<qint64>(1));
    // Comparing the stamps as text works because their parts run from year to millisecond with a
    // fixed width, so text order is time order.
    QVERIFY(raw.texts("SELECT created_at FROM pending_changes")[0] > firstStamp[0]);
    QVERIFY(DateTime::tryParse(firstStamp[0]).has_value());
    QCOMPARE(await(svc.hasPendingChanges()), true);

    // Rows added or removed behind the service's back are taken into account: never a
    // second row for a day.
    const QString other = QStringLiteral("2024-05-04");
    raw.db.exec("INSERT INTO pending_changes (entity_type, entity_id, action, payload_json, created_at) "
                "VALUES ('day', '2024-05-04', 'delete', 'theirs', '2024-05-04T00:00:00.000')");
    await(svc.addPendingChange(other, QStringLiteral("mine")));
    // Payload and action are joined to check both at once: "mine" and "save". The foreign row's
    // delete must not survive, or the edited day would be deleted later on.
    QCOMPARE(raw.texts("SELECT payload_json || action FROM pending_changes WHERE entity_id = '2024-05-04'"),
             QStringList{QStringLiteral("minesave")});
    raw.db.exec("DELETE FROM pending_changes WHERE entity_id = '2024-05-04'");
    // The row has gone without the service's knowledge. An update that relied on a remembered id
    // would match nothing and lose the change, so a new row must be inserted.
    await(svc.addPendingChange(other, QStringLiteral("again")));
    QCOMPARE(raw.texts("SELECT payload_json FROM pending_changes WHERE entity_id = '2024-05-04'"),
             QStringList{QStringLiteral("again")});
    // The same case again, with the row removed by the service's own call.
    await(svc.deletePendingChange(raw.count("SELECT id FROM pending_changes WHERE entity_id = '2024-05-04'")));
    await(svc.addPendingChange(other, QStringLiteral("third")));
    QCOMPARE(raw.texts("SELECT payload_json FROM pending_changes WHERE entity_id = '2024-05-04'"),
             QStringList{QStringLiteral("third")});
    await(svc.deletePendingChange(raw.count("SELECT id FROM pending_changes WHERE entity_id = '2024-05-04'")));

    await(svc.clearCacheOnly());
    QCOMPARE(await(svc.getDay(key)), std::nullopt);
    QCOMPARE(await(svc.hasPendingChanges()), true);  // the queue stays
    // Uses the id read before the cache was cleared; clearing leaves both the queue rows and their
    // ids alone.
    await(svc.deletePendingChange(*queued[0].id));
    QCOMPARE(await(svc.hasPendingChanges()), false);
}

// The queue is ordered by the last write to each day, not by the first. The stamps carry this
// order, so the end of the test checks how they are formed.
void TestDatabaseService::queueKeepsTheOrderOfWrites() {
    QTemporaryDir tmp;
    DatabaseService svc(tmp.path());
    await(svc.init(QStringLiteral("nb")));
    auto keys = [](const QList<PendingChange>& changes) {
        QStringList out;
        for (const auto& c : changes) out << c.entityId;
        return out;
    };
    await(svc.addPendingChange(QStringLiteral("A"), QStringLiteral("a1")));
    await(svc.addPendingChange(QStringLiteral("B"), QStringLiteral("b1")));
    await(svc.addPendingChange(QStringLiteral("A"), QStringLiteral("a2")));
    // A was queued first but written again after B, so it moves behind B.
    QCOMPARE(keys(await(svc.getPendingChanges())), (QStringList{QStringLiteral("B"), QStringLiteral("A")}));

    // A burst of writes issued without waiting lands within microseconds; the order of the
    // writes still decides, also for a day rewritten in the middle of the burst.
    std::vector<QCoro::Task<void>> burst;
    QStringList expected;
    for (int i = 0; i < 40; ++i) {
        // i runs from 0 to 39 over 25 keys, so K0 to K14 are written twice and K15 to K24 once.
        // The expected order is K15 to K24, then K0 to K14.
        const QString key = QStringLiteral("K%1").arg(i % 25);
        burst.push_back(svc.addPendingChange(key, QString::number(i)));
        // Removing the key and appending it again mirrors the rule under test: a rewritten day
        // goes to the end, and no day is listed twice.
        expected.removeAll(key);
        expected << key;
    }
    for (auto& task : burst) await(std::move(task));
    // B and A were queued before the burst and not touched by it, so they stay in front.
    QCOMPARE(keys(await(svc.getPendingChanges())), QStringList({QStringLiteral("B"), QStringLiteral("A")}) + expected);

    // Rows of other writers with equal stamps keep the order of their ids.
    Raw(svc.databasePath(QStringLiteral("nb")))
        .db.exec("DELETE FROM pending_changes; "
                 "INSERT INTO pending_changes (entity_type, entity_id, action, payload_json, created_at) VALUES "
                 "('day', 'Y', 'save', '{}', '2024-01-01T00:00:00.000'), "
                 "('day', 'X', 'save', '{}', '2024-01-01T00:00:00.000')");
    // Y was inserted first and has the lower id. The names are chosen against the alphabet, so
    // sorting by day would fail here.
    QCOMPARE(keys(await(svc.getPendingChanges())), (QStringList{QStringLiteral("Y"), QStringLiteral("X")}));

    // Stamps always move forward: equal clock readings and a clock set back (for example at
    // the end of summer time) still give later stamps.
    struct Step {
        qint64 now, expected;
    };
    // The lowest possible value stands for no earlier stamp, so the first clock reading is taken
    // as it is.
    qint64 last = std::numeric_limits<qint64>::min();
    // The result is the clock reading if it is later than the last stamp, otherwise the last stamp
    // plus one. The second 1000 gives 1001, the reading 1001 then equals the last stamp and gives
    // 1002, a clock set back to 10 gives 1003, and 5000 is taken unchanged.
    for (const Step step : {Step{1000, 1000}, Step{1000, 1001}, Step{1001, 1002}, Step{10, 1003}, Step{5000, 5000}}) {
        last = DatabaseConnection::laterStamp(last, step.now);
        QCOMPARE(last, step.expected);
    }
}

// Pruning gets the days to keep and must add the queued ones by itself, since a queued day has not
// been uploaded yet.
void TestDatabaseService::pruningNeverRemovesQueuedDays() {
    QTemporaryDir tmp;
    DatabaseService svc(tmp.path());
    await(svc.init(QStringLiteral("nb")));
    for (const char* k : {"2024-01-01", "2024-01-02", "2024-01-03", "2024-01-04"}) {
        await(svc.saveDayCache(page(QString::fromLatin1(k), QStringLiteral("x"))));
    }
    await(svc.addPendingChange(QStringLiteral("2024-01-02"), QStringLiteral("{}")));
    Raw raw(svc.databasePath(QStringLiteral("nb")));
    // The first and third day are in the list and the second is queued, so only the fourth goes.
    await(svc.pruneCachedDaysExcept({QStringLiteral("2024-01-01"), QStringLiteral("2024-01-03")}));
    QCOMPARE(raw.texts("SELECT date FROM cached_days ORDER BY date"),
             (QStringList{QStringLiteral("2024-01-01"), QStringLiteral("2024-01-02"), QStringLiteral("2024-01-03")}));
    // An empty list means that no day is asked for, not that there is nothing to do: all days go
    // except the queued one.
    await(svc.pruneCachedDaysExcept({}));
    QCOMPARE(raw.texts("SELECT date FROM cached_days"), QStringList{QStringLiteral("2024-01-02")});
}

void TestDatabaseService::holidays() {
    QTemporaryDir tmp;
    DatabaseService svc(tmp.path());
    await(svc.init(QStringLiteral("nb")));
    HolidaySet set;
    set.insert(QStringLiteral("2024-05-03"), QStringLiteral("憲法記念日"));
    set.insert(QStringLiteral("2024-05-04"), QStringLiteral("みどりの日"));
    // A day in another month, so that the query for May has something to leave out.
    set.insert(QStringLiteral("2024-06-01"), QStringLiteral("x"));
    await(svc.saveHolidays(set));
    HolidaySet replace;
    replace.insert(QStringLiteral("2024-05-04"), QStringLiteral("国民の休日"));
    // Saving merges by date: 4 May gets the new name, while 3 May, which is not in this set, must
    // stay.
    await(svc.saveHolidays(replace));
    // An empty set changes nothing. If it cleared the table, a holiday list that came back empty
    // would wipe the stored names.
    await(svc.saveHolidays(HolidaySet()));
    QCOMPARE(await(svc.getHolidayName(QStringLiteral("2024-05-04"))), std::optional(QStringLiteral("国民の休日")));
    QCOMPARE(await(svc.getHolidayName(QStringLiteral("2024-05-05"))), std::nullopt);
    const QMap<QString, QString> may{{QStringLiteral("2024-05-03"), QStringLiteral("憲法記念日")},
                                     {QStringLiteral("2024-05-04"), QStringLiteral("国民の休日")}};
    QCOMPARE(await(svc.getHolidaysForMonth(2024, 5)), may);
}

// The rows are damaged in different ways, and dayRow tells which table they go into, since the two
// tables treat damage differently.
void TestDatabaseService::unreadableRowsReachTheCaller_data() {
    QTest::addColumn<QByteArray>("sql");
    QTest::addColumn<bool>("dayRow");
    QTest::newRow("broken json") << QByteArray("INSERT INTO cached_days VALUES ('K', '{\"date\": ', 'x')") << true;
    QTest::newRow("wrong type") << QByteArray("INSERT INTO cached_days VALUES ('K', '{\"date\":\"K\",\"todos\":{}}', 'x')")
                                << true;
    QTest::newRow("not an object") << QByteArray("INSERT INTO cached_days VALUES ('K', '[1]', 'x')") << true;
    // SQLite does not convert a blob stored in a TEXT column, so the reader meets a value that is
    // not text at all and must not take its bytes for JSON.
    QTest::newRow("blob json") << QByteArray("INSERT INTO cached_days VALUES ('K', x'7b7d', 'x')") << true;
    QTest::newRow("created_at") << QByteArray("INSERT INTO pending_changes (entity_type, entity_id, action, "
                                              "payload_json, created_at) VALUES ('day', 'K', 'save', '{}', 'soon')")
                                << false;
    QTest::newRow("blob entity") << QByteArray("INSERT INTO pending_changes (entity_type, entity_id, action, "
                                               "payload_json, created_at) VALUES ('day', x'4b', 'save', '{}', "
                                               "'2024-01-01T00:00:00.000')")
                                 << false;
    QTest::newRow("blob payload") << QByteArray("INSERT INTO pending_changes (entity_type, entity_id, action, "
                                                "payload_json, created_at) VALUES ('day', 'K', 'save', x'7b7d', "
                                                "'2024-01-01T00:00:00.000')")
                                  << false;
}

// A damaged day raises an error for whoever asks for it, whereas a damaged queue row is skipped so
// that it cannot hold up the other uploads.
void TestDatabaseService::unreadableRowsReachTheCaller() {
    QFETCH(QByteArray, sql);
    QFETCH(bool, dayRow);
    QTemporaryDir tmp;
    DatabaseService svc(tmp.path());
    await(svc.init(QStringLiteral("nb")));
    // A good neighbour in each table.
    await(svc.saveDayCache(page(QStringLiteral("2024-01-01"), QStringLiteral("fine"))));
    await(svc.addPendingChange(QStringLiteral("2024-01-01"), QStringLiteral("{}")));
    Raw raw(svc.databasePath(QStringLiteral("nb")));
    raw.db.exec(sql.constData());
    if (dayRow) {
        QVERIFY_THROWS_EXCEPTION(std::exception, await(svc.getDay(QStringLiteral("K"))));
    } else {
        // An unreadable queue row is left out (and left in place); the rest of the queue reads.
        for (int i = 0; i < 2; ++i) {
            // Read twice, so that a first read which removed or altered the bad row would show in
            // the second or in the count below.
            const auto queue = await(svc.getPendingChanges());
            QCOMPARE(queue.size(), 1);
            QCOMPARE(queue[0].entityId, QStringLiteral("2024-01-01"));
        }
        QCOMPARE(raw.count("SELECT COUNT(*) FROM pending_changes"), 2);
    }
    // The good day must stay readable in both cases, also after a read of the bad one has thrown.
    QVERIFY(await(svc.getDay(QStringLiteral("2024-01-01"))).has_value());
}

// completeUpload takes the payload that was sent and acts only if the row still holds it. A
// download in turn must not replace a day that is still queued.
void TestDatabaseService::uploadCompletionAndDownloadSkipQueuedDays() {
    QTemporaryDir tmp;
    DatabaseService svc(tmp.path());
    await(svc.init(QStringLiteral("nb")));
    const QString a = QStringLiteral("2024-03-01"), b = QStringLiteral("2024-03-02");
    await(svc.addPendingChange(a, QStringLiteral("sent")));
    await(svc.addPendingChange(b, QStringLiteral("old")));
    const auto queued = await(svc.getPendingChanges());

    // The row still holds what was sent: removed, and the plain page cached.
    QCOMPARE(await(svc.completeUpload(*queued[0].id, QStringLiteral("sent"), page(a, QStringLiteral("plain")))), true);
    QCOMPARE(await(svc.getDay(a))->notes, QStringLiteral("plain"));
    // Edited during the upload: nothing changes.
    QCOMPARE(await(svc.completeUpload(*queued[1].id, QStringLiteral("older"), page(b, QStringLiteral("server")))),
             false);
    // The refused completion must not have cached the server's page either; removing the row and
    // caching the page happen together or not at all.
    QCOMPARE(await(svc.getDay(b)), std::nullopt);
    QCOMPARE(await(svc.getPendingChanges()).size(), 1);

    // One free and one queued day go in together: the queued day is skipped without stopping the
    // other.
    await(svc.saveDaysCacheUnlessQueued({page(a, QStringLiteral("downloaded")), page(b, QStringLiteral("downloaded"))}));
    QCOMPARE(await(svc.getDay(a))->notes, QStringLiteral("downloaded"));
    QCOMPARE(await(svc.getDay(b)), std::nullopt);  // b is still queued

    // Stored actions: exactly "delete" is a deletion, anything else a save.
    Raw(svc.databasePath(QStringLiteral("nb")))
        .db.exec("UPDATE pending_changes SET action = 'DELETE'; "
                 "INSERT INTO pending_changes (entity_type, entity_id, action, payload_json, created_at) "
                 "VALUES ('day', '2024-03-03', 'delete', '{}', '2999-01-01T00:00:00.000')");
    // Only b's row was left when the UPDATE ran, so it alone became 'DELETE'. The row inserted
    // after it keeps its lower case action, and its stamp in the year 2999 puts it second.
    const auto actions = await(svc.getPendingChanges());
    QCOMPARE(actions.size(), 2);
    QCOMPARE(actions[0].action, PendingAction::save);
    QCOMPARE(actions[1].action, PendingAction::delete_);
}

// A binding fixes the target file when an edit starts, and the write follows the binding even if
// the store has moved on. Each part checks both the file that must have the edit and the one that
// must not.
void TestDatabaseService::editsLandInTheNotebookTheyStartedIn() {
    QTemporaryDir tmp;
    DatabaseService svc(tmp.path());
    const QString key = QStringLiteral("2024-07-01");
    // Packs two counts into one number: cached days times ten plus queued changes. 11 means one
    // row in each table, 0 means both are empty.
    const auto rows = [&](const QString& db) {
        Raw raw(svc.databasePath(db));
        return raw.count("SELECT (SELECT COUNT(*) FROM cached_days) * 10 + (SELECT COUNT(*) FROM pending_changes)");
    };

    // Nothing open or opening when the edit started: nothing is written anywhere.
    await(svc.persistEdit(svc.bindCurrent(), page(key, QStringLiteral("nowhere"))));
    QCOMPARE(listAll(tmp.path()), QStringList());

    // Open: the cache row and the queue row together, the queue row carrying the page's JSON.
    await(svc.init(QStringLiteral("a")));
    await(svc.persistEdit(svc.bindCurrent(), page(key, QStringLiteral("one"))));
    QCOMPARE(rows(QStringLiteral("a")), 11);
    const auto queued = await(svc.getPendingChanges());
    // The queued text is parsed and compared with the cached page, so both rows must describe the
    // same edit.
    QCOMPARE(DayPage::fromJsonText(queued[0].payloadJson.toUtf8()), *await(svc.getDay(key)));

    // Bound to a, then the store switches to b before the write runs: the edit goes to a's file.
    const DatabaseBinding boundToA = svc.bindCurrent();
    QCOMPARE(boundToA.dbName(), QStringLiteral("a"));
    await(svc.switchDatabase(QStringLiteral("b")));
    await(svc.persistEdit(boundToA, page(key, QStringLiteral("two"))));
    QCOMPARE(rows(QStringLiteral("b")), 0);
    // The store is on b, which must not show a day that was edited in a.
    QCOMPARE(await(svc.getDay(key)), std::nullopt);

    // Bound while b's switch is still running, and c's switch starts before the write: b's file.
    QFuture<void> toC;
    {
        QFuture<void> toB = svc.switchDatabase(QStringLiteral("b"));
        const DatabaseBinding boundToB = svc.bindCurrent();
        QCOMPARE(boundToB.dbName(), QStringLiteral("b"));
        // Started but not awaited, so that the next switch begins while this write is still
        // pending.
        auto writing = svc.persistEdit(boundToB, page(key, QStringLiteral("three")));
        toC = svc.switchDatabase(QStringLiteral("c"));
        // The write is awaited before the switches, so it has to complete although b is no longer
        // the newest database.
        await(std::move(writing));
        await(toB);
    }
    await(toC);
    QCOMPARE(rows(QStringLiteral("b")), 11);
    QCOMPARE(rows(QStringLiteral("c")), 0);
    QCOMPARE(await(svc.getPendingChanges()).size(), 0);

    await(svc.switchDatabase(QStringLiteral("a")));
    QCOMPARE(await(svc.getDay(key))->notes, QStringLiteral("two"));
    const auto queueOfA = await(svc.getPendingChanges());
    QCOMPARE(queueOfA.size(), 1);
    // The second edit reached a's file while a was not the current database, and it updated the
    // row of the first edit instead of adding another one.
    QCOMPARE(queueOfA[0].id, queued[0].id);
    QCOMPARE(DayPage::fromJsonText(queueOfA[0].payloadJson.toUtf8()).notes, QStringLiteral("two"));
}

// completeDelete removes a row only if it is still a delete and still has the payload that was
// sent. The test breaks each of the two conditions separately.
void TestDatabaseService::queuedDeleteIsRemovedOnlyWhileUnchanged() {
    QTemporaryDir tmp;
    DatabaseService svc(tmp.path());
    await(svc.init(QStringLiteral("nb")));
    Raw raw(svc.databasePath(QStringLiteral("nb")));
    // Written directly, because addPendingChange turns a row into a save. The stamps are one
    // second apart, which fixes the order of the list read next.
    raw.db.exec("INSERT INTO pending_changes (entity_type, entity_id, action, payload_json, created_at) VALUES "
                "('day', '2024-03-01', 'delete', '{\"date\":\"2024-03-01\"}', '2024-01-01T00:00:00.000'), "
                "('day', '2024-03-02', 'delete', '{\"date\":\"2024-03-02\"}', '2024-01-01T00:00:01.000')");
    const auto sent = await(svc.getPendingChanges());
    QCOMPARE(sent.size(), 2);
    // While the deletes were on their way, the second day was edited: its row became a save.
    await(svc.addPendingChange(QStringLiteral("2024-03-02"), sent[1].payloadJson));
    const DatabaseBinding binding = svc.bindCurrent();
    QCOMPARE(await(svc.completeDelete(binding, *sent[0].id, sent[0].payloadJson)), true);
    // The edit reused the very same payload, so only the action differs. A comparison of the
    // payload alone would remove the row and lose the edit.
    QCOMPARE(await(svc.completeDelete(binding, *sent[1].id, sent[1].payloadJson)), false);
    QCOMPARE(raw.texts("SELECT entity_id || ' ' || action FROM pending_changes"),
             QStringList{QStringLiteral("2024-03-02 save")});
    // A delete whose payload changed is not the one that was sent either.
    raw.db.exec("UPDATE pending_changes SET action = 'delete', payload_json = '{}'");
    // Now the action fits again and only the payload differs, which must be refused as well.
    QCOMPARE(await(svc.completeDelete(binding, *sent[1].id, sent[1].payloadJson)), false);
    QCOMPARE(raw.count("SELECT COUNT(*) FROM pending_changes"), 1);
}

// Starts a core application without a GUI, so the tests run without a display. The moc file is
// included below because the class with Q_OBJECT is declared in a source file.
QTEST_GUILESS_MAIN(TestDatabaseService)
#include "test_database_service.moc"
