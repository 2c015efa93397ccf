#include "services/store/page_scan.h"

#include "models/date_time.h"
#include "models/page_json_names.h"
#include "services/store/database_search.h"
#include "services/store/json_scan.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace json_scan;

// The index of the key among names, or -1.
template <size_t N>
int keyIndex(const Str& key, const std::string_view (&names)[N]) {
    for (size_t i = 0; i < N; ++i) {
        if (isKey(key, names[i])) return int(i);
    }
    return -1;
}

// What a record reader sees of a member: missing, null, a text, a number, anything else.
enum class Kind : std::uint8_t { absent, null, string, number, other };

struct Field {
    Kind kind = Kind::absent;
    Str str;  // when kind is string
    // Readers take a missing member and null alike; a text must be a JSON string.
    bool textOrMissing() const { return kind == Kind::absent || kind == Kind::null || kind == Kind::string; }
    bool numberOrMissing() const { return kind == Kind::absent || kind == Kind::null || kind == Kind::number; }
};

struct Entry {
    Field id, start, end, title, note, category, color, gridX, gridY, gridWidth, gridHeight;
};

struct Todo {
    Field id, text, category, done;
};

// A list member: missing or null (no items), a list, or a value of another type.
struct ListField {
    Kind kind = Kind::absent;  // absent, null, other; string stands for "a list" here
    bool bad = false;          // an element that does not read as its record
};

Byte foldAscii(Byte b) { return (b >= 'A' && b <= 'Z') ? Byte(b + 32) : b; }

// Whether hay holds needle (lower case), A-Z in hay taken as a-z.
bool foldedContains(std::string_view hay, std::string_view needle) {
    const size_t m = needle.size();
    if (m == 0) return true;
    if (m > hay.size()) return false;
    const auto* h = reinterpret_cast<const Byte*>(hay.data());
    const auto* n = reinterpret_cast<const Byte*>(needle.data());
    for (size_t i = 0; i + m <= hay.size(); ++i) {
        if (foldAscii(h[i]) != n[0]) continue;
        size_t k = 1;
        while (k < m && foldAscii(h[i + k]) == n[k]) ++k;
        if (k == m) return true;
    }
    return false;
}

}  // namespace

struct PageScanner::State : Cursor {
    // --- the query ---
    QString needle;
    bool needleAscii = true;
    std::string needleBytes;  // UTF-8
    QByteArray anchor;        // see database_search::anchorOf
    // The needle is all anchor: a text holds it after lower-casing exactly when its own
    // UTF-8 bytes hold it, A-Z taken as a-z (no other character lower-cases into one of its
    // characters).
    bool needleIsAnchor = false;
    std::optional<CategoryType> filter;

    // --- the page being read ---
    const Byte* textBegin = nullptr;
    Field date, notes, notesCategory, updatedAt, holidayName;
    ListField entriesField, todosField;
    std::vector<Entry> entries, entriesReading;
    std::vector<Todo> todos, todosReading;

    // A member's value as a record reader sees it; p at the value.
    bool field(Field& f) {
        if (p >= end) return false;
        const Byte c = *p;
        if (c == '"') {
            f.kind = Kind::string;
            return string(f.str);
        }
        if (c == 'n') {
            f.kind = Kind::null;
            return literal("null");
        }
        f.kind = (c == '-' || (c >= '0' && c <= '9')) ? Kind::number : Kind::other;
        const Byte* start = p;
        if (!value()) return false;
        f.str.begin = start;  // the value's bytes: a to-do is done only by the literal true
        f.str.end = p;
        return true;
    }

    // --- records ---

    static bool readableDateTime(const Field& f) {
        if (f.kind != Kind::string) return true;
        if (!f.str.escaped) return DateTime::isReadable(f.str.view());
        return DateTime::tryParse(decode(f.str)).has_value();
    }

    // Reads the members of an object into a record; p at "{".
    template <typename Record, size_t N>
    bool object(Record& record, const std::string_view (&names)[N], Field Record::*const (&fields)[N]) {
        ++p;
        ws();
        if (p < end && *p == '}') {
            ++p;
            return true;
        }
        for (;;) {
            Str key;
            if (!memberKey(key)) return false;
            const int k = keyIndex(key, names);
            if (!(k >= 0 ? field(record.*fields[k]) : value())) return false;
            bool more = false;
            if (!next('}', more)) return false;
            if (!more) return true;
        }
    }

