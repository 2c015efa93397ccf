#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

enum class DaySectionType { timeline, notes, todo };

namespace DaySectionTypes {
QString name(DaySectionType type);
// The first value whose name equals the text exactly; timeline when none does.
DaySectionType fromKey(const QString& text);
QList<DaySectionType> defaults();
}  // namespace DaySectionTypes

enum class AppLanguage { system, ja, en };
enum class FontSizeScale { small, medium, large };

namespace AppLanguages {
QString name(AppLanguage language);
}
namespace FontSizeScales {
QString name(FontSizeScale scale);
double factor(FontSizeScale scale);
}  // namespace FontSizeScales

struct NotebookProfile {
    QString id;
    QString label = QStringLiteral("マイ手帳");
    QString serverUrl;
    QString dbName = QStringLiteral("app");
    QString apiKey;
    QString encryptionKey;
    QString colorHex = QStringLiteral("#2D4B3E");
    bool isDeleteProtected = false;
    bool isLocal = false;
    QList<DaySectionType> activeSections = DaySectionTypes::defaults();

    // encryptionKey when set, otherwise apiKey.
    QString effectiveEncryptionKey() const { return encryptionKey.isEmpty() ? apiKey : encryptionKey; }
    // A server notebook whose pages the server itself can read: it has no encryption key of
    // its own, so they are encrypted with the access key the server checks (or not at all
    // when that is empty too).
    bool serverCanRead() const { return !isLocal && effectiveEncryptionKey() == apiKey; }

    bool operator==(const NotebookProfile&) const = default;
};

struct GoogleCalendarPreset {
    QString id;
    QString name;
    QString calendarId;
    bool operator==(const GoogleCalendarPreset&) const = default;
};

// JSON texts of lists of notebooks and presets, as kept in the preference store. Reading
// throws std::exception when the text is not a list or an element does not read.
QByteArray notebookProfilesToJsonText(const QList<NotebookProfile>& profiles);
QList<NotebookProfile> notebookProfilesFromJsonText(const QByteArray& json);
QByteArray calendarPresetsToJsonText(const QList<GoogleCalendarPreset>& presets);
QList<GoogleCalendarPreset> calendarPresetsFromJsonText(const QByteArray& json);

// The colour (0xAARRGGBB) of a notebook's colorHex; never fails (falls back to opaque 2D4B3E).
quint32 parseHexColor(const QString& hex);
