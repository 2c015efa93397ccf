/*
 * Runs the day controller of a complete scope against a loopback HTTP server and checks what was
 * sent, what stayed queued and what is shown. A typical test boots a ScopeFixture, waits for the
 * start-up download, clears the server's request log, scripts a fault, triggers a sync, and then
 * compares the log, the stored pages, the pending queue and the notifier's state. All tests share
 * one server, which is reset before each of them, so the order of waiting and clearing decides
 * which requests a count includes. The same executable also serves as a child process that one
 * test starts and kills in the middle of an upload.
 */
#include "providers/day_notifier.h"
#include "providers/provider_scope.h"
#include "providers/settings_notifier.h"
#include "scope_fixture.h"
#include "services/store/database_service.h"
#include "services/sync/encryption_service.h"
#include "services/tasks/task_wait.h"
#include "sync_test_server.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>
#include <qcoro/qcorotask.h>
#include <sqlite3.h>

namespace {

// The server is started with this key and the notebooks present it, so a profile with another
// value gets a 401. The encryption test also searches the log lines for it.
const QString kApiKey = QStringLiteral("api-secret-key-456");

// Filters the server's log and keeps its order, so callers can compare successive uploads. With no
// path given, every request of the method matches.
QList<QJsonObject> requests(SyncTestServer& server, const QString& method, const QString& path = {}) {
    QList<QJsonObject> out;
    for (const auto& r : server.requestLog()) {
        if (r.value("method").toString() == method && (path.isEmpty() || r.value("path").toString() == path)) {
            out.push_back(r);
        }
    }
    return out;
}

QString dayPath(const QString& key) { return QStringLiteral("/api/days/") + key; }

// Everything but the notes is left as DayPage::empty makes it, so a test can recognise a page by
// its notes alone. The timestamp is the current time, even for keys in other years.
DayPage pageWithNotes(const QString& key, const QString& notes) {
    DayPage page = DayPage::empty(key);
    page.notes = notes;
    page.updatedAt = DateTime::nowLocal();
    return page;
}

// Queues a day directly in the store, as an earlier run would have left it.
void queueDay(ProviderScope& scope, const DayPage& page) {
    // As an edit writes it: cached and queued together.
    waitForTask(scope.database().persistEdit(scope.database().bindCurrent(), page));
}

// Keeps the order in which the store returns the changes, and tests compare that order as well as
// the content.
QStringList queuedKeys(ProviderScope& scope) {
    QStringList keys;
    for (const auto& c : waitForTask(scope.database().getPendingChanges())) keys << c.entityId;
    return keys;
}

// Collects everything written to the debug log while it lives.
class LogCapture {
public:
    // Qt takes a plain function pointer as message handler, so the lambda can capture nothing and
    // the lines have to live in a static list. That list outlives each capture and is therefore
    // emptied here. Messages are not passed on to the previous handler while the capture lives.
    LogCapture() {
        lines().clear();
        previous_ = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& msg) {
            lines().push_back(msg);
        });
    }
    // Puts back the handler found at construction. Nested captures would have to end in reverse
    // order, and they would share the one static list.
    ~LogCapture() { qInstallMessageHandler(previous_); }
    static QStringList& lines() {
        static QStringList all;
        return all;
    }

private:
    QtMessageHandler previous_;
};

}  // namespace

// The sync engine against the loopback test server: upload passes, failures, overlapping
// triggers, encryption on the wire, the full download and the guards of the day controller.
class TestSyncEngine : public QObject {
    Q_OBJECT

    SyncTestServer server;

    // Each notebook made here has the same id and database name, so two fixtures using it stand
    // for two computers on one server notebook. An empty url means the test server; the
    // connection-refused case passes its own.
    NotebookProfile notebook(const QString& encryptionKey = {}, const QString& url = {}) {
        return ScopeFixture::serverNotebook(QStringLiteral("srv"), QStringLiteral("journal_one"),
                                            url.isEmpty() ? server.baseUrl() : url, kApiKey, encryptionKey);
    }

    // The start-up's full download has been asked for and has finished, so that it cannot prune
    // what a test caches afterwards.
    bool startUpDownloadFinished(DayNotifier& day) {
        // The request log belongs to the server and may hold another scope's export, so the
        // notifier's own cacheRevision has to have moved too. Call this before clearing the log:
        // once the export entry is gone, the wait runs its full 10 seconds and returns false.
        return QTest::qWaitFor([&] { return !requests(server, "GET", "/api/export").isEmpty() &&
                                            day.state().cacheRevision > 0; }, 10000);
    }

    // Nothing is scheduled or running any more: no sync can start or report later.
    static bool quiet(DayNotifier& day) {
        // Both conditions are needed, because a delayed sync that is only scheduled is checked
        // separately from work already running. Tests call this before asserting that something
        // did not happen.
        return QTest::qWaitFor([&] { return !day.isSyncScheduled() && day.pendingWork() == 0; }, 10000);
    }

private Q_SLOTS:
    // The server is started once for the whole class and init() resets it before every test
    // function and every data row, so no log entry, page or fault is meant to carry over.
    void initTestCase() { QVERIFY(server.start(kApiKey)); }
    void init() { server.reset(); }

