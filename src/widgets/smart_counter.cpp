/*
 * Decides whether a length counter is due and how it looks, shows it in a label, and measures or
 * cuts text in grapheme clusters. Callers pass a textLength() result to buildSmartCounter() and
 * its answer to showSmartCounter().
 */
#include "smart_counter.h"

#include "app_color_scheme.h"
#include "app_strings.h"
#include "scaled_font.h"

#include <QLabel>
#include <QTextBoundaryFinder>

std::optional<SmartCounter> buildSmartCounter(int currentLength, std::optional<int> maxLength, bool) {
    // Whole-number arithmetic: a limit of 150 gives 1350 / 10 = 135, so 134 shows nothing and 135
    // shows 15 left.
    if (!maxLength || currentLength < (*maxLength * 9) / 10) return std::nullopt;
    const AppStrings t = AppStrings::of();
    const AppColorScheme s = AppColorScheme::current();
    const int remaining = *maxLength - currentLength;
    // Also covers a text that is already over its limit.
    if (remaining < 1) {
        return SmartCounter{.text = t.characterLimitReached(*maxLength),
                            .color = s.error,
                            .weight = QFont::DemiBold,
                            .atLimit = true};
    }
    QColor faint = s.onSurface;
    faint.setAlphaF(0.5f);
    return SmartCounter{.text = t.remainingCharacters(remaining), .color = faint};
}

void showSmartCounter(QLabel* label, const std::optional<SmartCounter>& counter) {
    if (!counter) {
        label->hide();
        return;
    }
    label->setText(counter->text);
    setScaledFont(label, counter->size, counter->weight);
    // HexArgb keeps the alpha of the faint colour, which a plain name() would drop.
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(counter->color.name(QColor::HexArgb)));
    label->show();
}

int textLength(const QString& text) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    while (finder.toNextBoundary() >= 0) ++count;
    return count;
}

QString truncateToLength(const QString& text, int maxLength) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    qsizetype end = 0;
    for (qsizetype at = finder.toNextBoundary(); at >= 0 && count < maxLength; at = finder.toNextBoundary()) {
        end = at;
        ++count;
    }
    // Cutting "abc" to 2 stops with end = 2 and gives "ab"; a text with fewer clusters than the
    // limit comes back unchanged.
    return count < maxLength ? text : text.left(end);
}
