// Reminders of cards: when they appear for each lead time, across midnight and clock-change
// days, after a sleep, and how edits, moves and deletions on the day controller and the
// stores of several notebooks reach them. The clock and the desktop are stand-ins; the
// settings, the stores and the day controller are the real ones.
#include "kit/run_detached.h"
#include "models/day_key.h"
#include "providers/day_notifier.h"
#include "providers/desktop_notifier.h"
#include "providers/provider_scope.h"
#include "providers/reminder_scheduler.h"
#include "providers/settings_notifier.h"
#include "scope_fixture.h"
#include "services/store/database_service.h"
#include "services/tasks/task_wait.h"
#include "zone_scope.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <ctime>
#include <map>

namespace {

// A clock whose time moves only when the test says; its one wake-up fires as a timer would
// when the time passes it.
class FakeClock : public ReminderClock {
public:
    explicit FakeClock(DateTime now) : now_(now) {}
    DateTime now() const override { return now_; }
    void wakeIn(qint64 ms) override { wakeAt_ = now_.addMicroseconds(std::max<qint64>(ms, 0) * 1000); }
    void stop() override { wakeAt_.reset(); }

    // Runs the time on to `until`, firing every wake-up on the way at its moment.
    void runTo(const DateTime& until) {
        while (wakeAt_ && !wakeAt_->isAfter(until)) {
            now_ = *wakeAt_;
            wakeAt_.reset();
            Q_EMIT woke();
        }
        now_ = until;
    }
    // The computer sleeps until `until`: the time jumps, and the timer fires once on waking.
    void sleepTo(const DateTime& until) {
        now_ = until;
        if (wakeAt_) {
            wakeAt_.reset();
            Q_EMIT woke();
        }
    }
    bool armed() const { return wakeAt_.has_value(); }

private:
    DateTime now_;
    std::optional<DateTime> wakeAt_;
};

// Records what would have appeared on the desktop, and when.
class FakeNotifier : public DesktopNotifier {
public:
    explicit FakeNotifier(const FakeClock*& clock) : clock_(clock) {}
    void show(const Reminder& reminder) override {
        shown.append(reminder);
        shownAt.append(clock_->now());
    }
    void click(int index) { Q_EMIT activated(shown.at(index)); }

    QList<Reminder> shown;
    QList<DateTime> shownAt;

private:
    const FakeClock*& clock_;
};

TimelineEntry card(const QString& id, const QString& title, std::optional<DateTime> start,
                   const QString& note = QStringLiteral("a private note")) {
    TimelineEntry e;
    e.id = id;
    e.title = title;
    e.note = note;
    e.start = start;
    return e;
}

DateTime at(const QString& dayKey, int hour, int minute) {
    const QDate d = calendarDateOfKey(dayKey);
    return DateTime::local(d.year(), d.month(), d.day(), hour, minute);
}

// "d0 23:45": the local day (0 the first day, 1 the next) and time of a moment.
QString dayAndTime(const QString& firstDay, const DateTime& moment) {
    const auto f = moment.toLocal().fields();
    const QString key = dateToKey(moment.toLocal());
    const int offset = key == firstDay ? 0 : key == addDaysToKey(firstDay, 1) ? 1 : 99;
    return QStringLiteral("d%1 %2:%3")
        .arg(offset)
        .arg(f.hour, 2, 10, QLatin1Char('0'))
        .arg(f.minute, 2, 10, QLatin1Char('0'));
}

// A scheduler over pages held in memory (one notebook, the fallback one) and real settings.
struct Bench {
    explicit Bench(DateTime start, std::optional<int> lead) {
        settings = std::make_unique<SettingsNotifier>(dir.filePath(QStringLiteral("prefs.ini")));
        waitForTask(settings->setReminderLeadMinutes(lead));
        auto ownedClock = std::make_unique<FakeClock>(start);
        clock = ownedClock.get();
        clockView = clock;
        auto ownedNotifier = std::make_unique<FakeNotifier>(clockView);
        notifier = ownedNotifier.get();
        auto read = [this](QString dbName, QString dayKey) { return readPage(dbName, dayKey); };
        scheduler = std::make_unique<ReminderScheduler>(*settings, read, std::move(ownedClock),
                                                        std::move(ownedNotifier));
    }
    QCoro::Task<std::optional<DayPage>> readPage(QString dbName, QString dayKey) {
        ++reads;
        const auto found = pages.find({dbName, dayKey});
        if (found == pages.end()) co_return std::nullopt;
        co_return DayPage(found->second);  // a copy: co_return moves from what it names
    }
    void put(const QString& dayKey, QList<TimelineEntry> cards) {
        DayPage page = DayPage::empty(dayKey);
        page.timelineEntries = cards;
        pages[{SettingsState::fallbackProfile().dbName, dayKey}] = page;
    }
    QStringList shownTimes(const QString& firstDay) const {
        QStringList out;
        for (const DateTime& moment : notifier->shownAt) out << dayAndTime(firstDay, moment);
        return out;
    }

