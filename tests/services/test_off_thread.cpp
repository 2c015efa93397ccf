// The helper through which work leaves the UI thread: results and failures come back as they
// were, and the work really runs elsewhere.

#include "services/tasks/off_thread.h"
#include "services/tasks/task_wait.h"

#include <QTest>
#include <QThread>

namespace {
struct CustomFailure : std::exception {
    explicit CustomFailure(int code) : code(code) {}
    const char* what() const noexcept override { return "custom failure 42"; }
    int code;
};
}  // namespace

class TestOffThread : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void resultsAndFailuresComeBackUnchanged() {
        QThread* ui = QThread::currentThread();
        QThread* ranOn = nullptr;
        QCOMPARE(waitForTask(runOffThread([&] {
                     ranOn = QThread::currentThread();
                     return QStringLiteral("done");
                 })),
                 QStringLiteral("done"));
        QVERIFY(ranOn && ranOn != ui);

        // A type of exception Qt knows nothing about keeps its type, its text and its data.
        try {
            waitForTask(runOffThread([]() -> int { throw CustomFailure(7); }));
            QFAIL("no exception");
        } catch (const CustomFailure& e) {
            QCOMPARE(e.code, 7);
            QCOMPARE(QByteArray(e.what()), QByteArray("custom failure 42"));
        }
        QThreadPool pool;
        pool.setMaxThreadCount(1);
        QVERIFY_THROWS_EXCEPTION(std::out_of_range,
                                 waitForTask(runOffThread([] { throw std::out_of_range("range"); }, &pool)));
        int sideEffect = 0;
        waitForTask(runOffThread([&] { sideEffect = 5; }, &pool));
        QCOMPARE(sideEffect, 5);
    }
};

QTEST_GUILESS_MAIN(TestOffThread)
#include "test_off_thread.moc"
