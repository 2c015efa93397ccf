#pragma once

#include "models/page_version.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

class DatabaseConnection;

// The versions of pages kept on this computer, and the page of each day that this computer and
// the notebook's server last agreed on. Both stay on this computer: neither is ever uploaded.
// Run on the store's worker thread, inside the caller's transaction where there is one.
namespace page_history {

// Versions are kept for this long, and at least this many per day, whichever keeps more.
constexpr qint64 kKeepMicroseconds = 90LL * 24 * 3600 * 1000000;
constexpr int kKeepPerDay = 100;

std::optional<AgreedPage> agreedPage(DatabaseConnection& db, const QString& dayKey);
void setAgreedPage(DatabaseConnection& db, const DayPage& page, const std::optional<QString>& tag);
// Makes the page (its JSON text) the day's agreed page, without a tag, unless it is already.
void agreeUnlessSame(DatabaseConnection& db, const QString& dayKey, const QByteArray& pageJson);

// Keeps the day's cached page as a version when `replacement` (the new page's JSON text) differs
// from it, or when values lost a clash (`clashesJson`). Nothing happens when the day has no
// cached page, or one with nothing on it and nothing lost.
void keepCachedPage(DatabaseConnection& db, const QString& dayKey, const QByteArray& replacement,
                    VersionReason reason, const QString& clashesJson = {});
// Keeps a page as a version.
void keepPage(DatabaseConnection& db, const DayPage& page, VersionReason reason, const QString& clashesJson = {});

// The day's versions, newest first.
QList<PageVersion> versionsOf(DatabaseConnection& db, const QString& dayKey);
std::optional<PageVersion> version(DatabaseConnection& db, qint64 id);
// Removes versions older than kKeepMicroseconds before `nowUs`, except each day's kKeepPerDay
// newest. Gives the number removed.
int prune(DatabaseConnection& db, qint64 nowUs);

}  // namespace page_history
