// The month, search and backup queries of the local store.

#include "database_search.h"
#include "database_service.h"
#include "day_fixture.h"
#include "json_io.h"
#include "database_test_helpers.h"
#include "sqlite_connection.h"

#include <QCoroFuture>
#include <QCoroTask>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

using db_test::await;
using db_test::Raw;

QStringList datesOf(const QList<DayPage>& pages) {
    QStringList out;
    for (const auto& p : pages) out << p.date;
    return out;
}

DayPage page(const QString& key) {
    DayPage p = DayPage::empty(key);
    p.updatedAt = DateTime::local(2024, 1, 2, 3, 4, 5, 6000);
    return p;
}

TodoItem todo(const QString& text, CategoryType category, bool done = false) {
    return TodoItem{QStringLiteral("t-") + text, text, done, category};
}

QByteArray backupOf(const QList<DayPage>& pages) {
    DayExportData data;
    data.days = pages;
    return data.toJsonText();
}

// The child side of the interrupted-import test: imports the given file into notebook "nb".
int runImportChild(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    DatabaseService svc(QString::fromLocal8Bit(argv[2]));
    await(svc.init(QStringLiteral("nb")));
    QFile file(QString::fromLocal8Bit(argv[3]));
    if (!file.open(QIODevice::ReadOnly)) return 2;
    QCoro::waitFor(svc.importAll(file.readAll()));
    return 0;
}

}  // namespace

class TestDatabaseQueries : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void monthMarksAndHolidays();
    void search_data();
    void search();
    void prefilterNeverChangesResults();
    void anchorCharactersFollowQtLowerCasing();
    void exportRanges_data();
    void exportRanges();
    void importWritesCacheAndQueue();
    void importStopsWhenTheNotebookSwitches();
    void killedImportLeavesWholeDays();

private:
    std::unique_ptr<QTemporaryDir> tmp_;
    std::unique_ptr<DatabaseService> svc_;
    QString path() const { return svc_->databasePath(QStringLiteral("nb")); }
};

void TestDatabaseQueries::init() {
    tmp_ = std::make_unique<QTemporaryDir>();
    svc_ = std::make_unique<DatabaseService>(tmp_->path());
    await(svc_->init(QStringLiteral("nb")));
}

void TestDatabaseQueries::cleanup() {
    svc_.reset();
    tmp_.reset();
}

void TestDatabaseQueries::monthMarksAndHolidays() {
    DayPage blank = page(QStringLiteral("2026-03-01"));
    blank.notes = QStringLiteral(" \n\t ");
    DayPage doneTodo = page(QStringLiteral("2026-03-02"));
    doneTodo.todos = {todo(QStringLiteral("done"), CategoryType::private_, true)};
    DayPage card = page(QStringLiteral("2026-03-03"));
    card.timelineEntries = {TimelineEntry{.id = QStringLiteral("c")}};
    DayPage encrypted = page(QStringLiteral("2026-03-31"));
    encrypted.notes = QStringLiteral("enc:v1:AAAA");
    DayPage nextMonth = page(QStringLiteral("2026-04-01"));
    nextMonth.notes = QStringLiteral("April");
    for (const auto& p : {blank, doneTodo, card, encrypted, nextMonth}) await(svc_->saveDayCache(p));
    Raw raw(path());
    raw.putDay(QStringLiteral("2026-03-04"), QByteArrayLiteral("{\"date\": \"2026-03-04\", \"notes\": "));
    raw.putDay(QStringLiteral("2026-03-05"), QByteArrayLiteral("{\"date\": \"2026-03-05\", \"notes\": 7}"));

    const QSet<QString> marks = await(svc_->getDatesWithContentForMonth(2026, 3));
    QCOMPARE(marks, (QSet<QString>{QStringLiteral("2026-03-02"), QStringLiteral("2026-03-03"),
                                   QStringLiteral("2026-03-31")}));

    HolidaySet holidays;
    holidays.insert(QStringLiteral("2026-03-20"), QStringLiteral("春分の日"));
    holidays.insert(QStringLiteral("2026-04-29"), QStringLiteral("昭和の日"));
    await(svc_->saveHolidays(holidays));
    QCOMPARE(await(svc_->getHolidaysForMonth(2026, 3)),
             (QMap<QString, QString>{{QStringLiteral("2026-03-20"), QStringLiteral("春分の日")}}));
    QCOMPARE(await(svc_->getHolidaysForMonth(2026, 2)), (QMap<QString, QString>()));
}

