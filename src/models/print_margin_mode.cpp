/*
 * Converts a binding side to its text and back. Reading compares the text with name() of each
 * mode, so the two directions cannot disagree.
 */
#include "models/print_margin_mode.h"

QString PrintMarginModes::name(PrintMarginMode mode) {
    switch (mode) {
    case PrintMarginMode::left: return QStringLiteral("left");
    case PrintMarginMode::right: return QStringLiteral("right");
    case PrintMarginMode::none: break;
    }
    return QStringLiteral("none");
}

std::optional<PrintMarginMode> PrintMarginModes::fromString(const QString& text) {
    for (auto mode : {PrintMarginMode::left, PrintMarginMode::right, PrintMarginMode::none}) {
        if (name(mode) == text) return mode;
    }
    return std::nullopt;
}
