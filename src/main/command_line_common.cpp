/*
 * Gives the command-line modes their output, language, toolkit instance, argument parsing and
 * notebook lookup. The two lookups that can fail print the reason themselves and return nullopt,
 * so a caller only has to return its exit code.
 */
#include "main/command_line_common.h"

#include "main/app_locale.h"
#include "models/day_key.h"
#include "providers/settings_notifier.h"

#include <QGuiApplication>
#include <cstdio>

namespace CommandLine {

// Adds the line end itself, unlike printOut, whose text must bring its own. The text is converted
// to the system's 8-bit encoding.
void printErr(const QString& text) {
    std::fputs((text + u'\n').toLocal8Bit().constData(), stderr);
    std::fflush(stderr);
}

void printOut(const QString& text) {
    std::fputs(text.toLocal8Bit().constData(), stdout);
    std::fflush(stdout);
}

QLocale systemLocale() {
    const QLocale system = QLocale::system();
    if (system.language() == QLocale::C) return QLocale(QLocale::English);
    return toLocale(AppLanguage::system, system);
}

AppStrings strings() { return AppStrings::of(systemLocale()); }

// The caller must hold the result until its work is done, since destroying it ends the toolkit.
// Null means that an instance already exists and is not an error.
std::unique_ptr<QCoreApplication> makeApplication(bool withGui) {
    if (QCoreApplication::instance()) return nullptr;
    // Static because Qt keeps referring to argc and argv for as long as the application object
    // lives.
    static int argc = 1;
    static char program[] = "VARNEL";
    static char* argv[] = {program, nullptr};
    std::unique_ptr<QCoreApplication> app;
    if (withGui) {
        // Must be set before QGuiApplication is constructed, which is when Qt loads its platform
        // plugin. A platform already named in the environment is kept.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        app = std::make_unique<QGuiApplication>(argc, argv);
    } else {
        app = std::make_unique<QCoreApplication>(argc, argv);
    }
    // Qt derives its standard settings and data locations from these names, so they are set before
    // callers create a ProviderScope.
    QCoreApplication::setOrganizationName(QStringLiteral("varnel"));
    QCoreApplication::setApplicationName(QStringLiteral("varnel"));
    return app;
}

std::optional<PathAndRange> parsePathAndRange(const QStringList& args, bool withRange, const QString& usage) {
    const AppStrings s = strings();
    PathAndRange p;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        // Without withRange, --from and --to are not recognised and end up in the unknown option
        // branch below.
        const bool takesValue = a == u"--notebook" || (withRange && (a == u"--from" || a == u"--to"));
        if (takesValue) {
            if (i + 1 >= args.size()) {
                printErr(s.cliMissingValue(a));
                return std::nullopt;
            }
            // Steps past the value. When an option is repeated, the last value wins.
            const QString value = args[++i];
            if (a == u"--notebook") p.notebook = value;
            else if (!isDayKey(value)) {
                printErr(s.cliBadDay(value));
                return std::nullopt;
            } else if (a == u"--from") p.from = value;
            else p.to = value;
        } else if ((a.startsWith(u'-') && a.size() > 1) || !p.path.isEmpty()) {
            // Also reached by a second path: in "a.json b.json" the message names "b.json".
            printErr(s.cliUnknownOption(a));
            return std::nullopt;
        } else {
            p.path = a;
        }
    }
    if (p.path.isEmpty()) {
        printErr(usage);
        return std::nullopt;
    }
    return p;
}

// Returns a copy of the profile, so the result does not depend on the state staying alive.
std::optional<NotebookProfile> notebookOf(const SettingsState& state, const std::optional<QString>& id) {
    if (!id) return state.activeProfile();
    for (const auto& p : state.profiles) {
        if (p.id == *id) return p;
    }
    // Settings that were never saved hold only the built-in notebook.
    if (state.profiles.isEmpty() && state.activeProfile().id == *id) return state.activeProfile();
    printErr(strings().cliUnknownNotebook(*id));
    return std::nullopt;
}

}  // namespace CommandLine
