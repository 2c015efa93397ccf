#pragma once

#include "models/print_margin_mode.h"

#include <QList>
#include <QWidget>
#include <optional>
#include <qcoro/qcorotask.h>

class BottomSheet;
class QLabel;
class ListRow;

// Asks where the printed sheet is bound: a bottom sheet with a book icon, the title and
// three rows (left binding, right binding, even margins). A row closes the sheet with its
// mode; dismissing it gives nothing. A fourth row, below a divider, asks for several days
// instead (kRangeChoice).
class PrintMarginPickerSheet : public QWidget {
    Q_OBJECT

public:
    explicit PrintMarginPickerSheet(QWidget* parent = nullptr);

    // Opens the sheet in the window of anyWidgetInWindow and completes with the choice.
    static QCoro::Task<std::optional<PrintMarginMode>> show(QWidget* anyWidgetInWindow);
    // The name of the chosen mode, or kRangeChoice for several days; none when dismissed.
    static constexpr auto kRangeChoice = "range";
    static QCoro::Task<std::optional<QString>> showChoice(QWidget* anyWidgetInWindow);
    // Opens it without waiting (chosen() or the sheet's finished() follow).
    static BottomSheet* open(QWidget* anyWidgetInWindow);

    // Rows in the order left, right, none.
    const QList<ListRow*>& rows() const { return rows_; }
    ListRow* severalDaysRow() const { return severalDays_; }

Q_SIGNALS:
    void chosen(PrintMarginMode mode);
    void severalDaysChosen();

protected:
    void changeEvent(QEvent* event) override;

private:
    static BottomSheet* make(QWidget* anyWidgetInWindow);
    void retranslate();

    QLabel* icon_;
    QLabel* title_;
    QList<ListRow*> rows_;
    ListRow* severalDays_;
};