    void tenQuickEditsMakeOneUpload() {
        ScopeFixture f({notebook()});
        DayNotifier& day = f.bootedDay();
        const QString key = day.state().currentDay.date;
        QVERIFY(startUpDownloadFinished(day));
        // Drops the start-up traffic, so that the count below covers only what the ten edits
        // cause.
        server.clearLog();
        // The returned tasks are not awaited, which lets the edits arrive as one burst instead of
        // one after another.
        for (int i = 0; i < 10; ++i) day.addTodo(QStringLiteral("todo %1").arg(i), CategoryType::private_);
        QTRY_COMPARE_WITH_TIMEOUT(day.state().syncStatus, SyncStatus::synced, 5000);
        QVERIFY(quiet(day));  // no later upload can follow
        const auto puts = requests(server, "PUT", dayPath(key));
        QCOMPARE(puts.size(), 1);
        const auto sent = QJsonDocument::fromJson(puts[0].value("body").toString().toUtf8()).object();
        // One upload alone could also mean that it left too early; ten to-dos in its body show
        // that it carried the whole burst.
        QCOMPARE(sent.value("todos").toArray().size(), 10);
        QVERIFY(queuedKeys(f.scope()).isEmpty());
    }

    void twoComputersShowEachOthersEditsOfTheSameDay() {
        // Two computers (two scopes, each with its own files) show the same day.
        ScopeFixture a({notebook(QStringLiteral("k"))});
        // Both scopes use the same encryption key, since each has to read the pages the other one
        // uploads.
        ScopeFixture b({notebook(QStringLiteral("k"))});
        DayNotifier& dayA = a.bootedDay();
        DayNotifier& dayB = b.bootedDay();
        QVERIFY(startUpDownloadFinished(dayA) && startUpDownloadFinished(dayB));
        waitForTask(dayA.addTodo(QStringLiteral("共通"), CategoryType::private_));
        waitForTask(dayA.syncNow());
        waitForTask(dayB.syncNow());
        QCOMPARE(dayB.state().currentDay.todos.size(), 1);
        // Both sides edit this one to-do later, so its id is taken from B's copy after B has
        // received it from A.
        const QString shared = dayB.state().currentDay.todos.at(0).id;

        // Apart: neither sends while both edit.
        waitForTask(dayA.holdUploads());
        // With uploads held on both sides, the next four edits start from the same agreed page and
        // really conflict. Otherwise a delayed sync could send A's edits before B has made its
        // own.
        waitForTask(dayB.holdUploads());
        waitForTask(dayA.toggleTodo(shared));
        waitForTask(dayA.addTodo(QStringLiteral("Aの用事"), CategoryType::private_));
        waitForTask(dayB.updateTodoText(shared, QStringLiteral("共通の用事")));
        waitForTask(dayB.addTodo(QStringLiteral("Bの用事"), CategoryType::business));
        dayA.releaseUploads();
        dayB.releaseUploads();

        // The order matters: A sends its version first, B then finds a changed page and merges,
        // and A's second sync fetches the merged result.
        waitForTask(dayA.syncNow());
        waitForTask(dayB.syncNow());  // merged with A's page, sent, and shown
        waitForTask(dayA.syncNow());
        for (DayNotifier* day : {&dayA, &dayB}) {
            const DayPage shown = day->state().currentDay;
            // Three to-dos are the shared one plus one from each side. The shared one must carry
            // B's new text and A's done mark together, so the merge works on single fields and
            // does not pick one whole to-do.
            QCOMPARE(shown.todos.size(), 3);
            QCOMPARE(shown.todos.at(0).text, QStringLiteral("共通の用事"));
            QVERIFY(shown.todos.at(0).done);
            QCOMPARE(day->state().syncStatus, SyncStatus::synced);
        }
        // Comparing the full JSON text also covers the order of the to-dos and each field not
        // checked above.
        QCOMPARE(dayA.state().currentDay.toJsonText(), dayB.state().currentDay.toJsonText());
    }

    void aFailedUploadKeepsItAndEverythingAfterIt() {
        ScopeFixture f({notebook()});
        DayNotifier& day = f.bootedDay();
        for (const char* key : {"2030-01-01", "2030-01-02", "2030-01-03"}) {
            queueDay(f.scope(), pageWithNotes(key, QStringLiteral("n")));
        }
        // Only the middle of the three queued days fails. The pass uploads 2030-01-01, stops at
        // 2030-01-02 and does not try 2030-01-03, which is why two keys stay queued and the third
        // page is absent from the server.
        server.addFault(R"({"method":"PUT","path":"/api/days/2030-01-02","status":500})");
        waitForTask(day.syncNow());
        QCOMPARE(queuedKeys(f.scope()), (QStringList{"2030-01-02", "2030-01-03"}));
        QCOMPARE(day.state().syncStatus, SyncStatus::error);
        QCOMPARE(day.state().errorMessage, std::optional<QString>(QStringLiteral("Day保存に失敗しました (HTTP 500)")));
        QVERIFY(server.storedPages("journal_one").contains("2030-01-01"));
        QVERIFY(!server.storedPages("journal_one").contains("2030-01-03"));

        // The next trigger starts again from the oldest queued change.
        server.clearFaults();
        waitForTask(day.syncNow());
        QVERIFY(queuedKeys(f.scope()).isEmpty());
        QCOMPARE(day.state().syncStatus, SyncStatus::synced);
    }

