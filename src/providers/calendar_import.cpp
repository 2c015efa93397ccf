/*
 * Brings a calendar file into the store in two steps. preview() parses the bytes on a pool thread,
 * fetches the stored days the events cover and hands both to the planner, without writing. apply()
 * walks the plan day by day, reads each page, appends the cards it lacks and writes it as an edit.
 */
#include "providers/calendar_import.h"

#include "services/exchange/ics_import.h"
#include "services/store/database_service.h"

#include <algorithm>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>
#include <stdexcept>

namespace CalendarImport {

namespace {

// Carries either the events or the error text out of the pool thread, so that preview() throws in
// its own coroutine.
struct Reading {
    std::optional<IcsImport::Events> events;
    std::string error;
};

}  // namespace

QCoro::Task<IcsImport::Plan> preview(DatabaseService& database, QByteArray file, std::optional<QString> from,
                                     std::optional<QString> to, CategoryType category) {
    QPointer<DatabaseService> alive(&database);
    auto reading = QtConcurrent::run([bytes = std::move(file), from, to] {
        Reading r;
        try {
            r.events = IcsImport::read(bytes, from, to);
        } catch (const std::exception& e) {
            r.error = e.what();
        }
        return r;
    });
    const Reading read = co_await std::move(reading);
    if (!read.events) throw std::runtime_error(read.error);
    QHash<QString, DayPage> existing;
    // The first event's day starts the range, so the events must come in date order.
    if (alive && !read.events->events.isEmpty()) {
        auto exporting = alive->exportAll(read.events->events.first().dayKey(), read.events->to);
        const QByteArray stored = co_await std::move(exporting);
        for (const DayPage& day : DayExportData::fromJsonText(stored).days) existing.insert(day.date, day);
    }
    co_return IcsImport::plan(*read.events, existing, category);
}

QCoro::Task<int> apply(DatabaseService& database, IcsImport::Plan plan, CategoryType category) {
    QPointer<DatabaseService> alive(&database);
    // Both are taken before the first wait and so describe the notebook the import began with; a
    // changed generation ends the loop with the count so far.
    const DatabaseBinding binding = database.bindCurrent();
    const quint64 generation = database.switchGeneration();
    int added = 0;
    for (auto it = plan.cardsByDay.cbegin(); it != plan.cardsByDay.cend(); ++it) {
        if (!alive || alive->switchGeneration() != generation) co_return added;
        auto reading = alive->getDay(it.key());
        const std::optional<DayPage> stored = co_await std::move(reading);
        if (!alive || alive->switchGeneration() != generation) co_return added;
        DayPage page = stored.value_or(DayPage::empty(it.key()));
        if (!stored) page.notesCategory = category;
        QList<TimelineEntry> cards = page.timelineEntries;
        int fresh = 0;
        for (const TimelineEntry& card : it.value()) {
            // Cards appended in this loop are checked too: with "a" stored and "a", "b", "b"
            // planned, only one "b" is added.
            const bool there = std::any_of(cards.begin(), cards.end(), [&](const TimelineEntry& c) { return c.id == card.id; });
            if (there) continue;
            cards.append(card);
            ++fresh;
        }
        // A day with nothing new is not written, so it keeps its time and queues no change.
        if (fresh == 0) continue;
        page = page.copyWith({.timelineEntries = cards, .updatedAt = DateTime::nowLocal()});
        auto writing = alive->persistEdit(binding, page);
        co_await std::move(writing);
        added += fresh;
    }
    co_return added;
}

}  // namespace CalendarImport
