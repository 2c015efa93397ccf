#pragma once

#include <QObject>
#include <QPointer>

class DayScreen;
class ProviderScope;
class QPushButton;
class QVBoxLayout;
class TimelineEntryDialog;
class WeekView;

// The day screen's second view: the week view in place of the date bar and the day's body,
// the header's toggle between them, Ctrl+1 / Ctrl+2 for day / week, the choice kept in the
// settings. A card of the week opens the timeline's card dialog; what it returns is written
// through the week controller. A day's head shows that day in the day view.
class WeekMode : public QObject {
    Q_OBJECT

public:
    // `dayParts` are the day view's widgets that the week view stands in for.
    WeekMode(DayScreen& screen, ProviderScope& scope, QVBoxLayout* page, QList<QWidget*> dayParts);

    bool isWeek() const;
    void setWeek(bool on);
    // Moves the shown week (Alt+Left / Alt+Right, Ctrl+PageUp / PageDown in the week view).
    void moveWeeks(int weeks);
    // Shows the week that holds the day (Today in the week view).
    void showWeekOf(const QString& dayKey);

    // The week view, once it has been shown (null before).
    WeekView* view() const { return view_; }
    QPushButton* toggle() const { return toggle_; }
    TimelineEntryDialog* openDialog() const;
    void retranslate();

private:
    void apply(bool week);
    void openDay(const QString& dayKey);
    void openCard(const QString& dayKey, const QString& id);

    DayScreen& screen_;
    ProviderScope& scope_;
    QList<QWidget*> dayParts_;
    void makeView();

    QVBoxLayout* page_;
    WeekView* view_ = nullptr;
    QPushButton* toggle_;
    QPointer<TimelineEntryDialog> dialog_;
};
