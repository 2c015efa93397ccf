/*
 * Builds Markdown by appending to one string: the heading of the day, then a block for each
 * section that has content. What the user typed passes through escapeInline or escapeLine first,
 * while the headings in Texts and the result of formatDate go in as they are. A section opens with
 * a line break and closes with a single newline, and days relies on that same ending when it joins
 * several days.
 */
#include "services/exchange/markdown_export.h"

#include "services/print/day_sheet_layout.h"

#include <QRegularExpression>

namespace {

QString clock(const DateTime& t) {
    const auto f = t.toLocal().fields();
    return QStringLiteral("%1:%2").arg(f.hour, 2, 10, QLatin1Char('0')).arg(f.minute, 2, 10, QLatin1Char('0'));
}

// Several lines of text inside a list item: the first after the marker, the others indented
// under it, every line ended by a hard break so the lines stay lines.
QString itemText(const QString& text, const QString& indent) {
    // The replacement works in place, so it is made on a copy. A CR left at a line's end would
    // otherwise stand between the text and the hard break.
    const QStringList lines = QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).split(u'\n');
    QString out;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // The break is written before the next line, so the last line gets none. The indent must
        // be as wide as the item's marker, or the line would leave the item.
        if (i > 0) out += QStringLiteral("  \n") + indent;
        out += MarkdownExport::escapeLine(lines[i]);
    }
    return out;
}

}  // namespace

QString MarkdownExport::escapeInline(const QString& text) {
    // The backslash is in the set, so one typed by the user stays visible. A single pass keeps the
    // added backslashes from being escaped again: a*b becomes a\*b.
    static const QString special = QStringLiteral("\\`*_[]<>!|~&");
    QString out;
    out.reserve(text.size() + 4);
    for (const QChar c : text) {
        if (special.contains(c)) out += u'\\';
        out += c;
    }
    return out;
}

QString MarkdownExport::escapeLine(const QString& line) {
    // Leading spaces would make an indented code block or a lazy continuation: kept as
    // no-break spaces, which read the same.
    qsizetype lead = 0;
    while (lead < line.size() && (line.at(lead) == u' ' || line.at(lead) == u'\t')) ++lead;
    QString indent;
    // A tab counts as four spaces, whatever its column.
    for (qsizetype i = 0; i < lead; ++i) indent += line.at(i) == u'\t' ? QStringLiteral("\u00A0\u00A0\u00A0\u00A0") : QStringLiteral("\u00A0");
    QString rest = escapeInline(line.mid(lead));
    if (!rest.isEmpty()) {
        static const QString blockStarts = QStringLiteral("#-+>=");
        static const QRegularExpression ordered(QStringLiteral("^(\\d{1,9})([.)])"));
        // This looks at the text after escapeInline, so a typed ">" already starts with a
        // backslash and gets no second one. "- x" becomes "\- x".
        if (blockStarts.contains(rest.at(0))) {
            rest.prepend(u'\\');
        } else if (const auto m = ordered.match(rest); m.hasMatch()) {
            // The backslash goes between number and delimiter, "12. x" to "12\. x", because
            // Markdown lets only punctuation be escaped; before a digit it would show.
            rest.insert(m.capturedEnd(1), u'\\');
        }
    }
    return indent + rest;
}

// Entries and to-dos count even when their text is blank; a holiday name alone does not count.
bool MarkdownExport::hasContent(const DayPage& page) {
    return !page.notes.trimmed().isEmpty() || !page.timelineEntries.isEmpty() || !page.todos.isEmpty();
}

