#include "main/app_runner.h"

#include "l10n/app_fonts.h"
#include "main/command_line.h"
#include "main/my_app.h"
#include "main/quit_on_signal.h"
#include "main/window_presenter.h"
#include "providers/provider_scope.h"
#include "services/sync/credential_store.h"

#include <QApplication>
#include <QDebug>
#include <QFileInfo>
#include <QFontDatabase>
#include <QIcon>

// Resources of a static library are made known explicitly (outside any namespace).
static void initFontResources() { Q_INIT_RESOURCE(varnel_fonts); }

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

int runApplication(int& argc, char** argv) {
    // A command-line run (--help, --pdf, ...) ends here, before any window exists.
    if (const auto exitCode = runCommandLine(argc, argv)) return *exitCode;
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("varnel"));
    QCoreApplication::setApplicationName(QStringLiteral("varnel"));
    QGuiApplication::setDesktopFileName(QStringLiteral("org.varnel.Varnel"));
    QGuiApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("org.varnel.Varnel")));
    registerAppFonts();

    ProviderScope::Options options;
    options.credentials = std::make_shared<CredentialStore>();
    // When the application is about to quit the scope settles by itself (what the user typed
    // reaches the disk); the window and the scope are then only released.
    ProviderScope scope(options);
    // The window's day screen starts the day controller: it opens the active notebook's
    // database, shows today and, for a server notebook, catches up with the server.
    MyApp window(scope);
    // Shown at its place and only with its first frame ready.
    const std::unique_ptr<WindowPlatform> platform = makeWindowPlatform();
    WindowPresenter presenter(window, *platform);
    presenter.present();
    quitOnTerminationSignals();
    return app.exec();
}
