#pragma once

#include "providers/desktop_notifier.h"

#include <QHash>
#include <QIcon>
#include <QPointer>
#include <memory>
#include <optional>

class QDBusPendingCallWatcher;
class QSystemTrayIcon;

// Reminders as the system tray's messages: the tray icon appears with the first one, and a
// click on the message reports the latest reminder shown.
class TrayDesktopNotifier : public DesktopNotifier {
    Q_OBJECT

public:
    explicit TrayDesktopNotifier(QIcon icon, QObject* parent = nullptr);
    ~TrayDesktopNotifier() override;

    void show(const Reminder& reminder) override;

private:
    QIcon icon_;
    QSystemTrayIcon* tray_ = nullptr;
    std::optional<Reminder> latest_;
};

#ifdef VARNEL_X11
// Reminders through the desktop's notification service (org.freedesktop.Notifications on the
// session bus), each with an "open" action. Every call is asynchronous: the window never
// waits for the service. When the service does not answer a reminder, that one and all later
// ones go to the fallback.
class DbusDesktopNotifier : public DesktopNotifier {
    Q_OBJECT

public:
    static constexpr auto kService = "org.freedesktop.Notifications";
    static constexpr auto kPath = "/org/freedesktop/Notifications";
    static constexpr int kCallTimeoutMs = 5000;

    // busName: the session bus's connection name to use (the default one when empty).
    DbusDesktopNotifier(std::unique_ptr<DesktopNotifier> fallback, QString busName = {}, QObject* parent = nullptr);
    ~DbusDesktopNotifier() override;

    void show(const Reminder& reminder) override;
    bool usesFallback() const { return useFallback_; }

private Q_SLOTS:
    void onActionInvoked(uint id, const QString& action);
    void onClosed(uint id, uint reason);

private:
    QString busName_;
    std::unique_ptr<DesktopNotifier> fallback_;
    bool useFallback_ = false;
    bool connected_ = false;
    QHash<uint, Reminder> shownById_;
};
#endif

// The notifier of this platform: the notification service with the tray as fallback on
// Linux, the tray elsewhere.
std::unique_ptr<DesktopNotifier> makeDesktopNotifier(QIcon trayIcon);

// The texts of a reminder in the language in effect: the title and the line under it.
QString reminderTitle(const Reminder& reminder);
QString reminderBody(const Reminder& reminder);
