// The month, search and backup queries of the local store.

#include "database_test_helpers.h"
#include "day_fixture.h"
#include "models/json_io.h"
#include "services/store/database_search.h"
#include "services/store/database_service.h"
#include "services/store/page_scan.h"
#include "services/store/sqlite_connection.h"

#include <QCoroFuture>
#include <QCoroTask>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

using db_test::await;
using db_test::Raw;

// Keeps the order of the pages, so comparing the result with a list of keys checks the sorting
// too.
QStringList datesOf(const QList<DayPage>& pages) {
    QStringList out;
    for (const auto& p : pages) out << p.date;
    return out;
}

// The hits of pages found by the query, as the page reader sees them.
QList<SearchHit> hitsOf(const QList<DayPage>& pages, const QString& query, std::optional<CategoryType> filter) {
    QList<SearchHit> out;
    // Brings the query into the form that the matching functions take, once for all pages.
    const QString needle = database_search::needleOf(query);
    for (const auto& p : pages) {
        SearchHit hit = SearchHit::of(p);
        // The context depends on the query and the filter, which SearchHit::of does not get, so it
        // is added afterwards.
        hit.matchContext = database_search::matchContextOf(p, needle, filter);
        out << hit;
    }
    return out;
}

// Every batch of a search with a limit, continued until the end.
QList<SearchHit> inBatches(DatabaseService& svc, const QString& q, std::optional<CategoryType> filter,
                           std::optional<QString> from, std::optional<QString> to, int limit) {
    SearchBatch batch = await(svc.searchHits(q, filter, from, to, limit));
    QList<SearchHit> all = batch.hits;
    // Each batch names the point before which the next one goes on, and an unset continueBefore
    // ends the loop. The hits are joined in the order received, so a day that is repeated or
    // skipped between batches shows up in the comparison.
    while (batch.continueBefore) {
        batch = await(svc.searchHits(q, filter, from, to, limit, batch.continueBefore));
        all += batch.hits;
    }
    return all;
}

// Uses a fixed updatedAt, so pages made in different runs are equal and no comparison depends on
// the clock.
DayPage page(const QString& key) {
    DayPage p = DayPage::empty(key);
    p.updatedAt = DateTime::local(2024, 1, 2, 3, 4, 5, 6000);
    return p;
}

// The id is derived from the text, for example "t-done" for "done", so to-dos with different texts
// on a page get different ids.
TodoItem todo(const QString& text, CategoryType category, bool done = false) {
    return TodoItem{QStringLiteral("t-") + text, text, done, category};
}

// Builds the backup with the model's own writer, in the form that importAll reads.
QByteArray backupOf(const QList<DayPage>& pages) {
    DayExportData data;
    data.days = pages;
    return data.toJsonText();
}

// The child side of the interrupted-import test: imports the given file into notebook "nb".
int runImportChild(int argc, char** argv) {
    // The child is a process of its own and never reaches the application object made in main(),
    // so it needs one here for its event loop.
    QCoreApplication app(argc, argv);
    DatabaseService svc(QString::fromLocal8Bit(argv[2]));
    await(svc.init(QStringLiteral("nb")));
    QFile file(QString::fromLocal8Bit(argv[3]));
    // main() returns this value, so a backup that cannot be opened ends the child with exit code
    // 2.
    if (!file.open(QIODevice::ReadOnly)) return 2;
    QCoro::waitFor(svc.importAll(file.readAll()));
    return 0;
}

}  // namespace

// Every test function and data row gets a fresh directory with an empty notebook "nb". Tests reach
// its file in two ways: through svc_, and through a separate Raw connection that plants rows the
// service would not write or counts rows without asking it.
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
    void scannerReadsLikeThePageReader_data();
    void scannerReadsLikeThePageReader();
    void exportRanges_data();
    void exportRanges();
    void importWritesCacheAndQueue();
    void importStopsWhenTheNotebookSwitches();
    void killedImportLeavesWholeDays();

private:
    // Declared before svc_, so that the service is destroyed first even if cleanup() did not run.
    std::unique_ptr<QTemporaryDir> tmp_;
    std::unique_ptr<DatabaseService> svc_;
    // Always names the file of "nb", even after the service has switched to another notebook. It
    // needs a live service, so it can be used between init() and cleanup().
    QString path() const { return svc_->databasePath(QStringLiteral("nb")); }
};

void TestDatabaseQueries::init() {
    tmp_ = std::make_unique<QTemporaryDir>();
    svc_ = std::make_unique<DatabaseService>(tmp_->path());
    // Blocks until the notebook is open, so the tests can start with their first query.
    await(svc_->init(QStringLiteral("nb")));
}

void TestDatabaseQueries::cleanup() {
    // The service goes before the directory, because it has a database file open in there.
    svc_.reset();
    tmp_.reset();
}

