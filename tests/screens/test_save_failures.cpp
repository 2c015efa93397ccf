#include "day/sync_indicator.h"
#include "kit/message_bar.h"
#include "l10n/app_strings.h"
#include "message_text.h"
#include "providers/day_notifier.h"
#include "providers/provider_scope.h"
#include "scope_fixture.h"
#include "screens/day_screen.h"
#include "services/store/database_service.h"
#include "services/tasks/task_wait.h"

#include <QApplication>
#include <QDir>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <stdexcept>
#include <unistd.h>

namespace {

const QString kFull = QStringLiteral("database or disk is full");

QStringList todoTexts(const DayPage& page) {
    QStringList texts;
    for (const TodoItem& t : page.todos) texts << t.text;
    return texts;
}

// The page as another store reads it from the file.
std::optional<DayPage> pageOnDisk(const QString& documentsDir, const QString& dbName, const QString& key) {
    DatabaseService reader(documentsDir);
    reader.init(dbName);
    return waitForTask(reader.getDay(key));
}

void fillDisk(DatabaseService& database, bool full) {
    if (full) {
        database.setEditWriteCheck([] { throw std::runtime_error("database or disk is full"); });
    } else {
        database.setEditWriteCheck({});
    }
}

// Makes a file unwritable for this process, also for root (immutable), and undoes it.
class ReadOnlyFile {
public:
    explicit ReadOnlyFile(QString path) : path_(std::move(path)) {
        if (geteuid() == 0) {
            ok_ = QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), path_}) == 0;
        } else {
            // The file's owner may make it writable again, but not its folder.
            folder_ = QFileInfo(path_).absolutePath();
            ok_ = QFile::setPermissions(folder_, QFile::ReadOwner | QFile::ExeOwner);
        }
    }
    ~ReadOnlyFile() { release(); }
    bool ok() const { return ok_; }
    void release() {
        if (!ok_) return;
        ok_ = false;
        if (folder_.isEmpty()) {
            QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), path_});
        } else {
            QFile::setPermissions(folder_, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
    }

private:
    QString path_;
    QString folder_;
    bool ok_ = false;
};

}  // namespace

// An edit that cannot be written stays in memory, says why, and is written again later.
class TestSaveFailures : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A full disk: the edit shows, the light is red with the reason; leaving the day and
    // coming back shows it again; a retry on a full disk keeps it; the next edit writes it;
    // one of another day is written when the scope settles (at quit).
    void aFailedWriteIsKeptAndWrittenLater() {
        ScopeFixture f({ScopeFixture::localNotebook(QStringLiteral("loc"), QStringLiteral("local_book"))});
        DayNotifier& day = f.bootedDay();
        DatabaseService& database = f.scope().database();
        const QString today = day.state().currentDay.date;

        fillDisk(database, true);
        waitForTask(day.addTodo(QStringLiteral("first"), CategoryType::private_));
        QCOMPARE(day.state().syncStatus, SyncStatus::error);
        QCOMPARE(day.state().saveError, std::optional<QString>(kFull));
        QVERIFY(!waitForTask(database.getDay(today)));

        waitForTask(day.changeDate(DateTime::local(2030, 1, 1)));
        QCOMPARE(day.state().syncStatus, SyncStatus::error);
        waitForTask(day.changeDate(dayKeyToDate(today)));
        QCOMPARE(todoTexts(day.state().currentDay), QStringList{QStringLiteral("first")});
        waitForTask(day.retrySaving());
        QCOMPARE(day.state().saveError, std::optional<QString>(kFull));

        fillDisk(database, false);
        waitForTask(day.addTodo(QStringLiteral("second"), CategoryType::private_));
        QVERIFY(!day.state().saveError);
        QCOMPARE(day.state().syncStatus, SyncStatus::hasPending);
        QCOMPARE(todoTexts(*waitForTask(database.getDay(today))), (QStringList{"first", "second"}));

        // Another day's edit that could not be written before the end.
        fillDisk(database, true);
        waitForTask(day.changeDate(DateTime::local(2030, 2, 2)));
        waitForTask(day.addTodo(QStringLiteral("at quit"), CategoryType::private_));
        waitForTask(day.changeDate(dayKeyToDate(today)));
        QVERIFY(day.state().saveError);
        fillDisk(database, false);
        f.restart();
        QCOMPARE(todoTexts(*pageOnDisk(f.documentsDir(), QStringLiteral("local_book"), QStringLiteral("2030-02-02"))),
                 QStringList{QStringLiteral("at quit")});
    }

    // A notebook file that cannot be written is no silent success: the reason is shown, and
    // the edit is written once the file can be written again.
    void aReadOnlyFileSaysWhyAndIsWrittenOnRetry() {
        QTemporaryDir dir;
        QString path;
        {
            ScopeFixture first(dir.path());
            first.bootedDay();
            path = first.scope().database().databasePath(QStringLiteral("varnel_local"));
        }
        ReadOnlyFile readOnly(path);
        if (!readOnly.ok()) QSKIP("the file cannot be made read-only here");
        ScopeFixture f(dir.path());
        DayNotifier& day = f.bootedDay();
        const QString today = day.state().currentDay.date;
        waitForTask(day.addTodo(QStringLiteral("kept"), CategoryType::private_));
        QCOMPARE(day.state().syncStatus, SyncStatus::error);
        QVERIFY(day.state().saveError && !day.state().saveError->isEmpty());

        readOnly.release();
        waitForTask(day.retrySaving());
        QVERIFY(!day.state().saveError);
        QCOMPARE(todoTexts(*pageOnDisk(f.documentsDir(), QStringLiteral("varnel_local"), today)),
                 QStringList{QStringLiteral("kept")});
    }

    // The day screen says it in a bar with a retry, and a local notebook shows the red light
    // until the edit is on disk.
    void theScreenShowsTheFailureAndRetries() {
        ScopeFixture f({ScopeFixture::localNotebook(QStringLiteral("loc"), QStringLiteral("local_book"))});
        DayNotifier& day = f.bootedDay();
        DayScreen screen(f.scope());
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        auto* light = qobject_cast<SyncIndicator*>(screen.headerAction(DayScreen::HeaderAction::syncIndicator));
        QVERIFY(light && !light->isVisible());

        fillDisk(f.scope().database(), true);
        waitForTask(day.addTodo(QStringLiteral("typed"), CategoryType::private_));
        QCOMPARE(messageText(&screen), AppStrings::of().pageSaveFailed(kFull));
        QVERIFY(light->isVisible());
        QCOMPARE(light->display().kind, SyncDisplay::Kind::cloudOff);

        fillDisk(f.scope().database(), false);
        MessageBar::current(&screen)->actionButton()->click();
        QTRY_VERIFY(!day.state().saveError);
        QTRY_VERIFY(!MessageBar::current(&screen));
        QVERIFY(!light->isVisible());
        QCOMPARE(todoTexts(*waitForTask(f.scope().database().getDay(day.state().currentDay.date))),
                 QStringList{QStringLiteral("typed")});
    }
};

QTEST_MAIN(TestSaveFailures)
#include "test_save_failures.moc"
