#pragma once

#include "models/day_page.h"
#include "models/server_unreachable.h"

#include <QString>
#include <QStringList>
#include <optional>

// Where the shown page stands with respect to the server.
enum class SyncStatus { synced, syncing, hasPending, error };

// A message the controller leaves without words of its own; the view words it in the user's
// language.
struct DayNotice {
    enum class Kind {
        queuedChangesUnreadable,  // queued changes of these days could not be read: kept, not sent
    };
    Kind kind = Kind::queuedChangesUnreadable;
    QStringList days;
    QString reason;  // why the first of them could not be read
    bool operator==(const DayNotice&) const = default;
};

// What the day screen shows. A new value is made for every change.
struct DayPageState {
    DayPage currentDay;
    bool isLoading = false;
    SyncStatus syncStatus = SyncStatus::synced;
    std::optional<QString> errorMessage;
    std::optional<DayNotice> notice;
    bool isUnauthorized = false;
    bool isUpdateRequired = false;
    int cacheRevision = 0;
    // Why the latest write of an edit failed, while any edit is held only in memory (the
    // controller keeps it and writes it again); none when every edit is on disk. Kept by the
    // controller itself, whatever a change names.
    std::optional<QString> saveError;

    struct Changes {
        std::optional<DayPage> currentDay;
        std::optional<bool> isLoading;
        std::optional<SyncStatus> syncStatus;
        std::optional<QString> errorMessage;
        std::optional<DayNotice> notice;
        std::optional<bool> isUnauthorized;
        std::optional<bool> isUpdateRequired;
        std::optional<int> cacheRevision;
    };
    // Absent fields keep their value, except errorMessage and notice: they are always taken
    // from the changes, so every change that names no message clears the shown one.
    DayPageState copyWith(const Changes& c) const {
        DayPageState s = *this;
        if (c.currentDay) s.currentDay = *c.currentDay;
        if (c.isLoading) s.isLoading = *c.isLoading;
        if (c.syncStatus) s.syncStatus = *c.syncStatus;
        s.errorMessage = c.errorMessage;
        s.notice = c.notice;
        if (c.isUnauthorized) s.isUnauthorized = *c.isUnauthorized;
        if (c.isUpdateRequired) s.isUpdateRequired = *c.isUpdateRequired;
        if (c.cacheRevision) s.cacheRevision = *c.cacheRevision;
        return s;
    }

    // The latest sync or fetch found no server to talk to: the edits stay queued on this
    // computer. Read from the failure's text (see NetworkException::unreachable).
    bool isServerUnreachable() const {
        return !isUnauthorized && !isUpdateRequired && errorMessage && ServerUnreachable::isMarked(*errorMessage);
    }

    bool operator==(const DayPageState&) const = default;
};
