#pragma once

#include "models/date_time.h"

#include <QLocale>
#include <QObject>
#include <QString>
#include <QUrl>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

class ApiService;
class CredentialStore;
class DatabaseService;
class DayNotifier;
class DayUndo;
class DesktopNotifier;
class EncryptionService;
class NotebookData;
class RepeatCards;
class NotebookRekey;
class HttpTransport;
class ReminderClock;
class ReminderScheduler;
class SearchNotifier;
class ServerContact;
class SettingsNotifier;
class SyncClients;
class SyncService;
class WeekNotifier;

// Owns the application's controllers and services for the whole run, makes each on first
// use and hands each controller the parts it works with. The application builds one with default options; a test builds its own with a
// temporary preference file and documents folder.
class ProviderScope : public QObject {
    Q_OBJECT

public:
    struct Options {
        // INI file of the preference store; empty for the platform's own store.
        QString settingsFile;
        // Folder of the notebook databases; empty for the user's documents folder.
        QString documentsDir;
        // The operating system's locale: first-run holidays and the "system" language.
        QLocale systemLocale = QLocale::system();
        // Where the notebooks' keys are kept; none keeps them in the preference file.
        std::shared_ptr<const CredentialStore> credentials;
        // The line put between this computer's and another computer's notes when both changed
        // the same lines (in the interface's language); none keeps the sync's own.
        std::function<QString(const DateTime& otherPageTime)> notesSeparator;
    };

    // How long running work may take to settle when the scope ends.
    static constexpr int kShutdownGraceMs = 5000;

    // The application's scope: every option at its default.
    explicit ProviderScope(QObject* parent = nullptr);
    explicit ProviderScope(Options options, QObject* parent = nullptr);
    // Only releases: the work was ended by settle(). Work still running then (a scope ended
    // without settling) is left to find its controller gone, and says so in the debug log.
    ~ProviderScope() override;

    // Ends the scope's work, so that nothing is left for the destructor but releasing: text
    // still being composed and typed notes are written, edits finish their writes, and other
    // running work (its network requests cut short) is let to end for at most
    // kShutdownGraceMs. The day controller takes no new work afterwards. Runs once: when the
    // application is about to quit (the scope does this by itself, on a local event loop),
    // or awaited by whoever ends a scope otherwise. A later call finishes with the first.
    // Never throws.
    QCoro::Task<void> settle();
    bool isSettled() const { return phase_ == Phase::settled; }

    // The options with every default filled in.
    const Options& options() const { return options_; }

    SettingsNotifier& settings();
    DatabaseService& database();
    const EncryptionService& encryption();
    // The same service, shared with work that may outlive the scope (jobs on other threads).
    std::shared_ptr<const EncryptionService> sharedEncryption();
    HttpTransport& network();
    // The server client and the sync service of the active notebook; remade whenever the
    // active notebook's record changes. Holders of an old one may finish their work with it.
    std::shared_ptr<const ApiService> api();
    std::shared_ptr<SyncService> sync();
    SyncClients& syncClients();
    DayNotifier& day();
    // The undo history of the pages the day controller edits (made with it).
    DayUndo& dayUndo();
    SearchNotifier& search();
    // The pages of the week the week view shows.
    WeekNotifier& week();
    // The change of a notebook's encryption key; it outlives the screens that start it.
    NotebookRekey& rekey();
    // What the screens ask of the active notebook's stored data, and of its server.
    NotebookData& notebookData();
    // Cards repeated to later days, and the changes of their series.
    RepeatCards& repeatCards();
    ServerContact& serverContact();
    // The reminders of cards, made on the first call with the notifier that shows them (and a
    // clock; the system's when none is given); later calls return the same scheduler. It
    // follows the settings, every notebook's store and the day controller's shown page.
    ReminderScheduler& startReminders(std::unique_ptr<DesktopNotifier> notifier,
                                      std::unique_ptr<ReminderClock> clock = {});
    // The scheduler once started, otherwise null.
    ReminderScheduler* reminders() const { return reminders_.get(); }

Q_SIGNALS:
    void settled();

private:
    enum class Phase { open, settling, settled };
    void cutRequestsShort();

    Options options_;
    Phase phase_ = Phase::open;
    std::unique_ptr<SettingsNotifier> settings_;
    std::unique_ptr<HttpTransport> network_;
    std::shared_ptr<const EncryptionService> encryption_;
    std::unique_ptr<DatabaseService> database_;
    std::unique_ptr<SyncClients> clients_;
    std::unique_ptr<DayNotifier> day_;
    std::unique_ptr<DayUndo> dayUndo_;  // goes before the day controller it follows
    std::unique_ptr<SearchNotifier> search_;  // goes before the store it reads
    std::unique_ptr<WeekNotifier> week_;      // goes before the store and the day controller it uses
    std::unique_ptr<NotebookRekey> rekey_;    // goes before the controllers it drives
    std::unique_ptr<NotebookData> notebookData_;
    std::unique_ptr<ServerContact> serverContact_;
    std::unique_ptr<ReminderScheduler> reminders_;  // goes before the store and controllers it reads
    std::unique_ptr<RepeatCards> repeatCards_;      // goes before the store and the day controller it uses
};
