// Notebook keys kept in a real Secret Service (gnome-keyring-daemon on a private session bus).
#include "providers/settings_notifier.h"
#include "secret_service_session.h"
#include "services/sync/credential_store.h"
#include "services/tasks/task_wait.h"

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString kService = QStringLiteral("varnel-test");

NotebookProfile serverNotebook(const QString& id, const QString& apiKey, const QString& encryptionKey) {
    NotebookProfile p;
    p.id = id;
    p.label = id;
    p.dbName = id + QStringLiteral("_db");
    p.serverUrl = QStringLiteral("http://127.0.0.1:9");
    p.apiKey = apiKey;
    p.encryptionKey = encryptionKey;
    return p;
}

QByteArray fileText(const QString& path) {
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

std::unique_ptr<SettingsNotifier> loaded(const QString& file, std::shared_ptr<const CredentialStore> store) {
    auto notifier = std::make_unique<SettingsNotifier>(file, QLocale(QLocale::Japanese), std::move(store));
    waitForTask(notifier->waitUntilKeysRead());
    return notifier;
}

}  // namespace

class TestNotebookKeys : public QObject {
    Q_OBJECT

    SecretServiceSession session_;
    std::shared_ptr<const CredentialStore> store_;

private Q_SLOTS:
    void initTestCase() {
        QVERIFY2(session_.start(), qPrintable(session_.error()));
        store_ = std::make_shared<CredentialStore>(kService);
    }

    void storeRoundTrip() {
        const CredentialStore& store = *store_;
        auto missing = waitForTask(store.read(QStringLiteral("nobody")));
        QCOMPARE(missing.outcome, CredentialStore::Outcome::notFound);
        const NotebookSecrets secrets{QStringLiteral("アクセス key"), QStringLiteral("enc:!~key")};
        QCOMPARE(waitForTask(store.write(QStringLiteral("n1"), secrets)).outcome, CredentialStore::Outcome::ok);
        auto read = waitForTask(store.read(QStringLiteral("n1")));
        QCOMPARE(read.outcome, CredentialStore::Outcome::ok);
        QCOMPARE(read.secrets, secrets);
        QCOMPARE(waitForTask(store.remove(QStringLiteral("n1"))).outcome, CredentialStore::Outcome::ok);
        QCOMPARE(waitForTask(store.read(QStringLiteral("n1"))).outcome, CredentialStore::Outcome::notFound);
        // Removing what is not there is not an error.
        QCOMPARE(waitForTask(store.remove(QStringLiteral("n1"))).outcome, CredentialStore::Outcome::ok);
    }

