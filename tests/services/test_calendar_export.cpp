// Calendar (.ics) and Markdown exports, read back by independent readers: python3-icalendar
// and markdown-it (CommonMark).

#include "python_readers.h"
#include "services/exchange/ics_export.h"
#include "services/exchange/markdown_export.h"

#include <QColor>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>
#include <ctime>

namespace {

// Leaves out start or end when given nullopt, which is how the fixture makes cards without times.
TimelineEntry card(const QString& id, const QString& title, std::optional<DateTime> start, std::optional<DateTime> end) {
    TimelineEntry e;
    e.id = id;
    e.title = title;
    e.start = start;
    e.end = end;
    return e;
}

// Two days around the spring clock change of Central Europe (30 March 2025).
QList<DayPage> fixture() {
    // This page holds one card of each kind: timed, all-day, without times, and with a start only.
    DayPage saturday = DayPage::empty(QStringLiteral("2025-03-29"));
    // Commas, semicolons and backslashes have a meaning of their own in iCalendar text and must be
    // escaped, while quotes must not; the title mixes them all.
    TimelineEntry meeting = card(QStringLiteral("c-1"), QStringLiteral("Meeting, room 5; \"east\" \\ wing"),
                                 DateTime::local(2025, 3, 29, 9, 0), DateTime::local(2025, 3, 29, 10, 30));
    meeting.note = QStringLiteral("Agenda:\nbudget, plans; 予算");
    meeting.category = CategoryType::business;
    meeting.color = QStringLiteral("#FFF9C4");
    // "Trip" runs from midnight to midnight, which makes it an all-day event. Its end is
    // exclusive: it covers the 29th and 30th, not the 31st.
    saturday.timelineEntries = {meeting,
                                card(QStringLiteral("c-2"), QStringLiteral("Trip"), DateTime::local(2025, 3, 29),
                                     DateTime::local(2025, 3, 31)),
                                card(QStringLiteral("c-3"), QStringLiteral("Someday"), std::nullopt, std::nullopt),
                                card(QStringLiteral("c-4"), QStringLiteral("Start only"), DateTime::local(2025, 3, 29, 15, 0),
                                     std::nullopt)};
    saturday.todos = {TodoItem{QStringLiteral("t-1"), QStringLiteral("Buy milk"), true, CategoryType::private_},
                      TodoItem{QStringLiteral("t-2"), QStringLiteral("Call Sato"), false, CategoryType::business}};
    // The 40 repeated characters take three bytes each in UTF-8, 120 in all, so the line must be
    // folded and a careless cut would land inside a character.
    saturday.notes = QStringLiteral("今日は長い一日でした。") + QString(40, QChar(0x3042)) + QStringLiteral("\nsecond line, with comma");
    saturday.updatedAt = DateTime::utc(2025, 3, 29, 20, 0);

    // Lies after the clock change, so a wrong offset would show here even if Saturday's were
    // right.
    DayPage monday = DayPage::empty(QStringLiteral("2025-03-31"));
    monday.timelineEntries = {card(QStringLiteral("c-5"), QStringLiteral("After the change"),
                                   DateTime::local(2025, 3, 31, 10, 0), DateTime::local(2025, 3, 31, 11, 0))};
    return {saturday, monday};
}

// Returns the first component of the type whose SUMMARY or UID matches, or an empty object when
// there is none, so tests can also use it to show that something was left out.
QJsonObject only(const QJsonArray& components, const QString& type, const QString& summaryOrUid) {
    for (const auto& v : components) {
        const QJsonObject o = v.toObject();
        if (o.value("type").toString() == type &&
            (o.value("SUMMARY").toString() == summaryOrUid || o.value("UID").toString() == summaryOrUid)) {
            return o;
        }
    }
    return {};
}

}  // namespace

// Builds exports from fixture(), writes them to a temporary directory and lets a Python reader
// turn the file back into JSON for comparison. Line lengths, folding and the zone description are
// checked on the raw text instead, because a reader undoes or hides them. Local times depend on
// the zone set in initTestCase, so the fixture must not be built before it has run.
class TestCalendarExport : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;

    // The file is closed when f goes out of scope, so the bytes are on disk before a reader opens
    // the returned path. An empty path means the file could not be opened.
    QString write(const QString& name, const QByteArray& bytes) {
        QFile f(dir_.filePath(name));
        if (!f.open(QIODevice::WriteOnly)) return {};
        f.write(bytes);
        return f.fileName();
    }

