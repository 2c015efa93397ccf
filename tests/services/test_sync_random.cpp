// Three computers on one server notebook make random edits of a few days while going on and off
// line, then all sync until nothing changes. What must survive is checked item by item: an item
// nobody deleted is everywhere, one deleted and changed by nobody after (but its deleters before
// deleting it) is nowhere, a field only one computer changed has that computer's last value, a
// title several computers changed has each one's last title either on the page or in some
// computer's page history, a notes line nobody removed is on the page; and every computer ends
// with the server's pages.
#include "database_test_helpers.h"
#include "services/store/database_service.h"
#include "services/sync/api_service.h"
#include "services/sync/encryption_service.h"
#include "services/sync/sync_service.h"
#include "services/tasks/task_wait.h"
#include "sync_test_server.h"

#include <QMap>
#include "services/sync/http_transport.h"
#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>
#include <vector>

namespace {

const QStringList kDays = {QStringLiteral("2031-05-01"), QStringLiteral("2031-05-02"), QStringLiteral("2031-05-03")};
const QString kDbName = QStringLiteral("journal_random");
const QString kKeyText = QStringLiteral("random-encryption-key");
constexpr int kComputers = 3;

class Computer {
public:
    Computer(const QString& url, HttpTransport* network)
        : store_(dir_.path()),
          api_(std::make_shared<const ApiService>(url, QString(), kDbName, network)),
          encryption_(std::make_shared<const EncryptionService>()),
          sync_(api_, &store_, encryption_, kKeyText, kDbName, false,
                [](const DateTime&) { return QStringLiteral("--- other ---"); }) {
        db_test::await(store_.switchDatabase(kDbName));
    }

    bool online = true;

    DayPage cached(const QString& day) { return waitForTask(store_.getDay(day)).value_or(DayPage::empty(day)); }

    void edit(const QString& day, const std::function<void(DayPage&)>& change) {
        DayPage page = cached(day);
        change(page);
        page.updatedAt = DateTime::nowLocal();
        waitForTask(store_.persistEdit(store_.bindCurrent(), page));
    }

    // The upload pass, then the pull of every day once nothing is queued.
    bool sync() {
        if (!waitForTask(sync_.syncPendingChanges()).success) return false;
        if (!waitForTask(store_.getPendingChanges()).isEmpty()) return true;
        for (const QString& day : kDays) {
            const DayPage fetched = waitForTask(api_->getDay(day));
            waitForTask(store_.saveDayCache(encryption_->decryptDayPage(fetched, kKeyText, kDbName)));
        }
        return true;
    }

    bool queueEmpty() { return waitForTask(store_.getPendingChanges()).isEmpty(); }

    DayPage onServer(const QString& day) {
        return encryption_->decryptDayPage(waitForTask(api_->getDay(day)), kKeyText, kDbName);
    }

    // Everything the page history of the day holds, as text: the kept pages and the lost values.
    QString historyText(const QString& day) {
        QString text;
        for (const PageVersion& v : waitForTask(store_.versionsOf(day))) text += v.page.toJsonText() + v.clashesJson;
        return text;
    }

private:
    QTemporaryDir dir_;
    DatabaseService store_;
    std::shared_ptr<const ApiService> api_;
    std::shared_ptr<const EncryptionService> encryption_;
    SyncService sync_;
};

// What was done to one to-do or card.
struct ItemTrack {
    QString day;
    bool isTodo = true;
    QString createdTitle;
    QMap<int, QString> lastTitle;   // by computer
    QMap<int, bool> lastDone;       // by computer (to-dos)
    QMap<int, int> lastGridY;       // by computer (cards)
    QMap<int, int> lastChangeStep;  // by computer, any field
    QMap<int, int> deleteStep;      // by computer
};

// What must hold of a field changed by `writers`: with none, the value it was made with; with
// one, that computer's last value.
template <typename T>
std::optional<T> soleValue(const QMap<int, T>& writers, const T& created) {
    if (writers.isEmpty()) return created;
    if (writers.size() == 1) return writers.first();
    return std::nullopt;
}

}  // namespace

class TestSyncRandom : public QObject {
    Q_OBJECT

    const std::unique_ptr<HttpTransport> network = HttpTransport::open();
    SyncTestServer testServer;

private Q_SLOTS:
    void initTestCase() { QVERIFY(testServer.start()); }

