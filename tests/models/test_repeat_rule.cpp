/*
 * Checks which days a repeat rule yields after a card's first day, how many months it had to skip
 * and whether the one-year limit cut it short. One table compares whole lists of days; the other
 * covers rules that reach a year ahead and compares just the size and the last day. Both pass a
 * first day and a rule to `repeat_rules::plan`. The last slot writes rules as JSON text, reads
 * them back and feeds in broken text.
 */
#include "models/repeat_rule.h"

#include <QTest>

// The days a repeat rule picks after a card's day.
namespace {

QDate d(int y, int m, int day) { return QDate(y, m, day); }

QList<QDate> dates(std::initializer_list<QDate> list) { return QList<QDate>(list); }

// An empty `count` or `until` means that bound is not set, which differs from a count of 0.
// Weekdays are numbered as in QDate, from 1 for Monday to 7 for Sunday.
RepeatRule rule(RepeatFrequency f, std::optional<int> count, std::optional<QDate> until = std::nullopt,
                QList<int> weekdays = {}) {
    RepeatRule r;
    r.frequency = f;
    r.count = count;
    r.until = until;
    r.weekdays = std::move(weekdays);
    return r;
}

}  // namespace

Q_DECLARE_METATYPE(RepeatRule)

class TestRepeatRule : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The whole list of days where it is short; its first and last and its size where not.
    void plannedDays_data() {
        QTest::addColumn<QDate>("first");
        QTest::addColumn<RepeatRule>("rule");
        QTest::addColumn<QList<QDate>>("days");
        QTest::addColumn<int>("skipped");
        QTest::addColumn<bool>("capped");
        using F = RepeatFrequency;

        // The count covers the added days and not the first one: three times from January 30 gives
        // the 31st, then February 1 and 2.
        QTest::newRow("daily, three times")
            << d(2027, 1, 30) << rule(F::daily, 3) << dates({d(2027, 1, 31), d(2027, 2, 1), d(2027, 2, 2)}) << 0 << false;
        QTest::newRow("daily until a date, the first day never among them")
            << d(2027, 3, 1) << rule(F::daily, std::nullopt, d(2027, 3, 3)) << dates({d(2027, 3, 2), d(2027, 3, 3)})
            << 0 << false;
        QTest::newRow("until the first day itself: none")
            << d(2027, 3, 1) << rule(F::daily, std::nullopt, d(2027, 3, 1)) << dates({}) << 0 << false;
        // Friday 2027-01-08: the weekend is passed over.
        QTest::newRow("weekdays from a Friday")
            << d(2027, 1, 8) << rule(F::weekdays, 3) << dates({d(2027, 1, 11), d(2027, 1, 12), d(2027, 1, 13)}) << 0
            << false;
        // The until date is itself included. Sunday the 10th is passed over, so Monday the 11th
        // and Tuesday the 12th remain.
        QTest::newRow("weekdays from a Saturday, until the Tuesday")
            << d(2027, 1, 9) << rule(F::weekdays, std::nullopt, d(2027, 1, 12))
            << dates({d(2027, 1, 11), d(2027, 1, 12)}) << 0 << false;
        // Monday 2027-01-04, on Mondays and Thursdays.
        QTest::newRow("weekly on two weekdays")
            << d(2027, 1, 4) << rule(F::weekly, 4, std::nullopt, {1, 4})
            << dates({d(2027, 1, 7), d(2027, 1, 11), d(2027, 1, 14), d(2027, 1, 18)}) << 0 << false;
        // January 6, 2027 is a Wednesday, so an empty weekday list gives the Wednesdays that
        // follow.
        QTest::newRow("weekly on the first day's weekday when none is chosen")
            << d(2027, 1, 6) << rule(F::weekly, 2) << dates({d(2027, 1, 13), d(2027, 1, 20)}) << 0 << false;
        // Wednesday 2027-12-22: every other Wednesday across the year's end.
        QTest::newRow("every two weeks across a year end")
            << d(2027, 12, 22) << rule(F::everyTwoWeeks, 3)
            << dates({d(2028, 1, 5), d(2028, 1, 19), d(2028, 2, 2)}) << 0 << false;
        // Thursday 2027-12-30, on Mondays and Thursdays: the Monday of the first week has passed.
        QTest::newRow("every two weeks on two weekdays")
            << d(2027, 12, 30) << rule(F::everyTwoWeeks, 3, std::nullopt, {1, 4})
            << dates({d(2028, 1, 10), d(2028, 1, 13), d(2028, 1, 24)}) << 0 << false;
        // February, April and June have no 31st, hence 3 skipped. A short month is left out, not
        // moved to its last day.
        QTest::newRow("monthly on the 31st: the 30-day months and February are skipped")
            << d(2027, 1, 31) << rule(F::monthly, std::nullopt, d(2027, 8, 31))
            << dates({d(2027, 3, 31), d(2027, 5, 31), d(2027, 7, 31), d(2027, 8, 31)}) << 3 << false;
        // A skipped month does not use up the count: February is passed over and two days are
        // still found, in March and April.
        QTest::newRow("monthly on the 30th: only February is skipped")
            << d(2027, 1, 30) << rule(F::monthly, 2) << dates({d(2027, 3, 30), d(2027, 4, 30)}) << 1 << false;
        QTest::newRow("monthly on the 29th in a leap year keeps February")
            << d(2028, 1, 29) << rule(F::monthly, 2) << dates({d(2028, 2, 29), d(2028, 3, 29)}) << 0 << false;
        QTest::newRow("monthly on the 29th in a common year skips February")
            << d(2027, 1, 29) << rule(F::monthly, 2) << dates({d(2027, 3, 29), d(2027, 4, 29)}) << 1 << false;
        QTest::newRow("a count reached before the until date")
            << d(2027, 5, 1) << rule(F::daily, 2, d(2027, 6, 1)) << dates({d(2027, 5, 2), d(2027, 5, 3)}) << 0 << false;
        // Only one of the ten days fits, but `capped` stays false, because it tells of the
        // one-year limit and not of the rule's own until date.
        QTest::newRow("an until date reached before the count")
            << d(2027, 5, 1) << rule(F::daily, 10, d(2027, 5, 2)) << dates({d(2027, 5, 2)}) << 0 << false;
        // A count of 0 is a real bound that gives no days; it must not be taken for a missing
        // count.
        QTest::newRow("no count at all") << d(2027, 5, 1) << rule(F::daily, 0) << dates({}) << 0 << false;
    }
    void plannedDays() {
        QFETCH(QDate, first);
        QFETCH(RepeatRule, rule);
        QFETCH(QList<QDate>, days);
        QFETCH(int, skipped);
        QFETCH(bool, capped);
        const RepeatPlan plan = repeat_rules::plan(first, rule);
        QCOMPARE(plan.days, days);
        QCOMPARE(plan.skippedMonths, skipped);
        QCOMPARE(plan.capped, capped);
    }

    // Rules that reach a year ahead stop at the day one year after the first.
    void oneYearLimit_data() {
        QTest::addColumn<QDate>("first");
        QTest::addColumn<RepeatRule>("rule");
        QTest::addColumn<int>("size");
        QTest::addColumn<QDate>("last");
        QTest::addColumn<int>("skipped");
        QTest::addColumn<bool>("capped");
        using F = RepeatFrequency;
        // The limit is the same date a year later, and that day still counts: January 5, 2027 to
        // January 4, 2028 is 365 days. The other 35 are cut, so `capped` is true.
        QTest::newRow("daily for 400 times") << d(2027, 1, 4) << rule(F::daily, 400) << 365 << d(2028, 1, 4) << 0 << true;
        // The rule ends on the limit by itself and nothing is cut. Reaching the limit is not
        // enough to set `capped`.
        QTest::newRow("daily for exactly a year") << d(2027, 1, 4) << rule(F::daily, 365) << 365 << d(2028, 1, 4) << 0 << false;
        // February 29, 2028 lies in this span, so the year holds 366 days. A fixed 365 would stop
        // one day early.
        QTest::newRow("daily through a leap year")
            << d(2028, 1, 4) << rule(F::daily, std::nullopt, d(2030, 1, 1)) << 366 << d(2029, 1, 4) << 0 << true;
        QTest::newRow("until the limit itself is not cut")
            << d(2027, 1, 4) << rule(F::daily, std::nullopt, d(2028, 1, 4)) << 365 << d(2028, 1, 4) << 0 << false;
        // The year after Feb 29 ends on Feb 28, 2029, which has no 29th.
        QTest::newRow("monthly from Feb 29 in a leap year")
            << d(2028, 2, 29) << rule(F::monthly, 20) << 11 << d(2029, 1, 29) << 1 << true;
        // 365 days are 52 full weeks, with 260 weekdays, and one day more. That day, January 4,
        // 2028, is a Tuesday, which makes 261.
        QTest::newRow("weekdays for a year")
            << d(2027, 1, 4) << rule(F::weekdays, std::nullopt, d(2029, 1, 1)) << 261 << d(2028, 1, 4) << 0 << true;
        // 26 steps of 14 days are 364 days and end on January 3, one day before the limit. The
        // next step would pass it.
        QTest::newRow("every two weeks for a year")
            << d(2027, 1, 4) << rule(F::everyTwoWeeks, 100) << 26 << d(2028, 1, 3) << 0 << true;
    }
    void oneYearLimit() {
        QFETCH(QDate, first);
        QFETCH(RepeatRule, rule);
        QFETCH(int, size);
        QFETCH(QDate, last);
        QFETCH(int, skipped);
        QFETCH(bool, capped);
        const RepeatPlan plan = repeat_rules::plan(first, rule);
        // A failed QCOMPARE leaves the function, so a wrongly empty list stops here before
        // `last()` is called on it, which needs at least one day.
        QCOMPARE(plan.days.size(), size);
        QCOMPARE(plan.days.last(), last);
        QVERIFY(plan.days.last() <= repeat_rules::limitOf(first));
        QCOMPARE(plan.skippedMonths, skipped);
        QCOMPARE(plan.capped, capped);
    }

    void ruleTextReadsBack() {
        // The two rules between them cover both bounds: this one has an until date, weekdays and
        // no count, the next a count and neither of the others.
        const RepeatRule weekly = rule(RepeatFrequency::everyTwoWeeks, std::nullopt, d(2027, 6, 30), {2, 5});
        QCOMPARE(RepeatRule::fromJsonText(weekly.toJsonText()), weekly);
        const RepeatRule counted = rule(RepeatFrequency::monthly, 5);
        QCOMPARE(RepeatRule::fromJsonText(counted.toJsonText()), counted);
        // In turn: no text, an array in place of an object, an unknown frequency, a weekday beyond
        // 7, and an until value that is no date. Each must throw and not fall back to a default
        // rule.
        for (const char* broken : {"", "[]", R"({"frequency":"hourly","weekdays":[]})",
                                   R"({"frequency":"weekly","weekdays":[8]})",
                                   R"({"frequency":"daily","weekdays":[],"until":"soon"})"}) {
            QVERIFY_THROWS_EXCEPTION(std::runtime_error, RepeatRule::fromJsonText(QByteArray(broken)));
        }
    }
};

QTEST_GUILESS_MAIN(TestRepeatRule)
#include "test_repeat_rule.moc"
