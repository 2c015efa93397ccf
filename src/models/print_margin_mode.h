#pragma once

#include <QString>
#include <optional>

// Where a printed day sheet is bound: the binding margin, binding line and punch-hole
// guides go on that side; `none` gives even margins and no guides.
enum class PrintMarginMode { left, right, none };

namespace PrintMarginModes {
QString name(PrintMarginMode mode);
// Exactly "left", "right" or "none"; nothing for any other text.
std::optional<PrintMarginMode> fromString(const QString& text);
}  // namespace PrintMarginModes