void TestDatabaseQueries::monthMarksAndHolidays() {
    DayPage blank = page(QStringLiteral("2026-03-01"));
    // Notes made of nothing but white space do not mark a day.
    blank.notes = QStringLiteral(" \n\t ");
    DayPage doneTodo = page(QStringLiteral("2026-03-02"));
    // A finished to-do marks its day just like an open one.
    doneTodo.todos = {todo(QStringLiteral("done"), CategoryType::private_, true)};
    DayPage card = page(QStringLiteral("2026-03-03"));
    // A card with an id and no title still counts as content.
    card.timelineEntries = {TimelineEntry{.id = QStringLiteral("c")}};
    DayPage encrypted = page(QStringLiteral("2026-03-31"));
    // Lies on the last day of March, so it checks the end of the month as well. The notes count as
    // they are stored.
    encrypted.notes = QStringLiteral("enc:v1:AAAA");
    DayPage nextMonth = page(QStringLiteral("2026-04-01"));
    nextMonth.notes = QStringLiteral("April");
    for (const auto& p : {blank, doneTodo, card, encrypted, nextMonth}) await(svc_->saveDayCache(p));
    Raw raw(path());
    // This text breaks off, and the next row has a number for its notes. Neither can be read as a
    // page, so they get no mark, and they must not make the whole month fail.
    raw.putDay(QStringLiteral("2026-03-04"), QByteArrayLiteral("{\"date\": \"2026-03-04\", \"notes\": "));
    raw.putDay(QStringLiteral("2026-03-05"), QByteArrayLiteral("{\"date\": \"2026-03-05\", \"notes\": 7}"));

    const QSet<QString> marks = await(svc_->getDatesWithContentForMonth(2026, 3));
    QCOMPARE(marks, (QSet<QString>{QStringLiteral("2026-03-02"), QStringLiteral("2026-03-03"),
                                   QStringLiteral("2026-03-31")}));

    HolidaySet holidays;
    holidays.insert(QStringLiteral("2026-03-20"), QStringLiteral("春分の日"));
    // Belongs to April and must be missing from the answer for March.
    holidays.insert(QStringLiteral("2026-04-29"), QStringLiteral("昭和の日"));
    await(svc_->saveHolidays(holidays));
    QCOMPARE(await(svc_->getHolidaysForMonth(2026, 3)),
             (QMap<QString, QString>{{QStringLiteral("2026-03-20"), QStringLiteral("春分の日")}}));
    // A month without holidays gives an empty map, not an error.
    QCOMPARE(await(svc_->getHolidaysForMonth(2026, 2)), (QMap<QString, QString>()));
}

void TestDatabaseQueries::search_data() {
    QTest::addColumn<QString>("query");
    QTest::addColumn<int>("category");  // -1 none, else CategoryType
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("end");
    QTest::addColumn<QStringList>("expected");
    // QTest columns carry the category as a plain int, where -1 means no filter.
    const int none = -1, priv = int(CategoryType::private_), biz = int(CategoryType::business);
    auto keys = [](std::initializer_list<const char*> l) {
        QStringList out;
        for (const char* k : l) out << QString::fromLatin1(k);
        return out;
    };
    QTest::newRow("case-insensitive substring") << "ABC" << none << "" << "" << keys({"2024-01-10"});
    QTest::newRow("trimmed") << "  abc  " << none << "" << "" << keys({"2024-01-10"});
    QTest::newRow("only spaces") << "   " << none << "" << "" << keys({});
    // The two days are 2024-01-12, planted as a raw row, and 2024-01-11, saved by the service.
    // Later dates come first, no matter how or when a row was written.
    QTest::newRow("newest first") << "needle" << none << "" << "" << keys({"2024-01-12", "2024-01-11"});
    // The notes of 2024-01-11 contain the word too, but they are private. The page is found
    // through its business to-do.
    QTest::newRow("business via to-do") << "needle" << biz << "" << "" << keys({"2024-01-11"});
    // The raw row of 2024-01-12 names no category for its notes, and they are then read as
    // private.
    QTest::newRow("missing category is private") << "needle" << priv << "" << "" << keys({"2024-01-12", "2024-01-11"});
    // The word is in a card's title, but the card is not a business one, so the filter has to look
    // at the item that matches.
    QTest::newRow("card of another category") << "Café" << biz << "" << "" << keys({});
    QTest::newRow("non-ascii case") << "ÉTÉ" << none << "" << "" << keys({"2024-01-15"});
    QTest::newRow("card note") << "rooftop" << priv << "" << "" << keys({"2024-01-15"});
    QTest::newRow("range both ends") << "needle" << none << "2024-01-12" << "2024-01-12" << keys({"2024-01-12"});
    // A start without an end does not limit anything, so 2024-01-11 is found although it lies
    // before the start.
    QTest::newRow("range one end ignored") << "needle" << none << "2024-01-12" << "" << keys({"2024-01-12", "2024-01-11"});
    // The name is on the page of 2024-01-10, but it is not something the user wrote there.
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
    // This text holds the word but ends in the middle of a string, and the next row is empty. Both
    // must be passed over without failing the search.
    raw.putDay(QStringLiteral("2024-01-13"), QByteArrayLiteral("{\"date\": \"2024-01-13\", \"notes\": \"needle"));
    raw.putDay(QStringLiteral("2024-01-14"), QByteArray(""));

    std::optional<CategoryType> filter;
    if (category >= 0) filter = CategoryType(category);
    // The table has no optional values, so an empty string stands for a missing end of the period.
    auto opt = [](const QString& s) { return s.isEmpty() ? std::nullopt : std::optional(s); };
    const auto found = await(svc_->searchDays(query, filter, opt(start), opt(end)));
    QCOMPARE(datesOf(found), expected);
    // The hits cut from the stored text are those of the decoded pages, in one go or in batches.
    const SearchBatch hits = await(svc_->searchHits(query, filter, opt(start), opt(end)));
    QVERIFY(hits.hits == hitsOf(found, query, filter));
    // Without a limit everything comes at once, so there must be no point to continue from.
    QVERIFY(!hits.continueBefore);
    // With a limit of 1, two matching days need at least two calls, so the continuation itself is
    // put to the test.
    QVERIFY(inBatches(*svc_, query, filter, opt(start), opt(end), 1) == hitsOf(found, query, filter));
}

