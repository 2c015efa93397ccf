#pragma once

#include <QLocale>
#include <QString>

// Every text the user sees, in Japanese and English side by side. Made on demand, as a rule
// once per (re-)texting of a view: `AppStrings::of()` follows the language in effect.
struct AppStrings {
    bool isJapanese = true;

    // Japanese unless the locale's language is English: the application runs only in "ja"
    // or "en", so every other language ends up Japanese.
    static AppStrings of(const QLocale& locale = QLocale());

    // Shell (application entry)
    QString appTitle() const { return QStringLiteral("VARNEL"); }

    // ---- Day screen, notebook switcher, date bar ----
    // (texts of this screen go here)


    // ---- Sync indicator ----
    // (texts of this screen go here)


    // ---- Notes and counter ----
    // (texts of this screen go here)


    // ---- To-do list ----
    // (texts of this screen go here)


    // ---- Date picker sheet ----
    // (texts of this screen go here)


    // ---- Timeline canvas ----
    // (texts of this screen go here)


    // ---- Timeline card dialog and web-calendar hand-off ----
    // (texts of this screen go here)


    // ---- Search ----
    // (texts of this screen go here)


    // ---- Printing ----
    // (texts of this screen go here)


    // ---- Backups (export and import) ----
    // (texts of this screen go here)


    // ---- Settings screen ----
    // (texts of this screen go here)


    // ---- Notebook dialog ----
    // (texts of this screen go here)


    // ---- Calendar presets ----
    // (texts of this screen go here)


    // ---- Problem report ----
    // (texts of this screen go here)


    // ---- Shared dialogs and message bars ----
    // (texts of this screen go here)


private:
    QString pick(const char* ja, const char* en) const;
};
