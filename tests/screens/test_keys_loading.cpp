// Notebook keys read from a credential store that answers slowly (its unlock prompt is open):
// the preferences are in use at once, nothing waits for the store but what needs the keys,
// and a change to the notebook list made meanwhile loses no notebook.
#include "held_credential_store.h"
#include "kit/list_row.h"
#include "providers/day_notifier.h"
#include "providers/provider_scope.h"
#include "providers/settings_notifier.h"
#include "services/store/database_service.h"
#include "services/tasks/task_wait.h"
#include "settings/notebook_row.h"
#include "settings/settings_screen.h"
#include "sync_test_server.h"

#include <QFile>
#include <QFutureWatcher>
#include <QJsonObject>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

NotebookProfile notebook(const QString& id, bool local, const QString& url = QStringLiteral("http://127.0.0.1:9")) {
    NotebookProfile p;
    p.id = id;
    p.label = id;
    p.dbName = id + QStringLiteral("_db");
    p.isLocal = local;
    if (!local) p.serverUrl = url;
    return p;
}

// A preference file as an earlier run with a credential store leaves it: the server
// notebooks' keys are in the store, blank here.
void writePreferences(const QString& file, const QList<NotebookProfile>& notebooks, const QString& active) {
    QSettings prefs(file, QSettings::IniFormat);
    prefs.setValue("notebook_profiles", QString::fromUtf8(notebookProfilesToJsonText(notebooks)));
    prefs.setValue("active_profile_id", active);
    prefs.setValue("font_size_scale", "large");
    QStringList inStore;
    for (const auto& p : notebooks) {
        if (!p.isLocal) inStore << p.id;
    }
    prefs.setValue("keys_in_credential_store", inStore);
}

QStringList ids(const SettingsState& state) {
    QStringList out;
    for (const auto& p : state.profiles) out << p.id;
    return out;
}

NotebookProfile find(const SettingsState& state, const QString& id) {
    for (const auto& p : state.profiles) {
        if (p.id == id) return p;
    }
    return {};
}

}  // namespace

class TestKeysLoading : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    QString file_;
    std::shared_ptr<HeldCredentialStore> store_;

