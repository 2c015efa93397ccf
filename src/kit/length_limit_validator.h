#pragma once

// Holds a one-line field to at most maxLength characters, counted as code points like the
// field's counter (the field's own maxLength counts UTF-16 units, so an emoji or a rare kanji
// would count twice). Text put in beyond the limit is cut from the insertion, as the field's
// own limit does; text being composed by an input method is left alone until it is committed.
//
//     LengthLimitValidator::install(field, 150);

#include <QValidator>

class QLineEdit;

class LengthLimitValidator : public QValidator {
    Q_OBJECT

public:
    LengthLimitValidator(int maxLength, QObject* parent = nullptr);
    // Sets a new validator on the field (owned by it) and cuts its present text to the limit.
    static LengthLimitValidator* install(QLineEdit* field, int maxLength);

    int maxLength() const { return maxLength_; }
    State validate(QString& input, int& pos) const override;

private:
    int maxLength_;
    mutable QString accepted_;  // the text last let through
};