void TestDatabaseQueries::search_data() {
    QTest::addColumn<QString>("query");
    QTest::addColumn<int>("category");  // -1 none, else CategoryType
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("end");
    QTest::addColumn<QStringList>("expected");
    const int none = -1, priv = int(CategoryType::private_), biz = int(CategoryType::business);
    auto keys = [](std::initializer_list<const char*> l) {
        QStringList out;
        for (const char* k : l) out << QString::fromLatin1(k);
        return out;
    };
    QTest::newRow("case-insensitive substring") << "ABC" << none << "" << "" << keys({"2024-01-10"});
    QTest::newRow("trimmed") << "  abc  " << none << "" << "" << keys({"2024-01-10"});
    QTest::newRow("only spaces") << "   " << none << "" << "" << keys({});
    QTest::newRow("newest first") << "needle" << none << "" << "" << keys({"2024-01-12", "2024-01-11"});
    QTest::newRow("business via to-do") << "needle" << biz << "" << "" << keys({"2024-01-11"});
    QTest::newRow("missing category is private") << "needle" << priv << "" << "" << keys({"2024-01-12", "2024-01-11"});
    QTest::newRow("card of another category") << "Café" << biz << "" << "" << keys({});
    QTest::newRow("non-ascii case") << "ÉTÉ" << none << "" << "" << keys({"2024-01-15"});
    QTest::newRow("card note") << "rooftop" << priv << "" << "" << keys({"2024-01-15"});
    QTest::newRow("range both ends") << "needle" << none << "2024-01-12" << "2024-01-12" << keys({"2024-01-12"});
    QTest::newRow("range one end ignored") << "needle" << none << "2024-01-12" << "" << keys({"2024-01-12", "2024-01-11"});
    QTest::newRow("holiday name not searched") << "元日" << none << "" << "" << keys({});
    QTest::newRow("colour not searched") << "#fff9c4" << none << "" << "" << keys({});
    QTest::newRow("category name not searched") << "business" << none << "" << "" << keys({});
}

void TestDatabaseQueries::search() {
    QFETCH(QString, query);
    QFETCH(int, category);
    QFETCH(QString, start);
    QFETCH(QString, end);
    QFETCH(QStringList, expected);

    DayPage abc = page(QStringLiteral("2024-01-10"));
    abc.todos = {todo(QStringLiteral("xxabcxx"), CategoryType::private_)};
    abc.holidayName = QStringLiteral("元日");
    DayPage both = page(QStringLiteral("2024-01-11"));
    both.notes = QStringLiteral("a Needle in the notes");
    both.todos = {todo(QStringLiteral("work NEEDLE"), CategoryType::business)};
    DayPage cafe = page(QStringLiteral("2024-01-15"));
    cafe.timelineEntries = {TimelineEntry{.id = QStringLiteral("c"),
                                          .title = QStringLiteral("Café ÉTÉ"),
                                          .note = QStringLiteral("on the rooftop"),
                                          .color = QStringLiteral("#FFF9C4")}};
    for (const auto& p : {abc, both, cafe}) await(svc_->saveDayCache(p));
    Raw raw(path());
    raw.putDay(QStringLiteral("2024-01-12"), QByteArrayLiteral("{\"date\": \"2024-01-12\", \"notes\": \"needle\"}"));
    raw.putDay(QStringLiteral("2024-01-13"), QByteArrayLiteral("{\"date\": \"2024-01-13\", \"notes\": \"needle"));
    raw.putDay(QStringLiteral("2024-01-14"), QByteArray(""));

    std::optional<CategoryType> filter;
    if (category >= 0) filter = CategoryType(category);
    auto opt = [](const QString& s) { return s.isEmpty() ? std::nullopt : std::optional(s); };
    const auto found = await(svc_->searchDays(query, filter, opt(start), opt(end)));
    QCOMPARE(datesOf(found), expected);
}

