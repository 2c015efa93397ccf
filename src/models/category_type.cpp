/*
 * Maps the two categories to words and back; matching is case-sensitive, so "Business" reads as
 * private.
 */
#include "models/category_type.h"

namespace CategoryTypes {

QString name(CategoryType type) {
    return type == CategoryType::business ? QStringLiteral("business") : QStringLiteral("private");
}

CategoryType fromString(const QString& text) {
    return text == u"business" ? CategoryType::business : CategoryType::private_;
}

}  // namespace CategoryTypes