    QTemporaryDir dir;
    std::unique_ptr<SettingsNotifier> settings;
    std::map<std::pair<QString, QString>, DayPage> pages;
    int reads = 0;
    FakeClock* clock = nullptr;
    const FakeClock* clockView = nullptr;
    FakeNotifier* notifier = nullptr;
    std::unique_ptr<ReminderScheduler> scheduler;
};

const QString kDay = QStringLiteral("2026-06-10");

}  // namespace

class TestReminderScheduler : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { qputenv("TZ", "Asia/Tokyo"), tzset(); }

    // Each case: the lead time (-1 off), a card on day 0 or 1 at a time, the moment the
    // program starts on day 0; the clock then runs to noon of day 1.
    void timing_data() {
        QTest::addColumn<int>("lead");
        QTest::addColumn<int>("cardDay");
        QTest::addColumn<QString>("cardTime");
        QTest::addColumn<QString>("startTime");
        QTest::addColumn<QStringList>("expected");
        const QString morning = QStringLiteral("06:00");
        QTest::newRow("off") << -1 << 0 << "10:00" << morning << QStringList{};
        QTest::newRow("at the start") << 0 << 0 << "10:00" << morning << QStringList{"d0 10:00"};
        QTest::newRow("5 before") << 5 << 0 << "10:00" << morning << QStringList{"d0 09:55"};
        QTest::newRow("10 before") << 10 << 0 << "10:00" << morning << QStringList{"d0 09:50"};
        QTest::newRow("15 before") << 15 << 0 << "10:07" << morning << QStringList{"d0 09:52"};
        QTest::newRow("30 before") << 30 << 0 << "10:00" << morning << QStringList{"d0 09:30"};
        // The lead reaches back into the evening before: tomorrow's page is read for it.
        QTest::newRow("00:15 tomorrow, 30 before: this evening")
            << 30 << 1 << "00:15" << morning << QStringList{"d0 23:45"};
        // Its moment was yesterday evening, before the program ran: not replayed.
        QTest::newRow("00:15 today, 30 before, started at midnight")
            << 30 << 0 << "00:15" << "00:00" << QStringList{};
        QTest::newRow("started after the moment") << 30 << 0 << "10:00" << "09:40" << QStringList{};
        QTest::newRow("started a minute before the moment")
            << 30 << 0 << "10:00" << "09:29" << QStringList{"d0 09:30"};
        // Read when the day has changed at midnight.
        QTest::newRow("tomorrow morning") << 15 << 1 << "10:00" << morning << QStringList{"d1 09:45"};
        QTest::newRow("23:59 today") << 0 << 0 << "23:59" << morning << QStringList{"d0 23:59"};
    }
    void timing() {
        QFETCH(int, lead);
        QFETCH(int, cardDay);
        QFETCH(QString, cardTime);
        QFETCH(QString, startTime);
        QFETCH(QStringList, expected);
        const QTime c = QTime::fromString(cardTime, QStringLiteral("HH:mm"));
        const QTime s = QTime::fromString(startTime, QStringLiteral("HH:mm"));
        const QString cardKey = addDaysToKey(kDay, cardDay);
        Bench b(at(kDay, s.hour(), s.minute()), lead < 0 ? std::nullopt : std::optional<int>(lead));
        b.put(cardKey, {card(QStringLiteral("c1"), QStringLiteral("Dentist"), at(cardKey, c.hour(), c.minute()))});
        b.scheduler->reschedule();
        b.clock->runTo(at(addDaysToKey(kDay, 1), 12, 0));
        QCOMPARE(b.shownTimes(kDay), expected);
        for (const Reminder& r : b.notifier->shown) {
            QCOMPARE(r.title, QStringLiteral("Dentist"));
            QCOMPARE(r.dayKey, cardKey);  // the card's own page, also when reminded the evening before
            QCOMPARE(r.start, at(cardKey, c.hour(), c.minute()));
        }
    }

    // Days of 23 and 25 hours: the lead is real minutes, and the next day is read at its own
    // midnight. Expected: the UTC moments of the reminders.
    void clockChangeDays_data() {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QString>("dayKey");
        QTest::addColumn<int>("hour");
        QTest::addColumn<int>("minute");
        QTest::addColumn<int>("lead");
        QTest::addColumn<QString>("expectedUtc");
        // 02:00 → 03:00: 03:30 is 01:30 UTC, 30 minutes before is 03:00 local (01:00 UTC).
        QTest::newRow("spring forward") << QByteArray("Europe/Berlin") << "2026-03-29" << 3 << 30 << 30
                                        << "2026-03-29T01:00:00.000Z";
        // 03:00 → 02:00: 03:15 is 02:15 UTC; 30 minutes before is the second 02:45.
        QTest::newRow("fall back") << QByteArray("Europe/Berlin") << "2026-10-25" << 3 << 15 << 30
                                   << "2026-10-25T01:45:00.000Z";
        // The 25-hour day's late card: the next day's midnight comes an hour later in UTC.
        QTest::newRow("fall back, late") << QByteArray("Europe/Berlin") << "2026-10-25" << 23 << 50 << 5
                                         << "2026-10-25T22:45:00.000Z";
        // A day without a midnight: Santiago skips 00:00–01:00 on 2026-09-06, so the day begins
        // at 01:00 (04:00 UTC); 01:30 less 15 minutes lies after it.
        QTest::newRow("skipped midnight") << QByteArray("America/Santiago") << "2026-09-06" << 1 << 30 << 15
                                          << "2026-09-06T04:15:00.000Z";
    }
    void clockChangeDays() {
        QFETCH(QByteArray, zone);
        QFETCH(QString, dayKey);
        QFETCH(int, hour);
        QFETCH(int, minute);
        QFETCH(int, lead);
        QFETCH(QString, expectedUtc);
        ZoneScope inZone(zone);
        const QString dayBefore = addDaysToKey(dayKey, -1);
        Bench b(at(dayBefore, 20, 0), lead);
        b.put(dayKey, {card(QStringLiteral("c1"), QStringLiteral("Train"), at(dayKey, hour, minute))});
        b.scheduler->reschedule();
        b.clock->runTo(at(addDaysToKey(dayKey, 1), 12, 0));
        QCOMPARE(b.notifier->shownAt.size(), 1);
        QCOMPARE(b.notifier->shownAt.first().toUtc().toText(), expectedUtc);
        QCOMPARE(b.notifier->shown.first().dayKey, dayKey);
    }

    // The computer sleeps from 09:00 through the card's moment (10:00): shown once on waking
    // when it is at most kLateGraceMinutes late, otherwise never.
    void sleepThroughTheMoment_data() {
        QTest::addColumn<int>("wakeMinute");
        QTest::addColumn<bool>("shown");
        QTest::newRow("3 minutes late") << 3 << true;
        QTest::newRow("5 minutes late") << ReminderScheduler::kLateGraceMinutes << true;
        QTest::newRow("6 minutes late") << ReminderScheduler::kLateGraceMinutes + 1 << false;
        QTest::newRow("an hour late") << 60 << false;
    }
    void sleepThroughTheMoment() {
        QFETCH(int, wakeMinute);
        QFETCH(bool, shown);
        Bench b(at(kDay, 9, 0), 0);
        b.put(kDay, {card(QStringLiteral("c1"), QStringLiteral("Call"), at(kDay, 10, 0))});
        b.scheduler->reschedule();
        QVERIFY(b.clock->armed());
        b.clock->sleepTo(at(kDay, 10, 0).addMicroseconds(int64_t(wakeMinute) * 60 * 1000000));
        QCOMPARE(b.notifier->shown.size(), shown ? 1 : 0);
        b.clock->runTo(at(kDay, 23, 0));
        QCOMPARE(b.notifier->shown.size(), shown ? 1 : 0);  // never a second time
    }

    // A change of the setting takes effect at once: off drops what was waiting, a new lead
    // time moves it.
    void settingChanges() {
        Bench b(at(kDay, 6, 0), 10);
        b.put(kDay, {card(QStringLiteral("c1"), QStringLiteral("Walk"), at(kDay, 10, 0)),
                     card(QStringLiteral("c2"), QStringLiteral("No time"), std::nullopt)});
        b.scheduler->reschedule();
        QCOMPARE(b.scheduler->pending().size(), 1);
        waitForTask(b.settings->setReminderLeadMinutes(std::nullopt));
        QTRY_VERIFY(b.scheduler->pending().isEmpty());
        QVERIFY(!b.clock->armed());
        waitForTask(b.settings->setReminderLeadMinutes(30));
        QTRY_COMPARE(b.scheduler->pending().size(), 1);
        b.clock->runTo(at(kDay, 12, 0));
        QCOMPARE(b.shownTimes(kDay), QStringList{"d0 09:30"});
        // A value that is not offered reads as off after a restart.
        b.settings.reset();
        {
            QSettings raw(b.dir.filePath(QStringLiteral("prefs.ini")), QSettings::IniFormat);
            QCOMPARE(raw.value(SettingsNotifier::kReminderLeadMinutes).toInt(), 30);
            raw.setValue(SettingsNotifier::kReminderLeadMinutes, 7);
        }
        SettingsNotifier reread(b.dir.filePath(QStringLiteral("prefs.ini")));
        QCOMPARE(reread.state().reminderLeadMinutes, std::nullopt);
    }
};

