/*
 * Gives the Qt side its holiday names: the law's holidays of a year as QString pairs, and English
 * names for the Japanese ones. The dates are worked out in holidayLawRules; here its pairs are
 * converted in the order they come. The Japanese name is the lookup key for the English one, so a
 * name added to the rules also needs an entry in the table, or English pages show it in Japanese.
 */
#include "models/holiday_law.h"

#include "models/holiday_law_rules.h"

#include <QHash>

std::vector<std::pair<QString, QString>> holidaysByLaw(int year) {
    std::vector<std::pair<QString, QString>> out;
    // For 2024 the rules yield, among others, "2024-02-12" with 振替休日, because 11 February is a
    // Sunday; englishHolidayName turns that name into "Substitute Holiday".
    for (const auto& [key, name] : holidayLawRules(year)) {
        out.emplace_back(QString::fromStdString(key), QString::fromUtf8(name.data(), qsizetype(name.size())));
    }
    return out;
}

std::optional<QString> englishHolidayName(const QString& japaneseName) {
    // Built once, on the first call. Apart from surrounding white space a name must match exactly,
    // so the form with full-width brackets has its own entry beside the plain 休日.
    static const QHash<QString, QString> names{
        {QStringLiteral("元日"), QStringLiteral("New Year's Day")},
        {QStringLiteral("成人の日"), QStringLiteral("Coming of Age Day")},
        {QStringLiteral("建国記念の日"), QStringLiteral("National Foundation Day")},
        {QStringLiteral("天皇誕生日"), QStringLiteral("The Emperor's Birthday")},
        {QStringLiteral("春分の日"), QStringLiteral("Vernal Equinox Day")},
        {QStringLiteral("昭和の日"), QStringLiteral("Showa Day")},
        {QStringLiteral("憲法記念日"), QStringLiteral("Constitution Memorial Day")},
        {QStringLiteral("みどりの日"), QStringLiteral("Greenery Day")},
        {QStringLiteral("こどもの日"), QStringLiteral("Children's Day")},
        {QStringLiteral("海の日"), QStringLiteral("Marine Day")},
        {QStringLiteral("山の日"), QStringLiteral("Mountain Day")},
        {QStringLiteral("敬老の日"), QStringLiteral("Respect for the Aged Day")},
        {QStringLiteral("秋分の日"), QStringLiteral("Autumnal Equinox Day")},
        {QStringLiteral("スポーツの日"), QStringLiteral("Sports Day")},
        {QStringLiteral("体育の日"), QStringLiteral("Health and Sports Day")},
        {QStringLiteral("文化の日"), QStringLiteral("Culture Day")},
        {QStringLiteral("勤労感謝の日"), QStringLiteral("Labor Thanksgiving Day")},
        {QStringLiteral("振替休日"), QStringLiteral("Substitute Holiday")},
        {QStringLiteral("国民の休日"), QStringLiteral("Citizens' Holiday")},
        {QStringLiteral("休日"), QStringLiteral("Holiday")},
        {QStringLiteral("休日（祝日扱い）"), QStringLiteral("Holiday")},
        {QStringLiteral("即位礼正殿の儀"), QStringLiteral("Enthronement Ceremony")},
        {QStringLiteral("天皇の即位の日"), QStringLiteral("Enthronement Day")},
        {QStringLiteral("昭和天皇の大喪の礼"), QStringLiteral("Funeral of Emperor Showa")},
        {QStringLiteral("皇太子明仁親王の結婚の儀"), QStringLiteral("Wedding of Crown Prince Akihito")},
        {QStringLiteral("皇太子徳仁親王の結婚の儀"), QStringLiteral("Wedding of Crown Prince Naruhito")},
    };
    const auto it = names.constFind(japaneseName.trimmed());
    if (it == names.constEnd()) return std::nullopt;
    return *it;
}

QString holidayNameIn(const QString& japaneseName, bool english) {
    if (!english) return japaneseName;
    // An unknown name comes back untrimmed, exactly as it was passed in.
    return englishHolidayName(japaneseName).value_or(japaneseName);
}
