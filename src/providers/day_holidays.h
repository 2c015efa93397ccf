#pragma once

#include "models/day_page.h"

#include <QObject>
#include <optional>
#include <qcoro/qcorotask.h>
#include <utility>

class DatabaseService;
class DayEditor;
class SettingsNotifier;
class SyncClients;

// The holiday names of the shown page. A year is made sure of once per notebook session of
// the editor: the built-in calculation at once, then the year as the law had it, from the
// notebook's server (falling back to the built-in law; a local notebook makes no request).
// Holiday lookups are silent: a failure leaves the names there are.
class DayHolidays : public QObject {
    Q_OBJECT

public:
    DayHolidays(DayEditor& editor, SettingsNotifier& settings, DatabaseService& database, SyncClients& clients,
                QObject* parent = nullptr);

    QCoro::Task<void> ensureYear(int year, QString dayKey);
    // The page with a holiday name from the shown page, the store or the built-in law.
    QCoro::Task<DayPage> withLocalName(DayPage page);
    // Work still running changes the shown page no more.
    void stop() { stopped_ = true; }

private:
    bool alive() const;

    DayEditor& editor_;
    SettingsNotifier& settings_;
    DatabaseService& database_;
    SyncClients& clients_;
    bool stopped_ = false;
    // The year made sure of, and the editor's session it was for.
    std::optional<std::pair<int, int>> done_;
};