    // Keys written by an older version into the preference file move to the store at start;
    // the file keeps no key text and a later start reads them back from the store.
    void keysMoveOutOfThePreferenceFile() {
        QTemporaryDir dir;
        const QString file = dir.filePath("varnel.ini");
        {
            QSettings prefs(file, QSettings::IniFormat);
            const QList<NotebookProfile> list{serverNotebook("a", "access-AAA", "crypt-AAA"),
                                              serverNotebook("b", "access-BBB", "")};
            prefs.setValue("notebook_profiles", QString::fromUtf8(notebookProfilesToJsonText(list)));
            prefs.setValue("active_profile_id", "a");
        }
        {
            auto settings = loaded(file, store_);
            QCOMPARE(settings->state().profiles.at(0).apiKey, QStringLiteral("access-AAA"));
            QCOMPARE(settings->state().profiles.at(0).encryptionKey, QStringLiteral("crypt-AAA"));
            QCOMPARE(settings->state().profiles.at(1).effectiveEncryptionKey(), QStringLiteral("access-BBB"));
            QVERIFY(settings->state().unreadableKeys.isEmpty());
        }
        const QByteArray text = fileText(file);
        QVERIFY(!text.contains("access-AAA"));
        QVERIFY(!text.contains("crypt-AAA"));
        QVERIFY(!text.contains("access-BBB"));
        QVERIFY(text.contains("keys_in_credential_store"));

        auto again = loaded(file, store_);
        QCOMPARE(again->state().profiles.at(0).apiKey, QStringLiteral("access-AAA"));
        QCOMPARE(again->state().profiles.at(1).apiKey, QStringLiteral("access-BBB"));

        // Edits go to the store; the file still carries no key text.
        NotebookProfile edited = again->state().profiles.at(0);
        edited.encryptionKey = QStringLiteral("crypt-NEW");
        waitForTask(again->updateProfile(edited));
        QCOMPARE(again->state().profiles.at(0).encryptionKey, QStringLiteral("crypt-NEW"));
        QVERIFY(!fileText(file).contains("crypt-NEW"));
        QCOMPARE(waitForTask(store_->read("a")).secrets.encryptionKey, QStringLiteral("crypt-NEW"));

        // A new notebook's keys go straight to the store.
        QVERIFY(waitForTask(again->addProfile(serverNotebook("c", "access-CCC", "crypt-CCC"))));
        QVERIFY(!fileText(file).contains("access-CCC"));
        QCOMPARE(waitForTask(store_->read("c")).secrets.apiKey, QStringLiteral("access-CCC"));

        // Deleting a notebook removes its entry.
        QVERIFY(waitForTask(again->deleteProfile("c")));
        QCOMPARE(waitForTask(store_->read("c")).outcome, CredentialStore::Outcome::notFound);
    }

    // An entry that was removed outside the program leaves the notebook with empty keys
    // (nothing to report); one listed in the file but damaged in the store is reported.
    void damagedEntryIsReportedAndKept() {
        QTemporaryDir dir;
        const QString file = dir.filePath("varnel.ini");
        {
            QSettings prefs(file, QSettings::IniFormat);
            const QList<NotebookProfile> list{serverNotebook("d", "", ""), serverNotebook("e", "", "")};
            prefs.setValue("notebook_profiles", QString::fromUtf8(notebookProfilesToJsonText(list)));
            prefs.setValue("keys_in_credential_store", QStringList{"d", "e"});
        }
        waitForTask(store_->remove("d"));
        // "e" holds something that is not a key entry of this program.
        waitForTask(writeRaw("e", "not json"));
        auto settings = loaded(file, store_);
        QVERIFY(!settings->state().unreadableKeys.contains("d"));
        QVERIFY(settings->state().unreadableKeys.contains("e"));
        QCOMPARE(settings->state().profiles.at(1).apiKey, QString());

        // Saving the notebook without new keys leaves the entry alone ...
        NotebookProfile renamed = settings->state().profiles.at(1);
        renamed.label = QStringLiteral("renamed");
        waitForTask(settings->updateProfile(renamed));
        QVERIFY(settings->state().unreadableKeys.contains("e"));
        QCOMPARE(waitForTask(store_->read("e")).outcome, CredentialStore::Outcome::failed);
        // ... entering keys again replaces it and clears the report.
        renamed.apiKey = QStringLiteral("access-EEE");
        waitForTask(settings->updateProfile(renamed));
        QVERIFY(settings->state().unreadableKeys.isEmpty());
        QCOMPARE(waitForTask(store_->read("e")).secrets.apiKey, QStringLiteral("access-EEE"));
    }

private:
    static QCoro::Task<void> writeRaw(QString id, QByteArray bytes);
};

#include <qt6keychain/keychain.h>
#include <qcoro/qcorosignal.h>

QCoro::Task<void> TestNotebookKeys::writeRaw(QString id, QByteArray bytes) {
    auto job = std::make_unique<QKeychain::WritePasswordJob>(kService);
    job->setAutoDelete(false);
    job->setKey(CredentialStore::entryKey(id));
    job->setBinaryData(bytes);
    job->start();
    co_await qCoro(job.get(), &QKeychain::Job::finished);
}

QTEST_GUILESS_MAIN(TestNotebookKeys)
#include "test_notebook_keys.moc"