// The SQL prefilter must drop only rows that cannot match: every query gives exactly the
// result of decoding every row.
void TestDatabaseQueries::prefilterNeverChangesResults() {
    QList<DayPage> pages = makeTenYears(QStringLiteral("2020-01-01"), 11, 400);
    plantNeedle(pages, QStringLiteral("zyxquartz"), 25, 3);
    // The same word in other capitals, so queries in any case have to find both plantings.
    plantNeedle(pages, QStringLiteral("ZyXQuartz"), 50, 7);
    plantNeedle(pages, QStringLiteral("蛍石"), 40, 5);
    // Letters whose lower case is not a matter of ASCII: İ, for instance, becomes two characters,
    // i and the combining dot U+0307.
    plantNeedle(pages, QStringLiteral("Éxposé ΣΟΦΙΑ İstanbul"), 60, 9);
    plantNeedle(pages, QStringLiteral("5 \u212A ＡＢＣ 😀"), 70, 11);  // Kelvin sign, full-width letters, emoji
    // JSON stores the quotes, backslashes, line break and tab as escapes, so the stored bytes
    // differ from the text being searched.
    plantNeedle(pages, QStringLiteral("say \"hi\" C:\\Users\\bob a/b\nnext line\ttab"), 80, 13);
    await(svc_->saveDaysCacheUnlessQueued(pages));
    // Rows written by other programs: \u escapes, escaped slashes, odd spacing, broken rows.
    Raw raw(path());
    // The escapes spell "Alpha 蛍石 İSTANBUL", but the bytes of 蛍石 do not occur in the row. A
    // prefilter that just compares bytes would lose it.
    raw.putDay(QStringLiteral("2021-06-01"),
               QByteArrayLiteral("{\"date\":\"2021-06-01\",\"notes\":\"\\u0041lpha \\u86cd\\u77f3 \\u0130STANBUL\"}"));
    raw.putDay(QStringLiteral("2021-06-02"),
               QByteArrayLiteral("{ \"date\" : \"2021-06-02\", \"todos\" : [ { \"id\" : \"t\", \"text\" : "
                                 "\"path a\\/b and \\\"Quoted\\\" ZYXQUARTZ\" } ] }"));
    raw.putDay(QStringLiteral("2021-06-03"), QByteArrayLiteral("{\"date\":\"2021-06-03\",\"notes\":\"\\ud83d\\ude00 k\"}"));
    // Contains the needle but is cut off. The prefilter may let it through; the decoding step then
    // has to drop it, as it does the next row, whose notes are a list.
    raw.putDay(QStringLiteral("2021-06-04"), QByteArrayLiteral("{\"date\":\"2021-06-04\",\"notes\":\"zyxquartz"));
    raw.putDay(QStringLiteral("2021-06-05"), QByteArrayLiteral("{\"date\":\"2021-06-05\",\"notes\":[\"zyxquartz\"]}"));
    // Stored as a blob and not as text, to check that both ways of searching treat that type
    // alike.
    raw.db.exec("INSERT INTO cached_days VALUES ('2021-06-06', CAST('{\"date\":\"2021-06-06\",\"notes\":\"zyxquartz\"}' "
                "AS BLOB), 'x')");
    // Keys that are not text sort apart: blobs before every text key, NULL after.
    raw.db.exec("INSERT INTO cached_days VALUES (NULL, '{\"date\":\"n\",\"notes\":\"the end\"}', 'x')");
    raw.db.exec("INSERT INTO cached_days VALUES (X'3230', '{\"date\":\"b\",\"notes\":\"the start\"}', 'x')");

    // The list mixes plain words with the awkward cases: single letters that other characters
    // lower-case to, characters that JSON escapes, and words that stand in colours, categories,
    // ids or dates. "ß" and "ss" are both there because lower-casing does not turn one into the
    // other.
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

    // Counts the comparisons that had something to compare, for the check after the loops.
    int nonEmpty = 0;
    for (const QString& q : queries) {
        for (int c = -1; c <= 1; ++c) {
            const auto filter = c < 0 ? std::nullopt : std::optional(CategoryType(c));
            for (const auto& [from, to] : ranges) {
                // Without a category and period every query runs. With either of them just the six
                // in filtered do, which keeps the number of full decodes down.
                if ((c >= 0 || from) && !filtered.contains(q)) continue;
                const auto fast = await(svc_->searchDays(q, filter, from, to));
                // The final false turns the prefilter off, so this result comes from decoding the
                // rows and serves as the reference.
                const auto full = database_search::search(raw.db, q, filter, from, to, false);
                const QString what = QStringLiteral("query \"%1\", filter %2").arg(q).arg(c);
                QVERIFY2(fast == full, qPrintable(what));
                const auto hits = await(svc_->searchHits(q, filter, from, to));
                QVERIFY2(hits.hits == hitsOf(full, q, filter), qPrintable(what));
                if (filtered.contains(q)) {
                    // The sizes make batches end at different places: after each hit, after a few,
                    // and after many.
                    for (int limit : {1, 7, 30}) {
                        QVERIFY2(inBatches(*svc_, q, filter, from, to, limit) == hitsOf(full, q, filter), qPrintable(what));
                    }
                }
                if (!full.isEmpty()) ++nonEmpty;
            }
        }
    }
    // Two empty lists are equal too, so the comparisons above would prove little if hardly any
    // query found something.
    QVERIFY(nonEmpty > queries.size() / 2);

    // And it does drop rows: the ASCII and the Japanese needle keep only their own days and
    // the rows with \u escapes.
    database_search::registerFunctions(raw.db.handle());
    for (const char* needle : {"zyxquartz", "蛍石"}) {
        const QByteArray anchor = database_search::anchorOf(QString::fromUtf8(needle));
        // Each character of both needles can serve as an anchor, so the anchor is the whole
        // needle.
        QCOMPARE(anchor, QByteArray(needle));
        SqliteStatement kept = raw.db.prepare("SELECT COUNT(*) FROM cached_days WHERE varnel_may_contain(data_json, ?1)");
        kept.bind(1, anchor);
        // COUNT(*) gives one row even when nothing matches, so a failing step here is an error and
        // not an empty result.
        QVERIFY(kept.step());
        QVERIFY2(kept.integer(0) <= 30, qPrintable(QString::number(kept.integer(0))));
    }
}

