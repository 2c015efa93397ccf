/*
 * Decides from the arguments whether the process does one command-line job and exits or goes on to
 * open its window. Both runCommandLine overloads end in the same scan: the first argument equal to
 * an option word of the command table picks a function, which gets the words after it and returns
 * the exit code. Without a command word, unknownOption checks that the options belong to the
 * toolkit. A single day is printed to PDF here, while spans of days go to runRangePdf. Except for
 * the notebook ID, which needs the settings, PDF arguments are checked before the toolkit,
 * settings or database are touched.
 */
#include "main/command_line.h"

#include "main/command_line_backup.h"
#include "main/command_line_common.h"
#include "main/command_line_exchange.h"

#include "l10n/app_strings.h"
#include "l10n/exchange_strings.h"
#include "main/app_locale.h"
#include "main/app_runner.h"
#include "models/day_key.h"
#include "print/print_texts_of.h"
#include "providers/day_range.h"
#include "providers/provider_scope.h"
#include "providers/settings_notifier.h"
#include "services/holidays/japanese_holidays.h"
#include "services/print/day_sheet_layout.h"
#include "services/print/pdf_export_service.h"
#include "services/store/database_service.h"
#include "services/tasks/task_wait.h"

#include <QGuiApplication>
#include <QSaveFile>
#include <algorithm>
#include <cstdio>
#include <exception>
#include <functional>
#include <memory>

namespace {

using namespace CommandLine;

AppStrings cliStrings() { return CommandLine::strings(); }

int runHelp(const QStringList&) {
    printOut(cliStrings().cliUsage());
    return 0;
}

// --pdf DAY|FROM..TO OUT.pdf [--notebook ID] [--margin left|right|none|alternate]
//       [--paper A5|A4|B5|Letter] [--landscape] [--empty blank|skip]
int runPdf(const QStringList& args) {
    // Argument errors use the system language because the settings, which hold the chosen
    // language, are not read until the arguments have passed.
    const AppStrings s = cliStrings();
    QStringList positional;
    std::optional<QString> notebookId;
    PrintMarginMode mode = PrintMarginMode::left;
    bool alternate = false;
    // Three states: unset, blank (false) and skip (true). Being set at all matters below, since
    // even "--empty blank" sends a single day to runRangePdf.
    std::optional<bool> skipEmpty;
    QPageSize paper(QPageSize::A5);
    bool landscape = false;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        // Moves i onto the value, so the loop does not meet it again as a positional argument. The
        // next word is taken as it is, even when it begins with a dash.
        const auto value = [&]() -> std::optional<QString> {
            if (i + 1 >= args.size()) return std::nullopt;
            return args[++i];
        };
        if (a == u"--notebook" || a == u"--margin" || a == u"--paper" || a == u"--empty") {
            const auto v = value();
            if (!v) {
                printErr(s.cliMissingValue(a));
                return kBadArguments;
            }
            if (a == u"--notebook") {
                notebookId = *v;
            } else if (a == u"--empty") {
                if (*v != u"blank" && *v != u"skip") {
                    printErr(ExchangeStrings::of(QLocale(s.isJapanese ? QLocale::Japanese : QLocale::English)).badEmptyChoice(*v));
                    return kBadArguments;
                }
                skipEmpty = *v == u"skip";
            } else if (a == u"--margin" && *v == u"alternate") {
                // Kept apart from mode, so this word must be caught before
                // PrintMarginModes::fromString sees it. "--margin right --margin alternate" leaves
                // mode at right with alternate set, and a later "--margin left" changes mode
                // without clearing alternate.
                alternate = true;
            } else if (a == u"--margin") {
                const auto m = PrintMarginModes::fromString(*v);
                if (!m) {
                    printErr(s.cliBadMargin(*v));
                    return kBadArguments;
                }
                mode = *m;
            } else {
                const auto p = PdfExportService::paperByName(*v);
                if (!p) {
                    printErr(s.cliBadPaper(*v));
                    return kBadArguments;
                }
                paper = *p;
            }
        } else if (a == u"--landscape") {
            // A lone "-" fails the size test of the next branch and so counts as a positional
            // argument.
            landscape = true;
        } else if (a.startsWith(u'-') && a.size() > 1) {
            printErr(s.cliUnknownOption(a));
            return kBadArguments;
        } else {
            positional.append(a);
        }
    }
    if (positional.size() != 2) {
        printErr(s.cliPdfArguments());
        printErr(s.cliUsage());
        return kBadArguments;
    }
    const QString day = positional[0];
    const QString out = positional[1];
    // A span of days (or a day printed with alternating binding or a choice for empty days)
    // is one document of sheets.
    if (day.contains(QStringLiteral("..")) || alternate || skipEmpty) {
        // A plain day also comes through here when alternate or skipEmpty is set, so parseRange
        // gets text without ".." too.
        const auto range = DayRange::parseRange(day);
        if (!range) {
            printErr(ExchangeStrings::of(QLocale(s.isJapanese ? QLocale::Japanese : QLocale::English)).badRange(day));
            return kBadArguments;
        }
        // Returns before makeApplication below, because runRangePdf sets up its own application,
        // fonts and scope.
        return runRangePdf({.from = range->first, .to = range->second, .out = out, .notebookId = notebookId, .mode = mode,
                            .alternate = alternate, .skipEmpty = skipEmpty.value_or(false), .paper = paper,
                            .landscape = landscape});
    }
    if (day.size() != 10 || !isDayKey(day)) {
        printErr(s.cliBadDay(day));
        return kBadArguments;
    }