private Q_SLOTS:
    void initTestCase() {
        // The expected offsets hold for this zone only, whatever the machine is set to; tzset
        // makes the C library take the change over.
        qputenv("TZ", "Europe/Berlin");
        tzset();
    }

    void calendarReadsBackEveryKind() {
        const IcsExport::Result result = IcsExport::build(fixture(), {});
        // Meeting, Trip and the card on Monday. The one journal comes from Saturday's notes, as
        // Monday has none.
        QCOMPARE(result.events, 3);
        QCOMPARE(result.todos, 2);
        QCOMPARE(result.journals, 1);
        QCOMPARE(result.skippedUntimed, 2);  // no times, and a start without an end

        const QJsonArray read = readers::read(QStringLiteral("read_ics.py"), write("out.ics", result.text));
        const QJsonObject meeting = only(read, "VEVENT", QStringLiteral("Meeting, room 5; \"east\" \\ wing"));
        QVERIFY2(!meeting.isEmpty(), "the escaped summary reads back as written");
        QCOMPARE(meeting.value("DESCRIPTION").toString(), QStringLiteral("Agenda:\nbudget, plans; 予算"));
        QCOMPARE(meeting.value("DTSTART").toObject().value("datetime").toString(), QStringLiteral("2025-03-29T09:00:00+01:00"));
        QCOMPARE(meeting.value("DTEND").toObject().value("datetime").toString(), QStringLiteral("2025-03-29T10:30:00+01:00"));
        QCOMPARE(meeting.value("CATEGORIES").toArray().first().toString(), QStringLiteral("Business"));
        const QColor named = QColor::fromString(meeting.value("COLOR").toString());
        QVERIFY2(named.isValid(), "COLOR is a colour name");
        // A colour name can only come near the card's colour, so the three channel differences are
        // added up. Lemon chiffon, FFFACD, would be off by 0 + 1 + 9 = 10.
        QVERIFY(qAbs(named.red() - 0xFF) + qAbs(named.green() - 0xF9) + qAbs(named.blue() - 0xC4) < 40);

        const QJsonObject trip = only(read, "VEVENT", QStringLiteral("Trip"));
        QCOMPARE(trip.value("DTSTART").toObject().value("date").toString(), QStringLiteral("2025-03-29"));
        // The end date of an all-day event is exclusive in iCalendar, so the card's midnight end
        // is written unchanged and not moved back a day.
        QCOMPARE(trip.value("DTEND").toObject().value("date").toString(), QStringLiteral("2025-03-31"));

        // After the clock change the same zone is two hours ahead of UTC.
        const QJsonObject after = only(read, "VEVENT", QStringLiteral("After the change"));
        QCOMPARE(after.value("DTSTART").toObject().value("datetime").toString(), QStringLiteral("2025-03-31T10:00:00+02:00"));
        QVERIFY(only(read, "VEVENT", QStringLiteral("Someday")).isEmpty());

        QCOMPARE(only(read, "VTODO", QStringLiteral("Buy milk")).value("STATUS").toString(), QStringLiteral("COMPLETED"));
        const QJsonObject call = only(read, "VTODO", QStringLiteral("Call Sato"));
        QCOMPARE(call.value("STATUS").toString(), QStringLiteral("NEEDS-ACTION"));
        // The to-do has no date of its own; it is due on the day of its page.
        QCOMPARE(call.value("DUE").toObject().value("date").toString(), QStringLiteral("2025-03-29"));

        QJsonObject journal;
        for (const auto& v : read) {
            if (v.toObject().value("type").toString() == u"VJOURNAL") journal = v.toObject();
        }
        // Equal only if unfolding gives back the long line and the line break and comma were
        // escaped.
        QCOMPARE(journal.value("DESCRIPTION").toString(), fixture().first().notes);
        QCOMPARE(journal.value("DTSTART").toObject().value("date").toString(), QStringLiteral("2025-03-29"));
    }

    void zoneAndLinesFollowTheFormat() {
        const QByteArray text = IcsExport::build(fixture(), {}).text;
        QVERIFY(text.endsWith("END:VCALENDAR\r\n"));
        // With CRLF endings two line feeds can never meet, so this finds a bare or doubled one.
        QVERIFY(!text.contains("\n\n"));
        // Every line at most 75 octets, ended by CRLF, never cut inside a character.
        const QList<QByteArray> lines = text.split('\n');
        // The text ends with a line break, so the last piece of the split is empty and is left
        // out.
        for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
            QVERIFY2(lines[i].endsWith('\r'), lines[i].constData());
            // The carriage return is still part of the piece but does not count towards the 75
            // octets.
            QVERIFY2(lines[i].size() - 1 <= 75, lines[i].constData());
            // Each line is decoded by itself: a character cut in two by the folding would show up
            // as a replacement character.
            QVERIFY(!QString::fromUtf8(lines[i]).contains(QChar::ReplacementCharacter));
        }
        QVERIFY(text.contains("\r\n ")); // the long notes were folded
        // The local zone is described, with its summer time.
        QVERIFY(text.contains("BEGIN:VTIMEZONE\r\nTZID:Europe/Berlin\r\n"));
        // The clocks go from 02:00 to 03:00 on 30 March 2025, and the start of summer time is
        // given in the local time before the change.
        QVERIFY(text.contains("BEGIN:DAYLIGHT\r\nDTSTART:20250330T020000\r\nTZOFFSETFROM:+0100\r\nTZOFFSETTO:+0200"));
        QVERIFY(text.contains("DTSTART;TZID=Europe/Berlin:20250329T090000\r\n"));
    }

    void uidsAreStableAndDistinct() {
        const QJsonArray first = readers::read(QStringLiteral("read_ics.py"), write("a.ics", IcsExport::build(fixture(), {}).text));
        QList<DayPage> edited = fixture();
        // Only the title changes, so a UID derived from it would differ in the second export.
        edited.first().timelineEntries.first().title = QStringLiteral("Renamed");
        const QJsonArray second = readers::read(QStringLiteral("read_ics.py"), write("b.ics", IcsExport::build(edited, {}).text));
        QStringList uids, again;
        for (const auto& v : first) {
            // Components without a UID are passed over; those that have one are the events, to-dos
            // and journal.
            if (v.toObject().contains("UID")) uids << v.toObject().value("UID").toString();
        }
        for (const auto& v : second) {
            if (v.toObject().contains("UID")) again << v.toObject().value("UID").toString();
        }
        // Three events, two to-dos and one journal. The set below has the same size only if no two
        // of them share a UID, across kinds as well as days.
        QCOMPARE(uids.size(), 6);
        QCOMPARE(QSet<QString>(uids.begin(), uids.end()).size(), 6);
        QCOMPARE(again, uids);  // an edit keeps the event's identity
        // The same card id on another day is another event.
        QVERIFY(IcsExport::eventUid(QStringLiteral("c-1"), QStringLiteral("2025-03-29")) !=
                IcsExport::eventUid(QStringLiteral("c-1"), QStringLiteral("2025-03-30")));
    }

    void markdownReadsBackAsWritten() {
        DayPage day = fixture().first();
        day.holidayName = QStringLiteral("Test Day");
        // Each line would be markup in CommonMark: heading, list, numbered list, indented code,
        // emphasis and inline HTML. The four leading spaces are expected back as no-break spaces,
        // which keep the indent without starting a code block.
        day.notes = QStringLiteral("# not a heading\n- not a list\n1. not numbered\n    not code\n*not emphasis* a_b_c <b>\n\nafter a gap");
        // The text itself begins like a ticked box while the item is open, so the expected line is
        // "[ ] [x] looks done", with the state taken from the flag.
        day.todos.append(TodoItem{QStringLiteral("t-3"), QStringLiteral("[x] looks done"), false, CategoryType::private_});
        // The date format is passed in, so the heading does not depend on the machine's locale.
        const QString text = MarkdownExport::day(day, {DaySectionType::timeline, DaySectionType::todo, DaySectionType::notes},
                                                 {.formatDate = [](QDate d) { return d.toString(Qt::ISODate); }});
        const QJsonArray blocks = readers::read(QStringLiteral("read_markdown.py"), write("day.md", text.toUtf8()));

        QStringList headings, items, paragraphs;
        for (const auto& v : blocks) {
            const QJsonObject b = v.toObject();
            const QString kind = b.value("kind").toString();
            // A block of another kind, such as code, would mean that some text was read as markup.
            QVERIFY2(kind == u"heading" || kind == u"item" || kind == u"paragraph", qPrintable(kind));
            // The level is put in front of the text, so one list checks both the nesting and the
            // order of the headings.
            if (kind == u"heading") headings << QString::number(b.value("level").toInt()) + u' ' + b.value("text").toString();
            if (kind == u"item") items << b.value("text").toString();
            if (kind == u"paragraph") paragraphs << b.value("text").toString();
        }
        QCOMPARE(headings, (QStringList{"1 2025-03-29 — Test Day", "2 Timeline", "2 To-Do", "2 Notes"}));
        // Sorted by start, the all-day card comes first because it begins at midnight. A note
        // follows its title after a dash, and its line break has to stay inside the same list
        // item.
        QCOMPARE(items, (QStringList{
                            // By start time; the cards without a time after the timed ones.
                            "All day Trip",
                            "09:00–10:30 Meeting, room 5; \"east\" \\ wing — Agenda:\nbudget, plans; 予算",
                            "15:00 Start only",
                            "Someday",
                            "[x] Buy milk",
                            "[ ] Call Sato",
                            "[ ] [x] looks done",
                        }));
        // The notes keep their lines and read as text, not as markup.
        QCOMPARE(paragraphs, (QStringList{
                                 "# not a heading\n- not a list\n1. not numbered\n\u00A0\u00A0\u00A0\u00A0not code\n*not emphasis* a_b_c <b>",
                                 "after a gap",
                             }));
    }
};

QTEST_GUILESS_MAIN(TestCalendarExport)
#include "test_calendar_export.moc"
