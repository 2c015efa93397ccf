/*
 * Builds artificial day pages from a day key and a seed, and plants search words in finished
 * pages. makeRealisticPage creates one Rng and threads it through makeNotes, phrase and makeId, so
 * the helpers share one sequence of draws: adding, removing or reordering a draw changes what
 * follows on that page for the same seed. makeTenYears starts a new Rng for each page, so the
 * number of draws on one page does not affect the next. plantNeedle relies on the card and to-do
 * counts that makeRealisticPage produces.
 */
#include "day_fixture.h"

#include <array>

namespace {

// SplitMix64: small, fast and the same on every platform.
class Rng {
public:
    explicit Rng(quint64 seed) : state_(seed * 0x9E3779B97F4A7C15ull + 0x2545F4914F6CDD1Dull) {}
    // The state moves by a fixed odd step, so it passes through all 2^64 values before repeating;
    // the shifts and multiplications only scramble a copy. Unsigned overflow wraps by definition
    // here.
    quint64 next() {
        quint64 z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Gives 0 to n - 1. n must be positive: zero would divide by zero, and a negative n would turn
    // into a huge unsigned divisor.
    int below(int n) { return int(next() % quint64(n)); }
    // below(100) gives 0 to 99, so chance(30) is true for 0 to 29, chance(0) never and chance(100)
    // always.
    bool chance(int percent) { return below(100) < percent; }
    template <typename T, size_t N>
    const T& pick(const std::array<T, N>& items) {
        return items[size_t(below(int(N)))];
    }

private:
    quint64 state_;
};

// Adding, removing or reordering entries changes which phrase a draw selects, and so the pages
// made from a given seed. The same holds for the other tables.
const std::array<const char*, 24> kJapanese = {
    "朝の打ち合わせで進捗を共有した",  "資料をもう一度確認する",        "午後から雨の予報なので傘を持つ",
    "新しい企画のアイデアをメモ",      "週末は家族と公園で過ごす",      "病院の予約を忘れずに",
    "読書の時間を三十分つくる",        "買い物リストを整理した",        "来週の出張の準備を始める",
    "部長に月次の報告をする",          "ランチは駅前のカフェで",        "夕方にジョギングを五キロ",
    "請求書の処理を終わらせる",        "友人の誕生日プレゼントを探す",  "部屋の片付けを少しだけ",
    "新幹線の切符を予約",              "英語の勉強を続けている",        "夜は早めに寝ること",
    "今日は集中して作業できた",        "会議室の予約を変更",            "母に電話をかける",
    "お弁当を作って持っていく",        "図書館で本を返却",              "明日の天気は晴れ"};

const std::array<const char*, 24> kEnglish = {
    "Call the client about the contract", "Review the pull requests",        "Gym after work",
    "Buy groceries on the way home",      "Plan the quarterly report",       "Team sync moved to 10:30",
    "Read two chapters",                  "Reply to the pending emails",     "Fix the flaky build",
    "Draft the release notes",            "Water the plants",                "Book a table for Friday",
    "Prepare slides for Monday",          "Check the budget numbers",        "Walk the dog in the evening",
    "Update the project timeline",        "Send the invoice to accounting",  "Pick up the dry cleaning",
    "Renew the passport soon",            "Try the new ramen place",         "Back up the laptop",
    "Clean up the shared drive",          "Order printer toner",             "Stretch for ten minutes"};

const std::array<const char*, 12> kTitles = {"定例ミーティング", "Client call",   "ランチ",        "1on1",
                                             "Deep work",        "歯医者",        "Standup",       "移動",
                                             "Design review",    "買い物",        "Workout",       "読書会"};

const std::array<const char*, 6> kColors = {"#FFF9C4", "#C8E6C9", "#BBDEFB", "#F8BBD0", "#FFE0B2", "#D1C4E9"};

// Uses two draws: one for the language, one for the phrase.
QString phrase(Rng& rng) {
    return QString::fromUtf8(rng.chance(50) ? rng.pick(kJapanese) : rng.pick(kEnglish));
}

QString makeNotes(Rng& rng) {
    QString notes;
    // Length is counted in UTF-16 units and checked before each phrase, so the text ends on a
    // whole phrase and may pass 290: at 289 units, a separator of 2 and a phrase of 10 give 301.
    while (notes.size() < 290) {
        if (!notes.isEmpty()) {
            // Both 2 and 3 fall through to the full stop with a space, so it is chosen about half
            // the time.
            const int sep = rng.below(4);
            notes += sep == 0 ? QStringLiteral("\n") : sep == 1 ? QStringLiteral("。") : QStringLiteral(". ");
        }
        notes += phrase(rng);
    }
    return notes;
}

// For a card at index 0 on 2015-01-01 the result is "card-2015-01-01-0-" and eight hex digits,
// zero-padded from the low 32 bits of a draw. The index keeps ids of one kind on one page distinct
// even if two draws agree.
QString makeId(const QString& dateKey, const char* kind, int index, Rng& rng) {
    return QStringLiteral("%1-%2-%3-%4")
        .arg(QLatin1String(kind), dateKey)
        .arg(index)
        .arg(rng.next() & 0xffffffffu, 8, 16, QLatin1Char('0'));
}

}  // namespace

DayPage makeRealisticPage(const QString& dateKey, quint32 seed) {
    Rng rng(seed);
    const DateTime midnight = dayKeyToDate(dateKey);
    const auto day = midnight.fields();

    DayPage page = DayPage::empty(dateKey);
    page.notes = makeNotes(rng);
    page.notesCategory = rng.chance(30) ? CategoryType::business : CategoryType::private_;

    QList<TimelineEntry> entries;
    for (int i = 0; i < 4; ++i) {
        TimelineEntry e;
        e.id = makeId(dateKey, "card", i, rng);
        // Rows are half hours from midnight. Card 0 starts in rows 14 to 17 (07:00 to 08:30), card
        // 3 in rows 32 to 35. With a height of at most 5 the last row edge is 40, or 20:00, so no
        // card crosses midnight.
        e.gridY = 14 + i * 6 + rng.below(4);
        e.gridHeight = 2 + rng.below(4);
        e.gridX = rng.below(3);
        // Keeps the right edge within 4 columns: gridX 2 allows a width of 1 or 2.
        e.gridWidth = 1 + rng.below(4 - e.gridX);
        // Row 15 gives hour 7 and minute 30. Start and end must agree with gridY and gridHeight.
        e.start = DateTime::local(day.year, day.month, day.day, e.gridY / 2, (e.gridY % 2) * 30);
        // The cast comes first because even two half hours are 3,600,000,000 microseconds, more
        // than a 32-bit int holds.
        e.end = e.start->addMicroseconds(int64_t(e.gridHeight) * 30 * 60 * 1000000);
        e.title = QString::fromUtf8(rng.pick(kTitles));
        e.note = phrase(rng) + QStringLiteral(" / ") + phrase(rng);
        e.category = rng.chance(50) ? CategoryType::business : CategoryType::private_;
        if (rng.chance(80)) e.color = QString::fromLatin1(rng.pick(kColors));
        entries.push_back(e);
    }
    page.timelineEntries = entries;

    QList<TodoItem> todos;
    for (int i = 0; i < 5; ++i) {
        TodoItem t;
        t.id = makeId(dateKey, "todo", i, rng);
        t.text = phrase(rng);
        t.done = rng.chance(40);
        t.category = rng.chance(40) ? CategoryType::business : CategoryType::private_;
        todos.push_back(t);
    }
    page.todos = todos;
    // 21:00 or later, so after the end of every card.
    page.updatedAt = DateTime::local(day.year, day.month, day.day, 21, rng.below(60), rng.below(60),
                                     rng.below(1000) * 1000);
    if (rng.chance(3)) page.holidayName = QStringLiteral("振替休日");
    return page;
}

QList<DayPage> makeTenYears(const QString& firstKey, quint32 seed, int days) {
    const auto first = dayKeyToDate(firstKey).fields();
    QList<DayPage> pages;
    pages.reserve(days);
    for (int i = 0; i < days; ++i) {
        // The day number runs past the end of the month (January 31 plus 1 is day 32), and
        // DateTime::local is relied on to carry it into the following months.
        const QString key = dateToKey(DateTime::local(first.year, first.month, first.day + i));
        pages.push_back(makeRealisticPage(key, seed + quint32(i)));
    }
    return pages;
}

// Changes the pages in place. Each chosen page needs at least three cards, a note on the third and
// four to-dos; everyNth must be positive and offset not negative. An offset past the end plants
// nothing. With 3650 pages and the defaults, indexes 0, 100 and so on to 3600 are chosen, 37 pages
// in all.
QStringList plantNeedle(QList<DayPage>& pages, const QString& word, int everyNth, int offset) {
    QStringList planted;
    int turn = 0;
    for (qsizetype i = offset; i < pages.size(); i += everyNth) {
        DayPage& page = pages[i];
        // turn counts planted pages, not page indexes, so the four places take turns whatever
        // everyNth is.
        switch (turn++ % 4) {
        case 0: page.notes.insert(page.notes.size() / 2, QStringLiteral(" ") + word + QStringLiteral(" ")); break;
        case 1: page.timelineEntries[1].title += QStringLiteral(" ") + word; break;
        case 2: page.timelineEntries[2].note = *page.timelineEntries[2].note + QStringLiteral(" ") + word; break;
        default: page.todos[3].text = word + QStringLiteral(" ") + page.todos[3].text; break;
        }
        planted.push_back(page.date);
    }
    return planted;
}
