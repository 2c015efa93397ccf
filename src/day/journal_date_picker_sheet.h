#pragma once

// The month sheet: a Sunday-first month grid that marks today, the selected date, weekends,
// holidays and days with content, with previous / next month, Today and Close. Choosing a
// day closes the sheet with it. Arrow keys move between days (across months), Page Up and
// Page Down to the same date of the month before or after, Enter picks.
//
//     BottomSheet* sheet = JournalDatePickerSheet::open(this, scope, shownDate, shownDate);
//     connect(sheet, &BottomSheet::finished, this, [sheet] {
//         if (sheet->result()) day.changeDay(sheet->result()->toString());
//     });
//
// The result is the chosen day key (text). Marks load from the active notebook's store and
// reload when the notebook changes, a load or sync ends, or the cache changes.


#include <QDate>
#include <QMap>
#include <QPointer>
#include <QSet>
#include <QWidget>
#include <qcoro/qcorotask.h>

class BottomSheet;
class DateCell;
class IconButton;
class ProviderScope;
class QGridLayout;
class QLabel;
class QPushButton;

class JournalDatePickerSheet : public QWidget {
    Q_OBJECT

public:
    static constexpr int kMaxWidth = 480;

    static BottomSheet* open(QWidget* anchor, ProviderScope& scope, const QDate& first, const QDate& selected);

    JournalDatePickerSheet(ProviderScope& scope, const QDate& first, const QDate& selected, QWidget* parent = nullptr);

    QDate displayMonth() const { return displayMonth_; }
    QList<DateCell*> cells() const { return cells_; }
    DateCell* cell(const QString& dayKey) const;
    QSet<QString> contentDays() const { return contentDays_; }
    int loadsFinished() const { return loadsFinished_; }
    QLabel* title() const { return title_; }
    IconButton* previousButton() const { return previous_; }
    IconButton* nextButton() const { return next_; }
    QPushButton* todayButton() const { return today_; }
    IconButton* closeButton() const { return close_; }
    QList<QLabel*> weekdayLabels() const { return weekdays_; }

    void changeMonth(int delta);
    void jumpToToday();

Q_SIGNALS:
    void chosen(const QString& dayKey);
    void closeRequested();
    void monthLoaded();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QCoro::Task<void> loadMonthData();
    void startLoad();
    void rebuildCells();
    void retranslate();
    void focusDay(const QDate& date);

    ProviderScope& scope_;
    QDate displayMonth_;
    QDate selected_;
    QDate today_date_;
    QSet<QString> contentDays_;
    QMap<QString, QString> holidays_;
    int loadCounter_ = 0;
    int loadsFinished_ = 0;

    IconButton* previous_;
    IconButton* next_;
    QPushButton* today_;
    IconButton* close_;
    QLabel* title_;
    QList<QLabel*> weekdays_;
    QGridLayout* grid_;
    QList<DateCell*> cells_;
};
