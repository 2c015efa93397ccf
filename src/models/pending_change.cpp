/*
 * Turns one row of the queue table into a PendingChange and converts the action to and from its
 * stored text. The text columns share one strict type check, so a malformed row ends in an
 * exception instead of a partly filled change.
 */
#include "models/pending_change.h"

#include "models/date_time.h"

#include <stdexcept>

namespace PendingActions {
QString name(PendingAction action) {
    return action == PendingAction::delete_ ? QStringLiteral("delete") : QStringLiteral("save");
}
PendingAction fromString(const QString& text) {
    return text == u"delete" ? PendingAction::delete_ : PendingAction::save;
}
}  // namespace PendingActions

namespace {
QString requiredText(const QVariantMap& row, const char* key) {
    const QVariant v = row.value(QLatin1String(key));
    if (v.typeId() != QMetaType::QString) {
        throw std::invalid_argument(std::string("type error: \"") + key + "\" is not a text");
    }
    return v.toString();
}
}  // namespace

PendingChange PendingChange::fromMap(const QVariantMap& row) {
    PendingChange change;
    const QVariant id = row.value(QStringLiteral("id"));
    // A missing column and an SQL null both leave the id empty; a number stored as text is
    // refused, not converted.
    if (id.isValid() && !id.isNull()) {
        if (id.typeId() != QMetaType::LongLong && id.typeId() != QMetaType::Int) {
            throw std::invalid_argument("type error: \"id\" is not an integer");
        }
        change.id = id.toLongLong();
    }
    // Checked for its type only; the value is not kept.
    requiredText(row, "entity_type");
    change.entityId = requiredText(row, "entity_id");
    change.action = PendingActions::fromString(requiredText(row, "action"));
    change.payloadJson = requiredText(row, "payload_json");
    // The parsed time is dropped: the call is made for its check of the text.
    DateTime::parse(requiredText(row, "created_at"));
    return change;
}
