#pragma once

#include "models/date_time.h"

#include <functional>

// The local time a controller reads ("now"); a test gives one of its own to set the time.
using Clock = std::function<DateTime()>;

inline Clock systemClock() {
    return [] { return DateTime::nowLocal(); };
}
