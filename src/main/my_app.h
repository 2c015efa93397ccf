#pragma once

#include "main/theme.h"
#include "models/notebook_profile.h"

#include <QLocale>
#include <QMainWindow>

#include <memory>
#include <optional>

class Navigator;
class WindowPresenter;
class ProviderScope;
class QTranslator;

// The root window. It installs the theme application-wide and follows three settings, each
// on its own: the language (the locale of every screen, Qt's own texts, and a re-texting of
// all open windows at once), the text size (the application font, whose size is a fixed base
// times the setting's factor, so it replaces the operating system's text scaling) and the
// appearance (light, dark, or the desktop's: the theme is installed anew and every screen
// takes its new colours at once).
class MyApp : public QMainWindow {
    Q_OBJECT

public:
    static constexpr int kWidth = 1280;
    static constexpr int kHeight = 720;

    explicit MyApp(ProviderScope& scope, QWidget* parent = nullptr);
    ~MyApp() override;

    // The theme installed by this window.
    const AppTheme& theme() const { return theme_; }

    // The appearance the screens are drawn in now.
    Appearance appearance() const { return ActiveAppearance::get(); }
    // Whether the desktop uses dark colours (none while unknown), as its platform reports it;
    // the "as the system" appearance follows it, light while it is unknown. Where the toolkit
    // reports the desktop's colour scheme itself (Qt 6.5 and later), that report is followed
    // as well.
    void setSystemDark(std::optional<bool> dark);
    // Takes the desktop's colours from the presenter's platform, now and at every change, and
    // gives the presenter the window's appearance for its title bar.
    void followDesktopColours(WindowPresenter& presenter);

    // The locale every screen runs in (also QLocale's default).
    QLocale appLocale() const { return locale_; }

    // The only page of the window (the day screen); the window owns it.
    void setHomePage(QWidget* page);
    QWidget* homePage() const;
    // What opens settings, search and printing over the day screen.
    Navigator* navigator() const { return navigator_; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void applyTheme(Appearance appearance);
    void applyAppearance();
    void applyLanguage(AppLanguage language);
    void applyTextScale(FontSizeScale scale);
    void retranslate();

    ProviderScope& scope_;
    Navigator* navigator_ = nullptr;  // a child of the day screen
    AppTheme theme_;
    QLocale locale_;
    bool languageApplied_ = false;
    bool themeApplied_ = false;
    std::optional<bool> systemDark_;
    std::unique_ptr<QTranslator> qtTranslator_;
};