    void failuresSetFlagsAndKeepTheQueue_data() {
        QTest::addColumn<QByteArray>("fault");
        QTest::addColumn<QString>("apiKey");
        QTest::addColumn<bool>("refused");
        QTest::addColumn<QString>("message");  // empty: any text
        QTest::addColumn<bool>("unauthorized");
        QTest::addColumn<bool>("updateRequired");
        // A day never agreed on with the server is read before it is written.
        QTest::newRow("401 wrong key") << QByteArray() << "wrong" << false << "Day取得に失敗しました (HTTP 401)" << true
                                       << false;
        QTest::newRow("426") << QByteArray(R"({"method":"PUT","path":"/api/days/2030-02-01","status":426,"body":"x"})")
                             << kApiKey << false << "Day保存に失敗しました (HTTP 426)" << false << true;
        // The status is a plain 400, so the update flag has to come from the error code in the
        // body. The message shown is then the server's own text instead of the usual one with the
        // HTTP status.
        QTest::newRow("UPDATE_REQUIRED body")
            << QByteArray("{\"method\":\"PUT\",\"path\":\"/api/days/2030-02-01\",\"status\":400,"
                          "\"body\":\"{\\\"error\\\":\\\"UPDATE_REQUIRED\\\",\\\"message\\\":\\\"Please update\\\"}\"}")
            << kApiKey << false << "Please update" << false << true;
        QTest::newRow("not JSON") << QByteArray(R"({"method":"PUT","path":"/api/days/2030-02-01","garbage":true})")
                                  << kApiKey << false << "" << false << false;
        QTest::newRow("closed connection")
            << QByteArray(R"({"method":"PUT","path":"/api/days/2030-02-01","close":true})") << kApiKey << false << ""
            << false << false;
        QTest::newRow("refused") << QByteArray() << kApiKey << true << "" << false << false;
        // The answer is held back for 12 seconds, and the row expects an error, so it passes only
        // if the client gives up before that.
        QTest::newRow("time-out") << QByteArray(R"({"method":"PUT","path":"/api/days/2030-02-01","delayMs":12000})")
                                  << kApiKey << false << "" << false << false;
    }
    void failuresSetFlagsAndKeepTheQueue() {
        QFETCH(QByteArray, fault);
        QFETCH(QString, apiKey);
        QFETCH(bool, refused);
        QFETCH(QString, message);
        QFETCH(bool, unauthorized);
        QFETCH(bool, updateRequired);
        QString url = server.baseUrl();
        // Listening briefly yields a port that was free. The probe closes at the end of the block,
        // so connections to that port are refused afterwards.
        if (refused) {
            QTcpServer probe;
            QVERIFY(probe.listen(QHostAddress::LocalHost));
            url = QStringLiteral("http://127.0.0.1:%1").arg(probe.serverPort());
        }
        NotebookProfile p = notebook({}, url);
        p.apiKey = apiKey;
        ScopeFixture f({p});
        DayNotifier& day = f.bootedDay(15000);
        // The start-up's download (refused as well with a wrong key) ends before the sync under test.
        QTRY_COMPARE_WITH_TIMEOUT(day.pendingWork(), 0, 15000);
        if (!fault.isEmpty()) server.addFault(fault);
        // Queued only after the start-up work has ended, so that the syncNow() below makes the
        // first attempt to send this day.
        queueDay(f.scope(), pageWithNotes(QStringLiteral("2030-02-01"), QStringLiteral("keep me")));
        waitForTask(day.syncNow());
        QCOMPARE(day.state().syncStatus, SyncStatus::error);
        QVERIFY(day.state().errorMessage && !day.state().errorMessage->isEmpty());
        // Rows with an empty message only need some non-empty error text, which the line above has
        // checked.
        if (!message.isEmpty()) QCOMPARE(*day.state().errorMessage, message);
        QCOMPARE(day.state().isUnauthorized, unauthorized);
        QCOMPARE(day.state().isUpdateRequired, updateRequired);
        // Whatever the kind of failure, the change must still be queued, or the edit would be lost
        // to the server.
        QVERIFY(queuedKeys(f.scope()).contains(QStringLiteral("2030-02-01")));
        server.clearFaults();
    }

