/*
 * Pairs a list that holds the entries in order with a hash from key to list position, so a lookup
 * needs no scan. The class offers no removal or reordering, which keeps each stored position
 * valid.
 */
#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <optional>
#include <utility>

// A map from key to holiday name that keeps insertion order (replacing a name keeps the
// key's position).
class HolidaySet {
public:
    void insert(const QString& key, const QString& name) {
        auto it = index_.constFind(key);
        if (it != index_.constEnd()) {
            entries_[*it].second = name;
            return;
        }
        // Taken before the append, size() is the position the new entry will get: 0 for the first,
        // 1 for the second.
        index_.insert(key, entries_.size());
        entries_.push_back({key, name});
    }
    bool contains(const QString& key) const { return index_.contains(key); }
    std::optional<QString> value(const QString& key) const {
        auto it = index_.constFind(key);
        if (it == index_.constEnd()) return std::nullopt;
        return entries_[*it].second;
    }
    const QList<std::pair<QString, QString>>& entries() const { return entries_; }
    QList<QString> keys() const {
        QList<QString> out;
        out.reserve(entries_.size());
        for (const auto& e : entries_) out.push_back(e.first);
        return out;
    }
    qsizetype size() const { return entries_.size(); }
    bool isEmpty() const { return entries_.isEmpty(); }
    // Order counts: equal pairs inserted in another order compare unequal. index_ follows from
    // entries_, so it is left out.
    bool operator==(const HolidaySet& other) const { return entries_ == other.entries_; }

private:
    QList<std::pair<QString, QString>> entries_;
    QHash<QString, qsizetype> index_;
};