// Walks through all of Unicode so that isAnchorChar stays in line with the QString::toLower of the
// Qt in use. If it allowed one character too many, the prefilter would silently drop rows that
// match.
void TestDatabaseQueries::anchorCharactersFollowQtLowerCasing() {
    using database_search::isAnchorChar;
    // Every character that lower-casing makes out of another one (other than a-z out of A-Z)
    // must not be an anchor: a row could hold the other one.
    for (char32_t c = 0; c <= 0x10FFFF; ++c) {
        // Surrogates are halves of UTF-16 pairs and not characters of their own.
        if (c >= 0xD800 && c <= 0xDFFF) continue;
        const QString one = QString::fromUcs4(&c, 1);
        const QString lower = one.toLower();
        if (lower == one) continue;
        // Lower-casing can give several characters, and each one is checked: İ yields both i and
        // U+0307, so neither may be an anchor.
        for (const char32_t t : lower.toUcs4()) {
            // Capital and small ASCII letters are 32 apart, as K (0x4B) and k (0x6B), and that
            // pair alone bars no letter. k is still ruled out, because the Kelvin sign U+212A also
            // becomes k.
            if (c < 0x80 && t == c + 32) continue;
            QVERIFY2(!isAnchorChar(t), qPrintable(QStringLiteral("U+%1 from U+%2").arg(uint(t), 4, 16).arg(uint(c), 4, 16)));
        }
    }
    for (char32_t c : {U'a', U'z', U'0', U' ', U'蛍', U'。', U'😀', U'-'}) QVERIFY(isAnchorChar(c));
    // k, i, é and σ are the lower case of some non-ASCII character. The quote, backslash, slash
    // and line break can stand escaped in stored JSON. A is a capital, which a lower-cased needle
    // does not contain.
    for (char32_t c : {U'k', U'i', U'é', U'σ', U'"', U'\\', U'/', U'\n', U'A'}) QVERIFY(!isAnchorChar(c));
    // The i cannot be used and splits the text into "meet" and "ng at 10". The longer run, with
    // eight characters against four, becomes the anchor.
    QCOMPARE(database_search::anchorOf(QStringLiteral("meeting at 10")), QByteArray("ng at 10"));
    // Neither k nor i is allowed, so nothing is left and the anchor is empty.
    QCOMPARE(database_search::anchorOf(QStringLiteral("kik")), QByteArray());
}

