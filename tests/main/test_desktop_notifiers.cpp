// Reminders through the desktop's notification service: a stand-in service on a private
// session bus records what it is asked to show and sends the click back.
#include "l10n/app_strings.h"
#include "main/desktop_notifiers.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QProcess>
#include <QSignalSpy>
#include <QtTest>

#include <csignal>
#include <sys/types.h>

namespace {

constexpr auto kServiceBus = "fake-notifications";
constexpr auto kClientBus = "reminders";

// The notification service as the desktop runs it, reduced to what reminders use.
class FakeNotifications : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    struct Shown {
        QString appName, summary, body;
        QStringList actions;
        QVariantMap hints;
    };
    QList<Shown> shown;

public Q_SLOTS:
    uint Notify(const QString& appName, uint replacesId, const QString& appIcon, const QString& summary,
                const QString& body, const QStringList& actions, const QVariantMap& hints, int expireTimeout) {
        Q_UNUSED(replacesId);
        Q_UNUSED(appIcon);
        Q_UNUSED(expireTimeout);
        shown.append({appName, summary, body, actions, hints});
        return uint(100 + shown.size());
    }
};

// A notifier that records; the fallback of the service's notifier.
class RecordingNotifier : public DesktopNotifier {
public:
    void show(const Reminder& reminder) override { shown.append(reminder); }
    QList<Reminder> shown;
};

Reminder reminder(const QString& title, bool hidden = false) {
    Reminder r;
    r.notebookId = QStringLiteral("work");
    r.dbName = QStringLiteral("work_db");
    r.dayKey = QStringLiteral("2026-06-10");
    r.cardId = QStringLiteral("c1");
    r.title = title;
    r.titleHidden = hidden;
    r.start = DateTime::local(2026, 6, 10, 9, 5);
    r.due = r.start;
    return r;
}

}  // namespace

class TestDesktopNotifiers : public QObject {
    Q_OBJECT

    qint64 busPid_ = 0;
    QString address_;
    FakeNotifications service_;

    void sendSignal(const QString& name, const QVariantList& arguments) {
        QDBusMessage signal = QDBusMessage::createSignal(QString::fromLatin1(DbusDesktopNotifier::kPath),
                                                         QStringLiteral("org.freedesktop.Notifications"), name);
        signal.setArguments(arguments);
        QVERIFY(QDBusConnection(QString::fromLatin1(kServiceBus)).send(signal));
    }

private Q_SLOTS:
    void initTestCase() {
        qputenv("LC_ALL", "C.UTF-8");
        QLocale::setDefault(QLocale(QLocale::English));
        QProcess bus;
        bus.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--session"), QStringLiteral("--fork"),
                                                  QStringLiteral("--print-address=1"), QStringLiteral("--print-pid=1")});
        QVERIFY2(bus.waitForFinished(10000) && bus.exitCode() == 0, "dbus-daemon did not start");
        const QStringList lines = QString::fromUtf8(bus.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
        QVERIFY(lines.size() >= 2);
        address_ = lines.at(0).trimmed();
        busPid_ = lines.at(1).trimmed().toLongLong();
        QVERIFY(QDBusConnection::connectToBus(address_, QString::fromLatin1(kClientBus)).isConnected());
    }
    void cleanupTestCase() {
        QDBusConnection::disconnectFromBus(QString::fromLatin1(kClientBus));
        QDBusConnection::disconnectFromBus(QString::fromLatin1(kServiceBus));
        if (busPid_ > 0) ::kill(pid_t(busPid_), SIGTERM);
    }

    // Without the service on the bus, reminders go to the fallback, this one and the later ones.
    void missingServiceFallsBack() {
        auto fallback = std::make_unique<RecordingNotifier>();
        RecordingNotifier* tray = fallback.get();
        DbusDesktopNotifier notifier(std::move(fallback), QString::fromLatin1(kClientBus));
        notifier.show(reminder(QStringLiteral("Dentist")));
        QTRY_COMPARE(tray->shown.size(), 1);
        QVERIFY(notifier.usesFallback());
        notifier.show(reminder(QStringLiteral("Later")));
        QCOMPARE(tray->shown.size(), 2);
        QCOMPARE(tray->shown.at(1).title, QStringLiteral("Later"));
        // A click on the tray's message comes through the same signal.
        QSignalSpy activated(&notifier, &DesktopNotifier::activated);
        Q_EMIT tray->activated(tray->shown.at(0));
        QCOMPARE(activated.size(), 1);
    }

    // The service shows the title and the start time with an open action; its click on one of
    // these notifications reports that reminder, a click on another program's does nothing.
    void showsAndReportsClicks() {
        QDBusConnection service = QDBusConnection::connectToBus(address_, QString::fromLatin1(kServiceBus));
        QVERIFY(service.registerObject(QString::fromLatin1(DbusDesktopNotifier::kPath), &service_,
                                       QDBusConnection::ExportAllSlots));
        QVERIFY(service.registerService(QString::fromLatin1(DbusDesktopNotifier::kService)));

        auto fallback = std::make_unique<RecordingNotifier>();
        RecordingNotifier* tray = fallback.get();
        DbusDesktopNotifier notifier(std::move(fallback), QString::fromLatin1(kClientBus));
        QSignalSpy activated(&notifier, &DesktopNotifier::activated);
        notifier.show(reminder(QStringLiteral("Dentist")));
        notifier.show(reminder(QString(), true));
        QTRY_COMPARE(service_.shown.size(), 2);
        const AppStrings s = AppStrings::of();
        QCOMPARE(service_.shown.at(0).summary, QStringLiteral("Dentist"));
        QCOMPARE(service_.shown.at(0).body, s.reminderStartsAt(QStringLiteral("09:05")));
        QCOMPARE(service_.shown.at(0).actions, (QStringList{QStringLiteral("default"), s.reminderOpen()}));
        QCOMPARE(service_.shown.at(0).appName, QStringLiteral("VARNEL"));
        // A title still in encrypted form is replaced by a neutral one.
        QCOMPARE(service_.shown.at(1).summary, s.reminderHiddenTitle());
        QVERIFY(tray->shown.isEmpty());
        QVERIFY(!notifier.usesFallback());

        sendSignal(QStringLiteral("ActionInvoked"), {uint(999), QStringLiteral("default")});
        sendSignal(QStringLiteral("ActionInvoked"), {uint(101), QStringLiteral("default")});
        QTRY_COMPARE(activated.size(), 1);
        QCOMPARE(activated.first().first().value<Reminder>().title, QStringLiteral("Dentist"));
        // Once closed, its id may be given to another program's notification.
        sendSignal(QStringLiteral("NotificationClosed"), {uint(102), uint(2)});
        sendSignal(QStringLiteral("ActionInvoked"), {uint(102), QStringLiteral("default")});
        sendSignal(QStringLiteral("ActionInvoked"), {uint(101), QStringLiteral("default")});
        QTRY_COMPARE(activated.size(), 2);
        QCOMPARE(activated.at(1).first().value<Reminder>().title, QStringLiteral("Dentist"));
    }
};

QTEST_MAIN(TestDesktopNotifiers)
#include "test_desktop_notifiers.moc"
