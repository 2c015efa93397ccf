#pragma once

#include <QString>

// The appearance the user chose: light, dark, or whichever the desktop uses.
enum class AppAppearance { light, dark, system };

namespace AppAppearances {
// "light", "dark" or "system", as kept in the preferences.
QString name(AppAppearance appearance);
// The choice of that name; light for anything else (the appearance of earlier versions).
AppAppearance fromName(const QString& name);
}  // namespace AppAppearances
