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

private:
    QString pick(const char* ja, const char* en) const;
};
