#include "models/page_merge.h"

#include "models/page_json_names.h"

#include <QHash>
#include <QSet>
#include <QStringList>

#include <algorithm>
#include <vector>

namespace {

// ---------------------------------------------------------------------------------------------
// Fields

struct Sides {
    bool localNewer = false;
    QList<MergeClash>* clashes = nullptr;
};

QJsonValue jsonOf(const QString& v) { return v; }
QJsonValue jsonOf(bool v) { return v; }
QJsonValue jsonOf(int v) { return v; }
QJsonValue jsonOf(CategoryType v) { return CategoryTypes::name(v); }
QJsonValue jsonOf(const std::optional<QString>& v) { return v ? QJsonValue(*v) : QJsonValue(QJsonValue::Null); }
QJsonValue jsonOf(const std::optional<DateTime>& v) {
    return v ? QJsonValue(v->toText()) : QJsonValue(QJsonValue::Null);
}

// One field: a change on one side wins over the unchanged other; different changes on both
// sides go to the newer page and the other value is a clash. Without a base, every difference
// counts as a change on both sides.
template <typename T>
T mergeField(const T* base, const T& local, const T& server, const Sides& sides, const char* kind,
             const QString& id, const char* field) {
    if (local == server) return local;
    if (base) {
        if (local == *base) return server;
        if (server == *base) return local;
    }
    const T& kept = sides.localNewer ? local : server;
    const T& lost = sides.localNewer ? server : local;
    sides.clashes->push_back(
        MergeClash{QString::fromLatin1(kind), id, QString::fromLatin1(field), jsonOf(lost), jsonOf(kept), !sides.localNewer});
    return kept;
}

// A card's note: none and "" are the same note (both are written as "").
QString noteText(const TimelineEntry& entry) { return entry.note.value_or(QString()); }

TodoItem mergeTodo(const TodoItem* base, const TodoItem& local, const TodoItem& server, const Sides& sides) {
    if (local == server) return local;
    if (base && local == *base) return server;
    if (base && server == *base) return local;
    using namespace page_json;
    TodoItem out = local;
    out.text = mergeField(base ? &base->text : nullptr, local.text, server.text, sides, "todo", local.id, kText);
    out.done = mergeField(base ? &base->done : nullptr, local.done, server.done, sides, "todo", local.id, kDone);
    out.category = mergeField(base ? &base->category : nullptr, local.category, server.category, sides, "todo",
                              local.id, kCategory);
    return out;
}

TimelineEntry mergeCard(const TimelineEntry* base, const TimelineEntry& local, const TimelineEntry& server,
                        const Sides& sides) {
    if (local == server) return local;
    if (base && local == *base) return server;
    if (base && server == *base) return local;
    using namespace page_json;
    const QString& id = local.id;
    TimelineEntry out = local;
    const auto field = [&](auto member, const char* name) {
        return mergeField(base ? &(base->*member) : nullptr, local.*member, server.*member, sides, "card", id, name);
    };
    out.start = field(&TimelineEntry::start, kStart);
    out.end = field(&TimelineEntry::end, kEnd);
    out.title = field(&TimelineEntry::title, kTitle);
    {
        const QString baseNote = base ? noteText(*base) : QString();
        const QString note =
            mergeField(base ? &baseNote : nullptr, noteText(local), noteText(server), sides, "card", id, kNote);
        // Kept as it was written on the side it came from, when that side had none.
        if (note.isEmpty() && (!local.note || !server.note)) {
            out.note = !local.note ? local.note : server.note;
        } else {
            out.note = note;
        }
    }
    out.category = field(&TimelineEntry::category, kCategory);
    out.gridX = field(&TimelineEntry::gridX, kGridX);
    out.gridY = field(&TimelineEntry::gridY, kGridY);
    out.gridWidth = field(&TimelineEntry::gridWidth, kGridWidth);
    out.gridHeight = field(&TimelineEntry::gridHeight, kGridHeight);
    out.color = field(&TimelineEntry::color, kColor);
    return out;
}

// ---------------------------------------------------------------------------------------------
// Lists of items matched by id

// The n-th item with an id is matched with the n-th item of that id on the other sides.
template <typename Item>
QStringList keysOf(const QList<Item>& items) {
    QStringList keys;
    keys.reserve(items.size());
    QHash<QString, int> seen;
    seen.reserve(items.size());
    for (const Item& item : items) {
        int& n = seen[item.id];
        keys.push_back(n == 0 ? item.id : item.id + QChar(0x1f) + QString::number(n));
        ++n;
    }
    return keys;
}

QHash<QString, int> indexOf(const QStringList& keys) {
    QHash<QString, int> index;
    index.reserve(keys.size());
    for (int i = 0; i < keys.size(); ++i) index.insert(keys[i], i);
    return index;
}

// The keys of `side` that it moved above an item that lay above them in the base: with the
// editing operations, which put a touched card last, these are the cards brought to the front.
QSet<QString> raisedKeys(const QStringList& side, const QHash<QString, int>& baseIndex) {
    QSet<QString> raised;
    int highest = -1;
    for (const QString& key : side) {
        const auto it = baseIndex.constFind(key);
        if (it == baseIndex.constEnd()) continue;
        if (*it < highest) {
            raised.insert(key);
        } else {
            highest = *it;
        }
    }
    return raised;
}

template <typename Item, typename MergeItem>
QList<Item> mergeItems(const QList<Item>* base, const QList<Item>& local, const QList<Item>& server,
                       bool raiseToFront, const Sides& sides, MergeItem mergeItem) {
    static const QList<Item> kNone;
    const QList<Item>& baseItems = base ? *base : kNone;
    const QStringList baseKeys = keysOf(baseItems);
    const QStringList localKeys = keysOf(local);
    const QStringList serverKeys = keysOf(server);
    const QHash<QString, int> baseIndex = indexOf(baseKeys);
    const QHash<QString, int> localIndex = indexOf(localKeys);
    const QHash<QString, int> serverIndex = indexOf(serverKeys);

    // What becomes of one key; none when it goes.
    const auto resolve = [&](const QString& key) -> std::optional<Item> {
        const auto b = baseIndex.constFind(key);
        const auto l = localIndex.constFind(key);
        const auto s = serverIndex.constFind(key);
        const Item* baseItem = b != baseIndex.constEnd() ? &baseItems[*b] : nullptr;
        const Item* localItem = l != localIndex.constEnd() ? &local[*l] : nullptr;
        const Item* serverItem = s != serverIndex.constEnd() ? &server[*s] : nullptr;
        if (localItem && serverItem) return mergeItem(baseItem, *localItem, *serverItem, sides);
        if (localItem) {
            // Added here, or deleted on the server: it goes only when this computer left it as it was.
            if (baseItem && *localItem == *baseItem) return std::nullopt;
            return *localItem;
        }
        if (serverItem) {
            if (baseItem && *serverItem == *baseItem) return std::nullopt;
            return *serverItem;
        }
        return std::nullopt;  // deleted on both sides
    };

    QSet<QString> tail;  // keys that follow the server's order, in this computer's order
    const QSet<QString> raised = raiseToFront ? raisedKeys(localKeys, baseIndex) : QSet<QString>();
    for (const QString& key : localKeys) {
        if (!serverIndex.contains(key) || raised.contains(key)) tail.insert(key);
    }
    QList<Item> out;
    out.reserve(std::max(local.size(), server.size()));
    for (const QString& key : serverKeys) {
        if (tail.contains(key)) continue;
        if (auto item = resolve(key)) out.push_back(std::move(*item));
    }
    for (const QString& key : localKeys) {
        if (!tail.contains(key)) continue;
        if (auto item = resolve(key)) out.push_back(std::move(*item));
    }
    return out;
}

// ---------------------------------------------------------------------------------------------
// Notes, line by line

// Pairs of equal lines (index in a, index in b), in increasing order: a longest common
// subsequence after the common head and tail are set aside. A middle too large to compare
// line by line counts as wholly changed.
std::vector<std::pair<int, int>> matchLines(const QStringList& a, const QStringList& b) {
    const int n = int(a.size());
    const int m = int(b.size());
    int head = 0;
    while (head < n && head < m && a[head] == b[head]) ++head;
    int tail = 0;
    while (tail < n - head && tail < m - head && a[n - 1 - tail] == b[m - 1 - tail]) ++tail;

    std::vector<std::pair<int, int>> matches;
    matches.reserve(size_t(head + tail) + 8);
    for (int i = 0; i < head; ++i) matches.emplace_back(i, i);

    const int rows = n - head - tail;
    const int cols = m - head - tail;
    constexpr qint64 kMaxCells = 4'000'000;
    if (rows > 0 && cols > 0 && qint64(rows + 1) * (cols + 1) <= kMaxCells) {
        // lengths[i][j]: the longest common run of the middles from a[head+i], b[head+j] on.
        const int width = cols + 1;
        std::vector<int> lengths(size_t(rows + 1) * size_t(width), 0);
        for (int i = rows - 1; i >= 0; --i) {
            for (int j = cols - 1; j >= 0; --j) {
                int& cell = lengths[size_t(i) * width + j];
                if (a[head + i] == b[head + j]) {
                    cell = lengths[size_t(i + 1) * width + j + 1] + 1;
                } else {
                    cell = std::max(lengths[size_t(i + 1) * width + j], lengths[size_t(i) * width + j + 1]);
                }
            }
        }
        int i = 0;
        int j = 0;
        while (i < rows && j < cols) {
            if (a[head + i] == b[head + j]) {
                matches.emplace_back(head + i, head + j);
                ++i;
                ++j;
            } else if (lengths[size_t(i + 1) * width + j] >= lengths[size_t(i) * width + j + 1]) {
                ++i;
            } else {
                ++j;
            }
        }
    }
    for (int k = tail; k > 0; --k) matches.emplace_back(n - k, m - k);
    return matches;
}

// Base lines [baseFrom, baseTo) replaced by the side's lines [sideFrom, sideTo).
struct Hunk {
    int baseFrom = 0;
    int baseTo = 0;
    int sideFrom = 0;
    int sideTo = 0;
    bool local = false;
    bool isInsertion() const { return baseFrom == baseTo; }
};

void addHunks(const QStringList& base, const QStringList& side, bool local, std::vector<Hunk>& out) {
    std::vector<std::pair<int, int>> matches = matchLines(base, side);
    matches.emplace_back(int(base.size()), int(side.size()));
    int i = 0;
    int j = 0;
    for (const auto& [mi, mj] : matches) {
        if (mi > i || mj > j) out.push_back(Hunk{i, mi, j, mj, local});
        i = mi + 1;
        j = mj + 1;
    }
}

// The side's lines for base lines [from, to), given the side's hunks inside that range.
void sideText(const QStringList& base, const QStringList& side, const std::vector<const Hunk*>& hunks, int from,
              int to, QStringList& out) {
    int at = from;
    for (const Hunk* h : hunks) {
        for (; at < h->baseFrom; ++at) out.push_back(base[at]);
        for (int k = h->sideFrom; k < h->sideTo; ++k) out.push_back(side[k]);
        at = h->baseTo;
    }
    for (; at < to; ++at) out.push_back(base[at]);
}

// Whether every line of `part` is in `whole`, in the same order.
bool containsInOrder(const QStringList& whole, const QStringList& part) {
    qsizetype at = 0;
    for (const QString& line : part) {
        while (at < whole.size() && whole[at] != line) ++at;
        if (at == whole.size()) return false;
        ++at;
    }
    return true;
}

QString mergeNotes(const std::optional<QString>& baseNotes, const QString& local, const QString& server,
                   const QString& separatorLine, bool& clashed) {
    if (local == server) return local;
    if (baseNotes && local == *baseNotes) return server;
    if (baseNotes && server == *baseNotes) return local;
    if (!baseNotes && local.isEmpty()) return server;
    if (!baseNotes && server.isEmpty()) return local;
    const QStringList localLines = local.split(u'\n');
    const QStringList serverLines = server.split(u'\n');
    QStringList baseLines;
    if (baseNotes) {
        baseLines = baseNotes->split(u'\n');
    } else {
        // Without a base, what both share is taken as what they started from.
        for (const auto& [i, j] : matchLines(localLines, serverLines)) baseLines.push_back(localLines[i]);
    }

    std::vector<Hunk> hunks;
    addHunks(baseLines, localLines, true, hunks);
    addHunks(baseLines, serverLines, false, hunks);
    std::stable_sort(hunks.begin(), hunks.end(), [](const Hunk& x, const Hunk& y) {
        if (x.baseFrom != y.baseFrom) return x.baseFrom < y.baseFrom;
        return x.baseTo < y.baseTo;
    });

    QStringList out;
    int at = 0;
    size_t k = 0;
    while (k < hunks.size()) {
        // A group: hunks whose base ranges overlap, or insertions at the same place.
        int from = hunks[k].baseFrom;
        int to = hunks[k].baseTo;
        bool insertionAtEnd = hunks[k].isInsertion();
        size_t end = k + 1;
        while (end < hunks.size()) {
            const Hunk& h = hunks[end];
            const bool joins = h.baseFrom < to || (h.isInsertion() && insertionAtEnd && h.baseFrom == to);
            if (!joins) break;
            if (h.baseTo > to) {
                to = h.baseTo;
                insertionAtEnd = false;
            }
            if (h.isInsertion() && h.baseFrom == to) insertionAtEnd = true;
            ++end;
        }
        for (; at < from; ++at) out.push_back(baseLines[at]);
        std::vector<const Hunk*> mine;
        std::vector<const Hunk*> theirs;
        for (size_t g = k; g < end; ++g) (hunks[g].local ? mine : theirs).push_back(&hunks[g]);
        if (theirs.empty()) {
            sideText(baseLines, localLines, mine, from, to, out);
        } else if (mine.empty()) {
            sideText(baseLines, serverLines, theirs, from, to, out);
        } else {
            QStringList here;
            QStringList there;
            sideText(baseLines, localLines, mine, from, to, here);
            sideText(baseLines, serverLines, theirs, from, to, there);
            if (containsInOrder(there, here)) {
                // The other side's text holds all of this one's (an earlier merge of both, sent
                // but not yet agreed on): it is taken once.
                out += there;
            } else if (containsInOrder(here, there)) {
                out += here;
            } else {
                out += here;
                clashed = true;
                out.push_back(separatorLine);
                out += there;
            }
        }
        at = to;
        k = end;
    }
    for (; at < baseLines.size(); ++at) out.push_back(baseLines[at]);
    return out.join(u'\n');
}

}  // namespace