private Q_SLOTS:
    void init() {
        QVERIFY(dir_.isValid());
        file_ = dir_.filePath(QStringLiteral("varnel-%1.ini").arg(QTest::currentTestFunction()));
        QFile::remove(file_);
        store_ = std::make_shared<HeldCredentialStore>(
            QMap<QString, NotebookSecrets>{{"a", {"access-a", "crypt-a"}}, {"c", {"access-c", ""}}});
    }

    // Notebooks added, edited and removed while the store has not answered yet are all still
    // there, with their keys, after a restart.
    void listChangesWaitForTheKeys() {
        writePreferences(file_, {notebook("a", false), notebook("b", true), notebook("c", false)}, "a");
        {
            SettingsNotifier settings(file_, QLocale(QLocale::Japanese), store_);
            NotebookProfile renamed = notebook("b", true);
            renamed.label = QStringLiteral("renamed");
            NotebookProfile added = notebook("d", false);
            added.apiKey = QStringLiteral("access-d");
            auto adding = settings.addProfile(added);
            auto updating = settings.updateProfile(renamed);
            auto deleting = settings.deleteProfile(QStringLiteral("c"));
            QTRY_VERIFY(store_->waiting() > 0);
            store_->release();
            QVERIFY(waitForTask(std::move(adding)));
            waitForTask(std::move(updating));
            QVERIFY(waitForTask(std::move(deleting)));
            QCOMPARE(ids(settings.state()), (QStringList{"a", "b", "d"}));
        }
        SettingsNotifier again(file_, QLocale(QLocale::Japanese), store_);
        waitForTask(again.waitUntilKeysRead());
        QCOMPARE(ids(again.state()), (QStringList{"a", "b", "d"}));
        QCOMPARE(find(again.state(), "b").label, QStringLiteral("renamed"));
        QCOMPARE(find(again.state(), "a").apiKey, QStringLiteral("access-a"));
        QCOMPARE(find(again.state(), "d").apiKey, QStringLiteral("access-d"));
        QVERIFY(!store_->entries().contains("c"));
    }

    // The preferences hold from the start; the keys follow, the active notebook's first.
    void keysFollowThePreferences() {
        writePreferences(file_, {notebook("a", false), notebook("b", true), notebook("c", false)}, "c");
        SettingsNotifier settings(file_, QLocale(QLocale::Japanese), store_);
        QVERIFY(settings.state().isLoaded);
        QCOMPARE(settings.state().fontSizeScale, FontSizeScale::large);
        QCOMPARE(settings.state().keysLoading, (QSet<QString>{"a", "c"}));
        QVERIFY(!settings.state().notebooksReady());
        QCOMPARE(find(settings.state(), "a").apiKey, QString());
        store_->release();
        waitForTask(settings.waitUntilKeysRead());
        QVERIFY(settings.state().notebooksReady());
        QCOMPARE(find(settings.state(), "a").encryptionKey, QStringLiteral("crypt-a"));
        QCOMPARE(find(settings.state(), "c").apiKey, QStringLiteral("access-c"));
        QCOMPARE(store_->reads(), (QStringList{"c", "a"}));  // the active notebook first
    }

    // The file may hold keys of older versions: the program's own constructor (with a store)
    // keeps it readable by its owner alone.
    void preferenceFileIsOwnerOnly() {
        writePreferences(file_, {notebook("a", false)}, "a");
        QVERIFY(QFile::setPermissions(file_, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther));
        store_->release();
        SettingsNotifier settings(file_, QLocale(QLocale::Japanese), store_);
        const QFile::Permissions mode = QFile::permissions(file_);
        QVERIFY(!(mode & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther)));
    }

    // A local notebook opens while the store has not answered; a server notebook shows its
    // cached page and asks its server only with its own keys, once they are there.
    void pagesDoNotWaitForTheStore() {
        SyncTestServer server;
        QVERIFY(server.start(QStringLiteral("access-a")));
        const QString docs = dir_.filePath(QStringLiteral("docs-") + QTest::currentTestFunction());
        const QString today = dateToKey(DateTime::nowLocal());
        {
            DatabaseService db(docs);
            QFutureWatcher<void> opening;
            QSignalSpy opened(&opening, &QFutureWatcherBase::finished);
            opening.setFuture(db.init(QStringLiteral("a_db")));
            QVERIFY(opening.isFinished() || opened.wait(10000));
            DayPage cached = DayPage::empty(today);
            cached.notes = QStringLiteral("cached notes");
            waitForTask(db.saveDayCache(cached));
        }
        writePreferences(file_, {notebook("a", false, server.baseUrl()), notebook("b", true)}, "a");
        ProviderScope::Options options;
        options.settingsFile = file_;
        options.documentsDir = docs;
        options.systemLocale = QLocale(QLocale::Japanese);
        options.credentials = store_;
        auto scope = std::make_unique<ProviderScope>(options);
        DayNotifier& day = scope->day();
        QTRY_COMPARE(day.state().currentDay.notes, QStringLiteral("cached notes"));
        QTRY_VERIFY(day.isBootstrapped());
        QVERIFY(store_->isHeld());
        const auto asked = [&] {
            for (const QJsonObject& r : server.requestLog()) {
                if (r.value("path").toString().startsWith("/api/days/")) return true;
            }
            return false;
        };
        QVERIFY(!asked());
        QVERIFY(day.state().syncStatus != SyncStatus::error);

        // Another notebook, local, needs no key at all.
        waitForTask(day.switchNotebook(QStringLiteral("b")));
        QTRY_VERIFY(!day.state().isLoading);
        QCOMPARE(scope->database().currentDbName(), QStringLiteral("b_db"));
        waitForTask(day.switchNotebook(QStringLiteral("a")));

        store_->release();
        QTRY_VERIFY(asked());
        // Every request that needs the key carried it (the holiday lookup needs none).
        for (const QJsonObject& r : server.requestLog()) {
            if (r.value("path").toString().startsWith("/api/holidays")) continue;
            QCOMPARE(r.value("headers").toObject().value("X-API-Key").toString(), QStringLiteral("access-a"));
        }
        QTRY_COMPARE(day.state().syncStatus, SyncStatus::synced);
        waitForTask(scope->settle());
    }

    // The settings screen shows the list as loading, not to be changed, until the keys are in.
    void settingsScreenShowsTheListLoading() {
        writePreferences(file_, {notebook("a", false), notebook("b", true)}, "b");
        ProviderScope::Options options;
        options.settingsFile = file_;
        options.documentsDir = dir_.filePath(QStringLiteral("docs-screen"));
        options.credentials = store_;
        ProviderScope scope(options);
        QWidget window;
        auto* screen = new SettingsScreen(scope, &window);
        window.resize(900, 800);
        window.show();
        auto* busy = screen->findChild<QWidget*>(QStringLiteral("notebooksLoading"));
        QVERIFY(busy);
        const auto rowsEnabled = [&] {
            const auto rows = screen->findChildren<NotebookRow*>();
            const auto add = screen->findChild<ListRow*>(QStringLiteral("addNotebookRow"));
            bool all = !rows.isEmpty() && add && add->isEnabled();
            for (auto* r : rows) all = all && r->isEnabled();
            return all;
        };
        QVERIFY(busy->isVisible());
        QVERIFY(!rowsEnabled());
        store_->release();
        QTRY_VERIFY(!busy->isVisible());
        QVERIFY(rowsEnabled());
        waitForTask(scope.settle());
    }
};

QTEST_MAIN(TestKeysLoading)
#include "test_keys_loading.moc"
