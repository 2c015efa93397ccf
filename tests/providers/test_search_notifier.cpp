// The search controller over a real notebook store.

#include "late_search.h"
#include "providers/provider_scope.h"
#include "providers/search_notifier.h"
#include "scope_fixture.h"
#include "services/store/database_service.h"
#include "services/tasks/task_wait.h"

#include <QCoroTimer>
#include <QSignalSpy>
#include <QtTest>

namespace {

DayPage day(const QString& key) { return DayPage::empty(key); }

// The text fills the first two fields of the item. Private is the default, so a business filter
// finds just the to-dos that ask for that category.
TodoItem todo(const QString& text, CategoryType category = CategoryType::private_) {
    return TodoItem{text, text, false, category};
}

// Keeps the order of the hits, so comparing the keys also checks the sorting.
QStringList keysOf(const QList<SearchHit>& pages) {
    QStringList keys;
    for (const auto& p : pages) keys << p.date;
    return keys;
}

}  // namespace

// Each test gets its own fixture from init(), seeded with four days that contain "abc" in
// different places, so a test may replace the query, the filters or the active database without
// affecting the next one.
class TestSearchNotifier : public QObject {
    Q_OBJECT

    std::unique_ptr<ScopeFixture> fixture_;

    SearchNotifier& notifier() { return fixture_->scope().search(); }

    // Every state the notifier passes through while fn runs, then until it is idle.
    QList<SearchState> statesDuring(const std::function<void()>& fn) {
        QList<SearchState> states;
        // The connection is made before fn runs, so that changes made inside fn itself are
        // recorded as well.
        auto c = connect(&notifier(), &SearchNotifier::stateChanged, this,
                         [&] { states.append(notifier().state()); });
        // The filter setters are not awaited, so fn may return while the rerun query is still
        // going. The loop then runs the event loop in steps of 5 ms until loading ends, or gives
        // up after 5 seconds without failing the test.
        fn();
        QElapsedTimer clock;
        clock.start();
        while (notifier().state().isLoading && clock.elapsed() < 5000) QTest::qWait(5);
        // The lambda refers to the local list, so the connection must not outlive this call.
        disconnect(c);
        return states;
    }

private Q_SLOTS:
    void init() {
        fixture_ = std::make_unique<ScopeFixture>(QList<NotebookProfile>{ScopeFixture::localNotebook("a", "search_a")});
        DatabaseService& database = fixture_->scope().database();
        database.switchDatabase(QStringLiteral("search_a"));
        // The four days differ on purpose: a match inside a word in a to-do, private notes on the
        // first day of the three-month period, private notes with a business to-do one day before
        // that period, and notes alone.
        DayPage jan = day(QStringLiteral("2025-01-15"));
        jan.todos = {todo(QStringLiteral("xxabcxx"))};
        DayPage nov = day(QStringLiteral("2024-11-01"));
        nov.notes = QStringLiteral("abc in the notes");
        nov.notesCategory = CategoryType::private_;
        DayPage oct = day(QStringLiteral("2024-10-31"));
        oct.notes = QStringLiteral("ABC private notes");
        oct.todos = {todo(QStringLiteral("abc business"), CategoryType::business)};
        DayPage dec = day(QStringLiteral("2024-12-24"));
        dec.notes = QStringLiteral("ABC notes only, private");
        for (const DayPage& p : {jan, nov, oct, dec}) waitForTask(database.saveDayCache(p));
        // Fixes today, so that the last three months are 2024-11-01 to 2025-01-31 whatever the
        // real date is.
        notifier().setClock([] { return QDate(2025, 1, 15); });
    }
    void cleanup() { fixture_.reset(); }

