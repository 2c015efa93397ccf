#pragma once

#include <QLatin1String>
#include <QString>
#include <stdexcept>

// No usable answer: refused connection, unknown host, time-out, a URL without a host, or an
// answer that could not be taken (too large, not storable).
//
// Of these, a server that could not be reached at all (no connection, no answer in time) is
// made with unreachable(): its text starts with a fixed mark, so that whoever is handed only
// the text (a sync result, the day screen's state) can still tell it from the rest.
class NetworkException : public std::runtime_error {
public:
    static constexpr QLatin1String kUnreachableMark{"Server unreachable: "};

    explicit NetworkException(const QString& message) : std::runtime_error(message.toStdString()) {}

    static NetworkException unreachable(const QString& detail) { return NetworkException(QString(kUnreachableMark) + detail); }
    // Whether a failure's text is that of a server that could not be reached.
    static bool isUnreachable(const QString& message) { return message.startsWith(kUnreachableMark); }
    // Such a text without its mark; other texts as they are.
    static QString detailOf(const QString& message) {
        return isUnreachable(message) ? message.mid(kUnreachableMark.size()) : message;
    }
};
