#pragma once

// The length counter of limited text fields: hidden until the text reaches 90 % of its
// limit, then "n left" in a faint colour, and at the limit the limit text in the error
// colour. Limits and counters count characters as code points, so that both always agree
// (an emoji or a kanji outside the Basic Multilingual Plane is one character, not two).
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

// The number of characters (code points) of a text.
int textLength(const QString& text);
// The text cut to at most maxLength characters (never inside a surrogate pair).
QString truncateToLength(const QString& text, int maxLength);

// An edit held to a length limit: of what the edit put in, only as much is kept as fits, and
// the text before and after the insertion stays as it was. The insertion is what lies between
// the parts the old and new texts share at their start and end (whole characters only).
struct LimitedInsertion {
    qsizetype at = 0;        // where the insertion starts (UTF-16 position)
    qsizetype inserted = 0;  // its length in the new text (UTF-16 units)
    qsizetype kept = 0;      // how much of it stays (UTF-16 units)
    QString result;          // the new text with only that much of the insertion, within the limit
};
LimitedInsertion limitInsertion(const QString& before, const QString& after, int maxLength);