    // The application comes first: fonts need a GUI instance, and locals are destroyed in reverse
    // order, so the scope is gone before the application is.
    const auto app = makeApplication(true);
    registerAppFonts();
    ProviderScope scope;
    const SettingsState& settings = scope.settings().state();
    const auto found = notebookOf(settings, notebookId);
    if (!found) return kBadArguments;
    const NotebookProfile notebook = *found;
    // From here on, messages and the printed texts follow the language chosen in the settings, no
    // longer the system language alone.
    const AppStrings texts = AppStrings::of(toLocale(settings.appLanguage, QLocale::system()));

    // A day with nothing stored keeps this empty page and still prints, with the default category
    // for its notes.
    DayPage page = DayPage::empty(day);
    page.notesCategory = settings.defaultCategory;
    try {
        DatabaseService& database = scope.database();
        database.init(notebook.dbName);  // the reads below wait for it
        if (auto cached = waitForTask(database.getDay(day))) page = *cached;
        // The holiday name comes from the first source that has one: the stored page, the
        // database's holiday lookup, then the built-in calculation. With holidays switched off, a
        // name stored in the page is dropped as well.
        if (!settings.showJapaneseHolidays) {
            page.holidayName.reset();
        } else if (!page.holidayName) {
            page.holidayName = waitForTask(database.getHolidayName(day));
            if (!page.holidayName) page.holidayName = JapaneseHolidays::getHolidayName(dayKeyToDate(day));
        }
    } catch (const std::exception& e) {
        printErr(texts.cliReadFailed(QString::fromUtf8(e.what())));
        return kFailed;
    }