    static bool entryReads(const Entry& e) {
        return e.id.kind == Kind::string && e.start.textOrMissing() && e.end.textOrMissing() &&
               e.title.textOrMissing() && e.note.textOrMissing() && e.category.textOrMissing() &&
               e.color.textOrMissing() && e.gridX.numberOrMissing() && e.gridY.numberOrMissing() &&
               e.gridWidth.numberOrMissing() && e.gridHeight.numberOrMissing() && readableDateTime(e.start) &&
               readableDateTime(e.end);
    }

    static bool todoReads(const Todo& t) {
        // "done" reads from any value.
        return t.id.kind == Kind::string && t.text.textOrMissing() && t.category.textOrMissing();
    }

    bool readEntry(std::vector<Entry>& out, bool& bad) {
        static constexpr std::string_view kNames[] = {page_json::kId,     page_json::kStart,    page_json::kEnd,
                                                      page_json::kTitle,  page_json::kNote,     page_json::kCategory,
                                                      page_json::kColor,  page_json::kGridX,    page_json::kGridY,
                                                      page_json::kGridWidth, page_json::kGridHeight};
        static constexpr Field Entry::*kFields[] = {&Entry::id,    &Entry::start, &Entry::end,   &Entry::title,
                                                    &Entry::note,  &Entry::category, &Entry::color, &Entry::gridX,
                                                    &Entry::gridY, &Entry::gridWidth, &Entry::gridHeight};
        Entry& e = out.emplace_back();
        if (!object(e, kNames, kFields)) return false;
        if (!entryReads(e)) bad = true;
        return true;
    }

    bool readTodo(std::vector<Todo>& out, bool& bad) {
        static constexpr std::string_view kNames[] = {page_json::kId, page_json::kText, page_json::kCategory,
                                                      page_json::kDone};
        static constexpr Field Todo::*kFields[] = {&Todo::id, &Todo::text, &Todo::category, &Todo::done};
        Todo& t = out.emplace_back();
        if (!object(t, kNames, kFields)) return false;
        if (!todoReads(t)) bad = true;
        return true;
    }

    // A list of records; the last occurrence of the key counts. p at the value.
    template <typename Record, typename ReadOne>
    bool list(ListField& field, std::vector<Record>& items, std::vector<Record>& reading, ReadOne readOne) {
        if (p >= end) return false;
        if (*p == 'n') {
            field = {Kind::null, false};
            items.clear();
            return literal("null");
        }
        if (*p != '[') {
            field = {Kind::other, false};
            items.clear();
            return value();
        }
        ++p;
        reading.clear();
        bool bad = false;
        ws();
        if (p < end && *p == ']') {
            ++p;
        } else {
            for (;;) {
                ws();
                if (p >= end) return false;
                if (*p == '{') {
                    if (!(this->*readOne)(reading, bad)) return false;
                } else {
                    bad = true;  // an element that is not an object
                    if (!value()) return false;
                }
                bool more = false;
                if (!next(']', more)) return false;
                if (!more) break;
            }
        }
        field = {Kind::string, bad};
        items.swap(reading);
        return true;
    }

    // The whole text as a page: true when DayPage::fromJsonText would read it.
    bool page(std::string_view json) {
        p = textBegin = reinterpret_cast<const Byte*>(json.data());
        end = p + json.size();
        occurrencesFound = false;
        stack.clear();
        date = notes = notesCategory = updatedAt = holidayName = Field{};
        entriesField = todosField = ListField{};
        entries.clear();
        todos.clear();

        if (p < end && *p == 0xEF) {  // a byte-order mark, whole or not at all
            if (end - p < 3 || p[1] != 0xBB || p[2] != 0xBF) return false;
            p += 3;
        }
        ws();
        if (p >= end || *p != '{') return false;
        ++p;
        ws();
        if (p < end && *p == '}') return false;  // no date
        static constexpr std::string_view kNames[] = {page_json::kDate,        page_json::kNotes,
                                                      page_json::kNotesCategory, page_json::kUpdatedAt,
                                                      page_json::kHolidayName,   page_json::kTimelineEntries,
                                                      page_json::kTodos};
        for (;;) {
            Str key;
            if (!memberKey(key)) return false;
            bool ok = false;
            switch (keyIndex(key, kNames)) {
            case 0: ok = field(date); break;
            case 1: ok = field(notes); break;
            case 2: ok = field(notesCategory); break;
            case 3: ok = field(updatedAt); break;
            case 4: ok = field(holidayName); break;
            case 5: ok = list(entriesField, entries, entriesReading, &State::readEntry); break;
            case 6: ok = list(todosField, todos, todosReading, &State::readTodo); break;
            default: ok = value(); break;
            }
            if (!ok) return false;
            bool more = false;
            if (!next('}', more)) return false;
            if (!more) break;
        }
        ws();
        // The JSON library reads a NUL byte between tokens as the end of the text, so whatever
        // follows one is never looked at.
        if (p != end && *p != 0) return false;
        auto listReads = [](const ListField& f) { return f.kind != Kind::other && !f.bad; };
        return date.kind == Kind::string && notes.textOrMissing() && notesCategory.textOrMissing() &&
               holidayName.textOrMissing() && updatedAt.textOrMissing() && readableDateTime(updatedAt) &&
               listReads(entriesField) && listReads(todosField);
    }

