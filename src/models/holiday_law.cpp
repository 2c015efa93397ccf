/*
 * Converts the UTF-8 pairs from holidayLawRules into QString pairs one for one, so count and date
 * order carry over.
 */
#include "models/holiday_law.h"

#include "models/holiday_law_rules.h"

std::vector<std::pair<QString, QString>> holidaysByLaw(int year) {
    std::vector<std::pair<QString, QString>> out;
    for (const auto& [key, name] : holidayLawRules(year)) {
        out.emplace_back(QString::fromStdString(key), QString::fromUtf8(name.data(), qsizetype(name.size())));
    }
    return out;
}