// The scheduler as the scope wires it: every notebook's real store, the day controller's
// edits, and a click.
class TestReminderScope : public QObject {
    Q_OBJECT

    std::unique_ptr<ScopeFixture> fixture_;
    FakeClock* clock_ = nullptr;
    const FakeClock* clockView_ = nullptr;
    FakeNotifier* notifier_ = nullptr;
    QString today_;

    ReminderScheduler& start(DateTime now) {
        auto clock = std::make_unique<FakeClock>(now);
        clock_ = clock.get();
        clockView_ = clock_;
        auto notifier = std::make_unique<FakeNotifier>(clockView_);
        notifier_ = notifier.get();
        return fixture_->scope().startReminders(std::move(notifier), std::move(clock));
    }
    QStringList pendingTitles() const {
        QStringList out;
        for (const Reminder& r : fixture_->scope().reminders()->pending()) out << r.notebookId + u':' + r.title;
        return out;
    }
    void store(const QString& dbName, const DayPage& page) {
        DatabaseService other(fixture_->documentsDir());
        const QFuture<void> opening = other.init(dbName);
        QTRY_VERIFY(opening.isFinished());
        waitForTask(other.saveDayCache(page));
    }

private Q_SLOTS:
    void init() {
        qputenv("TZ", "Asia/Tokyo"), tzset();
        fixture_ = std::make_unique<ScopeFixture>(QList<NotebookProfile>{
            ScopeFixture::localNotebook(QStringLiteral("home"), QStringLiteral("home_db")),
            ScopeFixture::serverNotebook(QStringLiteral("work"), QStringLiteral("work_db"),
                                         QStringLiteral("http://127.0.0.1:9"), QStringLiteral("access"),
                                         QStringLiteral("secret key")),
            ScopeFixture::localNotebook(QStringLiteral("spare"), QStringLiteral("spare_db"))});
        waitForTask(fixture_->scope().settings().setReminderLeadMinutes(10));
        today_ = dateToKey(DateTime::nowLocal());
    }
    void cleanup() { fixture_.reset(); }

