/*
 * Builds a provider scope over one folder, either a temporary one it owns or one handed in, and
 * settles its work before taking it down. Both constructors end in makeScope(), while restart()
 * and the destructor go through endScope(). Both paths the scope gets derive from root_, so a
 * remade scope works on the files the last one left.
 */
#include "scope_fixture.h"

#include "providers/day_notifier.h"
#include "services/tasks/task_wait.h"

#include <QSettings>
#include <QSignalSpy>
#include <QTest>

ScopeFixture::ScopeFixture(const QString& folder) : root_(folder) { makeScope(); }

// temp_ is declared before root_ and so is ready when root_ reads its path. An empty list writes
// no settings at all, as on a first start.
ScopeFixture::ScopeFixture(const QList<NotebookProfile>& notebooks)
    : temp_(std::make_unique<QTemporaryDir>()), root_(temp_->path()) {
    if (!notebooks.isEmpty()) {
        QSettings store(settingsFile(), QSettings::IniFormat);
        store.setValue("notebook_profiles", QString::fromUtf8(notebookProfilesToJsonText(notebooks)));
        store.setValue("active_profile_id", notebooks.first().id);
        // The profiles must be in the file before makeScope() builds a scope on it.
        store.sync();
    }
    makeScope();
}

ScopeFixture::~ScopeFixture() { endScope(); }

void ScopeFixture::endScope() {
    // As the application does before it quits: the running work settles first, so that the
    // scope's destructor only releases.
    if (scope_) waitForTask(scope_->settle());
    scope_.reset();
}

void ScopeFixture::makeScope() {
    ProviderScope::Options options;
    options.settingsFile = settingsFile();
    options.documentsDir = documentsDir();
    options.systemLocale = QLocale(QLocale::Japanese, QLocale::Japan);
    scope_ = std::make_unique<ProviderScope>(options);
}

void ScopeFixture::restart() {
    endScope();
    makeScope();
}

QString ScopeFixture::settingsFile() const { return root_ + QStringLiteral("/varnel.conf"); }
QString ScopeFixture::documentsDir() const { return root_ + QStringLiteral("/Documents"); }

DayNotifier& ScopeFixture::bootedDay(int timeoutMs) {
    DayNotifier& day = scope_->day();
    if (!day.isBootstrapped()) {
        QSignalSpy spy(&day, &DayNotifier::bootstrapped);
        // qFatal ends the whole test program, so a caller can use the returned controller without
        // a check.
        if (!spy.wait(timeoutMs)) qFatal("day controller did not finish its start-up");
    }
    return day;
}

NotebookProfile ScopeFixture::localNotebook(const QString& id, const QString& dbName) {
    NotebookProfile p;
    p.id = id;
    p.label = id;
    p.dbName = dbName;
    p.isLocal = true;
    return p;
}

NotebookProfile ScopeFixture::serverNotebook(const QString& id, const QString& dbName, const QString& url,
                                             const QString& apiKey, const QString& encryptionKey) {
    NotebookProfile p;
    p.id = id;
    p.label = id;
    p.dbName = dbName;
    p.serverUrl = url;
    p.apiKey = apiKey;
    p.encryptionKey = encryptionKey;
    return p;
}
