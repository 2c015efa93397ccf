#pragma once

#include "models/day_page.h"
#include "models/notebook_profile.h"

#include <QDate>
#include <QList>
#include <QString>
#include <functional>

// Day pages as Markdown: a heading with the long date (weekday included) and the holiday,
// then the sections in the notebook's order, each only when it has something: the timeline
// as a list by start time ("- 09:00–10:30 **Title** — note", cards without a time after the
// timed ones), the to-dos as a task list ("- [x] text"), the notes as they were typed. Text
// of the user is escaped where Markdown would read it as markup, so that "# x" or "- x" at the
// start of a note line stays that text.
class MarkdownExport {
public:
    struct Texts {
        std::function<QString(QDate)> formatDate;  // the long date with its weekday
        QString timelineHeading = QStringLiteral("Timeline");
        QString todoHeading = QStringLiteral("To-Do");
        QString notesHeading = QStringLiteral("Notes");
        QString allDay = QStringLiteral("All day");  // a card from midnight to a later midnight
    };

    // One day; a page with nothing on it gives the heading alone.
    static QString day(const DayPage& page, const QList<DaySectionType>& sections, const Texts& texts);
    // Several days in one text, in the given order, separated by a blank line.
    static QString days(const QList<DayPage>& pages, const QList<DaySectionType>& sections, const Texts& texts);

    // Inline text with every character that Markdown could take as markup escaped.
    static QString escapeInline(const QString& text);
    // One line of free text: escapeInline, and a line start that would open a block (heading,
    // list, quote, rule, code) made plain.
    static QString escapeLine(const QString& line);
    // A page has anything to export.
    static bool hasContent(const DayPage& page);
};
