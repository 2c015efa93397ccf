#pragma once

#include "models/day_page.h"

#include <QtGlobal>
#include <iosfwd>

// The server's whole notebook, as read from "/api/export".
struct ServerExport {
    DayExportData data;
    // Elements of the "days" list as sent (readable or not); -1 when "days" is not a list.
    qsizetype elementCount = -1;
};

// Reads an export answer from a stream, one day at a time: each element of "days" is turned
// into a page (or skipped when it does not read) as soon as it has been parsed, so the parsed
// form of the whole answer is never held at once. Reads what DayExportData's reader reads;
// pages without a well-formed day key are left out. Throws on malformed JSON, an answer that
// is not an object, or a "days" that is not a list.
ServerExport readServerExport(std::istream& in);
