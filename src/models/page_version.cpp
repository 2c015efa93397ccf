/*
 * Turns version reasons into fixed texts and back. Reading compares against the very texts that
 * writing gives, so both directions share one table.
 */
#include "models/page_version.h"

namespace VersionReasons {

QString name(VersionReason reason) {
    switch (reason) {
    case VersionReason::server: return QStringLiteral("server");
    case VersionReason::merge: return QStringLiteral("merge");
    case VersionReason::import: return QStringLiteral("import");
    case VersionReason::reset: return QStringLiteral("reset");
    case VersionReason::restore: return QStringLiteral("restore");
    }
    return QStringLiteral("server");
}

VersionReason fromString(const QString& text) {
    // Server is left out since the fallback already gives it; any other reason missing here would
    // read back as server.
    for (VersionReason reason : {VersionReason::merge, VersionReason::import, VersionReason::reset,
                                 VersionReason::restore}) {
        if (text == name(reason)) return reason;
    }
    return VersionReason::server;
}

}  // namespace VersionReasons
