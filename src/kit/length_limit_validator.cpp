/*
 * Keeps a line edit within a code-point limit by comparing each new text with the last accepted
 * one and cutting the surplus out of the insertion. Over-long input is rewritten, never rejected.
 */
#include "kit/length_limit_validator.h"

#include "kit/smart_counter.h"

#include <QLineEdit>

LengthLimitValidator::LengthLimitValidator(int maxLength, QObject* parent)
    : QValidator(parent), maxLength_(maxLength) {}

LengthLimitValidator* LengthLimitValidator::install(QLineEdit* field, int maxLength) {
    auto* validator = new LengthLimitValidator(maxLength, field);
    field->setValidator(validator);
    if (textLength(field->text()) > maxLength) field->setText(truncateToLength(field->text(), maxLength));
    validator->accepted_ = field->text();
    return validator;
}

QValidator::State LengthLimitValidator::validate(QString& input, int& pos) const {
    if (textLength(input) > maxLength_) {
        const LimitedInsertion cut = limitInsertion(accepted_, input, maxLength_);
        input = cut.result;
        // The cursor goes after the kept part: an insertion at 3 with 2 characters kept puts it at
        // 5.
        pos = int(qMin(cut.at + cut.kept, input.size()));
    }
    accepted_ = input;
    return Acceptable;
}