    void copyWithClearFlagsAndMessage() {
        SearchState s;
        s = s.copyWith({.categoryFilter = CategoryType::business, .customFrom = QDate(2024, 5, 1),
                        .customTo = QDate(2024, 5, 31), .errorMessage = QStringLiteral("boom")});
        QCOMPARE(s.errorMessage, QStringLiteral("boom"));
        s = s.copyWith({.query = QStringLiteral("q")});
        QVERIFY(!s.errorMessage);                        // cleared by any change that passes none
        QCOMPARE(s.categoryFilter, CategoryType::business);
        s = s.copyWith({.categoryFilter = CategoryType::private_, .clearCategoryFilter = true});
        QVERIFY(!s.categoryFilter);                      // the flag wins
        // clearCustomRange drops both ends, even the start passed along with it.
        s = s.copyWith({.customFrom = QDate(2000, 1, 1), .clearCustomRange = true});
        QVERIFY(!s.customFrom && !s.customTo);
        QCOMPARE(s.query, QStringLiteral("q"));
    }

    void periodRanges_data() {
        QTest::addColumn<int>("period");
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        // The current month counts as one of the three: from January back through December to
        // November, hence 1 November of the year before. The end is the last day of the current
        // month, not today.
        QTest::newRow("last 3 months in January")
            << int(SearchPeriod::last3Months) << QDate(2025, 1, 15) << QDate(2024, 11, 1) << QDate(2025, 1, 31);
        QTest::newRow("last 3 months in February")
            << int(SearchPeriod::last3Months) << QDate(2025, 2, 10) << QDate(2024, 12, 1) << QDate(2025, 2, 28);
        QTest::newRow("this month, leap February")
            << int(SearchPeriod::thisMonth) << QDate(2024, 2, 10) << QDate(2024, 2, 1) << QDate(2024, 2, 29);
        QTest::newRow("this month, December")
            << int(SearchPeriod::thisMonth) << QDate(2024, 12, 31) << QDate(2024, 12, 1) << QDate(2024, 12, 31);
        QTest::newRow("this year") << int(SearchPeriod::thisYear) << QDate(2024, 7, 4) << QDate(2024, 1, 1)
                                   << QDate(2024, 12, 31);
    }
    void periodRanges() {
        QFETCH(int, period);
        QFETCH(QDate, today);
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        const auto range = SearchNotifier::periodRange(SearchPeriod(period), today, {}, {});
        QVERIFY(range);
        QCOMPARE(range->first, from);
        QCOMPARE(range->second, to);
    }

    void noRangeForAllOrAHalfCustomRange() {
        QVERIFY(!SearchNotifier::periodRange(SearchPeriod::all, QDate(2024, 1, 1), {}, {}));
        QVERIFY(!SearchNotifier::periodRange(SearchPeriod::custom, QDate(2024, 1, 1), QDate(2024, 1, 1), {}));
        // Today is in 2030 here and has no effect on a custom range.
        const auto both = SearchNotifier::periodRange(SearchPeriod::custom, QDate(2030, 1, 1), QDate(2024, 5, 1),
                                                      QDate(2024, 5, 31));
        QCOMPARE(both->first, QDate(2024, 5, 1));
        // The year is padded to four digits, so keys compare as text in the order of their dates.
        QCOMPARE(SearchNotifier::dayKey(QDate(987, 3, 4)), QStringLiteral("0987-03-04"));
    }

    void blankQueryClearsWithoutReadingTheStore() {
        waitForTask(notifier().search(QStringLiteral("abc")));
        QCOMPARE(notifier().state().results.size(), 4);
        const auto states = statesDuring([&] { waitForTask(notifier().search(QStringLiteral("   "))); });
        // No recorded state is loading, which stands for no query having been started. The query
        // itself is kept as typed, spaces included.
        for (const auto& s : states) QVERIFY(!s.isLoading);
        QCOMPARE(notifier().state().query, QStringLiteral("   "));
        QVERIFY(notifier().state().results.isEmpty());
        QVERIFY(!notifier().state().errorMessage);
    }

