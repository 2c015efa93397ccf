#pragma once

// JSON conversions of the records. Include only from .cpp files: the JSON library is heavy.

#include "models/day_page.h"
#include "models/notebook_profile.h"

#include <nlohmann/json.hpp>

using Json = nlohmann::ordered_json;

namespace json_io {

// Thrown when a JSON value has the wrong type for a record field.
struct TypeError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

Json toJson(const TodoItem& item);
Json toJson(const TimelineEntry& entry);
Json toJson(const DayPage& page);
Json toJson(const DayExportData& data);
Json toJson(const NotebookProfile& profile);
Json toJson(const GoogleCalendarPreset& preset);

TodoItem todoFromJson(const Json& map);
TimelineEntry entryFromJson(const Json& map);
DayPage dayPageFromJson(const Json& map);
DayExportData exportDataFromJson(const Json& map);
NotebookProfile profileFromJson(const Json& map);
GoogleCalendarPreset presetFromJson(const Json& map);

// Parses UTF-8 JSON text; throws on malformed text.
Json parse(const QByteArray& text);
// Compact text; invalid UTF-8 cannot occur because every text comes from a QString.
QByteArray dump(const Json& value, int indent = -1);

inline std::string utf8(const QString& s) { return s.toStdString(); }
inline QString qstr(const std::string& s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

}  // namespace json_io