// The SQL prefilter must drop only rows that cannot match: every query gives exactly the
// result of decoding every row.
void TestDatabaseQueries::prefilterNeverChangesResults() {
    QList<DayPage> pages = makeTenYears(QStringLiteral("2020-01-01"), 11, 400);
    plantNeedle(pages, QStringLiteral("zyxquartz"), 25, 3);
    plantNeedle(pages, QStringLiteral("ZyXQuartz"), 50, 7);
    plantNeedle(pages, QStringLiteral("蛍石"), 40, 5);
    plantNeedle(pages, QStringLiteral("Éxposé ΣΟΦΙΑ İstanbul"), 60, 9);
    plantNeedle(pages, QStringLiteral("5 \u212A ＡＢＣ 😀"), 70, 11);  // Kelvin sign, full-width letters, emoji
    plantNeedle(pages, QStringLiteral("say \"hi\" C:\\Users\\bob a/b\nnext line\ttab"), 80, 13);
    await(svc_->saveDaysCacheUnlessQueued(pages));
    // Rows written by other programs: \u escapes, escaped slashes, odd spacing, broken rows.
    Raw raw(path());
    raw.putDay(QStringLiteral("2021-06-01"),
               QByteArrayLiteral("{\"date\":\"2021-06-01\",\"notes\":\"\\u0041lpha \\u86cd\\u77f3 \\u0130STANBUL\"}"));
    raw.putDay(QStringLiteral("2021-06-02"),
               QByteArrayLiteral("{ \"date\" : \"2021-06-02\", \"todos\" : [ { \"id\" : \"t\", \"text\" : "
                                 "\"path a\\/b and \\\"Quoted\\\" ZYXQUARTZ\" } ] }"));
    raw.putDay(QStringLiteral("2021-06-03"), QByteArrayLiteral("{\"date\":\"2021-06-03\",\"notes\":\"\\ud83d\\ude00 k\"}"));
    raw.putDay(QStringLiteral("2021-06-04"), QByteArrayLiteral("{\"date\":\"2021-06-04\",\"notes\":\"zyxquartz"));
    raw.putDay(QStringLiteral("2021-06-05"), QByteArrayLiteral("{\"date\":\"2021-06-05\",\"notes\":[\"zyxquartz\"]}"));
    raw.db.exec("INSERT INTO cached_days VALUES ('2021-06-06', CAST('{\"date\":\"2021-06-06\",\"notes\":\"zyxquartz\"}' "
                "AS BLOB), 'x')");

    const QStringList queries = {
        "zyxquartz", "ZYXQUARTZ", "ZyxQuartz", "yxq", "蛍石", "蛍", "石", "alpha 蛍石", "ALPHA", "the", "The",
        "打ち合わせ", "ミーティング", "Client", "10:30", "k", "K", "5 k", "5 \u212A", "i", "istanbul", "İstanbul",
        "i\u0307stanbul", "stanbul", "éxposé", "ÉXPOSÉ", "xpos", "σοφια", "ΣΟΦΙΑ", "ａｂｃ", "ＡＢＣ", "abc", "😀",
        "\"hi\"", "say \"", "c:\\users", "\\", "a/b", "/", "\"", "next line", "line\tta", "\n", "quoted",
        "#fff9c4", "private", "business", "card-", "2020-01", "zzzznothing", "ß", "ss", "e", "。", ". "};
    // Category and period filters apply after the prefilter; a few queries check them too.
    const QStringList filtered = {"zyxquartz", "蛍石", "k", "éxposé", "the", "\"hi\""};
    const QList<std::pair<std::optional<QString>, std::optional<QString>>> ranges = {
        {std::nullopt, std::nullopt}, {QStringLiteral("2020-03-01"), QStringLiteral("2021-06-03")}};

    int nonEmpty = 0;
    for (const QString& q : queries) {
        for (int c = -1; c <= 1; ++c) {
            const auto filter = c < 0 ? std::nullopt : std::optional(CategoryType(c));
            for (const auto& [from, to] : ranges) {
                if ((c >= 0 || from) && !filtered.contains(q)) continue;
                const auto fast = await(svc_->searchDays(q, filter, from, to));
                const auto full = database_search::search(raw.db, q, filter, from, to, false);
                QVERIFY2(fast == full, qPrintable(QStringLiteral("query \"%1\", filter %2").arg(q).arg(c)));
                if (!full.isEmpty()) ++nonEmpty;
            }
        }
    }
    QVERIFY(nonEmpty > queries.size() / 2);

    // And it does drop rows: the ASCII and the Japanese needle keep only their own days and
    // the rows with \u escapes.
    database_search::registerFunctions(raw.db.handle());
    for (const char* needle : {"zyxquartz", "蛍石"}) {
        const QByteArray anchor = database_search::anchorOf(QString::fromUtf8(needle));
        QCOMPARE(anchor, QByteArray(needle));
        SqliteStatement kept = raw.db.prepare("SELECT COUNT(*) FROM cached_days WHERE varnel_may_contain(data_json, ?1)");
        kept.bind(1, anchor);
        QVERIFY(kept.step());
        QVERIFY2(kept.integer(0) <= 30, qPrintable(QString::number(kept.integer(0))));
    }
}

