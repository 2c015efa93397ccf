#include "services/sync/server_export_reader.h"

#include "models/json_io.h"

#include <istream>

ServerExport readServerExport(std::istream& in) {
    ServerExport out;
    QList<DayPage> days;
    qsizetype elements = 0;
    bool inDays = false;
    std::string key;
    using Event = Json::parse_event_t;
    const Json::parser_callback_t keep = [&](int depth, Event event, Json& parsed) {
        if (depth == 1) {
            if (event == Event::key) {
                key = parsed.get<std::string>();
            } else if (event == Event::array_start && key == "days") {
                // A repeated "days" replaces the earlier one, as it does in a whole parse.
                inDays = true;
                days.clear();
                elements = 0;
            } else if (event == Event::array_end) {
                inDays = false;
            }
            return true;
        }
        if (depth != 2 || !inDays) return true;
        if (event != Event::value && event != Event::object_end && event != Event::array_end) return true;
        // One whole element of "days": read it, then let the parser drop it.
        ++elements;
        if (parsed.is_object()) {
            try {
                DayPage page = json_io::dayPageFromJson(parsed);
                // A page is cached under its own date: one without a well-formed day key is
                // skipped like any other unreadable element.
                if (isDayKey(page.date)) days.push_back(std::move(page));
            } catch (const std::exception&) {
            }
        }
        return false;
    };
    const Json rest = Json::parse(in, keep);
    if (!rest.is_object()) throw json_io::TypeError("type error: the response is not a JSON object");
    // What is left is the answer without its days: its own fields are checked as usual.
    out.data = json_io::exportDataFromJson(rest);
    const auto list = rest.find("days");
    if (list != rest.end() && list->is_array()) {
        out.elementCount = elements;
        out.data.days = std::move(days);
    }
    return out;
}
