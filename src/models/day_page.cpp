/*
 * Copies page records with some fields changed, makes empty pages and converts them to and from
 * JSON text. Each copyWith takes a full copy and overwrites the fields present in the changes, so
 * the source stays as it was. Reading parses the text into a Json value and then builds the record
 * from it; writing runs the other way, and exceptions from json_io pass through to the caller.
 */
#include "models/day_page.h"

#include "models/json_io.h"

TodoItem TodoItem::copyWith(const Changes& c) const {
    TodoItem t = *this;
    if (c.text) t.text = *c.text;
    if (c.done) t.done = *c.done;
    if (c.category) t.category = *c.category;
    return t;
}

TimelineEntry TimelineEntry::copyWith(const Changes& c) const {
    TimelineEntry e = *this;
    if (c.title) e.title = *c.title;
    // An absent note means "keep", so a note can be replaced, even by an empty string, but not set
    // back to nullopt.
    if (c.note) e.note = *c.note;
    if (c.gridX) e.gridX = *c.gridX;
    if (c.gridY) e.gridY = *c.gridY;
    if (c.gridWidth) e.gridWidth = *c.gridWidth;
    if (c.gridHeight) e.gridHeight = *c.gridHeight;
    return e;
}

DayPage DayPage::empty(const QString& date) {
    // Assigning a QList shares its data and a later write detaches the page's copy, so these two
    // stay empty.
    static const QList<TimelineEntry> kNoEntries;
    static const QList<TodoItem> kNoTodos;
    DayPage page;
    page.date = date;
    page.timelineEntries = kNoEntries;
    page.todos = kNoTodos;
    return page;
}

DayPage DayPage::copyWith(const Changes& c) const {
    DayPage p = *this;
    if (c.notes) p.notes = *c.notes;
    if (c.notesCategory) p.notesCategory = *c.notesCategory;
    if (c.timelineEntries) p.timelineEntries = *c.timelineEntries;
    if (c.todos) p.todos = *c.todos;
    if (c.updatedAt) p.updatedAt = *c.updatedAt;
    if (c.holidayName) p.holidayName = *c.holidayName;
    return p;
}

QByteArray DayPage::toJsonText() const { return json_io::dump(json_io::toJson(*this)); }

DayPage DayPage::fromJsonText(const QByteArray& json) { return json_io::dayPageFromJson(json_io::parse(json)); }

QByteArray DayExportData::toJsonText() const { return json_io::dump(json_io::toJson(*this)); }

DayExportData DayExportData::fromJsonText(const QByteArray& json) {
    return json_io::exportDataFromJson(json_io::parse(json));
}

bool isEncrypted(const QString& value) { return value.startsWith(QLatin1String(kEncryptedValuePrefix)); }

bool isEncrypted(const std::optional<QString>& value) { return value && isEncrypted(*value); }
