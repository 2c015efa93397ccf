#include "app_runner.h"

#include "app_fonts.h"
#include "my_app.h"
#include "provider_scope.h"

#include <QApplication>
#include <QDebug>
#include <QFontDatabase>

// Resources of a static library are made known explicitly (outside any namespace).
static void initFontResources() { Q_INIT_RESOURCE(varnel_fonts); }

bool registerAppFonts() {
    static bool registered = false;
    if (registered) return true;
    initFontResources();
    bool ok = true;
    for (const char* path : {":/fonts/VarnelSansJP-Regular.ttf", ":/fonts/VarnelSansJP-Bold.ttf"}) {
        if (QFontDatabase::addApplicationFont(QString::fromLatin1(path)) < 0) {
            qDebug() << "Font could not be registered:" << path;
            ok = false;
        }
    }
    registered = ok && QFontDatabase::families().contains(QString::fromLatin1(AppFonts::kFamily));
    return registered;
}

int runApplication(int& argc, char** argv) {
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("varnel"));
    QCoreApplication::setApplicationName(QStringLiteral("varnel"));
    registerAppFonts();

    ProviderScope scope;
    // The day controller starts with the window: it opens the active notebook's database,
    // shows today and, for a server notebook, catches up with the server.
    scope.day();
    MyApp window(scope);
    window.show();
    return app.exec();
}
