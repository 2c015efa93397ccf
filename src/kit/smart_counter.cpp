/*
 * Decides when a length counter appears and how it looks, and holds text to a limit counted in
 * code points. textLength() and truncateToLength() share one rule for surrogate pairs, and
 * limitInsertion() builds on both to trim an edit.
 */
#include "kit/smart_counter.h"

#include "kit/scaled_font.h"
#include "l10n/app_color_scheme.h"
#include "l10n/app_strings.h"

#include <QLabel>

std::optional<SmartCounter> buildSmartCounter(int currentLength, std::optional<int> maxLength, bool) {
    // Integer arithmetic rounds the threshold down: a limit of 150 shows the counter from 135, a
    // limit of 15 from 13.
    if (!maxLength || currentLength < (*maxLength * 9) / 10) return std::nullopt;
    const AppStrings t = AppStrings::of();
    const AppColorScheme s = AppColorScheme::current();
    const int remaining = *maxLength - currentLength;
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
    // HexArgb keeps the alpha, without which the faint colour would be drawn at full strength.
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(counter->color.name(QColor::HexArgb)));
    label->show();
}

int textLength(const QString& text) {
    int count = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A surrogate pair is one character.
        if (!(text.at(i).isLowSurrogate() && i > 0 && text.at(i - 1).isHighSurrogate())) ++count;
    }
    return count;
}

QString truncateToLength(const QString& text, int maxLength) {
    int count = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i).isLowSurrogate() && i > 0 && text.at(i - 1).isHighSurrogate()) continue;
        // Stops at the start of the first character that no longer fits, so a pair just before it
        // stays whole. maxLength must not be negative: count would never equal it.
        if (count == maxLength) return text.left(i);
        ++count;
    }
    return text;
}

// For "abcd" edited to "abXYZcd" with limit 5, prefix and suffix are 2 each and "XYZ" is the
// insertion. The text is 2 over, so one character stays and the result is "abXcd".
LimitedInsertion limitInsertion(const QString& before, const QString& after, int maxLength) {
    LimitedInsertion cut;
    const qsizetype shorter = qMin(after.size(), before.size());
    qsizetype prefix = 0;
    while (prefix < shorter && after.at(prefix) == before.at(prefix)) ++prefix;
    // Two characters that share their high surrogate still differ as a whole.
    if (prefix > 0 && after.at(prefix - 1).isHighSurrogate()) --prefix;
    qsizetype suffix = 0;
    // The bound keeps suffix and prefix from overlapping in repeated text: "aa" to "aaa" gives
    // prefix 2, suffix 0.
    while (suffix < shorter - prefix && after.at(after.size() - 1 - suffix) == before.at(before.size() - 1 - suffix))
        ++suffix;
    // A suffix starting with a low surrogate would split a pair, so that unit goes back to the
    // insertion.
    if (suffix > 0 && after.at(after.size() - suffix).isLowSurrogate()) --suffix;
    cut.at = prefix;
    cut.inserted = after.size() - prefix - suffix;
    const QString inserted = after.mid(prefix, cut.inserted);
    const int over = textLength(after) - maxLength;
    cut.kept = over > 0 ? truncateToLength(inserted, qMax(0, textLength(inserted) - over)).size() : cut.inserted;
    cut.result = after.left(prefix) + inserted.left(cut.kept) + after.right(suffix);
    // The text was already over the limit before the edit: its end goes too.
    if (textLength(cut.result) > maxLength) cut.result = truncateToLength(cut.result, maxLength);
    return cut;
}