    void editsDuringAnUploadAreNeitherLostNorReordered() {
        ScopeFixture f({notebook()});
        DayNotifier& day = f.bootedDay();
        QVERIFY(startUpDownloadFinished(day));
        const QString key = day.state().currentDay.date;
        // The first upload of the day is slow, so that later edits land while it runs.
        server.addFault(QStringLiteral(R"({"method":"PUT","path":"%1","delayMs":1200,"times":1})").arg(dayPath(key)).toUtf8());
        server.clearLog();

        waitForTask(day.addTodo(QStringLiteral("v1"), CategoryType::private_));
        // The task is kept and not awaited, so the test can go on editing while the upload is in
        // progress.
        auto first = day.syncNow();  // upload of v1 starts and waits on the server
        // Waits until the PUT has arrived at the server. From then on its body is fixed with v1
        // alone, and v2 and v3 have to travel in a later upload.
        QTRY_VERIFY(!requests(server, "PUT", dayPath(key)).isEmpty());
        waitForTask(day.addTodo(QStringLiteral("v2"), CategoryType::private_));
        auto second = day.syncNow();  // overlapping triggers: refresh and resume
        auto third = day.syncOnResume();
        waitForTask(day.addTodo(QStringLiteral("v3"), CategoryType::private_));
        // The tasks are moved because a QCoro task cannot be copied. All three are awaited, so
        // none of the overlapping triggers is still running when the results are read.
        waitForTask(std::move(first));
        waitForTask(std::move(second));
        waitForTask(std::move(third));
        QTRY_VERIFY_WITH_TIMEOUT(queuedKeys(f.scope()).isEmpty() && day.state().syncStatus == SyncStatus::synced, 8000);

        const auto stored = server.storedPages("journal_one").value(key).toObject();
        QCOMPARE(stored.value("todos").toArray().size(), 3);
        // Every upload of the day carries more to-dos than the one before it.
        int previous = 0;
        // The count must grow strictly. Uploads with 1 and then 3 to-dos pass, as do 1, 2, 3; a
        // sequence 1, 3, 2 fails at the last step, and so does sending the same content twice.
        for (const auto& put : requests(server, "PUT", dayPath(key))) {
            const int n = QJsonDocument::fromJson(put.value("body").toString().toUtf8())
                              .object().value("todos").toArray().size();
            QVERIFY2(n > previous, "an older version reached the server after a newer one");
            previous = n;
        }
        // The last upload has to be the complete one, since the server keeps what arrives last.
        QCOMPARE(previous, 3);
        QCOMPARE(day.state().currentDay.todos.size(), 3);
    }

    void plainTextNeverLeavesAnEncryptedNotebook() {
        // Installed before the scope is created, so that messages from the start-up are searched
        // as well.
        LogCapture log;
        const QString encryptionKey = QStringLiteral("enc-secret-key-123");
        ScopeFixture f({notebook(encryptionKey)});
        DayNotifier& day = f.bootedDay();
        const QString key = day.state().currentDay.date;
        day.updateNotes(QStringLiteral("PLAIN-NOTES 日記"));
        // Each field gets its own text with the common prefix PLAIN-, so one search finds a leak
        // from any of them, and the rest of the text tells which field it was.
        TimelineEntry card;
        card.id = QStringLiteral("card-1");
        card.title = QStringLiteral("PLAIN-TITLE");
        card.note = QStringLiteral("PLAIN-CARDNOTE");
        waitForTask(day.addTimelineEntry(card));
        waitForTask(day.addTodo(QStringLiteral("PLAIN-TODO"), CategoryType::business));
        waitForTask(day.syncNow());
        QCOMPARE(day.state().syncStatus, SyncStatus::synced);

        const auto stored = server.storedPages("journal_one").value(key).toObject();
        QVERIFY(stored.value("notes").toString().startsWith("enc:v1:"));
        QVERIFY(stored.value("todos").toArray()[0].toObject().value("text").toString().startsWith("enc:v1:"));
        // Searches the bodies of all requests since the reset, including those of the start-up,
        // for the plain texts and for the encryption key itself.
        for (const auto& r : server.requestLog()) {
            const QString body = r.value("body").toString();
            for (const char* secret : {"PLAIN-", "日記", "enc-secret-key-123"}) {
                QVERIFY2(!body.contains(QString::fromUtf8(secret)), secret);
            }
        }
        // The page comes back readable, and the local cache holds plain text.
        waitForTask(day.changeDate(DateTime::local(2030, 5, 5)));
        // Leaving the day and returning makes the controller load it again, so the notes compared
        // below are not just the ones still on screen.
        waitForTask(day.changeDate(dayKeyToDate(key)));
        QCOMPARE(day.state().currentDay.notes, QStringLiteral("PLAIN-NOTES 日記"));
        // Reads the store directly, without going through the controller's state.
        QCOMPARE(waitForTask(f.scope().database().getDay(key))->todos[0].text, QStringLiteral("PLAIN-TODO"));

        // A failure text is logged, but never keys or texts.
        server.addFault(R"({"path":"/api/export","status":500})");
        // The full download runs once per run, so without this call the next one would return
        // without a request and the fault would not be met.
        day.invalidateFullSyncState(QStringLiteral("srv"));
        waitForTask(day.initialFullSync());
        for (const QString& line : LogCapture::lines()) {
            for (const QString& secret : {QStringLiteral("PLAIN-"), encryptionKey, kApiKey}) {
                QVERIFY2(!line.contains(secret), qPrintable(line));
            }
        }
    }

