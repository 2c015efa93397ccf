/*
 * Converts the appearance choice to its stored name and back, with light as the fallback in both
 * directions.
 */
#include "models/app_appearance.h"

namespace AppAppearances {

QString name(AppAppearance appearance) {
    switch (appearance) {
    case AppAppearance::dark: return QStringLiteral("dark");
    case AppAppearance::system: return QStringLiteral("system");
    case AppAppearance::light: break;
    }
    return QStringLiteral("light");
}

AppAppearance fromName(const QString& name) {
    // The match is exact, case included: "Dark" gives light.
    if (name == u"dark") return AppAppearance::dark;
    if (name == u"system") return AppAppearance::system;
    return AppAppearance::light;
}

}  // namespace AppAppearances
