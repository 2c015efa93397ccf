#pragma once

#include "models/notebook_profile.h"
#include "providers/provider_scope.h"

#include <QTemporaryDir>
#include <memory>

class DayNotifier;

// A provider scope over a temporary preference file and documents folder, with the notebooks
// a test asks for already stored, as the application would find them at start.
class ScopeFixture {
public:
    // The first notebook is made active.
    explicit ScopeFixture(const QList<NotebookProfile>& notebooks = {});
    // Works in an existing folder (for a child process that continues a parent's files).
    explicit ScopeFixture(const QString& folder);
    ~ScopeFixture();

    ProviderScope& scope() { return *scope_; }
    // The day controller, after its start-up has finished (fails the test on a time-out).
    DayNotifier& bootedDay(int timeoutMs = 10000);

    // Remakes the scope over the same files, as a restart of the application would (the old
    // scope settles first, as at quit).
    void restart();

    QString settingsFile() const;
    QString documentsDir() const;
    QString folder() const { return root_; }

    static NotebookProfile localNotebook(const QString& id, const QString& dbName);
    static NotebookProfile serverNotebook(const QString& id, const QString& dbName, const QString& url,
                                          const QString& apiKey = {}, const QString& encryptionKey = {});

private:
    void makeScope();
    void endScope();

    std::unique_ptr<QTemporaryDir> temp_;
    QString root_;
    std::unique_ptr<ProviderScope> scope_;
};
