/*
 * Shows a reminder outside the window and emits `activated` with it when the user opens it. Under
 * VARNEL_X11 a reminder goes out as an asynchronous D-Bus call, and the id in the reply is stored
 * with a copy of the reminder, so that a later signal carrying that id leads back to it. A missing
 * connection or an error reply passes the reminder to the fallback and sets a flag that sends
 * later ones straight there. Without the macro the tray notifier works alone. Both notifiers take
 * their texts from the same two functions.
 */
#include "main/desktop_notifiers.h"

#include "l10n/app_strings.h"

#include <QDebug>
#include <QSystemTrayIcon>

#ifdef VARNEL_X11
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#endif

// The hidden flag is tested first, so a hidden title never reaches the screen. A title of spaces
// alone counts as empty, but any other title is returned untrimmed.
QString reminderTitle(const Reminder& reminder) {
    const AppStrings s = AppStrings::of();
    if (reminder.titleHidden) return s.reminderHiddenTitle();
    return reminder.title.trimmed().isEmpty() ? s.appTitle() : reminder.title;
}

// Both numbers are padded with zeros to two digits: hour 9 and minute 5 give "09:05".
QString reminderBody(const Reminder& reminder) {
    const auto f = reminder.start.toLocal().fields();
    const QString time = QStringLiteral("%1:%2").arg(f.hour, 2, 10, QLatin1Char('0')).arg(f.minute, 2, 10, QLatin1Char('0'));
    return AppStrings::of().reminderStartsAt(time);
}

// --- the tray ---

TrayDesktopNotifier::TrayDesktopNotifier(QIcon icon, QObject* parent) : DesktopNotifier(parent), icon_(std::move(icon)) {}

TrayDesktopNotifier::~TrayDesktopNotifier() = default;

void TrayDesktopNotifier::show(const Reminder& reminder) {
    if (!tray_) {
        tray_ = new QSystemTrayIcon(icon_, this);
        tray_->setToolTip(AppStrings::of().appTitle());
        // The tray's click signal does not say which message was clicked, so the stored latest
        // reminder stands in for it.
        connect(tray_, &QSystemTrayIcon::messageClicked, this, [this] {
            if (latest_) Q_EMIT activated(*latest_);
        });
        connect(tray_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason why) {
            // Only a plain click counts; a double click or a request for the context menu also
            // arrives here, with another reason.
            if (why == QSystemTrayIcon::Trigger && latest_) Q_EMIT activated(*latest_);
        });
    }
    if (!tray_->isVisible()) tray_->show();
    latest_ = reminder;
    tray_->showMessage(reminderTitle(reminder), reminderBody(reminder), icon_);
}

// --- the notification service ---

#ifdef VARNEL_X11

namespace {
constexpr auto kInterface = "org.freedesktop.Notifications";
constexpr auto kOpenAction = "default";

// A non-empty name attaches to a connection already registered under it and opens none, so an
// unknown name gives a connection that fails the isConnected() test in show().
QDBusConnection busOf(const QString& name) {
    return name.isEmpty() ? QDBusConnection::sessionBus() : QDBusConnection(name);
}
}  // namespace

DbusDesktopNotifier::DbusDesktopNotifier(std::unique_ptr<DesktopNotifier> fallback, QString busName, QObject* parent)
    : DesktopNotifier(parent), busName_(std::move(busName)), fallback_(std::move(fallback)) {
    if (fallback_) connect(fallback_.get(), &DesktopNotifier::activated, this, &DesktopNotifier::activated);
}

DbusDesktopNotifier::~DbusDesktopNotifier() = default;

void DbusDesktopNotifier::show(const Reminder& reminder) {
    if (useFallback_) {
        if (fallback_) fallback_->show(reminder);
        return;
    }
    QDBusConnection bus = busOf(busName_);
    if (!bus.isConnected()) {
        qDebug() << "No session bus for reminders; the tray shows them";
        useFallback_ = true;
        if (fallback_) fallback_->show(reminder);
        return;
    }
    // Subscribed before the first Notify goes out, so that signals about that notification find a
    // listener.
    if (!connected_) {
        // The service's signals go to every client; each one knows its own notifications' ids.
        const QString service = QString::fromLatin1(kService), path = QString::fromLatin1(kPath),
                      iface = QString::fromLatin1(kInterface);
        bus.connect(service, path, iface, QStringLiteral("ActionInvoked"), this, SLOT(onActionInvoked(uint, QString)));
        bus.connect(service, path, iface, QStringLiteral("NotificationClosed"), this, SLOT(onClosed(uint, uint)));
        connected_ = true;
    }
    const AppStrings s = AppStrings::of();
    QDBusMessage call = QDBusMessage::createMethodCall(QString::fromLatin1(kService), QString::fromLatin1(kPath),
                                                       QString::fromLatin1(kInterface), QStringLiteral("Notify"));
    QVariantMap hints;
    hints.insert(QStringLiteral("desktop-entry"), QStringLiteral("org.varnel.Varnel"));
    hints.insert(QStringLiteral("category"), QStringLiteral("x-varnel.reminder"));
    // Notify takes its arguments by position. The 0 replaces no earlier notification, the action
    // list alternates key and label, and -1 leaves the display time to the service.
    call << s.appTitle() << uint(0) << QStringLiteral("org.varnel.Varnel") << reminderTitle(reminder)
         << reminderBody(reminder) << QStringList{QString::fromLatin1(kOpenAction), s.reminderOpen()} << hints
         << int(-1);
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, kCallTimeoutMs), this);
    // The reminder is captured by value because the caller's reference may be gone when the reply
    // comes. Calls already under way when one fails still report here, each handing its own
    // reminder to the fallback.
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, reminder](QDBusPendingCallWatcher* done) {
        done->deleteLater();
        const QDBusPendingReply<uint> reply = *done;
        if (reply.isError()) {
            qDebug().noquote() << "The notification service did not show a reminder:" << reply.error().name()
                               << "; the tray shows them";
            useFallback_ = true;
            if (fallback_) fallback_->show(reminder);
            return;
        }
        shownById_.insert(reply.value(), reminder);
    });
}

void DbusDesktopNotifier::onActionInvoked(uint id, const QString& action) {
    const auto found = shownById_.constFind(id);
    if (found == shownById_.constEnd()) return;  // another program's notification
    Q_UNUSED(action);  // the "open" action and a click on the body both open the card
    // Copied before the emit: a slot that changes the hash would invalidate the iterator.
    const Reminder reminder = *found;
    Q_EMIT activated(reminder);
}

void DbusDesktopNotifier::onClosed(uint id, uint reason) {
    Q_UNUSED(reason);
    shownById_.remove(id);
}

#endif

// The D-Bus notifier takes ownership of the tray one. The tray icon itself is created in the first
// show(), so it stays absent while the service works.
std::unique_ptr<DesktopNotifier> makeDesktopNotifier(QIcon trayIcon) {
    auto tray = std::make_unique<TrayDesktopNotifier>(std::move(trayIcon));
#ifdef VARNEL_X11
    return std::make_unique<DbusDesktopNotifier>(std::move(tray));
#else
    return tray;
#endif
}
