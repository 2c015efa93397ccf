/*
 * Runs the commands that move a notebook's days to and from other formats without a window:
 * calendar and Markdown export, calendar import, and a PDF of a range of days. Each makes a
 * toolkit instance, then a ProviderScope, looks up the notebook in the settings and opens its
 * database by name before it waits for a store task. The exit code is 0 when done, kBadArguments
 * when the request or input cannot be used, and kFailed when a later step throws. Texts that go
 * into the exported files follow the application's language setting, not the system's.
 */
#include "main/command_line_exchange.h"

#include "l10n/app_strings.h"
#include "l10n/exchange_strings.h"
#include "main/app_locale.h"
#include "main/app_runner.h"
#include "main/command_line_common.h"
#include "print/print_texts_of.h"
#include "providers/calendar_import.h"
#include "providers/day_range.h"
#include "providers/provider_scope.h"
#include "providers/settings_notifier.h"
#include "services/exchange/export_file.h"
#include "services/exchange/ics_import.h"
#include "services/exchange/ics_export.h"
#include "services/exchange/markdown_export.h"
#include "services/print/pdf_export_service.h"
#include "services/print/range_sheets.h"
#include "services/store/database_service.h"
#include "services/tasks/task_wait.h"

#include <algorithm>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <cstdio>
#include <memory>

namespace {

using namespace CommandLine;

// Follows the system language because usage and range messages are needed before the settings are
// read.
ExchangeStrings exchangeStrings() { return ExchangeStrings::of(systemLocale()); }

// The path and range of an exchange command; nullopt (with a message) when wrong.
std::optional<PathAndRange> parse(const QStringList& args, const QString& usage) {
    auto p = parsePathAndRange(args, true, usage);
    // The ends are compared as text, which matches date order when both are zero-padded with the
    // year first: "2024-03-09" sorts before "2024-03-10". Equal ends pass as a single day, and a
    // range with only one end given is not checked.
    if (p && p->from && p->to && *p->to < *p->from) {
        printErr(exchangeStrings().badRange(*p->from + QStringLiteral("..") + *p->to));
        return std::nullopt;
    }
    return p;
}

AppStrings notebookStrings(const SettingsState& settings) { return AppStrings::of(toLocale(settings.appLanguage, QLocale::system())); }

MarkdownExport::Texts markdownTexts(const AppStrings& s) {
    // The lambda captures its own copy of `s`, because the caller passes a temporary that is gone
    // before the dates are formatted.
    return {.formatDate = [s](QDate d) { return s.formatDate(d); },
            .timelineHeading = s.printTimeline(),
            .todoHeading = s.printTodo(),
            .notesHeading = s.printNotes(),
            .allDay = ExchangeStrings{s.isJapanese}.allDay()};
}

}  // namespace

int runExportIcsCommand(const QStringList& args) {
    const auto parsed = parse(args, exchangeStrings().exportIcsUsage());
    if (!parsed) return kBadArguments;
    // Declared before the scope so that it is destroyed after it. The pointer is only held, since
    // it is null when an instance already exists.
    const auto app = makeApplication(true);
    ProviderScope scope;
    const SettingsState& settings = scope.settings().state();
    const auto notebook = notebookOf(settings, parsed->notebook);
    // notebookOf() has already printed the reason, so the exit code is enough here.
    if (!notebook) return kBadArguments;
    const AppStrings texts = notebookStrings(settings);
    try {
        DatabaseService& database = scope.database();
        database.init(notebook->dbName);
        // Blocks until the stored days are read. The last argument is false where the Markdown
        // export passes showJapaneseHolidays, so that setting has no say in the calendar file.
        const QList<DayPage> days = waitForTask(DayRange::storedDays(database, parsed->from, parsed->to, false));
        const IcsExport::Result result =
            IcsExport::build(days, {.personal = texts.searchCategoryPrivate(), .business = texts.searchCategoryBusiness()});
        writeExportFile(parsed->path, result.text);
        // The summary goes to standard error like the other messages, and includes how many
        // untimed entries were left out.
        printErr(exchangeStrings().icsExported(result.events, result.todos, result.journals, result.skippedUntimed));
    } catch (const std::exception& e) {
        printErr(CommandLine::strings().exportFailed(QString::fromUtf8(e.what())));
        return kFailed;
    }
    return 0;
}

int runExportMdCommand(const QStringList& args) {
    const auto parsed = parse(args, exchangeStrings().exportMdUsage());
    if (!parsed) return kBadArguments;
    const auto app = makeApplication(true);
    ProviderScope scope;
    const SettingsState& settings = scope.settings().state();
    const auto notebook = notebookOf(settings, parsed->notebook);
    if (!notebook) return kBadArguments;
    const MarkdownExport::Texts texts = markdownTexts(notebookStrings(settings));
    // A path ending in a slash, or a folder that exists, gets one file per day.
    const bool perDay = parsed->path.endsWith(u'/') || parsed->path.endsWith(u'\\') || QFileInfo(parsed->path).isDir();
    try {
        DatabaseService& database = scope.database();
        database.init(notebook->dbName);
        QList<DayPage> days = waitForTask(DayRange::storedDays(database, parsed->from, parsed->to, settings.showJapaneseHolidays));
        // Dropped before anything is written, so that a day without content neither gets a file of
        // its own nor counts in the total printed at the end.
        days.removeIf([](const DayPage& d) { return !MarkdownExport::hasContent(d); });
        if (perDay) {
            // mkpath() also succeeds when the folder is already there, so only a real failure
            // throws; the catch below turns it into a message and kFailed.
            if (!QDir().mkpath(parsed->path)) throw std::runtime_error("The folder could not be made");
            const QDir folder(parsed->path);
            for (const DayPage& day : days) {
                // Each file is named after its day: a date of "2024-05-01" becomes "2024-05-01.md"
                // in the folder.
                writeExportFile(folder.filePath(day.date + QStringLiteral(".md")),
                                MarkdownExport::day(day, notebook->activeSections, texts).toUtf8());
            }
        } else {
            writeExportFile(parsed->path, MarkdownExport::days(days, notebook->activeSections, texts).toUtf8());
        }
        printErr(exchangeStrings().mdExported(int(days.size())));
    } catch (const std::exception& e) {
        printErr(CommandLine::strings().exportFailed(QString::fromUtf8(e.what())));
        return kFailed;
    }
    return 0;
}

