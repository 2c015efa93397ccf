/*
 * Checks how backup text is classified before an import, and what importing and clearing do to a
 * notebook's cached days and its queue of pending changes. The classification runs from a table of
 * texts and expected outcomes. The queue test carries one temporary database through import, a
 * clear that keeps the queue and a clear that drops it, so its steps depend on their order.
 */
#include "providers/data_management.h"
#include "services/store/database_service.h"
#include "services/tasks/task_wait.h"

#include <QTemporaryDir>
#include <QTest>

class TestDataManagement : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void importTextChecks_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("expected");
        using C = DataManagement::ImportCheck;
        QTest::newRow("empty") << "" << int(C::empty);
        QTest::newRow("white space") << " \n\t " << int(C::empty);
        QTest::newRow("not json") << "days: 1" << int(C::invalid);
        QTest::newRow("array") << "[{\"date\":\"2024-05-01\"}]" << int(C::invalid);
        QTest::newRow("number") << "1" << int(C::invalid);
        QTest::newRow("truncated object") << "{\"days\": [" << int(C::invalid);
        QTest::newRow("empty list") << "{\"days\": []}" << int(C::ok);
        // One dated entry is enough for ok: the 7 and the object without a date are passed over.
        QTest::newRow("one readable day") << "{\"days\": [7, {\"todos\": 1}, {\"date\": \"2024-05-01\"}]}" << int(C::ok);
        QTest::newRow("object without days") << "{\"foo\": 1}" << int(C::noDays);
        QTest::newRow("days null") << "{\"days\": null}" << int(C::noDays);
        QTest::newRow("days not a list") << "{\"days\": {}}" << int(C::daysNotList);
        // Entries exist but none has a date, which is refused, whereas the empty list above is
        // accepted.
        QTest::newRow("no readable day") << "{\"days\": [7, {\"notes\": \"no date\"}]}" << int(C::noReadableDay);
    }
    void importTextChecks() {
        QFETCH(QString, text);
        QFETCH(int, expected);
        QCOMPARE(int(waitForTask(DataManagement::checkImportText(text))), expected);
    }

    void clearingKeepsOrDropsTheQueue() {
        QTemporaryDir dir;
        DatabaseService db(dir.path());
        db.init(QStringLiteral("n1"));  // operations wait for it
        // The 7 between the two days must not stop the import: both days are still stored and
        // queued, giving two pending changes.
        const QByteArray backup = R"({"days":[{"date":"2024-05-01","notes":"a"},7,{"date":"2024-05-02","notes":"b"}]})";
        waitForTask(DataManagement::importBackup(db, backup));
        QCOMPARE(waitForTask(db.getPendingChanges()).size(), 2);
        QVERIFY(waitForTask(db.getDay(QStringLiteral("2024-05-02"))));

        // With false the cached days go but both queued changes remain.
        waitForTask(DataManagement::clearNotebookData(db, false));
        QVERIFY(!waitForTask(db.getDay(QStringLiteral("2024-05-01"))));
        QCOMPARE(waitForTask(db.getPendingChanges()).size(), 2);

        waitForTask(DataManagement::clearNotebookData(db, true));
        QVERIFY(!waitForTask(db.hasPendingChanges()));
    }
};

QTEST_GUILESS_MAIN(TestDataManagement)
#include "test_data_management.moc"