    void fullDownloadCachesPrunesAndRunsOncePerRun() {
        ScopeFixture f({notebook()});
        DayNotifier& day = f.bootedDay();
        QVERIFY(startUpDownloadFinished(day));
        // The revision counts completed downloads. It stands at 1 here and must be exactly 2 after
        // the repeated download, so the skipped call in between must not raise it.
        QTRY_COMPARE(day.state().cacheRevision, 1);
        ProviderScope& scope = f.scope();
        // Locally: a stale cached day, a queued day the server also has, a queued day it lacks.
        waitForTask(scope.database().saveDayCache(pageWithNotes("2029-01-01", "stale")));
        queueDay(scope, pageWithNotes("2029-01-02", "local edit"));
        queueDay(scope, pageWithNotes("2029-01-03", "only here"));
        // The server holds 2029-01-02 in a different version and 2029-01-04 as a new day. Together
        // with the three local days this covers each case: prune, keep the local edit, keep a day
        // unknown to the server, and add.
        const QByteArray serverDays = R"([{"date":"2029-01-02","notes":"server copy"},{"date":"2029-01-04","notes":"new"}])";
        server.loadPages("journal_one", serverDays);

        // Already done this run: nothing is asked.
        server.clearLog();
        waitForTask(day.initialFullSync());
        QVERIFY(requests(server, "GET", "/api/export").isEmpty());

        day.invalidateFullSyncState(QStringLiteral("srv"));
        waitForTask(day.initialFullSync());
        QCOMPARE(day.state().cacheRevision, 2);
        // Reads straight from the store; a result that tests false means the day is not cached.
        const auto get = [&](const char* key) { return waitForTask(scope.database().getDay(QString::fromUtf8(key))); };
        QVERIFY(!get("2029-01-01"));                                // pruned
        QCOMPARE(get("2029-01-02")->notes, QStringLiteral("local edit"));  // queued: not overwritten
        QCOMPARE(get("2029-01-03")->notes, QStringLiteral("only here"));   // queued: never pruned
        QCOMPARE(get("2029-01-04")->notes, QStringLiteral("new"));

        // One unreadable element in the export: readable days are cached, nothing is pruned.
        waitForTask(scope.database().saveDayCache(pageWithNotes("2029-01-05", "stale too")));
        // The first element is a valid day. The second has no date and a number as notes, so it
        // cannot be read. A list with a gap does not prove that an unlisted day is gone from the
        // server, so 2029-01-05 has to survive.
        server.addFault("{\"path\":\"/api/export\",\"status\":200,\"body\":\"{\\\"days\\\":[{\\\"date\\\":\\\"2029-01-06\\\"},{\\\"notes\\\":1}]}\"}");
        day.invalidateFullSyncState(QStringLiteral("srv"));
        waitForTask(day.initialFullSync());
        QVERIFY(get("2029-01-05"));
        QVERIFY(get("2029-01-06"));
    }

    void serverPagesOfAnotherDateAreRefused() {
        ScopeFixture f({notebook()});
        DayNotifier& day = f.bootedDay();
        QVERIFY(startUpDownloadFinished(day));
        ProviderScope& scope = f.scope();
        const auto get = [&](const char* key) { return waitForTask(scope.database().getDay(QString::fromUtf8(key))); };
        // The request for 2031-05-06 is answered with a page that claims to be 2020-01-01.
        // Accepting it would show or store one day's text under another day.
        server.addFault("{\"method\":\"GET\",\"path\":\"/api/days/2031-05-06\",\"status\":200,"
                        "\"body\":\"{\\\"date\\\":\\\"2020-01-01\\\",\\\"notes\\\":\\\"another day\\\"}\"}");

        waitForTask(day.changeDate(DateTime::local(2031, 5, 6)));
        // The requested day stays on screen with empty notes, loading ends, and the error names
        // the date the server sent.
        QCOMPARE(day.state().currentDay.date, QStringLiteral("2031-05-06"));
        QCOMPARE(day.state().currentDay.notes, QString());
        QCOMPARE(day.state().syncStatus, SyncStatus::error);
        QVERIFY(day.state().errorMessage && day.state().errorMessage->contains(QStringLiteral("2020-01-01")));
        QVERIFY(!day.state().isLoading);
        waitForTask(day.syncNow());  // the pull of the shown day is refused the same way
        QCOMPARE(day.state().syncStatus, SyncStatus::error);
        // Neither the date asked for nor the date received may be cached, and the empty queue
        // shows that the refused page did not turn into an edit to upload.
        QVERIFY(!get("2020-01-01") && !get("2031-05-06"));
        QVERIFY(queuedKeys(scope).isEmpty());

        // The full download caches a page only under a well-formed key of its own.
        waitForTask(scope.database().saveDayCache(pageWithNotes("2029-02-01", "kept")));
        // Only the first of the three dates is well formed. The second looks like a file path, and
        // the third lacks the leading zeros a day key has: 2029-2-3 instead of 2029-02-03.
        server.addFault("{\"path\":\"/api/export\",\"status\":200,\"body\":\"{\\\"days\\\":["
                        "{\\\"date\\\":\\\"2029-02-02\\\"},{\\\"date\\\":\\\"../../x\\\"},"
                        "{\\\"date\\\":\\\"2029-2-3\\\"}]}\"}");
        day.invalidateFullSyncState(QStringLiteral("srv"));
        waitForTask(day.initialFullSync());
        QVERIFY(get("2029-02-02"));
        QVERIFY(!get("../../x") && !get("2029-2-3"));
        QVERIFY(get("2029-02-01"));  // an element was skipped: nothing is pruned
    }