bool sameContent(const DayPage& a, const DayPage& b) {
    return a.date == b.date && a.notes == b.notes && a.notesCategory == b.notesCategory &&
           a.timelineEntries == b.timelineEntries && a.todos == b.todos && a.holidayName == b.holidayName;
}

bool sameStoredContent(const DayPage& a, const DayPage& b) {
    return sameContent(DayPage::fromJsonText(a.toJsonText()), DayPage::fromJsonText(b.toJsonText()));
}

PageMergeResult mergeDayPages(const std::optional<DayPage>& base, const DayPage& local, const DayPage& server,
                              const DateTime& now, const QString& separatorLine) {
    PageMergeResult result;
    // On a tie the server's page counts as the newer one.
    const Sides sides{local.updatedAt.isAfter(server.updatedAt), &result.clashes};
    const DayPage* b = base ? &*base : nullptr;
    DayPage& page = result.page;
    page.date = local.date;
    page.notes = mergeNotes(b ? std::optional(b->notes) : std::nullopt, local.notes, server.notes, separatorLine,
                            result.notesClashed);
    page.notesCategory = mergeField(b ? &b->notesCategory : nullptr, local.notesCategory, server.notesCategory,
                                    sides, "page", QString(), page_json::kNotesCategory);
    page.holidayName = mergeField(b ? &b->holidayName : nullptr, local.holidayName, server.holidayName, sides,
                                  "page", QString(), page_json::kHolidayName);
    page.timelineEntries = mergeItems(b ? &b->timelineEntries : nullptr, local.timelineEntries,
                                      server.timelineEntries, true, sides, mergeCard);
    page.todos = mergeItems(b ? &b->todos : nullptr, local.todos, server.todos, false, sides, mergeTodo);
    page.updatedAt = now;
    return result;
}