int runImportIcsCommand(const QStringList& args) {
    const auto parsed = parse(args, exchangeStrings().importIcsUsage());
    if (!parsed) return kBadArguments;
    QFile file(parsed->path);
    // Opened before the toolkit and the scope exist, so an unreadable path ends the command
    // without touching the settings or the database.
    if (!file.open(QIODevice::ReadOnly)) {
        printErr(CommandLine::strings().importFailed(parsed->path + QStringLiteral(": ") + file.errorString()));
        return kBadArguments;
    }
    const QByteArray bytes = file.readAll();
    const auto app = makeApplication(true);
    ProviderScope scope;
    const SettingsState& settings = scope.settings().state();
    const auto notebook = notebookOf(settings, parsed->notebook);
    if (!notebook) return kBadArguments;
    DatabaseService& database = scope.database();
    database.init(notebook->dbName);
    // Lives outside the try blocks because the first fills it and the second applies it and reads
    // its counts.
    IcsImport::Plan plan;
    try {
        // Reading the calendar and storing it are separate steps so that their failures differ: an
        // exception here means unusable input and kBadArguments, one from apply() means kFailed.
        plan = waitForTask(CalendarImport::preview(database, bytes, parsed->from, parsed->to, settings.defaultCategory));
    } catch (const std::exception& e) {
        // Not a calendar: nothing is written.
        printErr(exchangeStrings().notACalendar(QString::fromUtf8(e.what())));
        return kBadArguments;
    }
    try {
        const int added = waitForTask(CalendarImport::apply(database, plan, settings.defaultCategory));
        int skipped = 0;
        // Each entry of `skipped` carries its own count, so entries of 3 and 2 are reported as 5,
        // not as 2.
        for (const auto& s : plan.skipped) skipped += s.count;
        printErr(exchangeStrings().icsImported(added, int(plan.cardsByDay.size()), skipped));
    } catch (const std::exception& e) {
        printErr(CommandLine::strings().importFailed(QString::fromUtf8(e.what())));
        return kFailed;
    }
    return 0;
}

int runRangePdf(const RangePdfRequest& request) {
    const auto app = makeApplication(true);
    // Needs the toolkit instance made above, both for the font database and for finding the font
    // files beside the executable, and must come before SheetFonts asks for the family.
    registerAppFonts();
    ProviderScope scope;
    const SettingsState& settings = scope.settings().state();
    const auto notebook = notebookOf(settings, request.notebookId);
    if (!notebook) return kBadArguments;
    const AppStrings texts = notebookStrings(settings);
    QList<DayPage> days;
    try {
        DatabaseService& database = scope.database();
        database.init(notebook->dbName);
        // Takes the whole range, so the list can hold days without content; whether those are
        // printed is decided by `skipEmpty` further down.
        days = waitForTask(DayRange::everyDay(database, request.from, request.to, settings.showJapaneseHolidays,
                                              settings.defaultCategory));
    } catch (const std::exception& e) {
        printErr(texts.cliReadFailed(QString::fromUtf8(e.what())));
        return kFailed;
    }
    // With every day empty and empty days skipped there would be no sheet left, so the command
    // stops before the output file is touched. Without `skipEmpty` the empty days are printed.
    if (request.skipEmpty && std::none_of(days.begin(), days.end(), RangeSheets::hasContent)) {
        printErr(exchangeStrings().nothingToPrint());
        return kBadArguments;
    }
    try {
        const SheetFonts fonts(QString::fromLatin1(PdfExportService::kFontFamily));
        const QSizeF size = PdfExportService::pageSizeInPoints(
            request.paper, request.landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
        // For example "VARNEL_2024-05-01..2024-05-07_Work" for a notebook labelled "Work".
        const QString title = QStringLiteral("VARNEL_") + request.from + QStringLiteral("..") + request.to + u'_' + notebook->label;
        // The document is built completely in memory first, so an exception while drawing leaves
        // the output path untouched.
        const QByteArray pdf = RangeSheets::pdf(fonts, days, {.mode = request.mode, .alternate = request.alternate, .skipEmpty = request.skipEmpty},
                                                size, *notebook, printTextsOf(texts), title);
        writeExportFile(request.out, pdf);
    } catch (const std::exception& e) {
        printErr(texts.cliWriteFailed(request.out, QString::fromUtf8(e.what())));
        return kFailed;
    }
    return 0;
}
