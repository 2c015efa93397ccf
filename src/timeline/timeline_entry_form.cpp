#include "timeline/timeline_entry_form.h"

#include "models/day_page.h"

#include <QStringList>
#include <algorithm>
#include <cmath>

namespace {

QTime timeOf(const DateTime& t) {
    const auto f = t.toLocal().fields();
    return QTime(f.hour, f.minute);
}

}  // namespace

QStringList stickyColorChoices() {
    return {QStringLiteral("#FFF9C4"), QStringLiteral("#E1F5FE"), QStringLiteral("#E8F5E9"),
            QStringLiteral("#FCE4EC"), QStringLiteral("#F3E5F5"), QStringLiteral("#F5EBE1"),
            QStringLiteral("#FFFFFF")};
}

TimelineEntryForm TimelineEntryForm::forNew(const DateTime& pageDate, std::optional<int> column,
                                            std::optional<int> row, std::optional<CategoryType> defaultCategory) {
    TimelineEntryForm f;
    f.pageDate = pageDate;
    f.column = column;
    f.row = row;
    const int minutes = row.value_or(16) * 30;
    f.startTime = QTime(0, 0).addSecs(std::clamp(minutes, 0, 23 * 60 + 59) * 60);
    f.category = defaultCategory.value_or(CategoryType::private_);
    return f;
}

TimelineEntryForm TimelineEntryForm::forEdit(const DateTime& pageDate, const TimelineEntry& entry) {
    TimelineEntryForm f;
    f.pageDate = pageDate;
    f.entry = entry;
    f.hasTime = entry.start.has_value();
    f.startTime = entry.start ? timeOf(*entry.start) : QTime(8, 0);
    if (entry.end) f.endTime = timeOf(*entry.end);
    f.title = entry.title;
    f.note = entry.note.value_or(QString());
    f.category = entry.category;
    f.color = entry.color.value_or(QStringLiteral("#FFF9C4"));
    return f;
}

bool TimelineEntryForm::isLocked() const {
    return entry && (isEncrypted(entry->title) || isEncrypted(entry->note));
}

DateTime TimelineEntryForm::combine(const QTime& time) const {
    const auto d = pageDate.toLocal().fields();
    return DateTime::local(d.year, d.month, d.day, time.hour(), time.minute());
}

std::optional<DateTime> TimelineEntryForm::start() const {
    if (!hasTime) return std::nullopt;
    return combine(startTime);
}

std::optional<DateTime> TimelineEntryForm::end() const {
    if (!hasTime || !endTime) return std::nullopt;
    return combine(*endTime);
}

std::optional<TimelineEntry> TimelineEntryForm::saved(const std::function<QString()>& newId) const {
    if (isLocked()) return std::nullopt;
    const QString trimmedTitle = title.trimmed();
    if (trimmedTitle.isEmpty()) return std::nullopt;
    const auto s = start();
    const auto e = end();

    int x, y, w, h;
    if (!entry) {
        x = column.value_or(0);
        w = 2;
        if (s && e) {
            const auto sf = s->toLocal().fields();
            y = sf.hour * 2 + (sf.minute >= 30 ? 1 : 0);
            const double minutes = double(e->microsecondsSinceEpoch() - s->microsecondsSinceEpoch()) / 60e6;
            h = std::max(int(std::lround(minutes / 30)), 4);
        } else {
            y = row.value_or(16);
            h = 4;
        }
        h = std::clamp(h, 2, 48);
    } else {
        x = entry->gridX;
        y = entry->gridY;
        w = entry->gridWidth;
        h = std::max(entry->gridHeight, 2);
    }
    y = std::clamp(y, 0, std::max(0, 48 - h));

    TimelineEntry out;
    out.id = entry ? entry->id : newId();
    out.start = s;
    out.end = e;
    out.title = trimmedTitle;
    out.note = note.trimmed();
    out.category = category;
    out.gridX = x;
    out.gridY = y;
    out.gridWidth = w;
    out.gridHeight = h;
    out.color = color.isEmpty() ? QStringLiteral("#FFF9C4") : color;
    return out;
}
