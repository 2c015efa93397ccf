#pragma once

#include <QString>
#include <QVariant>
#include <optional>

enum class PendingAction { save, delete_ };

namespace PendingActions {
QString name(PendingAction action);
// Exactly "delete" gives delete; anything else gives save.
PendingAction fromString(const QString& text);
}  // namespace PendingActions

// One queued change, as read back from the queue table.
struct PendingChange {
    std::optional<qint64> id;
    QString entityId;  // day key
    PendingAction action = PendingAction::save;
    QString payloadJson;

    // Reads one row (column name -> value). "id" must be an integer or null; the text
    // columns must be texts and "created_at" a date-time text. Throws std::invalid_argument.
    static PendingChange fromMap(const QVariantMap& row);

    bool operator==(const PendingChange&) const = default;
};
