#pragma once

#include "models/day_page.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>
#include <optional>
#include <qcoro/qcorotask.h>

class DatabaseService;
class DayNotifier;
class SettingsNotifier;

// The seven pages of a week of the active notebook, as the week view shows them.
struct WeekState {
    QString firstDayKey;   // the week's first day (a Monday, or a Sunday when weeks start then)
    QList<DayPage> days;   // seven pages from the first day on, holiday names filled in
    bool isLoading = false;
    // Why the week could not be read, or why the latest edit of it could not be written.
    std::optional<QString> errorMessage;

    bool operator==(const WeekState&) const = default;
};

// Reads the pages of one week from the store of the active notebook (nothing is asked of a
// server) and writes the week view's edits. The shown day's page comes from the day
// controller, so the week shows what is being typed there; an edit of the shown day goes
// through the day controller, an edit of another day is written with the store's edit write
// (page and queue row in one transaction) and sent by the next upload pass.
class WeekNotifier : public QObject {
    Q_OBJECT

public:
    static constexpr int kDays = 7;

    WeekNotifier(SettingsNotifier& settings, DatabaseService& store, DayNotifier& day, QObject* parent = nullptr);
    ~WeekNotifier() override;

    const WeekState& state() const { return state_; }

    // The key of the first day of the week that holds dayKey.
    static QString weekStartKey(const QString& dayKey, bool startsOnSunday);

    // Shows the week that holds the day (by the week start of the settings).
    QCoro::Task<void> showWeekOf(QString dayKey);
    // Shows the week so many weeks later (earlier when negative).
    QCoro::Task<void> moveWeeks(int weeks);
    // Reads the shown week again.
    QCoro::Task<void> reload();

    // Edits of a card of one of the shown days.
    QCoro::Task<void> updateEntry(QString dayKey, TimelineEntry entry);
    QCoro::Task<void> deleteEntry(QString dayKey, QString id);
    // Moves a card to another day and row of the week (its columns and height are kept): one
    // edit of each page, or one edit when it stays on its day.
    QCoro::Task<void> moveEntry(QString fromKey, QString id, QString toKey, int gridY);

    // Writes still running (the scope's end waits for them).

Q_SIGNALS:
    void stateChanged();

private:
    void assign(WeekState next);
    // The shown day's page taken from the day controller, when it lies in the week.
    void takeShownDay();
    std::optional<DayPage> shownPage(const QString& dayKey) const;
    QCoro::Task<void> load(QString firstKey);
    // Writes one edited page of another day than the shown one (`before`: the page it
    // replaces) through the day controller. Returns whether it was written.
    QCoro::Task<bool> writePage(DayPage page, DayPage before);
    // A page of the week written: shown as it is now.
    void showWritten(const DayPage& page);

    SettingsNotifier& settings_;
    DatabaseService& store_;
    DayNotifier& day_;
    WeekState state_;
    int loadSerial_ = 0;
};
