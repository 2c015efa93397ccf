#include "services/store/database_backup.h"

#include "models/json_io.h"
#include "services/store/database_connection.h"
#include "services/store/page_history.h"
#include "services/store/database_queries.h"

#include <optional>
#include <stdexcept>

namespace database_backup {

QByteArray emptyExport() {
    Json root = Json::object();
    root["schemaVersion"] = 1;
    root["days"] = Json::array();
    return json_io::dump(root, 2);
}

namespace {

// The backup is written directly as text, in the layout of a JSON encoder with two-space
// indentation, instead of building one JSON tree of every day first: ten years of pages are
// written several times faster. The keys and values are those of json_io::toJson(DayPage).
class BackupWriter {
public:
    explicit BackupWriter(qsizetype expectedSize) { out_.reserve(expectedSize); }

    void beginObject() { out_ += '{'; ++depth_; first_ = true; }
    void endObject() { close('}'); }
    void beginArray() { out_ += '['; ++depth_; first_ = true; }
    void endArray() { close(']'); }

    // Starts the next member of an object, up to its value.
    void key(const char* name) {
        item();
        out_ += '"';
        out_ += name;
        out_ += "\": ";
    }
    // Starts the next element of an array.
    void item() {
        if (!first_) out_ += ',';
        first_ = false;
        newline();
    }

    void text(const QString& value) { escaped(value.toUtf8()); }
    void text(const std::optional<QString>& value) { value ? text(*value) : null(); }
    void number(int value) { out_ += QByteArray::number(value); }
    void boolean(bool value) { out_ += value ? "true" : "false"; }
    void null() { out_ += "null"; }

    void page(const DayPage& p) {
        beginObject();
        key("date"); text(p.date);
        key("notes"); text(p.notes);
        key("notesCategory"); text(CategoryTypes::name(p.notesCategory));
        key("timelineEntries"); beginArray();
        for (const TimelineEntry& e : p.timelineEntries) {
            item();
            beginObject();
            key("id"); text(e.id);
            key("start"); e.start ? text(e.start->toText()) : null();
            key("end"); e.end ? text(e.end->toText()) : null();
            key("title"); text(e.title);
            key("note"); text(e.note.value_or(QString()));
            key("category"); text(CategoryTypes::name(e.category));
            key("gridX"); number(e.gridX);
            key("gridY"); number(e.gridY);
            key("gridWidth"); number(e.gridWidth);
            key("gridHeight"); number(e.gridHeight);
            key("color"); text(e.color);
            endObject();
        }
        endArray();
        key("todos"); beginArray();
        for (const TodoItem& t : p.todos) {
            item();
            beginObject();
            key("id"); text(t.id);
            key("text"); text(t.text);
            key("done"); boolean(t.done);
            key("category"); text(CategoryTypes::name(t.category));
            endObject();
        }
        endArray();
        key("updatedAt"); text(p.updatedAt.toText());
        key("holidayName"); text(p.holidayName);
        endObject();
    }

    QByteArray take() { return std::move(out_); }

private:
    void newline() {
        out_ += '\n';
        out_.append(2 * depth_, ' ');
    }
    void close(char bracket) {
        --depth_;
        if (!first_) newline();  // an empty list or object stays on one line: [] {}
        first_ = false;
        out_ += bracket;
    }
    void escaped(const QByteArray& utf8) {
        static const char kHex[] = "0123456789abcdef";
        out_ += '"';
        const char* run = utf8.constData();
        const char* const end = run + utf8.size();
        for (const char* p = run; p < end; ++p) {
            const auto b = static_cast<unsigned char>(*p);
            if (b >= 0x20 && b != '"' && b != '\\') continue;
            out_.append(run, p - run);
            run = p + 1;
            switch (b) {
            case '"': out_ += "\\\""; break;
            case '\\': out_ += "\\\\"; break;
            case '\b': out_ += "\\b"; break;
            case '\f': out_ += "\\f"; break;
            case '\n': out_ += "\\n"; break;
            case '\r': out_ += "\\r"; break;
            case '\t': out_ += "\\t"; break;
            default:
                out_ += "\\u00";
                out_ += kHex[b >> 4];
                out_ += kHex[b & 0xf];
            }
        }
        out_.append(run, end - run);
        out_ += '"';
    }

