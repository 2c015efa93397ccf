#pragma once

#include "models/notebook_profile.h"

#include <QLocale>

// The locale the application runs in for a language setting: Japanese or English, nothing
// else. `system` follows the operating system: English when its language is English,
// Japanese for every other language.
QLocale toLocale(AppLanguage language, const QLocale& systemLocale);
