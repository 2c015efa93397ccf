#include "main/first_frame_credential_store.h"
#include "held_credential_store.h"
#include "services/tasks/task_wait.h"

#include <QElapsedTimer>
#include <QTest>

#include <memory>
#include <optional>

namespace {

// Starts an operation without waiting for it; its result lands in `into`.
QCoro::Task<void> readInto(std::shared_ptr<const CredentialStore> store, QString id,
                           std::optional<CredentialStore::Result>* into) {
    auto reading = store->read(std::move(id));
    *into = co_await std::move(reading);
}

}  // namespace

// The credential store as the window's start uses it: nothing reaches the system's store
// before the first frame is on screen, then everything asked for meanwhile does.
class TestFirstFrameCredentialStore : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void waitsForTheFirstFrame() {
        const NotebookSecrets keys{QStringLiteral("access"), QStringLiteral("e2e-key")};
        auto inner = std::make_shared<HeldCredentialStore>(QMap<QString, NotebookSecrets>{{QStringLiteral("nb"), keys}},
                                                           false);
        auto store = std::make_shared<FirstFrameCredentialStore>(inner, 60000);
        std::optional<CredentialStore::Result> before;
        auto pending = readInto(store, QStringLiteral("nb"), &before);
        QTest::qWait(50);
        QVERIFY(inner->reads().isEmpty());
        QVERIFY(!before);

        store->open();
        QTRY_VERIFY_WITH_TIMEOUT(before.has_value(), 5000);
        QCOMPARE(inner->reads(), QStringList{QStringLiteral("nb")});
        QCOMPARE(before->outcome, CredentialStore::Outcome::ok);
        QCOMPARE(before->secrets, keys);
        // Once open, operations go straight through.
        const CredentialStore::Result written =
            waitForTask(store->write(QStringLiteral("other"), NotebookSecrets{QStringLiteral("a"), QStringLiteral("b")}));
        QCOMPARE(written.outcome, CredentialStore::Outcome::ok);
        QVERIFY(inner->entries().contains(QStringLiteral("other")));
        QCOMPARE(waitForTask(store->remove(QStringLiteral("other"))).outcome, CredentialStore::Outcome::ok);
        QVERIFY(!inner->entries().contains(QStringLiteral("other")));
    }

    // A window that never shows its first frame does not keep the keys away for good.
    void opensByItselfAtTheLatest() {
        // The clock starts before the store, whose own clock starts with it (a coarse timer may
        // end up to 5 % early).
        QElapsedTimer clock;
        clock.start();
        auto inner = std::make_shared<HeldCredentialStore>(QMap<QString, NotebookSecrets>{}, false);
        auto store = std::make_shared<FirstFrameCredentialStore>(inner, 200);
        const CredentialStore::Result r = waitForTask(store->read(QStringLiteral("missing")));
        QVERIFY(clock.elapsed() >= 190);
        QCOMPARE(r.outcome, CredentialStore::Outcome::notFound);
        QCOMPARE(inner->reads(), QStringList{QStringLiteral("missing")});
    }
};

QTEST_MAIN(TestFirstFrameCredentialStore)
#include "test_first_frame_credential_store.moc"
