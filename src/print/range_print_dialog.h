#pragma once

#include "models/print_margin_mode.h"

#include <QDate>
#include <QDialog>

class QDateEdit;
class QWidget;
class SegmentedChoice;

// Asks what to print around the shown day: this day, its week (Monday to Sunday), its month,
// or a span from one date to another; whether empty days are blank refill sheets or left out;
// and the binding side, with "alternate" for printing on both sides.
class RangePrintDialog : public QDialog {
    Q_OBJECT

public:
    enum class Span { day, week, month, custom };
    struct Choice {
        QDate from;
        QDate to;
        PrintMarginMode mode = PrintMarginMode::left;
        bool alternate = false;
        bool skipEmpty = false;
    };

    RangePrintDialog(QDate shown, QWidget* parent = nullptr);

    // The days of a span around `shown`.
    static std::pair<QDate, QDate> spanOf(Span span, QDate shown);

    void setSpan(Span span);
    void setCustom(QDate from, QDate to);
    void setBinding(const QString& name);  // left, right, none or alternate
    void setSkipEmpty(bool skip);
    // After Accepted.
    Choice choice() const;

private:
    void refresh();

    QDate shown_;
    SegmentedChoice* span_;
    QWidget* customRow_;
    QDateEdit* from_;
    QDateEdit* to_;
    SegmentedChoice* empty_;
    SegmentedChoice* binding_;
};
