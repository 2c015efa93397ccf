#include "main/app_runner.h"

#include "desktop_host/startup_trace.h"
#include "kit/run_detached.h"
#include "l10n/app_fonts.h"
#include "l10n/app_strings.h"
#include "main/command_line.h"
#include "main/desktop_notifiers.h"
#include "main/first_frame_credential_store.h"
#include "main/my_app.h"
#include "main/quit_on_signal.h"
#include "main/window_presenter.h"
#include "providers/day_notifier.h"
#include "providers/provider_scope.h"
#include "providers/reminder_scheduler.h"
#include "screens/day_screen.h"
#include "services/sync/credential_store.h"

#include <QApplication>
#include <QDebug>
#include <QFileInfo>
#include <QFontDatabase>
#include <QIcon>
#include <QScreen>

// Resources of a static library are made known explicitly (outside any namespace).
static void initFontResources() { Q_INIT_RESOURCE(varnel_fonts); }
static void initIconResources() { Q_INIT_RESOURCE(varnel_icons); }

bool registerAppFonts() {
    static bool registered = false;
    if (registered) return true;
    initFontResources();
    // The bundle's font files beside the executable are preferred: registered from files the
    // faces cost far less memory than from the library's resources, which serve otherwise.
    const QString bundleFonts =
        QCoreApplication::instance() ? QCoreApplication::applicationDirPath() + QStringLiteral("/data/fonts/") : QString();
    bool ok = true;
    for (const char* name : {"VarnelSansJP-Regular.ttf", "VarnelSansJP-Bold.ttf"}) {
        QString path = bundleFonts + QString::fromLatin1(name);
        if (bundleFonts.isEmpty() || !QFileInfo::exists(path)) path = QStringLiteral(":/fonts/") + QString::fromLatin1(name);
        if (QFontDatabase::addApplicationFont(path) < 0) {
            qDebug() << "Font could not be registered:" << path;
            ok = false;
        }
    }
    registered = ok && QFontDatabase::families().contains(QString::fromLatin1(AppFonts::kFamily));
    return registered;
}

namespace {

// How long the window may wait for today's page before it is shown without it.
constexpr int kFirstPageWaitMs = 500;

// The application's icon from the library's own pictures: looking it up in the desktop's icon
// themes reads their indexes and loads a picture format plug-in, which costs more memory.
QIcon applicationIcon() {
    initIconResources();
    QIcon icon;
    for (int size : {16, 32, 48, 64, 128}) icon.addFile(QStringLiteral(":/icons/varnel-%1.png").arg(size), QSize(size, size));
    return icon;
}

// Whether the day controller shows today's page as it is stored: it began reading it (its
// state turned to loading) and has since finished or brought the stored page, or its start-up
// has ended (a store that could not be opened among the ways).
class TodaysPageRead {
public:
    explicit TodaysPageRead(const DayNotifier& day) : day_(day) {}

    bool operator()() {
        const DayPageState& state = day_.state();
        if (day_.isBootstrapped()) return true;
        if (!shownWhileReading_) {
            if (state.isLoading) shownWhileReading_ = state.currentDay;
            return false;
        }
        return !state.isLoading || state.currentDay != *shownWhileReading_;
    }

private:
    const DayNotifier& day_;
    std::optional<DayPage> shownWhileReading_;
};

}  // namespace

int runApplication(int& argc, char** argv) {
    traceStartup("app: entry");
    // A command-line run (--help, --pdf, ...) ends here, before any window exists.
    if (const auto exitCode = runCommandLine(argc, argv)) return *exitCode;
    QApplication app(argc, argv);
    traceStartup("app: toolkit and platform started");
    QCoreApplication::setOrganizationName(QStringLiteral("varnel"));
    QCoreApplication::setApplicationName(QStringLiteral("varnel"));
    QGuiApplication::setDesktopFileName(QStringLiteral("org.varnel.Varnel"));

    ProviderScope::Options options;
    // The notebooks' keys are read once the first frame is on screen.
    const auto credentials = std::make_shared<FirstFrameCredentialStore>(std::make_shared<CredentialStore>());
    options.credentials = credentials;
    options.notesSeparator = [](const DateTime& otherPageTime) {
        return AppStrings::of().notesFromAnotherComputer(otherPageTime.toLocal().toText().left(16).replace(u'T', u' '));
    };
    // When the application is about to quit the scope settles by itself (what the user typed
    // reaches the disk); the window and the scope are then only released.
    ProviderScope scope(options);
    // The day controller starts first: it opens the active notebook's database and reads
    // today's page on the store's thread while the window is being built; for a server
    // notebook it then catches up with the server.
    DayNotifier& day = scope.day();
    traceStartup("app: day controller started");

    registerAppFonts();
    traceStartup("app: fonts registered");
    MyApp window(scope);
    traceStartup("app: window built");
    QObject::connect(&day, &DayNotifier::bootstrapped, &window, [] { traceStartup("day: start-up done"); });

    // Shown at its place, with today's page as stored in its first frame.
    const std::unique_ptr<WindowPlatform> platform = makeWindowPlatform();
    WindowPresenter presenter(window, *platform);
    presenter.keepFrameIn(scope.settings());
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        presenter.setAvailableArea({area.x(), area.y(), area.width(), area.height()});
    }
    window.followDesktopColours(presenter);
    QObject::connect(&day, &DayNotifier::stateChanged, &presenter, &WindowPresenter::recheck);
    presenter.presentWhen(TodaysPageRead(day), kFirstPageWaitMs);
    // Neither the notebooks' keys nor the icon are needed for the first frame.
    QObject::connect(&presenter, &WindowPresenter::firstFrameReady, &app, [store = credentials.get(), &scope, &window] {
        store->open();
        QGuiApplication::setWindowIcon(applicationIcon());
        // Reminders of cards, after the first frame: the notification service is reached
        // only now, and never waited for.
        if (scope.reminders()) return;
        ReminderScheduler& reminders = scope.startReminders(makeDesktopNotifier(applicationIcon()));
        QObject::connect(&reminders, &ReminderScheduler::openRequested, &window,
                         [&window](const QString& notebookId, const QString& dayKey, const QString& cardId) {
                             if (auto* day = qobject_cast<DayScreen*>(window.homePage())) {
                                 runDetached(day->openCard(notebookId, dayKey, cardId), "openCard");
                             }
                         });
    });
    quitOnTerminationSignals();
    return app.exec();
}