    // --- matching ---

    bool inFilter(const Field& category) const {
        if (!filter) return true;
        CategoryType c = CategoryType::private_;
        if (category.kind == Kind::string) {
            c = category.str.escaped ? CategoryTypes::fromString(decode(category.str))
                                     : (category.str.view() == "business" ? CategoryType::business
                                                                          : CategoryType::private_);
        }
        return c == *filter;
    }

    // Where the anchor occurs in the page's text (A-Z taken as a-z), found once per page.
    mutable std::vector<const Byte*> occurrences;
    mutable bool occurrencesFound = false;

    void findOccurrences() const {
        occurrences.clear();
        occurrencesFound = true;
        const auto* pattern = reinterpret_cast<const Byte*>(anchor.constData());
        const size_t m = size_t(anchor.size());
        const Byte* begin = textBegin;
        if (size_t(end - begin) < m) return;
        const Byte* last = end - m;
        const Byte lower = pattern[0];
        const Byte upper = (lower >= 'a' && lower <= 'z') ? Byte(lower - 32) : lower;
        auto next = [last](const Byte* from, Byte b) -> const Byte* {
            if (from > last) return nullptr;
            return static_cast<const Byte*>(std::memchr(from, b, size_t(last - from) + 1));
        };
        const Byte* a = next(begin, lower);
        const Byte* b = upper == lower ? nullptr : next(begin, upper);
        while (a || b) {
            const Byte* hit = (a && (!b || a < b)) ? a : b;
            if (hit == a) a = next(a + 1, lower);
            else b = next(b + 1, upper);
            size_t k = 1;
            while (k < m && foldAscii(hit[k]) == pattern[k]) ++k;
            if (k == m) occurrences.push_back(hit);
        }
    }

    // Whether an occurrence of the anchor lies inside the text.
    bool anchorWithin(const Str& s) const {
        if (!occurrencesFound) findOccurrences();
        const size_t m = size_t(anchor.size());
        for (const Byte* at : occurrences) {
            if (at >= s.begin && at + m <= s.end) return true;
        }
        return false;
    }

    // Whether the text, lower-cased, contains the needle.
    bool contains(const Field& f) const {
        if (f.kind != Kind::string) return false;
        const Str& s = f.str;
        if (!anchor.isEmpty()) {
            // A text that holds the needle after lower-casing holds its anchor in its raw bytes,
            // or spells it with \u escapes; most texts are ruled out here without decoding.
            const bool within = anchorWithin(s);
            if (!within && !s.unicodeEscape) return false;
            if (needleIsAnchor) {
                // Without escapes the raw bytes are the text.
                if (!s.escaped) return within;
                return foldedContains(unescaped(s), needleBytes);
            }
        }
        if (s.ascii && !s.escaped) {
            // Lower-casing ASCII text only maps A-Z to a-z, so it cannot hold other characters.
            if (!needleAscii) return false;
            return foldedContains(s.view(), needleBytes);
        }
        return decode(s).toLower().contains(needle);
    }

    bool matches() const {
        if (inFilter(notesCategory) && contains(notes)) return true;
        for (const Entry& e : entries) {
            if (inFilter(e.category) && (contains(e.title) || contains(e.note))) return true;
        }
        for (const Todo& t : todos) {
            if (inFilter(t.category) && contains(t.text)) return true;
        }
        return false;
    }

