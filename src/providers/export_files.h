#pragma once

#include "models/day_page.h"
#include "models/notebook_profile.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

// The files the settings screen writes and reads for the user: backups, calendar files and
// Markdown. A write replaces the file only once all bytes are on disk and leaves it readable
// by its owner alone; a failure throws std::runtime_error with the reason.
namespace ExportFiles {

// The label made fit for a file name (characters no file system takes become "_").
QString safeFileName(const QString& label);
// The name proposed for a backup of the notebook with that label.
QString backupFileName(const QString& label);

void writeTextFile(const QString& path, const QByteArray& utf8);
// The file's text; nothing when it is not UTF-8. Throws when it cannot be read.
std::optional<QString> readTextFile(const QString& path);

// What a calendar file holds of the days written to it.
struct CalendarCounts {
    int events = 0;
    int todos = 0;
    int journals = 0;
    int skippedUntimed = 0;  // cards left out for want of a start or an end
};
// The days as a calendar file at path; the category names as the user reads them.
CalendarCounts writeCalendar(const QString& path, const QList<DayPage>& days, const QString& personal,
                             const QString& business);

// The words of a Markdown export in the user's language.
struct MarkdownTexts {
    std::function<QString(QDate)> formatDate;  // the long date with its weekday
    QString timelineHeading;
    QString todoHeading;
    QString notesHeading;
    QString allDay;
};
// The days that have something on them as Markdown: one file at path, or with filePerDay one
// "<day>.md" per day in the folder path. Returns how many days were written.
int writeMarkdown(const QString& path, bool filePerDay, QList<DayPage> days, const QList<DaySectionType>& sections,
                  const MarkdownTexts& texts);

}  // namespace ExportFiles
