#pragma once

// The length counter of limited text fields: hidden until the text reaches 90 % of its
// limit, then "n left" in a faint colour, and at the limit the limit text in the error
// colour. Lengths count user-perceived characters (an emoji with its modifiers is one).
//
//     showSmartCounter(counterLabel, buildSmartCounter(textLength(text), 150, field->hasFocus()));

#include <QColor>
#include <QFont>
#include <QString>
#include <optional>

class QLabel;

struct SmartCounter {
    QString text;
    QColor color;
    qreal size = 10.5;
    QFont::Weight weight = QFont::Normal;
    bool atLimit = false;
};

// isFocused does not change the result (the counter looks the same either way).
std::optional<SmartCounter> buildSmartCounter(int currentLength, std::optional<int> maxLength, bool isFocused);

// Shows the counter in the label, or hides the label when there is none.
void showSmartCounter(QLabel* label, const std::optional<SmartCounter>& counter);

// Characters as the user counts them (grapheme clusters).
int textLength(const QString& text);
// The text cut to at most maxLength such characters.
QString truncateToLength(const QString& text, int maxLength);