void TestDatabaseQueries::anchorCharactersFollowQtLowerCasing() {
    using database_search::isAnchorChar;
    // Every character that lower-casing makes out of another one (other than a-z out of A-Z)
    // must not be an anchor: a row could hold the other one.
    for (char32_t c = 0; c <= 0x10FFFF; ++c) {
        if (c >= 0xD800 && c <= 0xDFFF) continue;
        const QString one = QString::fromUcs4(&c, 1);
        const QString lower = one.toLower();
        if (lower == one) continue;
        for (const char32_t t : lower.toUcs4()) {
            if (c < 0x80 && t == c + 32) continue;
            QVERIFY2(!isAnchorChar(t), qPrintable(QStringLiteral("U+%1 from U+%2").arg(uint(t), 4, 16).arg(uint(c), 4, 16)));
        }
    }
    for (char32_t c : {U'a', U'z', U'0', U' ', U'蛍', U'。', U'😀', U'-'}) QVERIFY(isAnchorChar(c));
    for (char32_t c : {U'k', U'i', U'é', U'σ', U'"', U'\\', U'/', U'\n', U'A'}) QVERIFY(!isAnchorChar(c));
    QCOMPARE(database_search::anchorOf(QStringLiteral("meeting at 10")), QByteArray("ng at 10"));
    QCOMPARE(database_search::anchorOf(QStringLiteral("kik")), QByteArray());
}

void TestDatabaseQueries::exportRanges_data() {
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QStringList>("days");
    QTest::addColumn<bool>("withRange");
    const QStringList all = {"2024-04-30", "2024-05-01", "2024-05-15", "2024-05-31", "2024-06-01"};
    QTest::newRow("all time") << "" << "" << all << false;
    QTest::newRow("start only") << "2024-05-01" << "" << all.mid(1) << false;
    QTest::newRow("end only") << "" << "2024-05-15" << all.mid(0, 3) << false;
    QTest::newRow("both ends included") << "2024-05-01" << "2024-05-31" << all.mid(1, 3) << true;
    QTest::newRow("start after end") << "2024-06-01" << "2024-05-01" << QStringList() << true;
}

void TestDatabaseQueries::exportRanges() {
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(QStringList, days);
    QFETCH(bool, withRange);
    QMap<QString, DayPage> stored;
    for (const char* k : {"2024-05-31", "2024-04-30", "2024-06-01", "2024-05-01"}) {
        const DayPage p = makeRealisticPage(QString::fromLatin1(k), 5);
        stored.insert(p.date, p);
        await(svc_->saveDayCache(p));
    }
    // Texts that need escaping, absent values, empty lists.
    DayPage odd = page(QStringLiteral("2024-05-15"));
    odd.notes = QStringLiteral("\"quoted\" back\\slash\nline\ttab \x01\x1f del\x7f 😀 日本語");
    odd.holidayName = QStringLiteral("振替休日");
    odd.timelineEntries = {
        TimelineEntry{.id = QStringLiteral("e"), .start = DateTime::utc(2024, 5, 15, 1, 2, 3, 4), .note = QString()}};
    stored.insert(odd.date, odd);
    await(svc_->saveDayCache(odd));
    Raw(path()).putDay(QStringLiteral("2024-05-02"), QByteArrayLiteral("{\"date\": 12}"));
    auto opt = [](const QString& s) { return s.isEmpty() ? std::nullopt : std::optional(s); };

    const DateTime before = DateTime::nowLocal();
    const QByteArray text = await(svc_->exportAll(opt(from), opt(to)));
    QVERIFY(text.startsWith("{\n  \"schemaVersion\": 1,\n  \"days\": ["));
    const Json root = json_io::parse(text);
    QStringList keys;
    for (auto it = root.begin(); it != root.end(); ++it) keys << QString::fromStdString(it.key());
    QStringList expectedKeys = {"schemaVersion", "days", "exportedAt"};
    if (withRange) expectedKeys << "exportedRange";
    QCOMPARE(keys, expectedKeys);
    QStringList exported;
    for (const Json& day : root["days"]) {
        const DayPage p = json_io::dayPageFromJson(day);
        QCOMPARE(p, stored.value(p.date));
        QVERIFY(day == json_io::toJson(p));  // exactly the page's own JSON form, keys in order
        exported << p.date;
    }
    QCOMPARE(exported, days);
    const QString at = QString::fromStdString(root["exportedAt"].get<std::string>());
    QVERIFY(!at.endsWith(u'Z'));
    QVERIFY(!DateTime::parse(at).isBefore(before));
    if (withRange) {
        QCOMPARE(QString::fromStdString(root["exportedRange"]["from"].get<std::string>()), from);
        QCOMPARE(QString::fromStdString(root["exportedRange"]["to"].get<std::string>()), to);
    }
}