    QByteArray out_;
    int depth_ = 0;
    bool first_ = true;
};

}  // namespace

QByteArray exportAll(DatabaseConnection& db, const std::optional<QString>& from, const std::optional<QString>& to) {
    const bool hasFrom = from && !from->isEmpty();
    const bool hasTo = to && !to->isEmpty();
    const char* sql = nullptr;
    if (hasFrom && hasTo) {
        sql = "SELECT date, data_json FROM cached_days WHERE date >= ?1 AND date <= ?2 ORDER BY date ASC";
    } else if (hasFrom) {
        sql = "SELECT date, data_json FROM cached_days WHERE date >= ?1 ORDER BY date ASC";
    } else if (hasTo) {
        sql = "SELECT date, data_json FROM cached_days WHERE date <= ?2 ORDER BY date ASC";
    } else {
        sql = "SELECT date, data_json FROM cached_days ORDER BY date ASC";
    }
    SqliteStatement stmt = db.cached(sql);
    if (hasFrom) stmt.bind(1, *from);
    if (hasTo) stmt.bind(2, *to);

    BackupWriter w(qsizetype(1) << 20);
    w.beginObject();
    w.key("schemaVersion"); w.number(1);
    w.key("days"); w.beginArray();
    while (stmt.step()) {
        if (!stmt.isText(1)) continue;
        const QByteArray text = stmt.utf8(1);
        if (text.isEmpty()) continue;
        DayPage page;
        try {
            page = DayPage::fromJsonText(text);
        } catch (const std::exception&) {
            continue;  // a row that does not read as a page is left out of the backup
        }
        w.item();
        w.page(page);
    }
    w.endArray();
    w.key("exportedAt"); w.text(DateTime::nowLocal().toText());
    if (hasFrom && hasTo) {
        w.key("exportedRange"); w.beginObject();
        w.key("from"); w.text(*from);
        w.key("to"); w.text(*to);
        w.endObject();
    }
    w.endObject();
    return w.take();
}

void importAll(DatabaseConnection& db, const QByteArray& jsonObjectText, const std::atomic<quint64>& generation,
               quint64 startGeneration) {
    const Json root = json_io::parse(jsonObjectText);
    if (!root.is_object()) throw std::runtime_error("the backup is not a JSON object");
    const auto days = root.find("days");
    // A text without a list of days is no backup: nothing is written.
    if (days == root.end() || days->is_null()) throw std::runtime_error("the backup has no \"days\" list");
    if (!days->is_array()) throw std::runtime_error("type error: \"days\" is not a list");

    // Days are committed in batches, each holding whole days only (cache row and queue row
    // together), so that a crash never leaves half a day behind; batching keeps the number
    // of commits, and so of WAL writes, low.
    constexpr int kDaysPerCommit = 64;
    std::optional<SqliteTransaction> batch;
    int inBatch = 0;
    int read = 0;
    for (const Json& element : *days) {
        // Days must never land in another notebook's file.
        if (generation.load() != startGeneration) break;
        if (!element.is_object()) continue;
        DayPage page;
        QByteArray pageJson;
        try {
            page = json_io::dayPageFromJson(element);
            pageJson = page.toJsonText();
        } catch (const std::exception&) {
            continue;  // a broken day is skipped; the others still count
        }
        ++read;
        // A failing write is not skipped: it ends the import and reaches the caller; the
        // batches committed before stay.
        if (!batch) batch.emplace(db);
        page_history::keepCachedPage(db, page.date, pageJson, VersionReason::import);
        database_queries::saveDayCacheTo(db, page, pageJson);
        database_queries::addPendingChangeTo(db, page.date, QString::fromUtf8(pageJson));
        if (++inBatch == kDaysPerCommit) {
            batch->commit();
            batch.reset();
            inBatch = 0;
        }
    }
    if (batch) batch->commit();
    // Days none of which could be read: nothing was written, and that is no success.
    if (read == 0 && !days->empty() && generation.load() == startGeneration) {
        throw std::runtime_error("none of the " + std::to_string(days->size()) + " days in the backup can be read");
    }
}

}  // namespace database_backup
