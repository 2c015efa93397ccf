/*
 * Maps the language setting to one of two locales; only the system setting leaves the switch and
 * consults the passed locale.
 */
#include "main/app_locale.h"

QLocale toLocale(AppLanguage language, const QLocale& systemLocale) {
    const QLocale japanese(QLocale::Japanese);
    const QLocale english(QLocale::English);
    switch (language) {
        case AppLanguage::ja: return japanese;
        case AppLanguage::en: return english;
        case AppLanguage::system: break;
    }
    return systemLocale.language() == QLocale::English ? english : japanese;
}
