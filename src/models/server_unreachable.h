#pragma once

#include <QLatin1String>
#include <QString>

// The text of a failure where the server could not be reached at all (no connection, no
// answer in time) starts with a fixed mark, so that whoever is handed only the text (a sync
// result, the day screen's state) can still tell it from other failures.
namespace ServerUnreachable {

inline constexpr QLatin1String kMark{"Server unreachable: "};

inline QString marked(const QString& detail) { return QString(kMark) + detail; }
// Whether a failure's text is that of a server that could not be reached.
inline bool isMarked(const QString& message) { return message.startsWith(kMark); }
// Such a text without its mark; other texts as they are.
inline QString detailOf(const QString& message) { return isMarked(message) ? message.mid(kMark.size()) : message; }

}  // namespace ServerUnreachable
