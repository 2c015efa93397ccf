#include "search_notifier.h"

#include "database_service.h"
#include "provider_scope.h"

#include <QDebug>
#include <QPointer>
#include <exception>

namespace {

// A date from year, month and day where months outside 1..12 and day 0 roll over into the
// neighbouring month or year (day 0 is the last day of the month before).
QDate rolledDate(int year, int month, int day) {
    const int m0 = month - 1;
    const int yearShift = m0 >= 0 ? m0 / 12 : -((-m0 + 11) / 12);
    const QDate first(year + yearShift, m0 - yearShift * 12 + 1, 1);
    return first.addDays(day - 1);
}

}  // namespace

SearchNotifier::SearchNotifier(ProviderScope& scope, QObject* parent) : QObject(parent), scope_(scope) {}

void SearchNotifier::assign(SearchState next) {
    state_ = std::move(next);
    Q_EMIT stateChanged();
}

QString SearchNotifier::dayKey(QDate date) {
    return QStringLiteral("%1-%2-%3")
        .arg(date.year(), 4, 10, QLatin1Char('0'))
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.day(), 2, 10, QLatin1Char('0'));
}

std::optional<std::pair<QDate, QDate>> SearchNotifier::periodRange(SearchPeriod period, QDate today,
                                                                   std::optional<QDate> customFrom,
                                                                   std::optional<QDate> customTo) {
    const int y = today.year();
    const int m = today.month();
    switch (period) {
    case SearchPeriod::all: return std::nullopt;
    case SearchPeriod::thisMonth: return std::pair{rolledDate(y, m, 1), rolledDate(y, m + 1, 0)};
    case SearchPeriod::thisYear: return std::pair{rolledDate(y, 1, 1), rolledDate(y, 12, 31)};
    case SearchPeriod::last3Months: return std::pair{rolledDate(y, m - 2, 1), rolledDate(y, m + 1, 0)};
    case SearchPeriod::custom:
        if (!customFrom || !customTo) return std::nullopt;
        return std::pair{*customFrom, *customTo};
    }
    return std::nullopt;
}

QCoro::Task<void> SearchNotifier::search(QString text) {
    const quint64 ticket = ++latestSearch_;
    assign(state_.copyWith({.query = text}));
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) {
        assign(state_.copyWith({.results = QList<DayPage>{}, .isLoading = false}));
        co_return;
    }
    assign(state_.copyWith({.isLoading = true}));

    QPointer self(this);
    std::optional<QList<DayPage>> found;
    QString failure;
    try {
        DatabaseService& database = scope_.database();
        const auto range = periodRange(state_.period, today_(), state_.customFrom, state_.customTo);
        std::optional<QString> startKey, endKey;
        if (range) {
            startKey = dayKey(range->first);
            endKey = dayKey(range->second);
        }
        auto query = query_ ? query_(database, trimmed, state_.categoryFilter, startKey, endKey)
                            : database.searchDays(trimmed, state_.categoryFilter, startKey, endKey);
        found = co_await std::move(query);
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    } catch (...) {
        failure = QStringLiteral("unknown error");
    }
    // A newer search owns the state now; this outcome is out of date.
    if (!self || ticket != latestSearch_) co_return;
    if (found) {
        assign(state_.copyWith({.results = std::move(*found), .isLoading = false}));
    } else {
        assign(state_.copyWith({.isLoading = false, .errorMessage = failure}));
    }
}

void SearchNotifier::startSearch() {
    if (state_.query.isEmpty()) return;
    // search() turns every failure into state; the wrapper only keeps the task alive.
    [](QCoro::Task<void> t) -> QCoro::Task<void> {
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
        assign(state_.copyWith({.period = period, .clearCustomRange = true}));
    }
    startSearch();
}

void SearchNotifier::setCategoryFilter(std::optional<CategoryType> category) {
    if (!category) {
        assign(state_.copyWith({.clearCategoryFilter = true}));
    } else {
        assign(state_.copyWith({.categoryFilter = category}));
    }
    startSearch();
}