    void randomEditsOnAndOffLine_data() {
        QTest::addColumn<bool>("tags");
        QTest::addColumn<quint32>("seed");
        QTest::newRow("page tags, seed 11") << true << quint32(11);
        QTest::newRow("page tags, seed 12") << true << quint32(12);
        QTest::newRow("page tags, seed 13") << true << quint32(13);
        QTest::newRow("no page tags, seed 21") << false << quint32(21);
        QTest::newRow("no page tags, seed 22") << false << quint32(22);
        QTest::newRow("no page tags, seed 23") << false << quint32(23);
    }

    void randomEditsOnAndOffLine() {
        QFETCH(bool, tags);
        QFETCH(quint32, seed);
        qInfo("seed %u, page tags %s", seed, tags ? "on" : "off");
        testServer.reset();
        testServer.setPageTags(tags);
        QRandomGenerator random(seed);
        std::vector<std::unique_ptr<Computer>> computers;
        for (int c = 0; c < kComputers; ++c) computers.push_back(std::make_unique<Computer>(testServer.baseUrl(), network.get()));

        QMap<QString, ItemTrack> items;  // by id
        QMap<QString, QSet<QString>> addedLines;  // by day
        QSet<QString> removedLines;
        int serial = 0;

        for (int step = 0; step < 300; ++step) {
            const int c = int(random.bounded(kComputers));
            Computer& computer = *computers[c];
            const quint32 action = random.bounded(100);
            if (action < 8) {
                computer.online = !computer.online;
                continue;
            }
            if (action < 30) {
                if (computer.online) QVERIFY2(computer.sync(), qPrintable(QStringLiteral("step %1").arg(step)));
                continue;
            }
            const QString day = kDays.at(int(random.bounded(qsizetype(kDays.size()))));
            const QString mark = QStringLiteral("c%1-%2").arg(c).arg(++serial);
            const quint32 kind = random.bounded(100);
            computer.edit(day, [&](DayPage& page) {
                if (kind < 15) {  // a new to-do
                    page.todos.push_back(TodoItem{mark, QStringLiteral("用事 ") + mark, false, CategoryType::private_});
                    items[mark] = ItemTrack{day, true, page.todos.last().text, {}, {}, {}, {}, {}};
                } else if (kind < 27) {  // a new card
                    TimelineEntry card;
                    card.id = mark;
                    card.title = QStringLiteral("予定 ") + mark;
                    card.gridY = int(random.bounded(40));
                    page.timelineEntries.push_back(card);
                    items[mark] = ItemTrack{day, false, card.title, {}, {}, {}, {}, {}};
                } else if (kind < 60 && !page.todos.isEmpty()) {  // tick, retitle or delete a to-do
                    const qsizetype i = random.bounded(page.todos.size());
                    TodoItem& todo = page.todos[i];
                    ItemTrack& track = items[todo.id];
                    const quint32 what = random.bounded(3);
                    if (what == 2) {
                        track.deleteStep[c] = step;
                        page.todos.removeAt(i);
                        return;
                    }
                    if (what == 0) {
                        todo.done = !todo.done;
                        track.lastDone[c] = todo.done;
                    } else {
                        todo.text = QStringLiteral("用事 ") + mark;
                        track.lastTitle[c] = todo.text;
                    }
                    track.lastChangeStep[c] = step;
                } else if (kind < 85 && !page.timelineEntries.isEmpty()) {  // move, retitle or delete a card
                    const qsizetype i = random.bounded(page.timelineEntries.size());
                    TimelineEntry& card = page.timelineEntries[i];
                    ItemTrack& track = items[card.id];
                    const quint32 what = random.bounded(3);
                    if (what == 2) {
                        track.deleteStep[c] = step;
                        page.timelineEntries.removeAt(i);
                        return;
                    }
                    if (what == 0) {
                        card.gridY = int(random.bounded(40));
                        track.lastGridY[c] = card.gridY;
                    } else {
                        card.title = QStringLiteral("予定 ") + mark;
                        track.lastTitle[c] = card.title;
                    }
                    track.lastChangeStep[c] = step;
                } else {  // a notes line added, or one taken out
                    QStringList lines = page.notes.isEmpty() ? QStringList() : page.notes.split(QLatin1Char('\n'));
                    if (!lines.isEmpty() && random.bounded(3) == 0) {
                        removedLines.insert(lines.takeAt(random.bounded(lines.size())));
                    } else {
                        const QString line = QStringLiteral("行 ") + mark;
                        lines.insert(random.bounded(lines.size() + 1), line);
                        addedLines[day].insert(line);
                    }
                    page.notes = lines.join(QLatin1Char('\n'));
                }
            });
        }

        // All on line, syncing in turn until every queue is empty and every computer has the
        // server's pages.
        bool quiet = false;
        for (int round = 0; round < 6 && !quiet; ++round) {
            for (auto& computer : computers) QVERIFY(computer->sync());
            quiet = true;
            for (auto& computer : computers) {
                quiet = quiet && computer->queueEmpty();
                for (const QString& day : kDays) {
                    quiet = quiet && computer->cached(day).toJsonText() == computer->onServer(day).toJsonText();
                }
            }
        }
        QVERIFY2(quiet, "the computers did not settle");

        QMap<QString, DayPage> finalPages;
        QMap<QString, QString> history;
        for (const QString& day : kDays) {
            finalPages[day] = computers[0]->onServer(day);
            for (auto& computer : computers) history[day] += computer->historyText(day);
        }
        int present = 0;
        int absent = 0;
        for (auto it = items.cbegin(); it != items.cend(); ++it) {
            const QString& id = it.key();
            const ItemTrack& track = it.value();
            const DayPage& page = finalPages[track.day];
            const TodoItem* todo = nullptr;
            const TimelineEntry* card = nullptr;
            for (const TodoItem& t : page.todos) {
                if (t.id == id) todo = &t;
            }
            for (const TimelineEntry& e : page.timelineEntries) {
                if (e.id == id) card = &e;
            }
            const bool found = track.isTodo ? todo != nullptr : card != nullptr;
            const QString what = QStringLiteral("%1 (seed %2)").arg(id).arg(seed);
            if (track.deleteStep.isEmpty()) {
                QVERIFY2(found, qPrintable(QStringLiteral("never deleted, missing: ") + what));
                ++present;
                const QString title = track.isTodo ? todo->text : card->title;
                if (const auto sole = soleValue(track.lastTitle, track.createdTitle)) {
                    QVERIFY2(title == *sole, qPrintable(QStringLiteral("title of ") + what));
                } else {
                    for (const QString& last : track.lastTitle) {
                        QVERIFY2(last == title || history[track.day].contains(QLatin1Char('"') + last + QLatin1Char('"')),
                                 qPrintable(QStringLiteral("lost title %1 of %2").arg(last, what)));
                    }
                }
                if (track.isTodo) {
                    if (const auto sole = soleValue(track.lastDone, false)) {
                        QVERIFY2(todo->done == *sole, qPrintable(QStringLiteral("done of ") + what));
                    }
                } else if (track.lastGridY.size() == 1) {
                    QVERIFY2(card->gridY == track.lastGridY.first(), qPrintable(QStringLiteral("position of ") + what));
                }
                continue;
            }
            // Deleted: it must be gone unless some computer changed it after (or without) deleting it.
            bool mustBeGone = true;
            for (auto change = track.lastChangeStep.cbegin(); change != track.lastChangeStep.cend(); ++change) {
                mustBeGone = mustBeGone && track.deleteStep.value(change.key(), -1) > change.value();
            }
            if (mustBeGone) {
                QVERIFY2(!found, qPrintable(QStringLiteral("deleted, still there: ") + what));
                ++absent;
            }
        }
        for (auto it = addedLines.cbegin(); it != addedLines.cend(); ++it) {
            const QStringList lines = finalPages[it.key()].notes.split(QLatin1Char('\n'));
            for (const QString& line : it.value()) {
                if (!removedLines.contains(line)) {
                    QVERIFY2(lines.contains(line), qPrintable(QStringLiteral("notes line %1 (seed %2)").arg(line).arg(seed)));
                }
            }
        }
        // The oracle had something to check on both sides.
        QVERIFY(present > 0);
        QVERIFY(absent > 0);
        qInfo("%lld items, %d kept everywhere, %d gone everywhere", qlonglong(items.size()), present, absent);
    }
};

QTEST_GUILESS_MAIN(TestSyncRandom)
#include "test_sync_random.moc"