    // The other notebook's stored page counts as much as the shown one's; an encrypted
    // notebook's notification carries the title and time only, and a title still in
    // encrypted form is not shown at all.
    void everyNotebookTitleOnly() {
        DayPage work = DayPage::empty(today_);
        work.timelineEntries = {card(QStringLiteral("w1"), QStringLiteral("Review"), at(today_, 23, 0)),
                                card(QStringLiteral("w2"), QStringLiteral("enc:v1:AAAA"), at(today_, 23, 10))};
        store(QStringLiteral("work_db"), work);
        DayNotifier& day = fixture_->bootedDay();
        waitForTask(day.addTimelineEntry(card(QStringLiteral("h1"), QStringLiteral("Piano"), at(today_, 22, 0))));
        ReminderScheduler& scheduler = start(at(today_, 0, 0));
        QTRY_COMPARE(pendingTitles(), (QStringList{"home:Piano", "work:Review", "work:"}));
        QVERIFY(scheduler.pending().at(2).titleHidden);
        clock_->runTo(at(today_, 23, 30));
        QCOMPARE(notifier_->shown.size(), 3);
        const Reminder review = notifier_->shown.at(1);
        QCOMPARE(review.title, QStringLiteral("Review"));
        QCOMPARE(review.start, at(today_, 23, 0));
        QCOMPARE(review.dbName, QStringLiteral("work_db"));
        QVERIFY(notifier_->shown.at(2).title.isEmpty());
        // No file is made for a notebook that has none.
        QVERIFY(!QFileInfo::exists(fixture_->scope().database().databasePath(QStringLiteral("spare_db"))));
    }