// The scanner reads stored text exactly as the page reader does, on texts where a plain scan of
// the raw bytes goes wrong: escapes, keys and unsearched fields, repeated keys, wrong types,
// broken JSON, case folding. Each text is searched for each query, with and without filters.
void TestDatabaseQueries::scannerReadsLikeThePageReader_data() {
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QStringList>("queries");
    const QString dt = QStringLiteral("\"start\":\"2024-05-03T10:30:00.000\"");
    auto row = [](const char* name, const QByteArray& json, QStringList queries) {
        QTest::newRow(name) << json << queries;
    };
    // The single letters also stand in keys, dates and other values that are not searched. A
    // scanner that looks at the raw bytes would find them there.
    const QStringList common = {"needle", "NEEDLE", "d", "x"};
    // Escapes.
    row("quote and backslash", R"({"date":"d","notes":"say \"hi\" to C:\\Users\/bob"})",
        {"\"hi\"", "\\\"hi", "c:\\users", "\\\\", "users/bob", "\\/", "hi\\"});
    row("unicode escapes", R"({"date":"d","notes":"\u0041BC \u86cd\u77f3 \ud83d\ude00 \u00C9t\u00e9 \u212a"})",
        {"abc", "蛍石", "😀", "été", "ÉTÉ", "u86cd", "\\u0041", "k", "ude00"});
    row("escaped key", R"({"date":"d","no\u0074es":"needle"})", common);
    row("escaped category", R"({"date":"d","notes":"needle","notesCategory":"bus\u0069ness"})", common);
    // The text has a line break but no letter n, so the query "n" must not match the escape \n.
    // The NUL in the text must not end it early.
    row("control escapes", R"({"date":"d","todos":[{"id":"t","text":"a\nb\tc\u0000d"}]})", {"a\nb", "b\tc", "\n", "n"});
    row("lone high surrogate", R"({"date":"d","notes":"needle \ud83d"})", common);
    row("lone low surrogate", R"({"date":"d","notes":"needle \ude00"})", common);
    row("high surrogate and a letter", R"({"date":"d","notes":"needle \ud83d\u0041"})", common);
    row("unknown escape", R"({"date":"d","notes":"needle \x"})", common);
    row("short unicode escape", R"({"date":"d","notes":"needle \u12"})", common);
    // Keys and fields that are not searched.
    row("only in a key", R"({"date":"d","needle":"x","notes":"y","todos":[{"id":"t","needle":1}]})", common);
    row("only in ids, colours, holiday, date",
        R"({"date":"needle","holidayName":"needle","notesCategory":"needle","timelineEntries":[{"id":"needle","color":"needle","category":"needle"}],"todos":[{"id":"needle","category":"needle"}]})",
        common);
    // The to-do's category is spelled with a capital B. Whatever the page reader makes of that,
    // the scanner has to make the same, which the runs with a filter show.
    row("business card, private to-do",
        R"({"date":"d","timelineEntries":[{"id":"c","title":"Needle","category":"business"}],"todos":[{"id":"t","text":"needle","category":"Business"}]})",
        common);
    row("card note null and missing", R"({"date":"d","timelineEntries":[{"id":"c","note":null},{"id":"e","note":"a needle"}]})",
        common);
    // Japanese and case folding.
    row("Japanese", "{\"date\":\"d\",\"notes\":\"今日は蛍石を見た。ＡＢＣ\"}", {"蛍石", "石を", "蛍石を見た。", "ａｂｃ", "ＡＢＣ", "abc"});
    // "istanbul" does not occur here: İ lower-cases to i and U+0307, and that dot stands between
    // the i and the s. The query spelled with the dot does match.
    row("special lower-casing", "{\"date\":\"d\",\"notes\":\"İstanbul ΣΟΦΙΑ \u212A STRASSE straße\"}",
        {"istanbul", "i\u0307stanbul", "stanbul", "σοφια", "k", "\u212A", "ß", "strasse", "ss"});
    // The text is pure ASCII, but the query U+212A lower-cases to k and so matches "Kelvin". ASCII
    // text is no reason to reject a needle that was not ASCII as typed.
    row("ASCII text, other needles", R"({"date":"d","notes":"Kelvin ISTANBUL ss"})", {"k", "\u212A", "istanbul", "ß"});
    // Repeated keys: the last one counts.
    row("repeated notes, last other", R"({"date":"d","notes":"needle","notes":"other"})", common);
    // The first value has the wrong type, but it is replaced by a good one. A scanner that gives
    // up at the 5 would lose a readable page.
    row("repeated notes, last needle", R"({"date":"d","notes":5,"notes":"needle"})", common);
    row("repeated list, last fine", R"({"date":"d","todos":[1],"todos":[{"id":"t","text":"needle"}]})", common);
    // The opposite case: the first list is fine and the last one is not, so a verdict on the first
    // must not stick.
    row("repeated list, last broken", R"({"date":"d","notes":"needle","todos":[],"todos":[1]})", common);
    row("repeated grid value", R"({"date":"d","timelineEntries":[{"id":"c","gridX":"x","gridX":2,"title":"needle"}]})",
        common);
    row("repeated date, last wrong", R"({"date":"d","notes":"needle","date":null})", common);
    // Types.
    row("notes a number", R"({"date":"d","notes":1,"todos":[{"id":"t","text":"needle"}]})", common);
    row("entries an object", R"({"date":"d","notes":"needle","timelineEntries":{}})", common);
    row("entries null", R"({"date":"d","notes":"needle","timelineEntries":null,"todos":null})", common);
    row("to-do without id", R"({"date":"d","todos":[{"text":"needle"}]})", common);
    row("to-do id null", R"({"date":"d","todos":[{"id":null,"text":"needle"}]})", common);
    row("to-do done any value", R"({"date":"d","todos":[{"id":"t","text":"needle","done":"yes"}]})", common);
    row("grid a boolean", R"({"date":"d","notes":"needle","timelineEntries":[{"id":"c","gridX":true}]})", common);
    // Covers an exponent, a negative zero, a fraction too small for a double and an integer beyond
    // 64 bits. All four are valid JSON numbers.
    row("grid numbers of every form",
        R"({"date":"d","notes":"needle","timelineEntries":[{"id":"c","gridX":1.5e3,"gridY":-0,"gridWidth":1e-400,"gridHeight":123456789012345678901234567890}]})",
        common);
    row("colour a number", R"({"date":"d","notes":"needle","timelineEntries":[{"id":"c","color":5}]})", common);
    row("holiday a number", R"({"date":"d","notes":"needle","holidayName":5})", common);
    row("date a number", R"({"date":5,"notes":"needle"})", common);
    row("no date", R"({"notes":"needle"})", common);
    row("entry not an object", R"({"date":"d","notes":"needle","timelineEntries":["needle"]})", common);
    // Date-times.
    row("bad updatedAt", R"({"date":"d","notes":"needle","updatedAt":"2024-13-01"})", common);
    row("updatedAt beyond the range", R"({"date":"d","notes":"needle","updatedAt":"+300000-01-01T00:00Z"})", common);
    row("updatedAt null", R"({"date":"d","notes":"needle","updatedAt":null})", common);
    row("start with offset", R"({"date":"d","notes":"needle","timelineEntries":[{"id":"c","start":"2024-05-03T10:30+09:00"}]})",
        common);
    row("start escaped", R"({"date":"d","notes":"needle","timelineEntries":[{"id":"c","start":"\u0032024-05-03T10:30Z"}]})",
        common);
    row("end unreadable", R"({"date":"d","notes":"needle","timelineEntries":[{"id":"c","end":"garbage"}]})", common);
    row("start a number", R"({"date":"d","notes":"needle","timelineEntries":[{"id":"c","start":5}]})", common);
    // JSON syntax.
    row("trailing comma", R"({"date":"d","notes":"needle",})", common);
    row("trailing text", R"({"date":"d","notes":"needle"} x)", common);
    // The JSON library stops at a NUL byte between tokens.
    row("NUL byte, then anything", QByteArray("{\"date\":\"d\",\"notes\":\"needle\"} \0 ],x", 35), common);
    // The length is given because a QByteArray made from a bare literal would end at the NUL. It
    // is 28 bytes up to the quote after needle, then the NUL and the brace.
    row("NUL byte inside the object", QByteArray("{\"date\":\"d\",\"notes\":\"needle\"\0}", 30), common);
    row("surrounding white space", " \r\n\t{ \"date\" : \"d\" , \"notes\" : \"needle\" } \n", common);
    row("byte-order mark", "\xEF\xBB\xBF{\"date\":\"d\",\"notes\":\"needle\"}", common);
    // Just two of the three bytes of the mark, so the text does not begin with a valid one.
    row("broken byte-order mark", "\xEF\xBB{\"date\":\"d\",\"notes\":\"needle\"}", common);
    // The field x is not part of a page, but its value is beyond the range of a double. The
    // parser's verdict on it still decides whether the whole text can be read.
    row("number overflow", R"({"date":"d","notes":"needle","x":[1e400]})", common);
    // Slightly beyond the largest double, about 1.7977e308, which the next row stays within.
    row("negative overflow", R"({"date":"d","notes":"needle","x":{"y":-1.8e308}})", common);
    row("largest double", R"({"date":"d","notes":"needle","x":1.7976931348623157e308})", common);
    row("400-digit integer", QByteArray(R"({"date":"d","notes":"needle","x":)") + QByteArray(400, '9') + "}", common);
    // Has more than 400 digits like the row before, but its value goes towards zero, so the number
    // of digits alone must not count as overflow.
    row("tiny fraction", QByteArray(R"({"date":"d","notes":"needle","x":0.)") + QByteArray(400, '0') + "1}", common);
    row("leading zero", R"({"date":"d","notes":"needle","x":01})", common);
    row("bare fraction", R"({"date":"d","notes":"needle","x":1.})", common);
    row("minus alone", R"({"date":"d","notes":"needle","x":-})", common);
    row("short literal", R"({"date":"d","notes":"needle","x":tru})", common);
    row("comment", R"({"date":"d","notes":"needle" /* c */})", common);
    // The brackets are in a field that is not read, yet the scanner has to follow all 5000 levels
    // to know where the value ends.
    row("deep nesting", QByteArray(R"({"date":"d","notes":"needle","x":)") + QByteArray(5000, '[') + QByteArray(5000, ']') + "}",
        common);
    row("unclosed nesting", QByteArray(R"({"date":"d","notes":"needle","x":)") + QByteArray(50, '[') + "}", common);
    // JSON does not allow a bare control character inside a string; a tab has to be written as \t.
    row("raw tab in a text", "{\"date\":\"d\",\"notes\":\"needle\tx\"}", common);
    // C0 AF is a two-byte spelling of the slash, which UTF-8 forbids because one byte is enough.
    row("overlong UTF-8", "{\"date\":\"d\",\"notes\":\"needle \xC0\xAF\"}", common);
    // These bytes would encode U+D800, a surrogate, which UTF-8 does not permit.
    row("surrogate in UTF-8", "{\"date\":\"d\",\"notes\":\"needle \xED\xA0\x80\"}", common);
    // These bytes would encode U+110000, the first value past the end of Unicode.
    row("beyond U+10FFFF", "{\"date\":\"d\",\"notes\":\"needle \xF4\x90\x80\x80\"}", common);
    // E8 9B are the first two bytes of 蛍, and the closing quote stands where the third should be.
    row("cut UTF-8", "{\"date\":\"d\",\"notes\":\"needle \xE8\x9B\"}", common);
    // The last query spells out the UTF-8 bytes of the emoji, so it is the same text as the query
    // before it.
    row("four-byte UTF-8", "{\"date\":\"d\",\"notes\":\"needle \xF0\x9F\x98\x80\"}", {"needle", "😀", "\xF0\x9F\x98\x80"});
    row("byte outside a text", "{\"date\":\"d\",\"notes\":\"needle\"\xC3\xA9}", common);
    row("a list at the top", R"([{"date":"d","notes":"needle"}])", common);
    row("empty object", "{}", common);
    // The summary of a matching page.
    row("summary parts",
        QByteArray("{\"date\":\"2024-05-03\",\"notes\":\"  ") + QByteArray(59, 'a') + "\xF0\x9F\x98\x80" +
            "bcd needle  \",\"timelineEntries\":[{\"id\":\"1\"," + dt.toUtf8() +
            ",\"title\":\"one\"},{\"id\":\"2\",\"title\":\"two\"},{\"id\":\"3\",\"title\":null},{\"id\":\"4\",\"title\":"
            "\"four\"}],\"todos\":[{\"id\":\"a\",\"text\":\"A\"},{\"id\":\"b\"},{\"id\":\"c\",\"text\":\"C\"},{\"id\":"
            "\"d\",\"text\":\"D\"}]}",
        {"needle", "one", "four", "d", "a"});
    // Long notes, whose beginning alone gives the summary when it can.
    const QByteArray longText = QByteArray("{\"date\":\"d\",\"notes\":\"");
    // The needle comes after nearly 700 characters, so the search has to read the notes to their
    // end even where the summary needs just the beginning.
    row("long notes", longText + QByteArray(390, 'x') + "\\u00e9\\ud83d\\ude00\\n" + QByteArray(300, 'y') + " needle\"}",
        {"needle", "x"});
    row("long leading white space", longText + QByteArray(500, ' ') + "needle \\u00e9" + QByteArray(100, 'z') + "\"}",
        {"needle"});
    // After the a's come 600 spaces and then one more letter. The next row has the same shape
    // without the letter, so what follows the spaces makes the difference between the two.
    row("spaces after the head", longText + "needle " + QByteArray(60, 'a') + QByteArray(600, ' ') + "b\"}", {"needle"});
    row("only spaces after the head", longText + "needle " + QByteArray(53, 'a') + QByteArray(600, ' ') + "\"}",
        {"needle"});
    // "needle" and 392 spaces make 398 characters, so the two escapes are the 399th and 400th. In
    // bytes they lie elsewhere, as each takes six.
    row("escapes across the limit", longText + "needle" + QByteArray(392, ' ') + "\\u3042\\u3044 and more text here\"}",
        {"needle"});
    row("Japanese across the limit", longText + "needle " + QByteArray(392, ' ') + "あいう and more\"}", {"needle"});
    // The notes are blank and the match is in the to-do, so a hit has to be built without any text
    // from the notes.
    row("blank notes", R"({"date":"d","notes":" \n\t ","todos":[{"id":"t","text":"needle"}]})", common);
}

