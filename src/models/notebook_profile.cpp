/*
 * Maps the settings enums to their stored names, and lists of notebooks and presets to JSON text,
 * with the conversion of single elements left to json_io. Lenient and strict reading meet here: an
 * unknown section name or colour falls back to a default, while a text that is not a JSON list
 * throws. The names are a storage format, so changing one would make saved data read differently.
 */
#include "models/notebook_profile.h"

#include "models/json_io.h"

namespace DaySectionTypes {

QString name(DaySectionType type) {
    switch (type) {
        case DaySectionType::notes: return QStringLiteral("notes");
        case DaySectionType::todo: return QStringLiteral("todo");
        // The default value leaves the switch and shares the final return, which also covers a
        // value outside the enum. The other name functions and factor follow the same pattern.
        case DaySectionType::timeline: break;
    }
    return QStringLiteral("timeline");
}

// Compares against name() itself, so the two directions cannot drift apart. A new enum value has
// to be added to this list as well, or its name would read as timeline.
DaySectionType fromKey(const QString& text) {
    for (auto t : {DaySectionType::timeline, DaySectionType::notes, DaySectionType::todo}) {
        if (name(t) == text) return t;
    }
    return DaySectionType::timeline;
}

QList<DaySectionType> defaults() { return {DaySectionType::timeline, DaySectionType::notes, DaySectionType::todo}; }

}  // namespace DaySectionTypes

namespace AppLanguages {
QString name(AppLanguage language) {
    switch (language) {
        case AppLanguage::ja: return QStringLiteral("ja");
        case AppLanguage::en: return QStringLiteral("en");
        case AppLanguage::system: break;
    }
    return QStringLiteral("system");
}
}  // namespace AppLanguages

namespace FontSizeScales {
QString name(FontSizeScale scale) {
    switch (scale) {
        case FontSizeScale::medium: return QStringLiteral("medium");
        case FontSizeScale::large: return QStringLiteral("large");
        case FontSizeScale::small: break;
    }
    return QStringLiteral("small");
}

double factor(FontSizeScale scale) {
    switch (scale) {
        case FontSizeScale::medium: return 1.15;
        case FontSizeScale::large: return 1.3;
        case FontSizeScale::small: break;
    }
    return 1.0;
}
}  // namespace FontSizeScales

namespace {
// All or nothing: an exception from one element leaves the function, and the elements already read
// are discarded.
template <typename T, typename Read>
QList<T> readList(const QByteArray& json, Read read) {
    const Json list = json_io::parse(json);
    if (!list.is_array()) throw json_io::TypeError("type error: not a JSON list");
    QList<T> out;
    for (const Json& element : list) out.push_back(read(element));
    return out;
}

template <typename T>
QByteArray writeList(const QList<T>& items) {
    Json list = Json::array();
    for (const auto& item : items) list.push_back(json_io::toJson(item));
    return json_io::dump(list);
}
}  // namespace

QByteArray notebookProfilesToJsonText(const QList<NotebookProfile>& profiles) { return writeList(profiles); }

QList<NotebookProfile> notebookProfilesFromJsonText(const QByteArray& json) {
    return readList<NotebookProfile>(json, json_io::profileFromJson);
}

QByteArray calendarPresetsToJsonText(const QList<GoogleCalendarPreset>& presets) { return writeList(presets); }

QList<GoogleCalendarPreset> calendarPresetsFromJsonText(const QByteArray& json) {
    return readList<GoogleCalendarPreset>(json, json_io::presetFromJson);
}

quint32 parseHexColor(const QString& hex) {
    constexpr quint32 kFallback = 0xFF2D4B3E;
    QString text = hex.isEmpty() ? QStringLiteral("#2D4B3E") : hex;
    const qsizetype hash = text.indexOf(u'#');
    if (hash >= 0) text.remove(hash, 1);
    // Six digits carry no alpha, so an opaque one is put in front: "#C0392B" becomes "FFC0392B"
    // and gives 0xFFC0392B. Eight digits keep their own alpha.
    if (text.size() == 6) text.prepend(QStringLiteral("FF"));
    // Only plain hexadecimal digits count; signs, spaces and "0x" prefixes do not parse.
    if (text.isEmpty() || text.size() > 8) return kFallback;
    for (QChar c : text) {
        // The range test has to come first, because isxdigit is undefined for values that do not
        // fit an unsigned char. A second "#" also ends here, since only the first was removed.
        if (c.unicode() > 0x7f || !isxdigit(int(c.unicode()))) return kFallback;
    }
    bool ok = false;
    // With at most eight hexadecimal digits, the value always fits in 32 bits.
    const quint32 value = text.toUInt(&ok, 16);
    return ok ? value : kFallback;
}
