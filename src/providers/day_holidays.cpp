#include "providers/day_holidays.h"

#include "models/holiday_law.h"
#include "providers/day_editor.h"
#include "providers/settings_notifier.h"
#include "providers/sync_clients.h"
#include "services/holidays/japanese_holidays.h"
#include "services/store/database_service.h"
#include "services/sync/api_service.h"

#include <QPointer>

DayHolidays::DayHolidays(DayEditor& editor, SettingsNotifier& settings, DatabaseService& database,
                         SyncClients& clients, QObject* parent)
    : QObject(parent), editor_(editor), settings_(settings), database_(database), clients_(clients) {}

bool DayHolidays::alive() const { return !stopped_ && editor_.alive(); }

QCoro::Task<void> DayHolidays::ensureYear(int year, QString dateKey) {
    // Each notebook change (a new session of the editor) asks its own server again.
    const std::pair<int, int> wanted{editor_.session(), year};
    if (done_ == wanted) co_return;
    QPointer self(this);
    const HolidaySet local = JapaneseHolidays::getHolidaysForYear(year);
    co_await database_.saveHolidays(local);
    if (!self || !alive()) co_return;
    const DayPage& shown = editor_.state().currentDay;
    if (shown.date == dateKey && !shown.holidayName) {
        if (auto name = local.value(dateKey)) editor_.update({.currentDay = shown.copyWith({.holidayName = *name})});
    }
    done_ = wanted;

    try {
        // The year's holidays as the law had them: a server notebook asks its own server and
        // falls back to the built-in law; a local notebook makes no request at all.
        const NotebookProfile notebook = settings_.state().activeProfile();
        QMap<QString, QString> answer;
        if (!notebook.isLocal && !notebook.serverUrl.isEmpty()) {
            const auto api = clients_.api();
            answer = co_await api->getHolidays(year);
            if (!self || !alive()) co_return;
        }
        if (answer.isEmpty()) {
            for (const auto& [key, name] : holidaysByLaw(year)) answer.insert(key, name);
        }
        if (answer.isEmpty()) co_return;
        // A year's answer is the whole truth for that year: dates only the uniform
        // calculation produced leave the table.
        HolidaySet set;
        for (auto it = answer.cbegin(); it != answer.cend(); ++it) set.insert(it.key(), it.value());
        co_await database_.replaceHolidaysOfYear(year, set);
        if (!self || !alive()) co_return;
        const auto name = answer.constFind(dateKey);
        const DayPage& now = editor_.state().currentDay;
        if (now.date == dateKey && name != answer.constEnd() && now.holidayName != *name) {
            editor_.update({.currentDay = now.copyWith({.holidayName = *name})});
        }
    } catch (const std::exception&) {
        // Holiday lookups are silent; the local names stand.
    }
}

QCoro::Task<DayPage> DayHolidays::withLocalName(DayPage page) {
    if (page.holidayName) co_return page;
    const DayPage& shown = editor_.state().currentDay;
    if (shown.date == page.date && shown.holidayName) {
        page.holidayName = shown.holidayName;
        co_return page;
    }
    std::optional<QString> name = co_await database_.getHolidayName(page.date);
    if (!name) {
        try {
            name = JapaneseHolidays::getHolidayName(dayKeyToDate(page.date));
        } catch (const std::exception&) {
            // A key that is no date has no holiday.
        }
    }
    if (name) page.holidayName = name;
    co_return page;
}