void TestDatabaseQueries::scannerReadsLikeThePageReader() {
    QFETCH(QByteArray, json);
    QFETCH(QStringList, queries);
    // Stays empty when the page reader throws. The scanner must then report no hit, however
    // clearly the needle stands in the bytes.
    std::optional<DayPage> page;
    try {
        page = DayPage::fromJsonText(json);
    } catch (const std::exception&) {
    }
    for (const QString& q : queries) {
        // -1 means no filter, and 0 and 1 are cast to the categories, so each query runs three
        // times.
        for (int c = -1; c <= 1; ++c) {
            const auto filter = c < 0 ? std::nullopt : std::optional(CategoryType(c));
            const QString needle = database_search::needleOf(q);
            std::optional<SearchHit> expected;
            // A blank query finds nothing.
            if (page && !needle.isEmpty() && database_search::pageMatches(*page, needle, filter)) {
                expected = SearchHit::of(*page);
                expected->matchContext = database_search::matchContextOf(*page, needle, filter);
            }
            // A scanner is built for one needle and one filter, so each combination gets its own.
            PageScanner scanner(needle, filter);
            // The size is passed along because some rows contain NUL bytes, and a view made from
            // the pointer alone would end there.
            const auto hit = scanner.scan(std::string_view(json.constData(), size_t(json.size())));
            // Comparing the optionals covers both questions at once: whether there is a hit, and
            // whether its summary and context are those made from the decoded page.
            QVERIFY2(hit == expected, qPrintable(QStringLiteral("query \"%1\", filter %2, expected %3")
                                                     .arg(q)
                                                     .arg(c)
                                                     .arg(expected ? "a hit" : page ? "no match" : "no page")));
        }
    }
}

