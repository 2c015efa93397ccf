#pragma once

#include "models/category_type.h"
#include "models/date_time.h"
#include "models/day_key.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>
#include <optional>

// A free-text field's value as stored and synced is either plain text or, in a notebook with
// an encryption key, "enc:v1:" followed by the sealed text. True when the value is present and
// carries that prefix.
inline constexpr char kEncryptedValuePrefix[] = "enc:v1:";
bool isEncrypted(const QString& value);
bool isEncrypted(const std::optional<QString>& value);

struct TodoItem {
    QString id;
    QString text;
    bool done = false;
    CategoryType category = CategoryType::private_;

    struct Changes {
        std::optional<QString> text;
        std::optional<bool> done;
        std::optional<CategoryType> category;
    };
    // Absent fields keep their value; the id is always kept.
    TodoItem copyWith(const Changes& c) const;
    bool operator==(const TodoItem&) const = default;
};

struct TimelineEntry {
    QString id;
    std::optional<DateTime> start;
    std::optional<DateTime> end;
    QString title;
    std::optional<QString> note;
    CategoryType category = CategoryType::private_;
    int gridX = 0;
    int gridY = 16;  // 08:00
    int gridWidth = 2;
    int gridHeight = 2;
    std::optional<QString> color;

    struct Changes {
        std::optional<QString> title;
        std::optional<QString> note;
        std::optional<int> gridX;
        std::optional<int> gridY;
        std::optional<int> gridWidth;
        std::optional<int> gridHeight;
    };
    // Absent fields keep their value; id, times, category and colour are always kept, and
    // gridHeight is taken as given (the minimum of 2 only applies when reading JSON).
    TimelineEntry copyWith(const Changes& c) const;
    bool operator==(const TimelineEntry&) const = default;
};

struct DayPage {
    QString date;  // day key
    QString notes;
    CategoryType notesCategory = CategoryType::private_;
    QList<TimelineEntry> timelineEntries;  // drawing order: later cards lie on top
    QList<TodoItem> todos;
    DateTime updatedAt;  // the epoch, local, until the first edit
    std::optional<QString> holidayName;

    // A page with nothing on it; its lists are shared empty lists.
    static DayPage empty(const QString& date);

    struct Changes {
        std::optional<QString> notes;
        std::optional<CategoryType> notesCategory;
        std::optional<QList<TimelineEntry>> timelineEntries;
        std::optional<QList<TodoItem>> todos;
        std::optional<DateTime> updatedAt;
        std::optional<QString> holidayName;
    };
    // Absent fields keep their value; the date never changes and a holiday name, once set,
    // cannot be removed this way.
    DayPage copyWith(const Changes& c) const;

    // The compact JSON text of the page (the one written form everywhere).
    QByteArray toJsonText() const;
    // Reads a page from JSON text; throws std::exception on malformed JSON or wrong types.
    static DayPage fromJsonText(const QByteArray& json);

    bool operator==(const DayPage&) const = default;
};

// A set of whole pages: the top level of backup files and of the server's full export.
struct DayExportData {
    int schemaVersion = 1;
    QList<DayPage> days;

    QByteArray toJsonText() const;
    // Elements that are not objects or do not read as pages are skipped one by one; a wrong
    // type of "days" or "schemaVersion" fails the read.
    static DayExportData fromJsonText(const QByteArray& json);

    bool operator==(const DayExportData&) const = default;
};

