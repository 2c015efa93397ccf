#pragma once

#include "models/day_page.h"

#include <QString>
#include <optional>

// Why a version of a page was put aside on this computer.
enum class VersionReason {
    server,   // a page from the server replaced it
    merge,    // it was merged with another computer's page
    import,   // a backup import replaced it
    reset,    // the cache was cleared to be fetched again
    restore,  // an older version was brought back over it
};

namespace VersionReasons {
QString name(VersionReason reason);
// Unknown texts read as server.
VersionReason fromString(const QString& text);
}  // namespace VersionReasons

// A version of a day's page kept on this computer after something other than an edit here
// replaced it, with the values that lost a clash when both computers changed the same field.
struct PageVersion {
    qint64 id = 0;
    QString dayKey;
    DateTime savedAt;
    VersionReason reason = VersionReason::server;
    DayPage page;
    // The losing values of a merge, as a JSON array text; empty when there were none.
    QString clashesJson;

    bool operator==(const PageVersion&) const = default;
};

// The page this computer and the server last agreed on: as last downloaded, or as last uploaded
// and accepted. The tag is the server's version of that page, when the server gives one.
struct AgreedPage {
    DayPage page;
    std::optional<QString> tag;

    bool operator==(const AgreedPage&) const = default;
};