    // The export is read off the UI thread; its reader's own error text reaches the screen.
    void aDownloadThatDoesNotReadShowsTheReadersError() {
        ScopeFixture f({notebook()});
        DayNotifier& day = f.bootedDay();
        QVERIFY(startUpDownloadFinished(day));
        // The first body is valid JSON, but days is a number where a list belongs. The second
        // breaks off into stray text after the list. They lead to a type error and a parse error.
        for (const char* body : {"{\"days\":5}", "{\"days\":[] trailing"}) {
            // Removes the fault of the previous round, so that the second body is the one served.
            server.clearFaults();
            // Building the fault as a JSON object escapes the quotes inside the body, which
            // pasting the text into a string would not do.
            QJsonObject fault{{"path", "/api/export"}, {"status", 200}, {"body", body}};
            server.addFault(QJsonDocument(fault).toJson(QJsonDocument::Compact));
            day.invalidateFullSyncState(QStringLiteral("srv"));
            waitForTask(day.initialFullSync());
            QCOMPARE(day.state().syncStatus, SyncStatus::error);
            const QString message = day.state().errorMessage.value_or(QString());
            QVERIFY2(message.contains(QStringLiteral("type error")) || message.contains(QStringLiteral("parse error")),
                     qPrintable(message));
        }
    }

