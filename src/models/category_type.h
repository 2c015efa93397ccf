#pragma once

#include <QString>

// Category of notes, to-dos and timeline cards; stored by name.
enum class CategoryType { private_, business };

namespace CategoryTypes {
// "private" or "business".
QString name(CategoryType type);
// Exactly "business" gives business; anything else (absent included) gives private.
CategoryType fromString(const QString& text);
}  // namespace CategoryTypes
