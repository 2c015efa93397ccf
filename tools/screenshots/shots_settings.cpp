// The settings screen (whole column) and the notebook dialog of a server notebook, in
// Japanese and in English.

#include "main/my_app.h"
#include "providers/provider_scope.h"
#include "providers/settings_notifier.h"
#include "scope_fixture.h"
#include "services/tasks/task_wait.h"
#include "settings/notebook_profile_dialog.h"
#include "settings/settings_screen.h"
#include "shot_registry.h"

namespace {

// Pictures the settings screen and the notebook dialog, both fed by the same two notebooks: a
// protected one on a server and a local one. Settings are changed and waited for before the window
// is made, so the screens open on finished data. The settings screen is grabbed with the main
// window, while the dialog is a window of its own and is grabbed directly. The order of the two
// notebooks matters, because the dialog takes the first.
QList<NotebookProfile> notebooks() {
    NotebookProfile work = ScopeFixture::serverNotebook(QStringLiteral("work"), QStringLiteral("team_journal"),
                                                        QStringLiteral("https://sync.example.com"),
                                                        QStringLiteral("access-key"), QStringLiteral("my-secret"));
    work.label = QStringLiteral("仕事手帳 Work");
    work.colorHex = QStringLiteral("#2B5B84");
    work.isDeleteProtected = true;
    NotebookProfile diary = ScopeFixture::localNotebook(QStringLiteral("diary"), QStringLiteral("local_3f9a2c1d"));
    diary.label = QStringLiteral("日記 Diary");
    diary.colorHex = QStringLiteral("#C0392B");
    return {work, diary};
}

QImage settingsShot(AppLanguage language, AppAppearance appearance = AppAppearance::light) {
    ShotContext c(notebooks());
    c.day();
    c.useAppearance(appearance);
    SettingsNotifier& settings = c.fixture().scope().settings();
    // The calendar is switched on and given a preset before the screen opens, so that the picture
    // has calendar settings to show.
    waitForTask(settings.setGoogleCalendarEnabled(true));
    waitForTask(settings.addGoogleCalendarPreset({QStringLiteral("p1"), QStringLiteral("仕事用"), QStringLiteral("me@example.com")}));
    c.useLanguage(language);
    MyApp& window = c.window();
    // The height is far beyond a usual window so that the whole column fits without scrolling.
    window.resize(MyApp::kWidth, 1640);
    window.show();
    SettingsScreen::open(c.fixture().scope(), &window);
    return c.grabWindow();
}

QImage dialogShot(AppLanguage language) {
    ShotContext c(notebooks());
    c.useLanguage(language);
    MyApp& window = c.window();
    window.show();
    // The first profile is the server notebook from notebooks(); putting the local one first would
    // picture a different dialog.
    const NotebookProfile notebook = c.fixture().scope().settings().state().profiles.first();
    // The dialog lives on the stack with the window as its parent. It is destroyed before the
    // context, which takes it off the parent's list of children, so it is not deleted twice.
    NotebookProfileDialog dialog(notebook, c.fixture().scope().settings().state().profiles,
                                 c.fixture().scope().serverContact(), &window);
    dialog.resize(560, 1180);
    // Shown with show() and not exec(), which would block here until somebody closed the dialog.
    dialog.show();
    ShotContext::settle(400);
    return dialog.grab().toImage();
}

}  // namespace

REGISTER_SHOT("settings_ja", [] { return settingsShot(AppLanguage::ja); });
REGISTER_SHOT("settings_en", [] { return settingsShot(AppLanguage::en); });
REGISTER_SHOT("settings_dark_ja", [] { return settingsShot(AppLanguage::ja, AppAppearance::dark); });
REGISTER_SHOT("settings_dark_en", [] { return settingsShot(AppLanguage::en, AppAppearance::dark); });
REGISTER_SHOT("notebook_dialog_ja", [] { return dialogShot(AppLanguage::ja); });
REGISTER_SHOT("notebook_dialog_en", [] { return dialogShot(AppLanguage::en); });
