/*
 * Works out which later days get a copy of a card, and turns the rule into JSON text and back.
 * Planning walks day by day from the day after the first to the until date or the one-year limit,
 * whichever is earlier, asks a predicate about each day and stops early once the count is met.
 * Reading back accepts only known frequencies and weekdays 1 to 7.
 */
#include "models/repeat_rule.h"

#include "models/json_io.h"

#include <stdexcept>

namespace {

const char* frequencyName(RepeatFrequency f) {
    switch (f) {
    case RepeatFrequency::daily: return "daily";
    case RepeatFrequency::weekdays: return "weekdays";
    case RepeatFrequency::weekly: return "weekly";
    case RepeatFrequency::everyTwoWeeks: return "everyTwoWeeks";
    case RepeatFrequency::monthly: return "monthly";
    }
    return "daily";
}

RepeatFrequency frequencyOf(const std::string& name) {
    for (RepeatFrequency f : {RepeatFrequency::daily, RepeatFrequency::weekdays, RepeatFrequency::weekly,
                              RepeatFrequency::everyTwoWeeks, RepeatFrequency::monthly}) {
        if (name == frequencyName(f)) return f;
    }
    throw std::runtime_error("unknown repeat frequency");
}

bool picks(const QDate& first, const QDate& day, const RepeatRule& rule, const QList<int>& weekdays) {
    switch (rule.frequency) {
    case RepeatFrequency::daily: return true;
    case RepeatFrequency::weekdays: return day.dayOfWeek() <= 5;
    case RepeatFrequency::weekly: return weekdays.contains(day.dayOfWeek());
    case RepeatFrequency::everyTwoWeeks: {
        // With a first day on a Wednesday, week 0 starts two days earlier: the Friday after it is
        // 4 days from that Monday (4 / 7 = 0, picked if listed), the next is 11 days away (week 1,
        // passed over), then 18 (week 2, picked).
        const QDate firstMonday = first.addDays(1 - first.dayOfWeek());
        const qint64 week = firstMonday.daysTo(day) / 7;
        return week % 2 == 0 && weekdays.contains(day.dayOfWeek());
    }
    case RepeatFrequency::monthly: return day.day() == first.day();
    }
    return false;
}

}  // namespace

namespace repeat_rules {

QDate limitOf(const QDate& first) { return first.addYears(1); }

RepeatPlan plan(const QDate& first, const RepeatRule& rule) {
    RepeatPlan out;
    if (!first.isValid() || (rule.count && *rule.count <= 0)) return out;
    const QDate limit = limitOf(first);
    // An until date that is not valid sets no end here, and one before the first day leaves the
    // loop nothing to walk, so the plan stays empty.
    const bool untilBeyond = rule.until && rule.until->isValid() && *rule.until > limit;
    const QDate last = rule.until && rule.until->isValid() && !untilBeyond ? *rule.until : limit;
    const QList<int> weekdays = rule.weekdays.isEmpty() ? QList<int>{first.dayOfWeek()} : rule.weekdays;
    for (QDate day = first.addDays(1); day <= last; day = day.addDays(1)) {
        // Checked before the pick, so the list never outgrows the count; leaving here keeps capped
        // false, as the count was met in full.
        if (rule.count && out.days.size() >= *rule.count) return out;
        if (picks(first, day, rule, weekdays)) out.days << day;
        // A month too short for the date is passed over once its last day is reached.
        if (rule.frequency == RepeatFrequency::monthly && day.day() == day.daysInMonth() &&
            day.daysInMonth() < first.day()) {
            ++out.skippedMonths;
        }
    }
    // The days stopped at the limit, and the end asked for (a date, or a count not reached
    // yet) lay beyond it.
    const bool countOpen = rule.count && out.days.size() < *rule.count;
    // Daily with a count of 400 from 1 March 2025 stops at 1 March 2026 with 365 days, so it is
    // capped; an until date exactly on the limit is not.
    out.capped = last == limit && (untilBeyond || (countOpen && !rule.until));
    return out;
}

}  // namespace repeat_rules

QByteArray RepeatRule::toJsonText() const {
    Json j = Json::object();
    j["frequency"] = frequencyName(frequency);
    Json days = Json::array();
    for (int d : weekdays) days.push_back(d);
    j["weekdays"] = days;
    if (until) j["until"] = json_io::utf8(dayKeyOfDate(*until));
    if (count) j["count"] = *count;
    return json_io::dump(j);
}

RepeatRule RepeatRule::fromJsonText(const QByteArray& text) {
    try {
        const Json j = json_io::parse(text);
        RepeatRule rule;
        rule.frequency = frequencyOf(j.at("frequency").get<std::string>());
        for (const Json& d : j.at("weekdays")) {
            const int day = d.get<int>();
            if (day < 1 || day > 7) throw std::runtime_error("a weekday out of range");
            rule.weekdays << day;
        }
        if (j.contains("until")) {
            const QDate until = calendarDateOfKey(json_io::qstr(j.at("until").get<std::string>()));
            if (!until.isValid()) throw std::runtime_error("an until date that does not read");
            rule.until = until;
        }
        if (j.contains("count")) rule.count = j.at("count").get<int>();
        return rule;
    } catch (const std::runtime_error&) {
        // Passed on untouched: the handler below would otherwise catch it too and put its prefix
        // before the message.
        throw;
    } catch (const std::exception& e) {
        throw std::runtime_error(std::string("not a repeat rule: ") + e.what());
    }
}

// The pointer leads into this series' own list and holds only while that list is neither changed
// nor destroyed.
const RepeatCopy* RepeatSeries::copyOf(const QString& cardId) const {
    for (const RepeatCopy& c : copies) {
        if (c.card.id == cardId) return &c;
    }
    return nullptr;
}

bool sameStoredCard(const TimelineEntry& a, const TimelineEntry& b) { return json_io::toJson(a) == json_io::toJson(b); }