void TestDatabaseQueries::importWritesCacheAndQueue() {
    const QString key = QStringLiteral("2024-07-07");
    await(svc_->saveDayCache(makeRealisticPage(key, 1)));
    DayPage replacement = page(key);
    replacement.notes = QStringLiteral("only this");
    const QByteArray backup =
        "{\"schemaVersion\": 1, \"days\": [" + replacement.toJsonText() + ", 42, {\"notes\": \"no date\"}, " +
        "{\"date\": \"2024-07-08\", \"todos\": \"wrong\"}, {\"date\": \"2024-07-09\", \"gridX\": 1}]}";
    await(svc_->importAll(backup));

    QCOMPARE(await(svc_->getDay(key)), std::optional(replacement));  // replaced whole, updatedAt kept
    QCOMPARE(await(svc_->getDay(QStringLiteral("2024-07-08"))), std::nullopt);
    QVERIFY(await(svc_->getDay(QStringLiteral("2024-07-09"))).has_value());
    const auto queued = await(svc_->getPendingChanges());
    QCOMPARE(queued.size(), 2);
    QCOMPARE(queued[0].entityId, key);
    QCOMPARE(queued[0].payloadJson.toUtf8(), replacement.toJsonText());

    await(svc_->importAll(QByteArrayLiteral("{\"schemaVersion\": 1}")));  // no days: nothing
    for (const QByteArray& bad : {QByteArrayLiteral("{\"days\": {}}"), QByteArrayLiteral("[]"),
                                  QByteArrayLiteral("{\"days\": [")}) {
        bool threw = false;
        try {
            await(svc_->importAll(bad));
        } catch (const std::exception&) {
            threw = true;
        }
        QVERIFY2(threw, bad.constData());
    }
    QCOMPARE(await(svc_->getPendingChanges()).size(), 2);
}

void TestDatabaseQueries::importStopsWhenTheNotebookSwitches() {
    const QList<DayPage> pages = makeTenYears();
    auto import = svc_->importAll(backupOf(pages));
    svc_->switchDatabase(QStringLiteral("other"));
    await(std::move(import));
    QCOMPARE(await(svc_->hasPendingChanges()), false);  // nothing landed in the new notebook
    Raw raw(path());
    const qint64 cached = raw.db.queryInt("SELECT COUNT(*) FROM cached_days");
    QVERIFY2(cached < pages.size(), qPrintable(QString::number(cached)));
    QCOMPARE(raw.db.queryInt("SELECT COUNT(*) FROM pending_changes"), cached);
}

// A process killed in the middle of an import leaves a sound file holding whole days only:
// every cached day has its queue row with the same page and no queue row lacks its day.
void TestDatabaseQueries::killedImportLeavesWholeDays() {
    const QList<DayPage> pages = makeTenYears();
    const QString file = tmp_->filePath(QStringLiteral("backup.json"));
    {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(backupOf(pages));
    }
    const QString childDir = tmp_->filePath(QStringLiteral("child"));
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--import-child"), childDir, file});
    QVERIFY(child.waitForStarted());
    const QString dbPath = QDir(childDir).filePath(QStringLiteral("tarvik_cache_nb.db"));

    qint64 seen = 0;
    QElapsedTimer clock;
    clock.start();
    while (seen < 150 && child.state() == QProcess::Running && clock.elapsed() < 60000) {
        QThread::msleep(1);
        if (!QFile::exists(dbPath)) continue;
        try {
            Raw probe(dbPath);
            seen = probe.db.queryInt("SELECT COUNT(*) FROM pending_changes");
        } catch (const std::exception&) {
            // not created yet
        }
    }
    child.kill();
    QVERIFY(child.waitForFinished());
    QCOMPARE(child.exitStatus(), QProcess::CrashExit);

    Raw raw(dbPath);
    QCOMPARE(raw.texts("PRAGMA integrity_check"), QStringList{QStringLiteral("ok")});
    const qint64 days = raw.db.queryInt("SELECT COUNT(*) FROM cached_days");
    QVERIFY2(days >= 150 && days < pages.size(), qPrintable(QString::number(days)));
    QCOMPARE(raw.db.queryInt("SELECT COUNT(*) FROM pending_changes"), days);
    QCOMPARE(raw.db.queryInt("SELECT COUNT(*) FROM cached_days c JOIN pending_changes p "
                             "ON p.entity_id = c.date AND p.payload_json = c.data_json"),
             days);
}

int main(int argc, char** argv) {
    if (argc >= 4 && qstrcmp(argv[1], "--import-child") == 0) return runImportChild(argc, argv);
    QCoreApplication app(argc, argv);
    TestDatabaseQueries test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_database_queries.moc"
