#pragma once

#include "providers/search_state.h"

#include <QDate>
#include <QObject>
#include <QCoro/QCoroTask>

#include <functional>
#include <optional>
#include <utility>

class DatabaseService;

// Full-text search over the cached days of the active notebook. Lives as long as the
// provider scope, so the last query, filters and results are still there when the search
// screen opens again. A search always reads the notebook that is active in the store when
// it starts.
//
// Searches are not cancelled, but only the newest one reports: when an older search
// finishes after a newer one has started, its outcome is dropped, so slow results never
// replace the results of the query the user typed last.
//
// A search first asks for the newest kFirstBatch days and shows them (still loading), then
// finds the rest and shows all; a search with fewer hits ends with its first answer.
class SearchNotifier : public QObject {
    Q_OBJECT

public:
    static constexpr int kFirstBatch = 30;  // more result cards than a window shows at once

    explicit SearchNotifier(DatabaseService& database, QObject* parent = nullptr);

    const SearchState& state() const { return state_; }

    // Runs the query (trimmed) with the current filters; completes when the state holds the
    // outcome (or when a newer search has taken over). A blank query clears the results
    // without reading the store. Failures end up in errorMessage, never thrown.
    QCoro::Task<void> search(QString text);
    // Sets the period (custom keeps an absent date's old value; other periods clear the
    // custom range) and re-runs a non-empty query.
    void setPeriodFilter(SearchPeriod period, std::optional<QDate> customFrom = std::nullopt,
                         std::optional<QDate> customTo = std::nullopt);
    // Sets or clears the category filter and re-runs a non-empty query.
    void setCategoryFilter(std::optional<CategoryType> category);
    // A result was opened: tells the day screen to show where the query matched on that day
    // (resultOpened with the trimmed query and the category filter).
    void openResult(const QString& dayKey);

    // The inclusive day range of a period on a given day; nothing means no restriction.
    static std::optional<std::pair<QDate, QDate>> periodRange(SearchPeriod period, QDate today,
                                                              std::optional<QDate> customFrom,
                                                              std::optional<QDate> customTo);
    // YYYY-MM-DD.
    static QString dayKey(QDate date);

    // The local date the periods are computed from (today by default); tests set their own.
    void setClock(std::function<QDate()> today) { today_ = std::move(today); }

    // The store query a search runs (DatabaseService::searchHits by default); tests wrap it,
    // for example to hold one search back.
    using Query = std::function<QCoro::Task<SearchBatch>(
        DatabaseService& database, QString needle, std::optional<CategoryType> category,
        std::optional<QString> startKey, std::optional<QString> endKey, int limit,
        std::optional<QByteArray> beforeKey)>;
    void setQuery(Query query) { query_ = std::move(query); }

Q_SIGNALS:
    void stateChanged();
    void resultOpened(const QString& dayKey, const QString& needle, std::optional<CategoryType> category);

private:
    void assign(SearchState next);
    void startSearch();

    DatabaseService& database_;
    SearchState state_;
    std::function<QDate()> today_ = [] { return QDate::currentDate(); };
    Query query_;
    quint64 latestSearch_ = 0;
};
