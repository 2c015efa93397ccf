#include "models/json_io.h"

#include "models/page_json_names.h"

#include <cmath>
#include <limits>

namespace json_io {

namespace {

// Folds "absent" and "null" into nullptr, so the helpers built on it have a single case for a
// missing value. The pointer refers into map and must not outlive it.
const Json* member(const Json& map, const char* key) {
    auto it = map.find(key);
    if (it == map.end() || it->is_null()) return nullptr;
    return &*it;
}

// Being [[noreturn]] lets integer() end on this call without returning a value.
[[noreturn]] void typeError(const char* key, const char* expected) {
    throw TypeError(std::string("type error: \"") + key + "\" is not " + expected);
}

void requireObject(const Json& map, const char* what) {
    if (!map.is_object()) throw TypeError(std::string("type error: ") + what + " is not a JSON object");
}

// nullopt means absent or null only; a number or a list under the key throws instead of passing as
// missing.
std::optional<QString> optText(const Json& map, const char* key) {
    const Json* v = member(map, key);
    if (!v) return std::nullopt;
    if (!v->is_string()) typeError(key, "a text");
    return qstr(v->get_ref<const std::string&>());
}

QString text(const Json& map, const char* key, const QString& fallback = {}) {
    return optText(map, key).value_or(fallback);
}

// Looks the key up directly instead of through member(), so null is rejected just like an absent
// key. An empty text is accepted.
QString requiredText(const Json& map, const char* key) {
    auto it = map.find(key);
    if (it == map.end() || !it->is_string()) typeError(key, "a text");
    return qstr(it->get_ref<const std::string&>());
}

bool boolean(const Json& map, const char* key) {
    const Json* v = member(map, key);
    if (!v) return false;
    if (!v->is_boolean()) typeError(key, "a boolean");
    return v->get<bool>();
}

// A JSON number truncated toward zero (clamped to the int range).
int integer(const Json& map, const char* key, int fallback) {
    const Json* v = member(map, key);
    if (!v) return fallback;
    if (v->is_number_integer()) {
        // An unsigned value above INT64_MAX would turn negative in the cast, so it is capped
        // first: 2^63 becomes INT64_MAX and then, in the clamp below, the largest int rather than
        // the smallest.
        const auto n = v->is_number_unsigned() ? int64_t(std::min<uint64_t>(v->get<uint64_t>(), INT64_MAX))
                                               : v->get<int64_t>();
        return int(std::clamp<int64_t>(n, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
    }
    if (v->is_number_float()) {
        // 2.9 gives 2 and -2.9 gives -2. The limits are applied while the value is still a double,
        // because converting an out-of-range double to int is undefined; 1e300 ends as 2147483647.
        const double d = std::trunc(v->get<double>());
        // NaN passes through a clamp unchanged and has no int value, so it is caught before the
        // cast.
        if (std::isnan(d)) return 0;
        return int(std::clamp<double>(d, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
    }
    typeError(key, "a number");
}

std::optional<DateTime> optDateTime(const Json& map, const char* key) {
    auto t = optText(map, key);
    if (!t) return std::nullopt;
    return DateTime::parse(*t);
}

// Writes null instead of leaving the key out, so the object has the same keys whether or not the
// value is set.
Json optionalText(const std::optional<QString>& v) { return v ? Json(utf8(*v)) : Json(nullptr); }

// Reads an array of objects with read. An absent or null list is empty, but one bad element throws
// and discards the whole list; key also names the list in the message about an element that is no
// object.
template <typename T, typename F>
QList<T> list(const Json& map, const char* key, F read) {
    QList<T> out;
    const Json* v = member(map, key);
    if (!v) return out;
    if (!v->is_array()) typeError(key, "a list");
    out.reserve(qsizetype(v->size()));
    for (const Json& element : *v) {
        requireObject(element, key);
        out.push_back(read(element));
    }
    return out;
}

}  // namespace

Json toJson(const TodoItem& item) {
    Json j = Json::object();
    j[page_json::kId] = utf8(item.id);
    j[page_json::kText] = utf8(item.text);
    j[page_json::kDone] = item.done;
    j[page_json::kCategory] = utf8(CategoryTypes::name(item.category));
    return j;
}

Json toJson(const TimelineEntry& e) {
    Json j = Json::object();
    j[page_json::kId] = utf8(e.id);
    j[page_json::kStart] = e.start ? Json(utf8(e.start->toText())) : Json(nullptr);
    j[page_json::kEnd] = e.end ? Json(utf8(e.end->toText())) : Json(nullptr);
    j[page_json::kTitle] = utf8(e.title);
    // A missing note is written as an empty text, so entryFromJson reads it back as a present but
    // empty note. The colour, in contrast, goes out as null and comes back as missing.
    j[page_json::kNote] = utf8(e.note.value_or(QString()));
    j[page_json::kCategory] = utf8(CategoryTypes::name(e.category));
    j[page_json::kGridX] = e.gridX;
    j[page_json::kGridY] = e.gridY;
    j[page_json::kGridWidth] = e.gridWidth;
    j[page_json::kGridHeight] = e.gridHeight;
    j[page_json::kColor] = optionalText(e.color);
    return j;
}

Json toJson(const DayPage& page) {
    Json j = Json::object();
    j[page_json::kDate] = utf8(page.date);
    j[page_json::kNotes] = utf8(page.notes);
    j[page_json::kNotesCategory] = utf8(CategoryTypes::name(page.notesCategory));
    Json entries = Json::array();
    for (const auto& e : page.timelineEntries) entries.push_back(toJson(e));
    j[page_json::kTimelineEntries] = std::move(entries);
    Json todos = Json::array();
    for (const auto& t : page.todos) todos.push_back(toJson(t));
    j[page_json::kTodos] = std::move(todos);
    j[page_json::kUpdatedAt] = utf8(page.updatedAt.toText());
    j[page_json::kHolidayName] = optionalText(page.holidayName);
    return j;
}

Json toJson(const DayExportData& data) {
    Json j = Json::object();
    j["schemaVersion"] = data.schemaVersion;
    Json days = Json::array();
    for (const auto& d : data.days) days.push_back(toJson(d));
    j["days"] = std::move(days);
    return j;
}

Json toJson(const NotebookProfile& p) {
    Json j = Json::object();
    j["id"] = utf8(p.id);
    j["label"] = utf8(p.label);
    j["serverUrl"] = utf8(p.serverUrl);
    j["dbName"] = utf8(p.dbName);
    j["apiKey"] = utf8(p.apiKey);
    j["encryptionKey"] = utf8(p.encryptionKey);
    j["colorHex"] = utf8(p.colorHex);
    j["isDeleteProtected"] = p.isDeleteProtected;
    j["isLocal"] = p.isLocal;
    Json sections = Json::array();
    // Sections are stored by name in display order; profileFromJson maps them back with
    // DaySectionTypes::fromKey.
    for (auto s : p.activeSections) sections.push_back(utf8(DaySectionTypes::name(s)));
    j["activeSections"] = std::move(sections);
    return j;
}

Json toJson(const GoogleCalendarPreset& p) {
    Json j = Json::object();
    j["id"] = utf8(p.id);
    j["name"] = utf8(p.name);
    j["calendarId"] = utf8(p.calendarId);
    return j;
}

TodoItem todoFromJson(const Json& map) {
    requireObject(map, "todo");
    TodoItem t;
    t.id = requiredText(map, page_json::kId);
    t.text = text(map, page_json::kText);
    // Only the JSON value true counts as done; any other value (a text "true" too) is false.
    auto done = map.find(page_json::kDone);
    t.done = done != map.end() && done->is_boolean() && done->get<bool>();
    t.category = CategoryTypes::fromString(text(map, page_json::kCategory));
    return t;
}

// Only the id is required; an entry without start, end or grid values still reads, with the
// fallbacks given here.
TimelineEntry entryFromJson(const Json& map) {
    requireObject(map, "timeline entry");
    TimelineEntry e;
    e.id = requiredText(map, page_json::kId);
    e.start = optDateTime(map, page_json::kStart);
    e.end = optDateTime(map, page_json::kEnd);
    e.title = text(map, page_json::kTitle);
    e.note = optText(map, page_json::kNote);
    e.category = CategoryTypes::fromString(text(map, page_json::kCategory));
    e.gridX = integer(map, page_json::kGridX, 0);
    e.gridY = integer(map, page_json::kGridY, 16);
    e.gridWidth = integer(map, page_json::kGridWidth, 2);
    // The height is at least 2 whatever the text says: a stored 0 or -5 becomes 2. Column, row and
    // width are taken as stored.
    e.gridHeight = std::max(2, integer(map, page_json::kGridHeight, 2));
    e.color = optText(map, page_json::kColor);
    return e;
}

DayPage dayPageFromJson(const Json& map) {
    requireObject(map, "day page");
    // Starting from an empty page of that date gives updatedAt a value to keep when the JSON has
    // none.
    DayPage page = DayPage::empty(requiredText(map, page_json::kDate));
    page.notes = text(map, page_json::kNotes);
    page.notesCategory = CategoryTypes::fromString(text(map, page_json::kNotesCategory));
    page.timelineEntries = list<TimelineEntry>(map, page_json::kTimelineEntries, entryFromJson);
    page.todos = list<TodoItem>(map, page_json::kTodos, todoFromJson);
    if (auto updated = optDateTime(map, page_json::kUpdatedAt)) page.updatedAt = *updated;
    page.holidayName = optText(map, page_json::kHolidayName);
    return page;
}

// An absent or null "days" gives an export without pages, whereas a value of another type throws:
// the tolerance below is for single pages, not for the list.
DayExportData exportDataFromJson(const Json& map) {
    requireObject(map, "export");
    DayExportData data;
    data.schemaVersion = integer(map, "schemaVersion", 1);
    const Json* days = member(map, "days");
    if (!days) return data;
    if (!days->is_array()) typeError("days", "a list");
    data.days.reserve(qsizetype(days->size()));
    for (const Json& element : *days) {
        if (!element.is_object()) continue;
        try {
            data.days.push_back(dayPageFromJson(element));
        } catch (const std::exception&) {
            // A page that does not read is skipped; the others still count.
        }
    }
    return data;
}

NotebookProfile profileFromJson(const Json& map) {
    requireObject(map, "notebook");
    NotebookProfile p;
    p.id = requiredText(map, "id");
    // The fallback argument is the struct's own default, still in place because p has just been
    // created. The same holds for dbName and colorHex.
    p.label = text(map, "label", p.label);
    p.serverUrl = text(map, "serverUrl");
    p.dbName = text(map, "dbName", p.dbName);
    p.apiKey = text(map, "apiKey");
    p.encryptionKey = text(map, "encryptionKey");
    p.colorHex = text(map, "colorHex", p.colorHex);
    p.isDeleteProtected = boolean(map, "isDeleteProtected");
    p.isLocal = boolean(map, "isLocal");
    // Not a list, or nothing usable in it: the default sections.
    p.activeSections.clear();
    auto sections = map.find("activeSections");
    if (sections != map.end() && sections->is_array()) {
        for (const Json& s : *sections) {
            // Elements that are not texts are dropped, while an unknown name becomes timeline: [1,
            // "x", "notes"] gives timeline and notes. Repeated names are kept here.
            if (s.is_string()) p.activeSections.push_back(DaySectionTypes::fromKey(qstr(s.get<std::string>())));
        }
    }
    if (p.activeSections.isEmpty()) p.activeSections = DaySectionTypes::defaults();
    return p;
}

// Unlike the other records with an id, a preset reads without one; the id is then empty.
GoogleCalendarPreset presetFromJson(const Json& map) {
    requireObject(map, "calendar preset");
    return {text(map, "id"), text(map, "name"), text(map, "calendarId")};
}

Json parse(const QByteArray& text) { return Json::parse(text.constBegin(), text.constEnd()); }

QByteArray dump(const Json& value, int indent) {
    // The false argument leaves Japanese text unescaped, and the replace handler substitutes
    // U+FFFD for invalid UTF-8 where the default handler would throw. A negative indent puts
    // everything on one line.
    const std::string s = value.dump(indent, ' ', false, Json::error_handler_t::replace);
    return QByteArray(s.data(), qsizetype(s.size()));
}

}  // namespace json_io
