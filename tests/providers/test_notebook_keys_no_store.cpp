// Notebook keys when no credential store answers: they stay in the preference file, and a
// notebook whose keys were moved to a store that is gone says why instead of syncing.
#include "providers/day_notifier.h"
#include "providers/provider_scope.h"
#include "providers/settings_notifier.h"
#include "secret_service_session.h"
#include "services/sync/credential_store.h"
#include "services/tasks/task_wait.h"
#include "sync_test_server.h"

#include <QFile>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A plain global, because a Qt message handler is a bare function pointer and can't capture a
// list.
QStringList gLog;
void collect(QtMsgType, const QMessageLogContext&, const QString& message) { gLog << message; }

NotebookProfile serverNotebook(const QString& id, const QString& url, const QString& apiKey) {
    NotebookProfile p;
    p.id = id;
    p.label = id;
    p.dbName = id + QStringLiteral("_db");
    p.serverUrl = url;
    p.apiKey = apiKey;
    return p;
}

// The list must not be empty, since its first notebook becomes the active one. Ids in `inStore`
// mark notebooks whose keys are said to be in the credential store; with none, that preference is
// left out altogether. The QSettings object writes the file when it is destroyed, so the file is
// complete on return.
void storeNotebooks(const QString& file, const QList<NotebookProfile>& list, const QStringList& inStore = {}) {
    QSettings prefs(file, QSettings::IniFormat);
    prefs.setValue("notebook_profiles", QString::fromUtf8(notebookProfilesToJsonText(list)));
    prefs.setValue("active_profile_id", list.first().id);
    if (!inStore.isEmpty()) prefs.setValue("keys_in_credential_store", inStore);
}

}  // namespace

class TestNotebookKeysNoStore : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;

private Q_SLOTS:
    // Runs before the tests, so the bus is already redirected when they make their credential
    // stores.
    void initTestCase() { SecretServiceSession::pointAtMissingBus(dir_.path()); }

    void keysStayInTheFileAndThisIsSaidOnce() {
        const QString file = dir_.filePath("one.ini");
        storeNotebooks(file, {serverNotebook("a", "http://127.0.0.1:9", "access-AAA"),
                              serverNotebook("b", "http://127.0.0.1:9", "access-BBB")});
        gLog.clear();
        // Installed before the notifier is made, so messages from its constructor count too, and
        // taken out again before the checks.
        auto previous = qInstallMessageHandler(collect);
        SettingsNotifier settings(file, QLocale(QLocale::English), std::make_shared<CredentialStore>("varnel-test"));
        waitForTask(settings.waitUntilKeysRead());
        NotebookProfile edited = settings.state().profiles.at(0);
        edited.apiKey = QStringLiteral("access-NEW");
        waitForTask(settings.updateProfile(edited));
        qInstallMessageHandler(previous);

        QCOMPARE(settings.state().profiles.at(0).apiKey, QStringLiteral("access-NEW"));
        QVERIFY(settings.state().unreadableKeys.isEmpty());
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray text = f.readAll();
        QVERIFY(text.contains("access-NEW"));
        QVERIFY(text.contains("access-BBB"));
        // One message covers both notebooks and the later change of a key.
        QCOMPARE(gLog.filter("No credential store answers").size(), 1);
        // Keys in this test share the prefix "access-", so one search finds the old ones and the
        // new one in a log line.
        for (const QString& line : gLog) QVERIFY2(!line.contains("access-"), qPrintable(line));
    }

    void unreadableKeysStopTheSync() {
        SyncTestServer server;
        QVERIFY(server.start());
        ProviderScope::Options options;
        options.settingsFile = dir_.filePath("two.ini");
        options.documentsDir = dir_.filePath("docs");
        options.systemLocale = QLocale(QLocale::Japanese);
        options.credentials = std::make_shared<CredentialStore>("varnel-test");
        // The file holds an empty key for "s" and also lists it as kept in the store, which is how
        // a moved notebook looks.
        storeNotebooks(options.settingsFile, {serverNotebook("s", server.baseUrl(), "")}, {"s"});

        ProviderScope scope(options);
        DayNotifier& day = scope.day();
        QSignalSpy booted(&day, &DayNotifier::bootstrapped);
        QVERIFY(booted.wait(15000));
        QVERIFY(scope.settings().state().unreadableKeys.contains("s"));
        QCOMPARE(day.state().syncStatus, SyncStatus::error);
        QVERIFY(day.state().errorMessage.value_or(QString()).contains("credential store"));
        waitForTask(day.syncNow());
        QCOMPARE(day.state().syncStatus, SyncStatus::error);
        // Requests for holidays may still go out. Any other path would mean that the notebook was
        // contacted without its key.
        for (const QJsonObject& request : server.requestLog()) {
            QVERIFY2(request.value("path").toString().startsWith("/api/holidays"),
                     qPrintable(request.value("path").toString()));
        }
    }
};

QTEST_GUILESS_MAIN(TestNotebookKeysNoStore)
#include "test_notebook_keys_no_store.moc"
