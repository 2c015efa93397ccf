/*
 * Checks the light that shows a notebook's sync state, first as a plain mapping from flags to
 * colour and tooltip, then as a widget wired to a booted day controller. The tests with a server
 * or a dead address bring the controller into a known state first, then build the light in a
 * window, click it and read the message bar found on that window. Syncs run through the event
 * loop, so their results are awaited with waitForTask or polled with the QTRY macros. Locals are
 * declared in the order server, fixture, window, so that the window goes first and the server
 * outlives the controller that talks to it.
 */
#include "day/status_dot.h"
#include "day/sync_indicator.h"
#include "kit/message_bar.h"
#include "l10n/app_strings.h"
#include "providers/day_notifier.h"
#include "providers/settings_notifier.h"
#include "scope_fixture.h"
#include "services/store/database_service.h"
#include "services/sync/network_failure.h"
#include "services/tasks/task_wait.h"
#include "sync_test_server.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QTest>

#include <memory>

// The data table stores its cells by meta type, so both enums are declared to Qt's meta type
// system before addColumn and QFETCH use them.
Q_DECLARE_METATYPE(SyncStatus)
Q_DECLARE_METATYPE(SyncErrorKind)

namespace {

// An address on the loopback interface where nothing listens.
QString deadAddress() {
    // Listening without a port number lets the system pick a free one. Once the probe is closed, a
    // connection to that port is refused. If listening fails the result is empty, which the caller
    // checks before using it.
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost)) return {};
    const quint16 port = probe.serverPort();
    probe.close();
    return QStringLiteral("http://127.0.0.1:%1").arg(port);
}

}  // namespace