void TestDatabaseQueries::exportRanges_data() {
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QStringList>("days");
    QTest::addColumn<bool>("withRange");
    // In ascending order, which the export has to produce; the days are saved in a different one.
    const QStringList all = {"2024-04-30", "2024-05-01", "2024-05-15", "2024-05-31", "2024-06-01"};
    QTest::newRow("all time") << "" << "" << all << false;
    // A single end does limit the export, unlike the search. The range is written into the file
    // just when both ends are given.
    QTest::newRow("start only") << "2024-05-01" << "" << all.mid(1) << false;
    QTest::newRow("end only") << "" << "2024-05-15" << all.mid(0, 3) << false;
    QTest::newRow("both ends included") << "2024-05-01" << "2024-05-31" << all.mid(1, 3) << true;
    // Finds no days but is not an error, and the range is still recorded as it was asked for.
    QTest::newRow("start after end") << "2024-06-01" << "2024-05-01" << QStringList() << true;
}

void TestDatabaseQueries::exportRanges() {
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(QStringList, days);
    QFETCH(bool, withRange);
    QMap<QString, DayPage> stored;
    // Deliberately out of order, with the last day of May first, so sorted output cannot come from
    // the order of saving.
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
    // Its key lies inside the month, but the page has a number for a date and cannot be read. It
    // is in none of the expected lists, so the export has to leave it out.
    Raw(path()).putDay(QStringLiteral("2024-05-02"), QByteArrayLiteral("{\"date\": 12}"));
    auto opt = [](const QString& s) { return s.isEmpty() ? std::nullopt : std::optional(s); };

    // Taken before the export starts, so the time written into the file must not be earlier.
    const DateTime before = DateTime::nowLocal();
    const QByteArray text = await(svc_->exportAll(opt(from), opt(to)));
    // Compares the bytes themselves, because the indentation is lost once the text is parsed.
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
        // For a date that was not stored, value() returns a default page, so an unexpected day
        // fails the comparison.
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
    // Gives the day other content first, so that the import has something to replace.
    await(svc_->saveDayCache(makeRealisticPage(key, 1)));
    DayPage replacement = page(key);
    replacement.notes = QStringLiteral("only this");
    // Five elements, of which two can be read: the replacement and 2024-07-09, whose unknown gridX
    // is ignored. The number, the page without a date and the one with a wrong to-do list are
    // skipped without stopping the import.
    const QByteArray backup =
        "{\"schemaVersion\": 1, \"days\": [" + replacement.toJsonText() + ", 42, {\"notes\": \"no date\"}, " +
        "{\"date\": \"2024-07-08\", \"todos\": \"wrong\"}, {\"date\": \"2024-07-09\", \"gridX\": 1}]}";
    await(svc_->importAll(backup));

    QCOMPARE(await(svc_->getDay(key)), std::optional(replacement));  // replaced whole, updatedAt kept
    QCOMPARE(await(svc_->getDay(QStringLiteral("2024-07-08"))), std::nullopt);
    QVERIFY(await(svc_->getDay(QStringLiteral("2024-07-09"))).has_value());
    const auto queued = await(svc_->getPendingChanges());
    // One queue entry for each imported day and none for the skipped elements.
    QCOMPARE(queued.size(), 2);
    QCOMPARE(queued[0].entityId, key);
    // The queued payload is byte for byte the page's JSON, with its old updatedAt. What is sent
    // later is therefore what the backup held.
    QCOMPARE(queued[0].payloadJson.toUtf8(), replacement.toJsonText());

    await(svc_->importAll(QByteArrayLiteral("{\"days\": []}")));  // a backup of no days: nothing to do
    // What is no backup, or holds no day that can be read, fails and writes nothing.
    for (const QByteArray& bad : {QByteArrayLiteral("{\"days\": {}}"), QByteArrayLiteral("[]"),
                                  QByteArrayLiteral("{\"days\": ["), QByteArrayLiteral("{\"schemaVersion\": 1}"),
                                  QByteArrayLiteral("{\"days\": [42, {\"date\": \"2024-07-10\", \"todos\": 1}]}")}) {
        // Keeps the outcome in a flag so that the failure message can show which text was
        // accepted.
        bool threw = false;
        try {
            await(svc_->importAll(bad));
        } catch (const std::exception&) {
            threw = true;
        }
        QVERIFY2(threw, bad.constData());
    }
    // Still the two entries from the first import, so neither the empty backup nor the bad ones
    // queued anything.
    QCOMPARE(await(svc_->getPendingChanges()).size(), 2);
}