    static QString textOf(const Field& f) { return f.kind == Kind::string ? decode(f.str) : QString(); }

    // SearchHit::notesHeadOf of the notes, decoding only their beginning when that settles it.
    QString notesHead() const {
        if (notes.kind != Kind::string) return QString();
        const Str& s = notes.str;
        constexpr ptrdiff_t kPrefixBytes = 400;
        if (s.end - s.begin <= kPrefixBytes) return SearchHit::notesHeadOf(decode(s));
        // Cut before an escape or a UTF-8 sequence that the limit would split.
        Str prefix = s;
        prefix.end = s.begin + kPrefixBytes;
        for (const Byte* q = s.begin; q < prefix.end;) {
            const void* found = std::memchr(q, '\\', size_t(prefix.end - q));
            if (!found) break;
            const Byte* e = static_cast<const Byte*>(found);
            ptrdiff_t length = 2;
            if (e[1] == 'u') length = (hex4(e + 2) >= 0xD800 && hex4(e + 2) <= 0xDBFF) ? 12 : 6;
            if (e + length > prefix.end) {
                prefix.end = e;
                break;
            }
            q = e + length;
        }
        while (prefix.end > s.begin && (*prefix.end & 0xC0) == 0x80) --prefix.end;
        const QString head = decode(prefix);
        // The first characters after the leading white space, when a character other than
        // white space follows them, are the head, whatever the rest holds.
        qsizetype start = 0;
        while (start < head.size() && head.at(start).isSpace()) ++start;
        qsizetype units = start;
        for (int chars = 0; chars < SearchHit::kNotesHeadLength && units < head.size(); ++chars) {
            units += (head.at(units).isHighSurrogate() && units + 1 < head.size() &&
                      head.at(units + 1).isLowSurrogate())
                         ? 2
                         : 1;
        }
        for (qsizetype i = units; i < head.size(); ++i) {
            if (!head.at(i).isSpace()) return head.mid(start, units - start) + QStringLiteral("…");
        }
        return SearchHit::notesHeadOf(decode(s));
    }

    SearchHit hit() const {
        SearchHit h;
        h.date = decode(date.str);
        h.notesHead = notesHead();
        const size_t cards = std::min<size_t>(entries.size(), SearchHit::kItemsShown);
        for (size_t i = 0; i < cards; ++i) {
            const Entry& e = entries[i];
            SearchHit::Card card;
            if (e.start.kind == Kind::string) card.start = decode(e.start.str);
            card.title = textOf(e.title);
            h.cards.append(card);
        }
        const size_t shownTodos = std::min<size_t>(todos.size(), SearchHit::kItemsShown);
        for (size_t i = 0; i < shownTodos; ++i) {
            h.todos.append(textOf(todos[i].text));
            h.todosDone.append(todos[i].done.kind == Kind::other && todos[i].done.str.view() == "true");
        }
        h.matchContext = matchContext();
        return h;
    }

    // The text around the first match: the first matching field in the order the match is
    // decided (notes, then each entry's title and note, then each to-do).
    QString matchContext() const {
        auto around = [this](const Field& f) { return SearchHit::contextAround(decode(f.str), needle); };
        if (inFilter(notesCategory) && contains(notes)) return around(notes);
        for (const Entry& e : entries) {
            if (!inFilter(e.category)) continue;
            if (contains(e.title)) return around(e.title);
            if (contains(e.note)) return around(e.note);
        }
        for (const Todo& t : todos) {
            if (inFilter(t.category) && contains(t.text)) return around(t.text);
        }
        return {};
    }
};

PageScanner::PageScanner(const QString& needle, std::optional<CategoryType> categoryFilter)
    : state_(std::make_unique<State>()) {
    state_->needle = needle;
    state_->filter = categoryFilter;
    for (const QChar c : needle) {
        if (c.unicode() >= 0x80) state_->needleAscii = false;
    }
    state_->needleBytes = needle.toStdString();
    state_->anchor = database_search::anchorOf(needle);
    state_->needleIsAnchor = !state_->anchor.isEmpty() && state_->anchor.toStdString() == state_->needleBytes;
}

PageScanner::~PageScanner() = default;

std::optional<SearchHit> PageScanner::scan(std::string_view json) {
    if (state_->needle.isEmpty()) return std::nullopt;
    if (!state_->page(json) || !state_->matches()) return std::nullopt;
    return state_->hit();
}