    void trimmedCaseInsensitiveNewestFirst() {
        waitForTask(notifier().search(QStringLiteral("  ABC ")));
        QCOMPARE(keysOf(notifier().state().results),
                 (QStringList{"2025-01-15", "2024-12-24", "2024-11-01", "2024-10-31"}));
        QCOMPARE(notifier().state().query, QStringLiteral("  ABC "));
        QVERIFY(!notifier().state().isLoading);
    }

    void filtersRerunTheQuery() {
        // Without a query, a filter change only changes the filter.
        auto states = statesDuring([&] { notifier().setCategoryFilter(CategoryType::business); });
        for (const auto& s : states) QVERIFY(!s.isLoading);
        QVERIFY(notifier().state().results.isEmpty());

        waitForTask(notifier().search(QStringLiteral("abc")));
        // Business: the October day through its to-do only; private notes do not count.
        QCOMPARE(keysOf(notifier().state().results), QStringList{"2024-10-31"});

        statesDuring([&] { notifier().setCategoryFilter(std::nullopt); });
        QCOMPARE(notifier().state().results.size(), 4);

        // The period begins on 1 November, so the day of 31 October drops out while the one on 1
        // November stays.
        statesDuring([&] { notifier().setPeriodFilter(SearchPeriod::last3Months); });
        QCOMPARE(keysOf(notifier().state().results), (QStringList{"2025-01-15", "2024-12-24", "2024-11-01"}));

        statesDuring([&] { notifier().setPeriodFilter(SearchPeriod::custom, QDate(2024, 10, 1)); });
        QCOMPARE(notifier().state().results.size(), 4);  // one date only: no restriction
        // No start is passed, yet the start of 1 October from the call before is still in force.
        // Together they give 2024-10-01 to 2024-11-30, which takes in the October and November
        // days.
        statesDuring([&] { notifier().setPeriodFilter(SearchPeriod::custom, std::nullopt, QDate(2024, 11, 30)); });
        QCOMPARE(keysOf(notifier().state().results), (QStringList{"2024-11-01", "2024-10-31"}));
        QCOMPARE(notifier().state().customFrom, QDate(2024, 10, 1));  // kept from before

        statesDuring([&] { notifier().setPeriodFilter(SearchPeriod::thisMonth); });
        QVERIFY(!notifier().state().customFrom && !notifier().state().customTo);
        QCOMPARE(keysOf(notifier().state().results), QStringList{"2025-01-15"});
    }

    // Many hits: the newest kFirstBatch days are shown first (still loading), then all of them,
    // the same days in the same order as one whole search gives.
    void theFirstResultsAreShownBeforeTheRest() {
        DatabaseService& database = fixture_->scope().database();
        QList<DayPage> pages;
        // These are 2023-01-01 to 2023-03-16, all older than the four seeded days, which makes 75
        // + 4 = 79 hits.
        for (int i = 0; i < 75; ++i) {
            DayPage p = day(SearchNotifier::dayKey(QDate(2023, 1, 1).addDays(i)));
            p.notes = QStringLiteral("abc %1").arg(i);
            pages << p;
        }
        waitForTask(database.saveDaysCacheUnlessQueued(pages));
        // Asked of the database directly, without the notifier's batches, as the reference for
        // content and order.
        const QList<SearchHit> whole = waitForTask(database.searchHits(QStringLiteral("abc"), {}, {}, {})).hits;
        QCOMPARE(whole.size(), 79);
        QList<int> limits;
        // Passes the query on unchanged and notes the limit of each call. The list is captured by
        // reference and must outlive the searches.
        notifier().setQuery([&limits](DatabaseService& db, QString needle, std::optional<CategoryType> category,
                                      std::optional<QString> from, std::optional<QString> to, int limit,
                                      std::optional<QByteArray> before) {
            limits << limit;
            return db.searchHits(needle, category, from, to, limit, before);
        });
        std::optional<QCoro::Task<void>> running;
        const auto states = statesDuring([&] { running.emplace(notifier().search(QStringLiteral("ABC"))); });
        waitForTask(std::move(*running));
        // A full first batch leads to a second call with limit 0, which fetches the rest.
        QCOMPARE(limits, (QList<int>{SearchNotifier::kFirstBatch, 0}));
        QList<qsizetype> sizes;
        for (const SearchState& s : states) sizes << s.results.size();
        QCOMPARE(sizes.last(), whole.size());
        // Gives -1 when no state had exactly a first batch of results, hence the check before it
        // is used as an index.
        const qsizetype first = sizes.indexOf(SearchNotifier::kFirstBatch);
        QVERIFY(first >= 0);
        QVERIFY(states[first].isLoading);
        QVERIFY(states[first].results == whole.mid(0, SearchNotifier::kFirstBatch));
        QVERIFY(notifier().state().results == whole);
        QVERIFY(!notifier().state().isLoading);

        // Fewer hits than a first batch: one query.
        limits.clear();
        // Only the note of the last added day, i = 74, contains this text.
        waitForTask(notifier().search(QStringLiteral("abc 74")));
        QCOMPARE(limits, QList<int>{SearchNotifier::kFirstBatch});
        QCOMPARE(notifier().state().results.size(), 1);
    }

