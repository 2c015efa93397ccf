#pragma once

#include "models/server_unreachable.h"

#include <QString>
#include <stdexcept>

// No usable answer: refused connection, unknown host, time-out, a URL without a host, or an
// answer that could not be taken (too large, not storable). A server that could not be reached
// at all is made with unreachable(), whose text carries the mark of models/server_unreachable.h.
class NetworkException : public std::runtime_error {
public:
    explicit NetworkException(const QString& message) : std::runtime_error(message.toStdString()) {}

    static NetworkException unreachable(const QString& detail) { return NetworkException(ServerUnreachable::marked(detail)); }
    static bool isUnreachable(const QString& message) { return ServerUnreachable::isMarked(message); }
    static QString detailOf(const QString& message) { return ServerUnreachable::detailOf(message); }
};
