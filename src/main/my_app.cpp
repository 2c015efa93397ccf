#include "main/my_app.h"

#include "l10n/app_fonts.h"
#include "l10n/app_strings.h"
#include "main/app_locale.h"
#include "main/app_runner.h"
#include "main/navigator.h"
#include "main/window_presenter.h"
#include "providers/provider_scope.h"
#include "providers/selection_watcher.h"
#include "providers/settings_notifier.h"
#include "screens/day_screen.h"

#include <QApplication>
#include <QDebug>
#include <QEvent>
#include <QLibraryInfo>
#include <QStyleFactory>
#include <QStyleHints>
#include <QTranslator>

MyApp::MyApp(ProviderScope& scope, QWidget* parent) : QMainWindow(parent), scope_(scope) {
    registerAppFonts();
    SettingsNotifier& settings = scope_.settings();
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
    const auto fromHints = [this] {
        const Qt::ColorScheme scheme = QGuiApplication::styleHints()->colorScheme();
        if (scheme != Qt::ColorScheme::Unknown) setSystemDark(scheme == Qt::ColorScheme::Dark);
    };
    connect(QGuiApplication::styleHints(), &QStyleHints::colorSchemeChanged, this, fromHints);
    const Qt::ColorScheme hinted = QGuiApplication::styleHints()->colorScheme();
    if (hinted != Qt::ColorScheme::Unknown) systemDark_ = hinted == Qt::ColorScheme::Dark;
#endif
    applyAppearance();
    watchSelection(
        &settings, this, [](const SettingsState& s) { return s.appearance; }, [this](AppAppearance) { applyAppearance(); });

    applyLanguage(settings.state().appLanguage);
    applyTextScale(settings.state().fontSizeScale);
    watchSelection(
        &settings, this, [](const SettingsState& s) { return s.appLanguage; },
        [this](AppLanguage language) { applyLanguage(language); });
    watchSelection(
        &settings, this, [](const SettingsState& s) { return s.fontSizeScale; },
        [this](FontSizeScale scale) { applyTextScale(scale); });

    // The day screen is the only home page; it starts the day controller. What opens over it
    // (settings, search, printing) goes through its navigator.
    auto* day = new DayScreen(scope_, nullptr, kWidth);
    navigator_ = new Navigator(scope_, *day);
    setHomePage(day);

    resize(kWidth, kHeight);
    retranslate();
}

MyApp::~MyApp() {
    if (qtTranslator_) QCoreApplication::removeTranslator(qtTranslator_.get());
}

void MyApp::setHomePage(QWidget* page) { setCentralWidget(page); }

QWidget* MyApp::homePage() const { return centralWidget(); }

void MyApp::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange) retranslate();
    QMainWindow::changeEvent(event);
}

void MyApp::retranslate() { setWindowTitle(AppStrings::of(locale_).appTitle()); }

void MyApp::setSystemDark(std::optional<bool> dark) {
    if (dark == systemDark_) return;
    systemDark_ = dark;
    applyAppearance();
}

void MyApp::followDesktopColours(WindowPresenter& presenter) {
    setSystemDark(presenter.desktopDark());
    connect(&presenter, &WindowPresenter::desktopColoursChanged, this,
            [this, &presenter] { setSystemDark(presenter.desktopDark()); });
    // A dark window has a dark title bar; a light one's follows the desktop.
    presenter.setDarkWindow(ActiveAppearance::isDark());
    ActiveAppearance::watch(&presenter, [&presenter] { presenter.setDarkWindow(ActiveAppearance::isDark()); });
}

void MyApp::applyAppearance() {
    Appearance next = Appearance::light;
    switch (scope_.settings().state().appearance) {
    case AppAppearance::dark: next = Appearance::dark; break;
    case AppAppearance::system: next = systemDark_.value_or(false) ? Appearance::dark : Appearance::light; break;
    case AppAppearance::light: break;
    }
    if (themeApplied_ && next == ActiveAppearance::get()) return;
    // The application's palette and style sheet first: what the views then give themselves
    // builds on them.
    applyTheme(next);
    ActiveAppearance::set(next);
}

void MyApp::applyTheme(Appearance appearance) {
    theme_ = buildTheme(appearance);
    // One style everywhere, so that the palette and the style sheet look alike on every system.
    if (!themeApplied_) {
        if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion"))) QApplication::setStyle(fusion);
    }
    themeApplied_ = true;
    QApplication::setPalette(theme_.palette);
    qApp->setStyleSheet(theme_.styleSheet);
}

void MyApp::applyLanguage(AppLanguage language) {
    const QLocale next = toLocale(language, scope_.options().systemLocale);
    // "system" and the language it stands for give the same locale: nothing to re-text.
    if (languageApplied_ && next == locale_) return;
    languageApplied_ = true;
    locale_ = next;
    QLocale::setDefault(locale_);

    // Qt's own controls and standard dialogs speak Japanese through Qt's translation.
    const bool japanese = locale_.language() == QLocale::Japanese;
    if (japanese && !qtTranslator_) {
        auto translator = std::make_unique<QTranslator>();
        const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
        if (translator->load(QStringLiteral("qtbase_ja"), folder)) {
            QCoreApplication::installTranslator(translator.get());
            qtTranslator_ = std::move(translator);
        } else {
            qDebug().noquote() << "Qt's Japanese translation not found in" << folder;
        }
    } else if (!japanese && qtTranslator_) {
        QCoreApplication::removeTranslator(qtTranslator_.get());
        qtTranslator_.reset();
    }

    // Every open window, and through it every view in it, re-texts now.
    for (QWidget* window : QApplication::topLevelWidgets()) {
        QEvent change(QEvent::LanguageChange);
        QCoreApplication::sendEvent(window, &change);
    }
    retranslate();
}

namespace {

// Parents first, so that each widget resolves its font from its parent's new one.
void sendFontChange(QWidget* widget) {
    QEvent change(QEvent::ApplicationFontChange);
    QCoreApplication::sendEvent(widget, &change);
    for (QObject* child : widget->children()) {
        if (auto* w = qobject_cast<QWidget*>(child); w && !w->isWindow()) sendFontChange(w);
    }
}

}  // namespace

void MyApp::applyTextScale(FontSizeScale scale) {
    AppFonts::setTextScale(FontSizeScales::factor(scale));
    QApplication::setFont(AppFonts::font());
    // Under an application style sheet Qt passes a new application font on to windows only,
    // and their children keep the old size; every widget is told here, at once.
    for (QWidget* window : QApplication::topLevelWidgets()) sendFontChange(window);
}
