#pragma once

#include "models/day_page.h"
#include "services/store/database_service.h"

#include <QHash>
#include <QList>
#include <QString>
#include <optional>

// Pages of edits whose write to the store failed, held in memory until a later write of the
// same day in the same notebook succeeds: the latest such page of each day, oldest failure
// first. Writes are numbered as they start, so that an older write finishing late never
// undoes what a newer one settled.
class UnsavedEdits {
public:
    struct Edit {
        DatabaseBinding binding;  // the notebook the edit was made in
        DayPage page;
        QString error;  // why its latest write failed
        quint64 serial = 0;
    };

    // The number of a write about to start.
    quint64 nextSerial() { return ++serial_; }
    // The write `serial` of the day's page succeeded: a kept page of an older write goes.
    void written(const QString& dbName, const QString& dayKey, quint64 serial);
    // The write `serial` failed: its page is kept unless a newer write of the day has already
    // succeeded or failed.
    void failed(DatabaseBinding binding, DayPage page, QString error, quint64 serial);

    std::optional<DayPage> page(const QString& dbName, const QString& dayKey) const;
    bool isEmpty() const { return edits_.isEmpty(); }
    const QList<Edit>& edits() const { return edits_; }
    // The reason of the most recent failure among the kept pages.
    std::optional<QString> latestError() const;

private:
    static QString slot(const QString& dbName, const QString& dayKey) { return dbName + u'\n' + dayKey; }
    qsizetype find(const QString& dbName, const QString& dayKey) const;

    QList<Edit> edits_;
    QHash<QString, quint64> lastWritten_;  // the serial of each day's last successful write
    quint64 serial_ = 0;
};
