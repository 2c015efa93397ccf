#pragma once

#include "models/repeat_rule.h"
#include "providers/detached_tasks.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class DatabaseService;
class DayEditor;

// Cards copied to later days by a repeat rule, and the later changes of such a series. The
// copies are ordinary cards with ids of their own on their days' pages, written and queued
// through the day controller's path; the series (its rule, and every copy's day and card as it
// was copied) is remembered in the notebook's store on this computer only.
//
// "This and following" acts on a card of a series and on the later copies that are still as
// they were copied; copies changed since are left alone and counted as skipped.
class RepeatCards : public QObject {
    Q_OBJECT

public:
    // How a card is put on another day (the timeline's rules).
    struct Placement {
        // A new copy of `card` (from the page of fromKey) on the page of toKey, among `cards`.
        std::function<TimelineEntry(const TimelineEntry& card, const QString& fromKey, const QString& toKey,
                                    const QList<TimelineEntry>& cards, const QString& newId)>
            copyTo;
        // `card` as edited on the page of fromKey, given to a copy on the page of toKey: its
        // times on that day, its place on the grid kept.
        std::function<TimelineEntry(const TimelineEntry& card, const QString& fromKey, const QString& toKey)> moveTo;
    };

    struct Result {
        int changed = 0;  // copies made, changed or deleted (the card itself included)
        int skipped = 0;  // copies changed since they were copied, left alone
        bool written = false;
    };

    // What "this and following" would act on now.
    struct Following {
        RepeatSeries series;
        QList<RepeatCopy> targets;  // the card itself first, then the unchanged later copies
        int skipped = 0;
    };

    RepeatCards(DatabaseService& store, DayEditor& editor, QObject* parent = nullptr);

    // Whether the card belongs to a series this computer remembers (as last read).
    bool isRepeated(const QString& cardId) const { return repeatedIds_.contains(cardId); }
    // Operations of this controller still running (their page writes are the day controller's).
    int pendingWork() const { return *running_; }
    // Reads the ids of the repeated cards again.
    QCoro::Task<void> refresh();

    // Copies the card of the page of `dayKey` to the days the rule picks after that day.
    QCoro::Task<Result> repeat(QString dayKey, TimelineEntry card, RepeatRule rule, Placement placement);
    QCoro::Task<std::optional<Following>> following(QString cardId);
    // Gives the edited card to itself and to the unchanged later copies.
    QCoro::Task<Result> editFollowing(TimelineEntry edited, Placement placement);
    // Deletes the card and the unchanged later copies.
    QCoro::Task<Result> deleteFollowing(QString cardId);

Q_SIGNALS:
    // The repeated cards' ids were read again.
    void changed();

private:
    DatabaseService& store_;
    DayEditor& editor_;
    QSet<QString> repeatedIds_;
    QString readFrom_;  // the store the ids were read from
    bool reading_ = false;
    quint64 refreshSerial_ = 0;
    DetachedTasks tasks_;
    std::shared_ptr<int> running_ = std::make_shared<int>(0);  // outlives the controller
};
