/*
 * Searches a notebook's cards and publishes the progress as one SearchState, replaced by assign(),
 * which signals each step. search() fetches a first batch so that hits can appear early, then
 * continues from where that batch stopped. The filter setters store the choice and run the current
 * query again. Searches may overlap; each draws a ticket, and after a wait only the holder of the
 * latest one may write the state.
 */
#include "providers/search_notifier.h"

#include "models/day_key.h"
#include "services/store/database_service.h"

#include <QDebug>
#include <QPointer>
#include <exception>

namespace {

// A date from year, month and day where months outside 1..12 and day 0 roll over into the
// neighbouring month or year (day 0 is the last day of the month before).
QDate rolledDate(int year, int month, int day) {
    const int m0 = month - 1;
    // Integer division cuts toward zero, so negative months are rounded the other way by hand.
    // Month -1 of 2024 gives m0 = -2 and yearShift = -1, hence November 2023; month 13 gives
    // January 2025.
    const int yearShift = m0 >= 0 ? m0 / 12 : -((-m0 + 11) / 12);
    const QDate first(year + yearShift, m0 - yearShift * 12 + 1, 1);
    return first.addDays(day - 1);
}

}  // namespace

SearchNotifier::SearchNotifier(DatabaseService& database, QObject* parent) : QObject(parent), database_(database) {}

void SearchNotifier::assign(SearchState next) {
    state_ = std::move(next);
    Q_EMIT stateChanged();
}

QString SearchNotifier::dayKey(QDate date) { return dayKeyOfDate(date); }

std::optional<std::pair<QDate, QDate>> SearchNotifier::periodRange(SearchPeriod period, QDate today,
                                                                   std::optional<QDate> customFrom,
                                                                   std::optional<QDate> customTo) {
    const int y = today.year();
    const int m = today.month();
    switch (period) {
    case SearchPeriod::all: return std::nullopt;
    case SearchPeriod::thisMonth: return std::pair{rolledDate(y, m, 1), rolledDate(y, m + 1, 0)};
    case SearchPeriod::thisYear: return std::pair{rolledDate(y, 1, 1), rolledDate(y, 12, 31)};
    // Day 0 of the next month is the last day of this one, whatever its length. On 20 February
    // 2024 the range is 1 December 2023 to 29 February 2024.
    case SearchPeriod::last3Months: return std::pair{rolledDate(y, m - 2, 1), rolledDate(y, m + 1, 0)};
    case SearchPeriod::custom:
        // With either end missing there is no range, and the search covers all days.
        if (!customFrom || !customTo) return std::nullopt;
        return std::pair{*customFrom, *customTo};
    }
    return std::nullopt;
}

QCoro::Task<void> SearchNotifier::search(QString text) {
    // Drawn even for empty text, so that clearing the field also outdates a search still running.
    const quint64 ticket = ++latestSearch_;
    assign(state_.copyWith({.query = text}));
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) {
        // isLoading is reset here because the outdated search returns without touching the state.
        assign(state_.copyWith({.results = QList<SearchHit>{}, .isLoading = false}));
        co_return;
    }
    assign(state_.copyWith({.isLoading = true}));

    QPointer self(this);
    // The filters are copied once, so later batches use the same ones even if the state changes
    // during a wait.
    const std::optional<CategoryType> category = state_.categoryFilter;
    std::optional<QString> startKey, endKey;
    if (const auto range = periodRange(state_.period, today_(), state_.customFrom, state_.customTo)) {
        startKey = dayKey(range->first);
        endKey = dayKey(range->second);
    }
    DatabaseService* database = nullptr;
    quint64 generation = 0;
    QList<SearchHit> found;
    std::optional<QByteArray> continueBefore;
    for (bool first = true;; first = false) {
        std::optional<SearchBatch> batch;
        QString failure;
        try {
            if (first) {
                database = &database_;
                // Noted before the first query, so a switch during that query is noticed too.
                generation = database->switchGeneration();
            }
            const int limit = first ? kFirstBatch : 0;
            auto query = query_ ? query_(*database, trimmed, category, startKey, endKey, limit, continueBefore)
                                : database->searchHits(trimmed, category, startKey, endKey, limit, continueBefore);
            batch = co_await std::move(query);
        } catch (const std::exception& e) {
            failure = QString::fromUtf8(e.what());
        } catch (...) {
            failure = QStringLiteral("unknown error");
        }
        // A newer search owns the state now; this outcome is out of date.
        if (!self || ticket != latestSearch_) co_return;
        if (!batch) {
            // Hits of earlier batches stay in the results beside the error.
            assign(state_.copyWith({.isLoading = false, .errorMessage = failure}));
            co_return;
        }
        found += batch->hits;
        // The rest belongs to the same notebook only while no switch has happened.
        const bool more = batch->continueBefore && database->switchGeneration() == generation;
        assign(state_.copyWith({.results = found, .isLoading = more}));
        if (!more) co_return;
        continueBefore = batch->continueBefore;
    }
}

void SearchNotifier::startSearch() {
    if (state_.query.isEmpty()) return;
    // search() turns every failure into state; the wrapper only keeps the task alive.
    [](QCoro::Task<void> t) -> QCoro::Task<void> {
        // The task is a parameter, not a capture: it lives in the wrapper's own frame and so
        // outlasts the temporary lambda.
        try {
            co_await std::move(t);
        } catch (const std::exception& e) {
            qDebug().noquote() << "search failed:" << e.what();
        }
    }(search(state_.query));
}

void SearchNotifier::setPeriodFilter(SearchPeriod period, std::optional<QDate> customFrom,
                                     std::optional<QDate> customTo) {
    if (period == SearchPeriod::custom) {
        assign(state_.copyWith({.period = period, .customFrom = customFrom, .customTo = customTo}));
    } else {
        // Leaving the custom period drops its dates, so they do not linger in the state.
        assign(state_.copyWith({.period = period, .clearCustomRange = true}));
    }
    startSearch();
}

void SearchNotifier::setCategoryFilter(std::optional<CategoryType> category) {
    // copyWith() leaves unnamed fields as they are, so an empty value cannot express removal; a
    // flag of its own does.
    if (!category) {
        assign(state_.copyWith({.clearCategoryFilter = true}));
    } else {
        assign(state_.copyWith({.categoryFilter = category}));
    }
    startSearch();
}

void SearchNotifier::openResult(const QString& dayKey) {
    // The query is passed trimmed, as search() matched it.
    Q_EMIT resultOpened(dayKey, state_.query.trimmed(), state_.categoryFilter);
}