    void aSlowOlderSearchNeverOverwritesANewerOne() {
        DatabaseService* database = &fixture_->scope().database();
        int calls = 0;
        notifier().setQuery([database, &calls](DatabaseService&, QString needle, std::optional<CategoryType> category,
                                               std::optional<QString> from, std::optional<QString> to, int limit,
                                               std::optional<QByteArray> before) {
            // The counter rises when the query is called, so the first search gets the delay of
            // 400 and the second none. This relies on search() starting its query at once, in call
            // order.
            return slowSearch(database, ++calls == 1 ? 400 : 0, needle, category, from, to, limit, before);
        });
        auto first = notifier().search(QStringLiteral("business"));
        auto second = notifier().search(QStringLiteral("xxabc"));
        waitForTask(std::move(second));
        // "xxabc" is found in the January day and "business" in the October one, so a late
        // overwrite would show as 2024-10-31.
        QCOMPARE(keysOf(notifier().state().results), QStringList{"2025-01-15"});
        waitForTask(std::move(first));  // finishes later, and is dropped
        QCOMPARE(keysOf(notifier().state().results), QStringList{"2025-01-15"});
        QCOMPARE(notifier().state().query, QStringLiteral("xxabc"));
        QVERIFY(!notifier().state().isLoading);
    }

    void aFailureKeepsTheResultsAndShowsTheMessage() {
        waitForTask(notifier().search(QStringLiteral("abc")));
        notifier().setQuery([](DatabaseService&, QString, std::optional<CategoryType>, std::optional<QString>,
                               std::optional<QString>, int, std::optional<QByteArray>) -> QCoro::Task<SearchBatch> {
            // The lambda contains no co_await or co_return, so it is no coroutine: the exception
            // leaves the call itself and not a task.
            throw std::runtime_error("disk I/O error");
        });
        waitForTask(notifier().search(QStringLiteral("other")));
        QCOMPARE(notifier().state().errorMessage, QStringLiteral("disk I/O error"));
        QCOMPARE(notifier().state().results.size(), 4);
        QVERIFY(!notifier().state().isLoading);
    }

    void theNextSearchReadsTheNewlyActiveNotebook() {
        waitForTask(notifier().search(QStringLiteral("abc")));
        QCOMPARE(notifier().state().results.size(), 4);
        // Nothing was saved in search_b, so the next search there finds no days.
        fixture_->scope().database().switchDatabase(QStringLiteral("search_b"));
        QCOMPARE(notifier().state().results.size(), 4);  // switching does not clear
        waitForTask(notifier().search(QStringLiteral("abc")));
        QVERIFY(notifier().state().results.isEmpty());
    }
};

QTEST_MAIN(TestSearchNotifier)
#include "test_search_notifier.moc"
