/*
 * Keeps the pages whose write failed, at most one per database and day, and compares serials so
 * that results arriving out of order cannot bring back an older page.
 */
#include "providers/unsaved_edits.h"

qsizetype UnsavedEdits::find(const QString& dbName, const QString& dayKey) const {
    for (qsizetype i = 0; i < edits_.size(); ++i) {
        if (edits_[i].binding.dbName() == dbName && edits_[i].page.date == dayKey) return i;
    }
    return -1;
}

void UnsavedEdits::written(const QString& dbName, const QString& dayKey, quint64 serial) {
    quint64& last = lastWritten_[slot(dbName, dayKey)];
    // A late report of an older write must not lower the mark: after 7, a report of 5 leaves 7.
    last = std::max(last, serial);
    const qsizetype at = find(dbName, dayKey);
    // A failed edit with a higher serial is newer than the written page, so it stays.
    if (at >= 0 && edits_[at].serial < serial) edits_.removeAt(at);
}

void UnsavedEdits::failed(DatabaseBinding binding, DayPage page, QString error, quint64 serial) {
    const QString dbName = binding.dbName();
    // With 7 already written, a failure of 5 is outdated and dropped.
    if (lastWritten_.value(slot(dbName, page.date)) > serial) return;
    const qsizetype at = find(dbName, page.date);
    if (at >= 0) {
        if (edits_[at].serial > serial) return;
        edits_.removeAt(at);
    }
    // A replacement also goes to the end, because latestError() takes the last entry as the most
    // recent failure.
    edits_.push_back({std::move(binding), std::move(page), std::move(error), serial});
}

std::optional<DayPage> UnsavedEdits::page(const QString& dbName, const QString& dayKey) const {
    const qsizetype at = find(dbName, dayKey);
    if (at < 0) return std::nullopt;
    return edits_[at].page;
}

std::optional<QString> UnsavedEdits::latestError() const {
    if (edits_.isEmpty()) return std::nullopt;
    return edits_.back().error;
}