    void anUnreadableQueueRowDoesNotStopTheRest() {
        auto f = std::make_unique<ScopeFixture>(QList<NotebookProfile>{notebook()});
        f->bootedDay();
        QVERIFY(startUpDownloadFinished(f->scope().day()));
        queueDay(f->scope(), pageWithNotes("2030-05-01", "damaged row"));
        queueDay(f->scope(), pageWithNotes("2030-05-02", "fine row"));
        // A second connection to the notebook's own file is the way to damage a row, because the
        // store's methods write only well-formed ones.
        const QString path = f->scope().database().databasePath(QStringLiteral("journal_one"));
        sqlite3* db = nullptr;
        QCOMPARE(sqlite3_open(path.toUtf8(), &db), SQLITE_OK);
        QCOMPARE(sqlite3_exec(db, "UPDATE pending_changes SET created_at = 'broken' WHERE entity_id = '2030-05-01'",
                              nullptr, nullptr, nullptr),
                 SQLITE_OK);
        sqlite3_close(db);
        // Cleared before the restart, so the PUT counts below and the wait for the export refer to
        // the new run alone.
        server.clearLog();

        LogCapture log;
        f->restart();
        DayNotifier& day = f->bootedDay();
        QVERIFY(startUpDownloadFinished(f->scope().day()));  // start-up went on to the download
        // The damaged row is the older of the two, so the later day going out exactly once shows
        // that the pass steps over it and does not stop there.
        QCOMPARE(requests(server, "PUT", dayPath("2030-05-02")).size(), 1);
        QVERIFY(requests(server, "PUT", dayPath("2030-05-01")).isEmpty());
        // A further pass meets the damaged row again. It must neither turn the status into an
        // error nor leave an error message.
        waitForTask(day.syncNow());
        QCOMPARE(day.state().syncStatus, SyncStatus::synced);
        QVERIFY(!day.state().errorMessage);
        // The damaged row stays where it is, and the log names it once.
        sqlite3_open(path.toUtf8(), &db);
        // Read with plain SQL, because the unreadable row is skipped when the queue is read in the
        // normal way.
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(db, "SELECT entity_id FROM pending_changes", -1, &stmt, nullptr);
        // One row followed by SQLITE_DONE proves that the damaged row is the only one left and
        // that the sent day has been removed.
        QCOMPARE(sqlite3_step(stmt), SQLITE_ROW);
        QCOMPARE(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0))), QStringLiteral("2030-05-01"));
        QCOMPARE(sqlite3_step(stmt), SQLITE_DONE);
        sqlite3_finalize(stmt);
        sqlite3_close(db);
        // The start-up and the explicit sync both pass over the row, yet the message may appear
        // only once.
        QCOMPARE(LogCapture::lines().filter(QStringLiteral("Skipping unreadable pending change")).size(), 1);
        // Pages still show.
        waitForTask(day.changeDate(DateTime::local(2030, 5, 2)));
        QCOMPARE(day.state().currentDay.notes, QStringLiteral("fine row"));
    }

    void startUpSendsTheQueueBeforeDownloading() {
        auto f = std::make_unique<ScopeFixture>(QList<NotebookProfile>{notebook()});
        f->bootedDay();
        QVERIFY(startUpDownloadFinished(f->scope().day()));
        queueDay(f->scope(), pageWithNotes("2030-03-03", "queued before restart"));
        // Taken before the restart and used at the end to recognise a fetch of the day on screen.
        const QString today = f->scope().day().state().currentDay.date;
        server.clearLog();
        f->restart();
        f->bootedDay();
        QVERIFY(startUpDownloadFinished(f->scope().day()));
        QStringList order;
        for (const auto& r : server.requestLog()) order << r.value("method").toString() + " " + r.value("path").toString();
        const auto put = order.indexOf("PUT /api/days/2030-03-03");
        const auto exportAt = order.indexOf("GET /api/export");
        // indexOf returns -1 for an absent entry. Without the first condition, a missing upload
        // would count as earlier than the export.
        QVERIFY2(put >= 0 && put < exportAt, qPrintable(order.join(", ")));
        // No pull of the shown day between the upload and the download.
        QVERIFY(!order.mid(put, exportAt - put).contains("GET " + dayPath(today)));
    }

    void staleFetchesAreDropped() {
        ScopeFixture f({notebook(), ScopeFixture::serverNotebook("other", "journal_two", server.baseUrl(), kApiKey)});
        DayNotifier& day = f.bootedDay();
        server.loadPages("journal_one", R"([{"date":"2030-04-01","notes":"server April 1"}])");
        // The page exists on the server but arrives 800 ms late, which leaves time to move to the
        // next date while the first fetch is open.
        server.addFault(R"({"method":"GET","path":"/api/days/2030-04-01","delayMs":800})");

        // The user moves on while the first date is still loading.
        auto slow = day.changeDate(DateTime::local(2030, 4, 1));
        // The first fetch must have reached the server before the date changes; otherwise it might
        // not be sent at all and nothing would be stale.
        QTRY_VERIFY(!requests(server, "GET", dayPath("2030-04-01")).isEmpty());
        waitForTask(day.changeDate(DateTime::local(2030, 4, 2)));
        // Awaiting the slow task lets the late answer be handled before the state is checked.
        // Checking earlier would pass even if that answer replaced the shown day afterwards.
        waitForTask(std::move(slow));
        QCOMPARE(day.state().currentDay.date, QStringLiteral("2030-04-02"));
        QCOMPARE(day.state().currentDay.notes, QString());
        QVERIFY(!day.state().errorMessage);

        // A notebook change while a fetch runs: its result is neither shown nor reported.
        server.addFault(R"({"method":"GET","path":"/api/days/2030-04-01","status":500,"delayMs":800})");
        // The earlier fetch of the same path is still in the log and would end the next wait at
        // once.
        server.clearLog();
        auto failing = day.changeDate(DateTime::local(2030, 4, 1));
        QTRY_VERIFY(!requests(server, "GET", dayPath("2030-04-01")).isEmpty());
        waitForTask(day.switchNotebook(QStringLiteral("other")));
        waitForTask(std::move(failing));
        QTRY_COMPARE(f.scope().database().currentDbName(), QStringLiteral("journal_two"));
        QTRY_VERIFY(!day.state().isLoading);
        // The checks that follow are about something not appearing, so they count only once
        // nothing can report any more.
        QVERIFY(quiet(day));
        QVERIFY(!day.state().errorMessage);
        QVERIFY(day.state().currentDay.notes.isEmpty());
    }

    void networkErrorsAtStartUpAreRetriedOnce() {
        // Computed here because the fault and the server page must be in place before the scope
        // boots and fetches today.
        const QString today = dateToKey(DateTime::nowLocal());
        server.addFault(QStringLiteral(R"({"method":"GET","path":"%1","close":true,"times":1})").arg(dayPath(today)).toUtf8());
        server.loadPages("journal_one", QStringLiteral(R"([{"date":"%1","notes":"from server"}])").arg(today).toUtf8());
        ScopeFixture f({notebook()});
        DayNotifier& day = f.bootedDay();
        QCOMPARE(day.state().currentDay.notes, QStringLiteral("from server"));
        QVERIFY(!day.state().errorMessage);
        // Two requests are the dropped connection and its one retry, which brought the notes.
        QCOMPARE(requests(server, "GET", dayPath(today)).size(), 2);

        // A refused key is reported at once, without a retry.
        server.reset();
        // The fault applies once, so a retry would succeed and clear the way for a second request.
        // Exactly one request together with the unauthorized flag shows that there was none.
        server.addFault(QStringLiteral(R"({"method":"GET","path":"%1","status":401,"times":1})").arg(dayPath(today)).toUtf8());
        ScopeFixture g({notebook()});
        DayNotifier& other = g.bootedDay();
        QVERIFY(other.state().isUnauthorized);
        QCOMPARE(other.state().syncStatus, SyncStatus::error);
        QCOMPARE(requests(server, "GET", dayPath(today)).size(), 1);
    }

    void resumesAreThrottledAndLocalNotebooksStayOffline() {
        ScopeFixture f({notebook(), ScopeFixture::localNotebook("loc", "local_book")});
        DayNotifier& day = f.bootedDay();
        QVERIFY(startUpDownloadFinished(day));
        const QString path = dayPath(day.state().currentDay.date);
        server.clearLog();
        waitForTask(day.syncOnResume());
        waitForTask(day.syncOnResume());
        // The second resume follows the first directly and falls under the throttle, so the shown
        // day is fetched only once.
        QCOMPARE(requests(server, "GET", path).size(), 1);

        waitForTask(day.switchNotebook(QStringLiteral("loc")));
        QTRY_COMPARE(f.scope().database().currentDbName(), QStringLiteral("local_book"));
        QTRY_VERIFY(!day.state().isLoading);
        server.clearLog();
        waitForTask(day.addTodo(QStringLiteral("offline"), CategoryType::private_));
        // An edit schedules a delayed sync for a local notebook too. Waiting for it to run makes
        // the check of the log below cover that path as well as the explicit sync and the date
        // change.
        QVERIFY(day.isSyncScheduled());
        QVERIFY(quiet(day));  // the delayed sync has run
        waitForTask(day.syncNow());
        waitForTask(day.changeDate(DateTime::local(2030, 6, 1)));
        QCOMPARE(day.state().syncStatus, SyncStatus::synced);
        QVERIFY(!day.state().isLoading);
        // Only the holiday service was asked (for the new year); the notebook server never.
        for (const auto& r : server.requestLog()) QCOMPARE(r.value("path").toString(), QStringLiteral("/api/holidays"));
    }

    void aKilledProcessSendsItsDayAgain() {
        ScopeFixture f({notebook()});
        DayNotifier& day = f.bootedDay();
        QVERIFY(startUpDownloadFinished(day));
        const QString folder = f.folder();
        // The server stores the upload but answers slowly; the process dies meanwhile.
        server.addFault(R"({"method":"PUT","path":"/api/days/2030-07-07","trickleMs":2000})");
        // Written directly to the store after the start-up has ended. The child opens the same
        // folder and finds the day in its queue.
        queueDay(f.scope(), pageWithNotes("2030-07-07", "must arrive"));
        server.clearLog();

        QProcess child;
        // The child is this same executable; main() recognises the flag and opens the folder
        // instead of running the tests.
        child.setProgram(QCoreApplication::applicationFilePath());
        child.setArguments({QStringLiteral("--sync-child"), folder});
        child.start();
        QVERIFY(child.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(!requests(server, "PUT", dayPath("2030-07-07")).isEmpty(), 10000);
        // The kill leaves the child no chance to finish its sync. It has not received the complete
        // answer, so the day is still queued in the shared folder although the server has stored
        // it.
        child.kill();
        child.waitForFinished();
        QVERIFY(server.storedPages("journal_one").contains("2030-07-07"));
        server.clearFaults();

        f.restart();
        f.bootedDay();
        QTRY_VERIFY(queuedKeys(f.scope()).isEmpty());
        // The log has not been cleared since the child started, so the two uploads are the child's
        // and the one after the restart. Sending the same day twice is accepted; losing it is not.
        QCOMPARE(requests(server, "PUT", dayPath("2030-07-07")).size(), 2);
    }

    // The end of the scope does not wait for a slow server: the upload is cut short, the day
    // stays queued, and the next start sends it.
    void anUploadRunningAtTheEndIsCutShortAndKept() {
        ScopeFixture f({notebook()});
        DayNotifier& day = f.bootedDay();
        QVERIFY(startUpDownloadFinished(day));
        // The delay applies once, so the first upload hangs for 8 seconds while the one after the
        // restart is answered without delay.
        server.addFault(R"({"method":"PUT","path":"/api/days/2030-08-08","delayMs":8000,"times":1})");
        queueDay(f.scope(), pageWithNotes("2030-08-08", "sent again"));
        server.clearLog();
        auto upload = day.syncNow(false);
        QTRY_VERIFY(!requests(server, "PUT", dayPath("2030-08-08")).isEmpty());

        // Had the end waited for the answer, the day would have left the queue.
        waitForTask(f.scope().settle());
        QCOMPARE(day.pendingWork(), 0);
        // The interrupted task still has to complete, or a coroutine would remain open across the
        // restart below.
        waitForTask(std::move(upload));
        QCOMPARE(queuedKeys(f.scope()), QStringList{QStringLiteral("2030-08-08")});

        server.clearLog();
        f.restart();
        f.bootedDay();
        QTRY_VERIFY(queuedKeys(f.scope()).isEmpty());
        // Counted from the cleared log, so this is the new run's single upload of the day that was
        // cut short.
        QCOMPARE(requests(server, "PUT", dayPath("2030-08-08")).size(), 1);
    }
};

// In a child process: open the given folder's scope and sync, until killed.
static int runSyncChild(const QString& folder) {
    // Opens the files the parent test prepared instead of creating a notebook, so the queued day
    // is sent by the normal start-up.
    ScopeFixture f(folder);
    f.bootedDay();
    // The event loop keeps the upload going. In the test the parent kills the process here, so the
    // return below is not reached.
    QCoreApplication::exec();
    return 0;
}

int main(int argc, char** argv) {
    // Needed on both paths: the child's event loop and the tests' waits depend on the application
    // object.
    QApplication app(argc, argv);
    // Only the exact flag with a folder takes the child path; other arguments go on to Qt Test, so
    // selecting single test functions still works.
    if (argc == 3 && QByteArray(argv[1]) == "--sync-child") return runSyncChild(argv[2]);
    TestSyncEngine test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_sync_engine.moc"