// The sync light: its display table, the pulse, and the tap rules against the real day
// controller and the loopback sync server.
class TestSyncIndicator : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs displayTable once for each row here. A row streams its values in the order in
    // which the columns are added, so a new column needs a value at the same place in every row.
    void displayTable_data() {
        QTest::addColumn<bool>("local");
        QTest::addColumn<bool>("update");
        QTest::addColumn<SyncStatus>("status");
        QTest::addColumn<bool>("cloud");
        QTest::addColumn<QString>("color");
        QTest::addColumn<bool>("pulsing");
        QTest::addColumn<QString>("tooltip");
        QTest::addColumn<SyncErrorKind>("error");
        // Used where no particular error kind is meant; together with the error status it gives
        // the plain tooltip.
        const auto other = SyncErrorKind::other;
        // The update flag, the error status and the error kind all ask for something else here,
        // and the local flag must still decide every output.
        QTest::newRow("local wins over all") << true << true << SyncStatus::error << false << "#8e9baa" << false
                                             << "ローカル手帳（端末内保存）" << SyncErrorKind::unreachable;
        // The syncing status alone would make the dot pulse, as in the syncing row below; a
        // required update takes over the colour and keeps the dot still.
        QTest::newRow("update required, syncing") << false << true << SyncStatus::syncing << false << "#6a1b9a"
                                                   << false << "要アップデート" << other;
        QTest::newRow("synced") << false << false << SyncStatus::synced << false << "#4e9a5d" << false << "同期済み"
                                << other;
        QTest::newRow("syncing") << false << false << SyncStatus::syncing << false << "#3e7cb1" << true << "同期中"
                                 << other;
        QTest::newRow("pending") << false << false << SyncStatus::hasPending << false << "#d98f3b" << false << "未同期"
                                 << other;
        QTest::newRow("error") << false << false << SyncStatus::error << true << "#d9534f" << false << "エラー" << other;
        // Same icon and colour as the plain error: the error kind changes the tooltip only.
        QTest::newRow("server unreachable")
            << false << false << SyncStatus::error << true << "#d9534f" << false
            << "サーバーに接続できません（変更はこの端末に保存され、後で送信されます）" << SyncErrorKind::unreachable;
        QTest::newRow("key refused") << false << false << SyncStatus::error << true << "#d9534f" << false
                                     << "アクセスキーが拒否されました" << SyncErrorKind::unauthorized;
    }
    void displayTable() {
        QFETCH(bool, local);
        QFETCH(bool, update);
        QFETCH(SyncStatus, status);
        QFETCH(bool, cloud);
        QFETCH(QString, color);
        QFETCH(bool, pulsing);
        QFETCH(QString, tooltip);
        QFETCH(SyncErrorKind, error);
        const SyncDisplay d = syncDisplay(local, update, status, error);
        QCOMPARE(d.kind == SyncDisplay::Kind::cloudOff, cloud);
        // QColor::name() writes lower-case #rrggbb, so the colours in the table have to be lower
        // case too.
        QCOMPARE(d.color.name(), color);
        QCOMPARE(d.pulsing, pulsing);
        QCOMPARE(d.tooltip, tooltip);
    }

    void errorMessages() {
        const AppStrings t = AppStrings::of();
        // The second argument marks a refused key and wins over the error text: "HTTP 500" does
        // not appear in the message at all.
        QCOMPARE(syncErrorSnackMessage(QStringLiteral("HTTP 500"), true), t.accessKeyInvalid());
        QCOMPARE(syncErrorSnackMessage(QStringLiteral("HTTP 500"), false),
                 t.syncErrorMessage(QString()) + QStringLiteral("\nHTTP 500"));
        QVERIFY(syncErrorSnackMessage(QString(), false).startsWith(QStringLiteral("同期エラー: ")));
        // The detail goes on a line of its own, so without one there must be no line break. An
        // empty string and a missing one count the same.
        QVERIFY(!syncErrorSnackMessage(QString(), false).contains(u'\n'));
        QVERIFY(!syncErrorSnackMessage(std::nullopt, false).contains(u'\n'));
        // A server that gave no answer is named as such, with the system's reason beneath.
        const QString unreachable = NetworkException::unreachable(QStringLiteral("Connection refused")).what();
        QCOMPARE(syncErrorSnackMessage(unreachable, false),
                 t.serverUnreachable(QString()) + QStringLiteral("\nConnection refused"));
        QVERIFY(!t.serverUnreachable(QString()).contains(QStringLiteral("アクセスキー")));
        QCOMPARE(syncErrorSnackMessage(unreachable, true), t.accessKeyInvalid());
    }

    // No server at the notebook's address: the light and the bar say so and that the edit
    // waits on this computer, and it does wait in the queue.
    void unreachableServerSaysEditsAreKept() {
        const QString address = deadAddress();
        QVERIFY(!address.isEmpty());
        ScopeFixture f({ScopeFixture::serverNotebook(QStringLiteral("s1"), QStringLiteral("journal"), address,
                                                     QStringLiteral("key"))});
        DayNotifier& day = f.bootedDay();
        // Made before the explicit sync, so that there is a change which cannot be sent and has to
        // wait.
        waitForTask(day.addTodo(QStringLiteral("call the bank"), CategoryType::private_));
        waitForTask(day.syncNow());
        QCOMPARE(day.state().syncStatus, SyncStatus::error);
        QVERIFY(day.state().isServerUnreachable());
        QCOMPARE(syncErrorKindOf(day.state()), SyncErrorKind::unreachable);

        QWidget window;
        window.resize(900, 600);
        // The window owns the light as its parent, so nothing deletes it here.
        auto* light = new SyncIndicator(day, f.scope().settings(), &window);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The edit's own sync may still be trying.
        QTRY_COMPARE(light->toolTip(), AppStrings::of().syncUnreachableTooltip());
        QCOMPARE(light->accessibleName(), light->toolTip());
        QTest::mouseClick(light, Qt::LeftButton);
        MessageBar* bar = MessageBar::current(&window);
        QVERIFY(bar);
        // Only the beginning is compared, because the reason given by the system may follow it.
        QVERIFY2(bar->text().startsWith(AppStrings::of().serverUnreachable(QString())), qPrintable(bar->text()));
        // The mark belongs to the internal error text and must be stripped before the user sees
        // the message.
        QVERIFY(!bar->text().contains(ServerUnreachable::kMark));

        const QList<PendingChange> queue = waitForTask(f.scope().database().getPendingChanges());
        // One added to-do makes one queued change, and it is filed under the date of the day, not
        // under an id of the to-do.
        QCOMPARE(queue.size(), 1);
        QCOMPARE(queue.first().entityId, day.state().currentDay.date);
    }

    void dotPulsesAndStops() {
        StatusDot dot;
        dot.show();
        QCOMPARE(StatusDot::scaleAt(0, true), 0.85);
        QCOMPARE(StatusDot::scaleAt(1, true), 1.2);
        // Without pulsing the progress is ignored: 0.5 gives the resting size 1.0, not a value
        // between 0.85 and 1.2.
        QCOMPARE(StatusDot::scaleAt(0.5, false), 1.0);
        dot.setPulsing(true);
        QVERIFY(dot.isAnimating());
        // The resting scale is 1.0 and a pulse begins at 0.85, so a value above 1.0 shows that the
        // animation really advances.
        QTRY_VERIFY(dot.currentScale() > 1.0);
        dot.setPulsing(true);  // already running: keeps running
        QVERIFY(dot.isAnimating());
        dot.setPulsing(false);
        QVERIFY(!dot.isAnimating());
        // Compared without waiting: stopping must put the dot back to its resting size at once,
        // not at the end of a pulse.
        QCOMPARE(dot.currentScale(), 1.0);
    }

    void errorTapStartsASyncAndReplacesTheBar() {
        SyncTestServer server;
        QVERIFY(server.start(QStringLiteral("right-key")));
        ScopeFixture f({ScopeFixture::serverNotebook(QStringLiteral("s1"), QStringLiteral("journal"),
                                                     server.baseUrl(), QStringLiteral("wrong-key"))});
        DayNotifier& day = f.bootedDay();
        // No sync is asked for here; booting the day starts one, and the server refuses its key.
        QTRY_COMPARE(day.state().syncStatus, SyncStatus::error);
        QVERIFY(day.state().isUnauthorized);

        QWidget window;
        window.resize(900, 600);
        auto* light = new SyncIndicator(day, f.scope().settings(), &window);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The error came before the light was built, so the light has to take over the current
        // state and not just later changes.
        QCOMPARE(light->display().kind, SyncDisplay::Kind::cloudOff);
        QCOMPARE(light->toolTip(), AppStrings::of().syncUnauthorizedTooltip());
        QCOMPARE(light->accessibleName(), light->toolTip());
        QCOMPARE(light->sizeHint(), QSize(42, 42));

        // Drops the requests of the first sync, so that whatever is logged from here on comes from
        // the tap.
        server.clearLog();
        QTest::mouseClick(light, Qt::LeftButton);
        MessageBar* first = MessageBar::current(&window);
        QVERIFY(first);
        QVERIFY(first->isSticky());
        QCOMPARE(first->text(), AppStrings::of().accessKeyInvalid());
        QTRY_VERIFY(!server.requestLog().isEmpty());  // the tap started a sync

        // The error is still shown: a second tap replaces the bar instead of stacking.
        QTRY_COMPARE(day.state().syncStatus, SyncStatus::error);
        // The replaced bar may be deleted at any moment, which a QPointer turns into null. The
        // comparison below then also fails if the window has no bar at all.
        QPointer<MessageBar> old = first;
        QTest::mouseClick(light, Qt::LeftButton);
        QVERIFY(MessageBar::current(&window) != old.data());
        // Polled, since the old bar may remain a child of the window for a short while after it
        // was replaced.
        QTRY_COMPARE(window.findChildren<MessageBar*>().size(), 1);
    }

    // The error bar goes by itself once a sync succeeds: an old error beside a green light
    // would say the opposite of the light.
    void errorBarClosesWhenASyncSucceeds() {
        SyncTestServer server;
        QVERIFY(server.start());
        // The 401 comes from an injected fault and not from a wrong key, so clearing the faults is
        // enough for the same notebook to sync later.
        server.addFault(R"({"status":401})");
        ScopeFixture f({ScopeFixture::serverNotebook(QStringLiteral("s1"), QStringLiteral("journal"),
                                                     server.baseUrl(), QStringLiteral("key"))});
        DayNotifier& day = f.bootedDay();
        QTRY_COMPARE(day.state().syncStatus, SyncStatus::error);
        QWidget window;
        window.resize(900, 600);
        auto* light = new SyncIndicator(day, f.scope().settings(), &window);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTest::mouseClick(light, Qt::LeftButton);
        QPointer<MessageBar> bar = MessageBar::current(&window);
        QVERIFY(bar);
        QTRY_COMPARE(day.state().syncStatus, SyncStatus::error);  // the tap's sync failed too
        QVERIFY(bar && bar->isVisible());

        server.clearFaults();
        waitForTask(day.syncNow());
        QCOMPARE(day.state().syncStatus, SyncStatus::synced);
        // Either end is accepted: the bar may be hidden or already deleted, in which case the
        // QPointer is null.
        QTRY_VERIFY(!bar || !bar->isVisible());
    }

    void updateRequiredShowsTheUpdateMessageWithoutSyncing() {
        SyncTestServer server;
        QVERIFY(server.start());
        // Every request answered 426 (the path pattern is built: moc reads a slash and a star
        // inside a literal as the start of a comment).
        const QJsonObject fault{{QStringLiteral("method"), QStringLiteral("*")},
                                {QStringLiteral("path"), QStringLiteral("/api/") + u'*'},
                                {QStringLiteral("status"), 426},
                                {QStringLiteral("times"), 1000}};
        // The high count keeps the fault active through the boot sync and the rest of the test.
        server.addFault(QJsonDocument(fault).toJson(QJsonDocument::Compact));
        ScopeFixture f({ScopeFixture::serverNotebook(QStringLiteral("s1"), QStringLiteral("journal"),
                                                     server.baseUrl())});
        DayNotifier& day = f.bootedDay();
        QTRY_VERIFY(day.state().isUpdateRequired);
        QWidget window;
        window.resize(900, 600);
        auto* light = new SyncIndicator(day, f.scope().settings(), &window);
        window.show();
        QCOMPARE(light->display().color, QColor(0x6A1B9A));
        // Lets requests still under way from booting arrive before the log is cleared; otherwise
        // they would look like the tap's.
        QTest::qWait(100);
        server.clearLog();
        QTest::mouseClick(light, Qt::LeftButton);
        QCOMPARE(MessageBar::current(&window)->text(), AppStrings::of().appUpdateRequired());
        QVERIFY(!MessageBar::current(&window)->isSticky());
        // An absent request cannot be polled for, so a wrongly started sync gets time to reach the
        // server before the log is read.
        QTest::qWait(200);
        QVERIFY(server.requestLog().isEmpty());
    }

    void localNotebookIsGreyAndStill() {
        ScopeFixture f;
        DayNotifier& day = f.bootedDay();
        // Never shown and without a parent: the display has to be right from construction on.
        SyncIndicator light(day, f.scope().settings());
        QCOMPARE(light.display().color, QColor(0x8E9BAA));
        QVERIFY(!light.dot()->isPulsing());
        QCOMPARE(light.toolTip(), AppStrings::of().syncLocal());
    }
};

// A Q_OBJECT class defined in a .cpp file needs its .moc file included after the class, or its
// meta object is missing when linking.
QTEST_MAIN(TestSyncIndicator)
#include "test_sync_indicator.moc"
