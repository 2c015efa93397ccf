#include "day/notes_view.h"
#include "day_fixture.h"
#include "kit/limited_text_edit.h"
#include "main/my_app.h"
#include "providers/day_notifier.h"
#include "providers/provider_scope.h"
#include "scope_fixture.h"
#include "services/store/database_service.h"
#include "services/tasks/task_wait.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {

// The page as a second store over the same folder reads it from the file, behind the back of
// the scope that wrote it.
std::optional<DayPage> pageOnDisk(const QString& documentsDir, const QString& dbName, const QString& key) {
    DatabaseService reader(documentsDir);
    reader.init(dbName);
    return waitForTask(reader.getDay(key));
}

QStringList todoTexts(const DayPage& page) {
    QStringList texts;
    for (const TodoItem& t : page.todos) texts << t.text;
    return texts;
}

void compose(QWidget* field, const QString& preedit) {
    QInputMethodEvent event(preedit, {});
    QCoreApplication::sendEvent(field, &event);
}

// Notices when the event loop delivers anything after it was made.
class LoopProbe {
public:
    LoopProbe() {
        QTimer::singleShot(0, qApp, [ran = ran_] { *ran = true; });
    }
    bool ran() const { return *ran_; }

private:
    std::shared_ptr<bool> ran_ = std::make_shared<bool>(false);
};

}  // namespace

// The end of the application: what the user typed reaches the disk while the application
// quits, and the scope's and the window's destructors only release.
class TestAppQuit : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void typedWorkIsOnDiskWhenTheApplicationHasQuit_data() {
        QTest::addColumn<bool>("closeWindows");
        QTest::newRow("quit: the windows close first") << true;
        QTest::newRow("exit: the windows stay open") << false;
    }
    // Notes typed just before quitting (a composition still open) and a to-do added while the
    // store is busy are in the file as soon as the application's loop has ended, before any
    // destructor runs, and no sync is left to start during the teardown.
    void typedWorkIsOnDiskWhenTheApplicationHasQuit() {
        QFETCH(bool, closeWindows);
        ScopeFixture f;
        DayNotifier& day = f.bootedDay();
        const QString today = day.state().currentDay.date;
        const QList<DayPage> filler = makeTenYears(QStringLiteral("2001-01-01"), 3, 3650);
        auto window = std::make_unique<MyApp>(f.scope());
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        auto* addField = window->findChild<QLineEdit*>(QStringLiteral("addTodoField"));
        auto* notes = window->findChild<NotesView*>();
        QVERIFY(addField && notes);

        addField->setFocus();
        QTest::keyClicks(addField, QStringLiteral("last to-do"));
        auto busy = f.scope().database().saveDaysCacheUnlessQueued(filler);
        QTest::keyClick(addField, Qt::Key_Return);
        notes->field()->setFocus();
        QTest::keyClicks(notes->field(), QStringLiteral("quit memo "));
        compose(notes->field(), QStringLiteral("にゅうりょく"));

        QTimer::singleShot(0, qApp, [closeWindows] {
            if (closeWindows) {
                QCoreApplication::quit();
            } else {
                QCoreApplication::exit(0);
            }
        });
        QCoreApplication::exec();

        const auto page = pageOnDisk(f.documentsDir(), QStringLiteral("varnel_local"), today);
        QVERIFY(page);
        QCOMPARE(page->notes, QStringLiteral("quit memo にゅうりょく"));
        QCOMPARE(todoTexts(*page), QStringList{QStringLiteral("last to-do")});
        QVERIFY(!day.isSyncScheduled());
        waitForTask(std::move(busy));

        LoopProbe probe;
        window.reset();
        f.restart();
        QVERIFY2(!probe.ran(), "the window's or the scope's destructor ran the event loop");

        DayNotifier& again = f.bootedDay();
        QCOMPARE(again.state().currentDay.notes, QStringLiteral("quit memo にゅうりょく"));
        QCOMPARE(todoTexts(again.state().currentDay), QStringList{QStringLiteral("last to-do")});
    }

    // A scope ended while its work still runs (start-up, an edit being written) does not run
    // the event loop in its destructor; the work, resumed later, finds its controller gone.
    void aBusyScopeEndsWithoutRunningTheLoop() {
        QTemporaryDir dir;
        ProviderScope::Options options;
        options.settingsFile = dir.filePath(QStringLiteral("varnel.conf"));
        options.documentsDir = dir.filePath(QStringLiteral("Documents"));
        options.systemLocale = QLocale(QLocale::Japanese, QLocale::Japan);
        auto scope = std::make_unique<ProviderScope>(options);
        DayNotifier& day = scope->day();
        QVERIFY(day.pendingWork() > 0);

        LoopProbe probe;
        scope.reset();
        QVERIFY2(!probe.ran(), "the scope's destructor ran the event loop");
        QTRY_VERIFY(probe.ran());
        QTest::qWait(200);
    }

    // Settling happens once: later calls, and the destructor, run no event loop.
    void settlingIsDoneOnce() {
        ScopeFixture f;
        DayNotifier& day = f.bootedDay();
        day.updateNotes(QStringLiteral("typed"));
        waitForTask(f.scope().settle());
        QVERIFY(f.scope().isSettled());
        QCOMPARE(day.pendingWork(), 0);
        QVERIFY(!day.notesDirty());
        // A disposed controller starts no timer for later text.
        day.updateNotes(QStringLiteral("too late"));
        QVERIFY(!day.notesDirty());

        LoopProbe probe;
        waitForTask(f.scope().settle());
        f.restart();
        QVERIFY(!probe.ran());
        QCOMPARE(f.bootedDay().state().currentDay.notes, QStringLiteral("typed"));
    }
};

QTEST_MAIN(TestAppQuit)
#include "test_app_quit.moc"