QString MarkdownExport::day(const DayPage& page, const QList<DaySectionType>& sections, const Texts& texts) {
    // A key that is no valid day leaves a null date, and the heading then shows page.date as it
    // stands.
    const QDate date = DaySheetLayoutEngine::dateOfKey(page.date).value_or(QDate());
    QString out = QStringLiteral("# ") + (texts.formatDate && date.isValid() ? texts.formatDate(date) : page.date);
    if (page.holidayName && !page.holidayName->isEmpty()) out += QStringLiteral(" — ") + escapeInline(*page.holidayName);
    out += u'\n';

    // The list sets the order only: sections it lacks are appended, so an empty list still exports
    // all three.
    for (DaySectionType type : DaySheetLayoutEngine::resolveAllSectionsForPrint(sections)) {
        switch (type) {
        case DaySectionType::timeline: {
            if (page.timelineEntries.isEmpty()) break;
            out += QStringLiteral("\n## ") + texts.timelineHeading + QStringLiteral("\n\n");
            for (const TimelineEntry& e : DaySheetLayoutEngine::sortedEntries(page.timelineEntries)) {
                QString line = QStringLiteral("- ");
                // The end must be later than the start, so a card of no length at midnight is not
                // taken for a whole day. Monday 00:00 to Wednesday 00:00 does count. Both times
                // are compared as local clock times.
                const bool allDay = e.start && e.end && e.end->isAfter(*e.start) && clock(*e.start) == u"00:00" &&
                                    clock(*e.end) == u"00:00";
                if (allDay) {
                    line += texts.allDay + u' ';
                } else if (e.start) {
                    line += clock(*e.start);
                    if (e.end) line += u'–' + clock(*e.end);
                    line += u' ';
                }
                // simplified() turns line breaks into spaces, as the bold markers and the title
                // must stay on one line.
                const QString title = e.title.trimmed().isEmpty() ? QString() : QStringLiteral("**") + escapeInline(e.title.simplified()) + QStringLiteral("**");
                line += title;
                if (e.note && !e.note->trimmed().isEmpty()) {
                    if (!title.isEmpty()) line += QStringLiteral(" — ");
                    // Two spaces are the width of "- ".
                    line += itemText(e.note->trimmed(), QStringLiteral("  "));
                }
                // Trimming removes the space left after the time when a card has neither title nor
                // note.
                out += line.trimmed() + u'\n';
            }
            break;
        }
        case DaySectionType::todo: {
            if (page.todos.isEmpty()) break;
            out += QStringLiteral("\n## ") + texts.todoHeading + QStringLiteral("\n\n");
            for (const TodoItem& t : page.todos) {
                // Six spaces are the width of "- [ ] ", so further lines align under the text.
                out += (t.done ? QStringLiteral("- [x] ") : QStringLiteral("- [ ] ")) + itemText(t.text, QStringLiteral("      ")) + u'\n';
            }
            break;
        }
        case DaySectionType::notes: {
            if (page.notes.trimmed().isEmpty()) break;
            out += QStringLiteral("\n## ") + texts.notesHeading + QStringLiteral("\n\n");
            const QStringList lines = QString(page.notes).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).split(u'\n');
            // Lines of a paragraph end in a hard break; an empty line stays a paragraph break.
            for (qsizetype i = 0; i < lines.size(); ++i) {
                const QString escaped = escapeLine(lines[i]);
                const bool nextInParagraph = i + 1 < lines.size() && !lines[i + 1].trimmed().isEmpty();
                // escapeLine has turned a line of spaces into no-break spaces; trimmed() counts
                // those as space too, so such a line comes out empty and still separates
                // paragraphs.
                out += escaped.trimmed().isEmpty() ? QString() : escaped + (nextInParagraph ? QStringLiteral("  ") : QString());
                out += u'\n';
            }
            while (out.endsWith(QStringLiteral("\n\n"))) out.chop(1);
            break;
        }
        }
    }
    return out;
}

QString MarkdownExport::days(const QList<DayPage>& pages, const QList<DaySectionType>& sections, const Texts& texts) {
    QString out;
    for (const DayPage& page : pages) {
        // A day ends in one newline, so one more makes the blank line. Pages without content are
        // not filtered here; hasContent lets the caller do that.
        if (!out.isEmpty()) out += u'\n';
        out += day(page, sections, texts);
    }
    return out;
}
