/*
 * Puts the export services behind plain functions that take a label, or a path and what to write
 * there. Calendar and Markdown text is built in memory and then handed to writeExportFile; the
 * other functions just pass their arguments on.
 */
#include "providers/export_files.h"

#include "services/exchange/export_file.h"
#include "services/exchange/file_export_service.h"
#include "services/exchange/ics_export.h"
#include "services/exchange/markdown_export.h"

#include <QDir>

namespace ExportFiles {

QString safeFileName(const QString& label) { return FileExportService::sanitizeFileName(label); }

QString backupFileName(const QString& label) { return FileExportService::generateExportFileName(label); }

void writeTextFile(const QString& path, const QByteArray& utf8) { FileExportService::writeTextFile(path, utf8); }

std::optional<QString> readTextFile(const QString& path) { return FileExportService::readTextFile(path); }

CalendarCounts writeCalendar(const QString& path, const QList<DayPage>& days, const QString& personal,
                             const QString& business) {
    const IcsExport::Result result = IcsExport::build(days, {.personal = personal, .business = business});
    writeExportFile(path, result.text);
    return {.events = result.events, .todos = result.todos, .journals = result.journals,
            .skippedUntimed = result.skippedUntimed};
}

int writeMarkdown(const QString& path, bool filePerDay, QList<DayPage> days, const QList<DaySectionType>& sections,
                  const MarkdownTexts& texts) {
    const MarkdownExport::Texts words{.formatDate = texts.formatDate,
                                      .timelineHeading = texts.timelineHeading,
                                      .todoHeading = texts.todoHeading,
                                      .notesHeading = texts.notesHeading,
                                      .allDay = texts.allDay};
    // The list is this function's own copy, so the caller keeps its empty pages. Dropping them
    // before the branch makes the returned count hold for both forms: 5 days, 2 of them empty,
    // give 3.
    days.removeIf([](const DayPage& d) { return !MarkdownExport::hasContent(d); });
    if (filePerDay) {
        const QDir dir(path);
        for (const DayPage& day : days) {
            // Files are written one by one, so a failure part way leaves the earlier days' files
            // in the folder.
            writeExportFile(dir.filePath(day.date + QStringLiteral(".md")), MarkdownExport::day(day, sections, words).toUtf8());
        }
    } else {
        // Written even when no day is left, whereas the branch above then writes nothing.
        writeExportFile(path, MarkdownExport::days(days, sections, words).toUtf8());
    }
    return int(days.size());
}

}  // namespace ExportFiles