    // A second try block, so that failures in layout or output are reported as write errors and
    // not as read errors.
    try {
        const SheetFonts fonts(QString::fromLatin1(PdfExportService::kFontFamily));
        const QSizeF size =
            PdfExportService::pageSizeInPoints(paper, landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
        const QByteArray pdf = PdfExportService::generateDayPdf(fonts, page, mode, size, notebook, printTextsOf(texts));
        // Written whole or not at all.
        QSaveFile file(out);
        // The tests run in order and stop at the first failure. A short write counts as one, and
        // since commit() is then not reached, QSaveFile leaves an existing file at this path as it
        // was.
        if (!file.open(QIODevice::WriteOnly) || file.write(pdf) != pdf.size() || !file.commit()) {
            printErr(texts.cliWriteFailed(out, file.errorString()));
            return kFailed;
        }
    } catch (const std::exception& e) {
        printErr(texts.cliWriteFailed(out, QString::fromUtf8(e.what())));
        return kFailed;
    }
    return 0;
}

// The option word must match an argument exactly, dashes included; run gets only the arguments
// after it.
struct Command {
    const char* option;
    std::function<int(const QStringList&)> run;
};

// Every command of the command line, by its option word.
const QList<Command>& commands() {
    static const QList<Command> table = {
        {"--help", runHelp},
        {"-h", runHelp},
        {"--pdf", runPdf},
        {"--export", runExportCommand},
        {"--import", runImportCommand},
        {"--export-ics", runExportIcsCommand},
        {"--export-md", runExportMdCommand},
        {"--import-ics", runImportIcsCommand},
    };
    return table;
}

// The toolkit's own options: the toolkit takes them out of the arguments when it starts. Each is
// spelled with one dash or two; a value follows as the next argument, or after "=" where the
// toolkit reads that form.
struct ToolkitOption {
    // Spelled without dashes, because unknownOption strips one or two before comparing.
    QLatin1String name;
    // Set when the next argument belongs to this option and must be stepped over.
    bool takesValue;
    bool equalsForm = false;
};
// An entry with takesValue false and equalsForm true, such as qmljsdebugger, carries its value
// only after "="; the argument after it is checked on its own.
const ToolkitOption kToolkitOptions[] = {
    {QLatin1String("platform"), true},
    {QLatin1String("platformpluginpath"), true},
    {QLatin1String("platformtheme"), true},
    {QLatin1String("plugin"), true},
    {QLatin1String("qwindowgeometry"), true},
    {QLatin1String("qwindowicon"), true},
    {QLatin1String("qwindowtitle"), true},
    {QLatin1String("session"), true},
    {QLatin1String("style"), true, true},
    {QLatin1String("stylesheet"), true, true},
    {QLatin1String("qmljsdebugger"), false, true},
    {QLatin1String("reverse"), false},
    {QLatin1String("widgetcount"), false},
    {QLatin1String("testability"), false},
    // X11
    {QLatin1String("display"), true},
    {QLatin1String("geometry"), true},
    {QLatin1String("title"), true},
    {QLatin1String("icon"), true},
    {QLatin1String("name"), true},
    {QLatin1String("visual"), true},
    {QLatin1String("nograb"), false},
    {QLatin1String("dograb"), false},
};

// The first option (an argument after argv[0] that starts with "-") that is neither one of the
// toolkit's nor the value of one.
std::optional<QString> unknownOption(const QStringList& arguments) {
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        // Plain words and a lone "-" are not options and pass unreported.
        if (!a.startsWith(u'-') || a.size() == 1) continue;
        QStringView name = QStringView(a).mid(a.startsWith(QLatin1String("--")) ? 2 : 1);
        // For "-style=x" the name becomes "style" and equals is 5, so the value is already inside
        // this argument.
        const qsizetype equals = name.indexOf(u'=');
        if (equals >= 0) name = name.left(equals);
        const auto known = std::find_if(std::begin(kToolkitOptions), std::end(kToolkitOptions),
                                        [&](const ToolkitOption& o) { return name == o.name; });
        // "-platform=x" is returned as unknown although the name is listed, since its entry lacks
        // equalsForm. The whole argument is returned, so the message shows what was typed.
        if (known == std::end(kToolkitOptions) || (equals >= 0 && !known->equalsForm)) return a;
        // With "-platform offscreen --foo", i moves onto "offscreen" here and the loop then goes
        // on to "--foo", which is returned.
        if (known->takesValue && equals < 0) ++i;
    }
    return std::nullopt;
}

}  // namespace

// Arguments are scanned from left to right, so in "--pdf --help" the command is --pdf, and --help
// reaches runPdf as an unknown option.
std::optional<int> runCommandLine(const QStringList& arguments) {
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        for (const Command& command : commands()) {
            if (arguments[i] != QLatin1String(command.option)) continue;
            // Options before the command word belong to no command.
            if (i > 1) {
                // For "--paper A4 --pdf ..." the command word is found at index 3, and the message
                // names "--paper", the first argument.
                printErr(cliStrings().cliUnknownOption(arguments[1]));
                return kBadArguments;
            }
            return command.run(arguments.mid(i + 1));
        }
    }
    // The window starts only with the toolkit's own options: any other option is a mistake
    // (a misspelt command, for example), never silently ignored.
    if (const auto unknown = unknownOption(arguments)) {
        const AppStrings s = cliStrings();
        printErr(s.cliUnknownOption(*unknown));
        printErr(s.cliUsage());
        return kBadArguments;
    }
    // No exit code means that the caller should start the window.
    return std::nullopt;
}

// Only reads argc and argv, so the toolkit still finds its own options there afterwards.
std::optional<int> runCommandLine(int& argc, char** argv) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i) arguments.append(QString::fromUtf8(argv[i]));  // the host passes UTF-8
    return runCommandLine(arguments);
}
