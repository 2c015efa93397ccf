#include "main/command_line_backup.h"

#include "l10n/app_strings.h"
#include "main/app_locale.h"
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

namespace {

constexpr int kFailed = 1;
constexpr int kBadArguments = 2;

void printErr(const QString& text) {
    std::fputs((text + u'\n').toLocal8Bit().constData(), stderr);
    std::fflush(stderr);
}

AppStrings strings() { return AppStrings::of(toLocale(AppLanguage::system, QLocale::system())); }

std::unique_ptr<QCoreApplication> makeCoreApplication() {
    if (QCoreApplication::instance()) return nullptr;
    static int argc = 1;
    static char program[] = "VARNEL";
    static char* argv[] = {program, nullptr};
    auto app = std::make_unique<QCoreApplication>(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("varnel"));
    QCoreApplication::setApplicationName(QStringLiteral("varnel"));
    return app;
}

struct Parsed {
    QString path;
    std::optional<QString> notebook;
    std::optional<QString> from;
    std::optional<QString> to;
};

// Reads "PATH [--notebook ID] [--from DAY] [--to DAY]"; nullopt (with a message) when wrong.
std::optional<Parsed> parse(const QStringList& args, bool withRange) {
    const AppStrings s = strings();
    Parsed p;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        const bool takesValue = a == u"--notebook" || (withRange && (a == u"--from" || a == u"--to"));
        if (takesValue) {
            if (i + 1 >= args.size()) {
                printErr(s.cliMissingValue(a));
                return std::nullopt;
            }
            const QString value = args[++i];
            if (a == u"--notebook") p.notebook = value;
            else if (!isDayKey(value)) {
                printErr(s.cliBadDay(value));
                return std::nullopt;
            } else if (a == u"--from") p.from = value;
            else p.to = value;
        } else if (a.startsWith(u'-') && a.size() > 1) {
            printErr(s.cliUnknownOption(a));
            return std::nullopt;
        } else if (p.path.isEmpty()) {
            p.path = a;
        } else {
            printErr(s.cliUnknownOption(a));
            return std::nullopt;
        }
    }
    if (p.path.isEmpty()) {
        printErr(withRange ? s.cliExportUsage() : s.cliImportUsage());
        return std::nullopt;
    }
    return p;
}

// The notebook asked for (the active one by default); nullopt with a message when unknown.
std::optional<NotebookProfile> notebookOf(ProviderScope& scope, const std::optional<QString>& id) {
    const SettingsState& state = scope.settings().state();
    if (!id) return state.activeProfile();
    for (const auto& p : state.profiles) {
        if (p.id == *id) return p;
    }
    printErr(strings().cliUnknownNotebook(*id));
    return std::nullopt;
}

}  // namespace

int runExportCommand(const QStringList& args) {
    const auto parsed = parse(args, true);
    if (!parsed) return kBadArguments;
    const auto app = makeCoreApplication();
    ProviderScope scope;
    const auto notebook = notebookOf(scope, parsed->notebook);
    if (!notebook) return kBadArguments;
    const AppStrings s = strings();
    try {
        DatabaseService& database = scope.database();
        database.init(notebook->dbName);
        const QByteArray text = waitForTask(DataManagement::exportBackup(database, parsed->from, parsed->to));
        FileExportService::writeTextFile(parsed->path, text);
    } catch (const std::exception& e) {
        printErr(s.exportFailed(QString::fromUtf8(e.what())));
        return kFailed;
    }
    return 0;
}

int runImportCommand(const QStringList& args) {
    const auto parsed = parse(args, false);
    if (!parsed) return kBadArguments;
    const auto app = makeCoreApplication();
    const AppStrings s = strings();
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
        printErr(reason.isEmpty() ? s.invalidJson() : reason);
        return kBadArguments;
    }
    ProviderScope scope;
    const auto notebook = notebookOf(scope, parsed->notebook);
    if (!notebook) return kBadArguments;
    try {
        DatabaseService& database = scope.database();
        database.init(notebook->dbName);
        waitForTask(DataManagement::importBackup(database, text->toUtf8()));
    } catch (const std::exception& e) {
        printErr(s.importFailed(QString::fromUtf8(e.what())));
        return kFailed;
    }
    printErr(s.importCompleted());
    return 0;
}
