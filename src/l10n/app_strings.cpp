#include "app_strings.h"

AppStrings AppStrings::of(const QLocale& locale) { return AppStrings{locale.language() != QLocale::English}; }

QString AppStrings::pick(const char* ja, const char* en) const {
    return QString::fromUtf8(isJapanese ? ja : en);
}
