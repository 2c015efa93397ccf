/*
 * Exports a notebook to a backup file and imports one back, without a window. Both commands parse
 * their arguments first, then create a toolkit instance without a GUI, open the provider scope,
 * look up the notebook and point the database at it before running the DataManagement task to its
 * end. Import puts reading and checking the file ahead of the scope, so a rejected file never gets
 * as far as the settings or the database.
 */
#include "main/command_line_backup.h"

#include "l10n/app_strings.h"
#include "main/app_locale.h"
#include "main/command_line_common.h"
#include "models/day_page.h"
#include "providers/data_management.h"
#include "providers/provider_scope.h"
#include "providers/settings_notifier.h"
#include "services/exchange/file_export_service.h"
#include "services/store/database_service.h"
#include "services/tasks/task_wait.h"
#include "settings/backup_text_dialogs.h"

#include <QCoreApplication>
#include <QDate>
#include <cstdio>
#include <memory>
#include <optional>

using namespace CommandLine;

int runExportCommand(const QStringList& args) {
    // An absent --from or --to stays unset and is handed to exportBackup that way.
    const auto parsed = parsePathAndRange(args, true, strings().cliExportUsage());
    if (!parsed) return kBadArguments;
    const auto app = makeApplication(false);
    ProviderScope scope;
    const auto notebook = notebookOf(scope.settings().state(), parsed->notebook);
    if (!notebook) return kBadArguments;
    const AppStrings s = strings();
    try {
        DatabaseService& database = scope.database();
        database.init(notebook->dbName);
        // The whole backup is held in memory before the file is touched, so a failing read from
        // the database leaves the output path alone.
        const QByteArray text = waitForTask(DataManagement::exportBackup(database, parsed->from, parsed->to));
        FileExportService::writeTextFile(parsed->path, text);
    } catch (const std::exception& e) {
        printErr(s.exportFailed(QString::fromUtf8(e.what())));
        return kFailed;
    }
    return 0;
}

int runImportCommand(const QStringList& args) {
    // Passing false makes --from and --to unknown options here.
    const auto parsed = parsePathAndRange(args, false, strings().cliImportUsage());
    if (!parsed) return kBadArguments;
    const auto app = makeApplication(false);
    const AppStrings s = strings();
    // Still unset after a read that returned no text without throwing; the check below then counts
    // the file as invalid.
    std::optional<QString> text;
    try {
        text = FileExportService::readTextFile(parsed->path);
    } catch (const std::exception& e) {
        printErr(s.importFailed(QString::fromUtf8(e.what())));
        return kBadArguments;
    }
    const DataManagement::ImportCheck check =
        text ? waitForTask(DataManagement::checkImportText(*text)) : DataManagement::ImportCheck::invalid;
    if (check != DataManagement::ImportCheck::ok) {
        // Not a backup whose import could work: nothing is written.
        const QString reason = ImportDialog::checkMessage(check, s);
        // checkMessage can give an empty text for a failed check, and the general message stands
        // in for it.
        printErr(reason.isEmpty() ? s.invalidJson() : reason);
        return kBadArguments;
    }
    ProviderScope scope;
    const auto notebook = notebookOf(scope.settings().state(), parsed->notebook);
    if (!notebook) return kBadArguments;
    try {
        DatabaseService& database = scope.database();
        database.init(notebook->dbName);
        waitForTask(DataManagement::importBackup(database, text->toUtf8()));
    } catch (const std::exception& e) {
        printErr(s.importFailed(QString::fromUtf8(e.what())));
        // The import had already begun, hence exit code 1 and not the 2 of the earlier checks.
        return kFailed;
    }
    printErr(s.importCompleted());
    return 0;
}