    // Edits, moves and deletions on the day controller reschedule at once, before their writes
    // are read back from the store.
    void editsReschedule() {
        DayNotifier& day = fixture_->bootedDay();
        TimelineEntry walk = card(QStringLiteral("h1"), QStringLiteral("Walk"), at(today_, 21, 0));
        waitForTask(day.addTimelineEntry(walk));
        waitForTask(day.addTimelineEntry(card(QStringLiteral("h2"), QStringLiteral("Tea"), at(today_, 22, 0))));
        start(at(today_, 0, 0));
        QTRY_COMPARE(pendingTitles(), (QStringList{"home:Walk", "home:Tea"}));

        // A new time: rebuilt with the same id.
        walk.start = at(today_, 23, 0);
        walk.title = QStringLiteral("Late walk");
        runDetached(day.updateTimelineEntry(walk), "update");
        QTRY_COMPARE(pendingTitles(), (QStringList{"home:Tea", "home:Late walk"}));
        QCOMPARE(fixture_->scope().reminders()->pending().at(1).due, at(today_, 22, 50));

        // Moving a card on the grid keeps its time.
        runDetached(day.updateCardPosition(QStringLiteral("h2"), 2, 30), "move");
        QTRY_VERIFY(!day.isNotesWriteScheduled() && day.pendingWork() == 0);
        QCOMPARE(pendingTitles(), (QStringList{"home:Tea", "home:Late walk"}));

        runDetached(day.deleteTimelineEntry(QStringLiteral("h2")), "delete");
        QTRY_COMPARE(pendingTitles(), QStringList{"home:Late walk"});
        clock_->runTo(at(today_, 23, 59));
        QCOMPARE(notifier_->shown.size(), 1);
        QCOMPARE(notifier_->shown.first().title, QStringLiteral("Late walk"));
    }

    // Reminders whose moment passed before the program started are not replayed.
    void missedNotReplayed() {
        DayNotifier& day = fixture_->bootedDay();
        waitForTask(day.addTimelineEntry(card(QStringLiteral("h1"), QStringLiteral("Early"), at(today_, 1, 0))));
        waitForTask(day.addTimelineEntry(card(QStringLiteral("h2"), QStringLiteral("Later"), at(today_, 3, 0))));
        start(at(today_, 2, 0));
        QTRY_COMPARE(pendingTitles(), QStringList{"home:Later"});
        clock_->runTo(at(today_, 4, 0));
        QCOMPARE(notifier_->shown.size(), 1);
        QCOMPARE(notifier_->shown.first().title, QStringLiteral("Later"));
    }

    // A click on a notification asks for the card on its day's page, in its notebook.
    void clickOpensTheDay() {
        const QString tomorrow = addDaysToKey(today_, 1);
        DayPage work = DayPage::empty(tomorrow);
        work.timelineEntries = {card(QStringLiteral("w1"), QStringLiteral("Flight"), at(tomorrow, 0, 5))};
        store(QStringLiteral("work_db"), work);
        fixture_->bootedDay();
        ReminderScheduler& scheduler = start(at(today_, 12, 0));
        QSignalSpy opened(&scheduler, &ReminderScheduler::openRequested);
        clock_->runTo(at(today_, 23, 58));
        QTRY_COMPARE(notifier_->shown.size(), 1);
        notifier_->click(0);
        QCOMPARE(opened.size(), 1);
        QCOMPARE(opened.first(), (QVariantList{"work", tomorrow, "w1"}));
    }
};

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    int status = 0;
    {
        TestReminderScheduler t;
        status |= QTest::qExec(&t, argc, argv);
    }
    {
        TestReminderScope t;
        status |= QTest::qExec(&t, argc, argv);
    }
    return status;
}

#include "test_reminder_scheduler.moc"