void TestDatabaseQueries::importStopsWhenTheNotebookSwitches() {
    const QList<DayPage> pages = makeTenYears();
    // A QCoro task starts running when it is called, so the import is already under way when the
    // next line switches the notebook.
    auto import = svc_->importAll(backupOf(pages));
    svc_->switchDatabase(QStringLiteral("other"));
    // The import ends without an exception: being cut off by a switch is not treated as a failure.
    await(std::move(import));
    QCOMPARE(await(svc_->hasPendingChanges()), false);  // nothing landed in the new notebook
    // path() asks for "nb" by name, so this looks into the notebook the import began in, although
    // the service now uses "other".
    Raw raw(path());
    const qint64 cached = raw.db.queryInt("SELECT COUNT(*) FROM cached_days");
    // Fewer days than the backup holds shows that the import really stopped and did not finish in
    // the background.
    QVERIFY2(cached < pages.size(), qPrintable(QString::number(cached)));
    // Equal counts show that no day was cached without being queued, wherever the import stopped.
    QCOMPARE(raw.db.queryInt("SELECT COUNT(*) FROM pending_changes"), cached);
}

// A process killed in the middle of an import leaves a sound file holding whole days only:
// every cached day has its queue row with the same page and no queue row lacks its day.
void TestDatabaseQueries::killedImportLeavesWholeDays() {
    const QList<DayPage> pages = makeTenYears();
    const QString file = tmp_->filePath(QStringLiteral("backup.json"));
    {
        // The block closes the file, and so writes out its buffer, before the child opens it.
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(backupOf(pages));
    }
    const QString childDir = tmp_->filePath(QStringLiteral("child"));
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Starts this same program again. main() recognises the first argument and runs the import
    // instead of the tests.
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--import-child"), childDir, file});
    QVERIFY(child.waitForStarted());
    const QString dbPath = QDir(childDir).filePath(QStringLiteral("tarvik_cache_nb.db"));

    qint64 seen = 0;
    QElapsedTimer clock;
    clock.start();
    // Waits until the child has committed at least 150 queue rows, since another connection sees
    // only committed data. The loop also ends when the child does, or after a minute, so a child
    // that hangs cannot block the test for good.
    while (seen < 150 && child.state() == QProcess::Running && clock.elapsed() < 60000) {
        QThread::msleep(1);
        // Leaves the path alone until the child has created its database there.
        if (!QFile::exists(dbPath)) continue;
        try {
            // Opened anew in each round and closed at the end of it, so the probe holds no lock on
            // the file while the child goes on writing.
            Raw probe(dbPath);
            seen = probe.db.queryInt("SELECT COUNT(*) FROM pending_changes");
        } catch (const std::exception&) {
            // not created yet
        }
    }
    // On Linux this sends SIGKILL, which cannot be caught, so the child gets no chance to finish a
    // transaction or close its database.
    child.kill();
    QVERIFY(child.waitForFinished());
    // A child that had finished its import would have exited normally, so this confirms that the
    // kill struck a running process.
    QCOMPARE(child.exitStatus(), QProcess::CrashExit);

    // SQLite repairs the file from the journal left behind when it is next opened and read, so the
    // checks see the recovered state.
    Raw raw(dbPath);
    QCOMPARE(raw.texts("PRAGMA integrity_check"), QStringList{QStringLiteral("ok")});
    const qint64 days = raw.db.queryInt("SELECT COUNT(*) FROM cached_days");
    // The lower bound says that rows committed before the kill have survived it, the upper one
    // that the import was still unfinished.
    QVERIFY2(days >= 150 && days < pages.size(), qPrintable(QString::number(days)));
    QCOMPARE(raw.db.queryInt("SELECT COUNT(*) FROM pending_changes"), days);
    // Equal totals alone could hide a day and a queue row that do not belong together. The join
    // counts the pairs with the same date and identical text, and it has to reach the same number.
    QCOMPARE(raw.db.queryInt("SELECT COUNT(*) FROM cached_days c JOIN pending_changes p "
                             "ON p.entity_id = c.date AND p.payload_json = c.data_json"),
             days);
}

// Written out in place of the QTEST macro because --import-child has to be caught before QTest
// reads the arguments and rejects an option it does not know.
int main(int argc, char** argv) {
    // Four arguments are the program, the flag, the store's directory and the backup file.
    // Returning here leaves the child with a single application object, the one it creates itself.
    if (argc >= 4 && qstrcmp(argv[1], "--import-child") == 0) return runImportChild(argc, argv);
    QCoreApplication app(argc, argv);
    TestDatabaseQueries test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_database_queries.moc"
