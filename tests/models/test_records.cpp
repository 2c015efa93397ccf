/*
 * Pins down how stored records are read from and written to JSON text, and how rows of pending
 * changes are read from a map. One sample page with awkward content is written, read back and
 * copied, and the tables then feed single odd or broken values to the readers. Two outcomes are
 * kept apart throughout: an odd value in the right type is replaced or adjusted, whereas a wrong
 * type usually throws. Lists differ in this respect, since an export drops a bad day and keeps the
 * rest. The time zone is set once before the tests, as the sample holds local times.
 */
#include "models/day_page.h"
#include "models/notebook_profile.h"
#include "models/pending_change.h"

#include <QTest>
#include <ctime>

// JSON forms of the day page and notebook records: key order, defaults, leniency about
// values and strictness about JSON types.
class TestRecords : public QObject {
    Q_OBJECT

    static DayPage samplePage() {
        // The texts contain quotes, a line break, a backslash, a slash, Japanese and an emoji, so
        // writing has to escape some characters and leave the others alone.
        DayPage page = DayPage::empty(QStringLiteral("2024-05-03"));
        TimelineEntry card;
        card.id = QStringLiteral("c1");
        card.start = DateTime::local(2024, 5, 3, 9, 30);
        card.end = DateTime::local(2024, 5, 3, 10, 0);
        card.title = QStringLiteral("会議 \"weekly\"");
        card.note = QStringLiteral("line1\nline2 \\ /");
        card.category = CategoryType::business;
        card.gridX = 1;
        card.gridY = 19;
        card.gridWidth = 3;
        card.gridHeight = 2;
        card.color = QStringLiteral("#FFF9C4");
        // Has nothing but an id, so the JSON shows the default of each other field, for example
        // row 16 and a size of 2 by 2.
        TimelineEntry bare;
        bare.id = QStringLiteral("c2");
        // Only the fields named here replace those of the empty page. The time is 1714745109123456
        // microseconds since 1970 in UTC, which is 2024-05-03 14:05:09.123456.
        return page.copyWith({.notes = QStringLiteral("今日は晴れ。Sunny 🌞"),
                              .notesCategory = CategoryType::business,
                              .timelineEntries = QList<TimelineEntry>{card, bare},
                              .todos = QList<TodoItem>{{QStringLiteral("t1"), QStringLiteral("牛乳"), true,
                                                        CategoryType::private_}},
                              .updatedAt = DateTime::fromMicroseconds(1714745109123456, true),
                              .holidayName = QStringLiteral("憲法記念日")});
    }

private Q_SLOTS:
    // Qt Test calls this before the first test. Local times then mean the same on every machine,
    // and tzset makes the C library take up the changed variable.
    void initTestCase() {
        qputenv("TZ", "Asia/Tokyo");
        tzset();
    }

    // Compares the whole text, so the order of keys counts. Local times are written without a zone
    // and with three decimals, while the UTC time ends in Z and keeps its microseconds. Missing
    // values appear as null instead of being left out, and Japanese text is not escaped.
    void pageWritesKeysInOrder() {
        const QByteArray json = samplePage().toJsonText();
        const QByteArray expected =
            R"({"date":"2024-05-03","notes":"今日は晴れ。Sunny 🌞","notesCategory":"business","timelineEntries":[)"
            R"({"id":"c1","start":"2024-05-03T09:30:00.000","end":"2024-05-03T10:00:00.000",)"
            "\"title\":\"会議 \\\"weekly\\\"\",\"note\":\"line1\\nline2 \\\\ /\","
            R"("category":"business","gridX":1,"gridY":19,"gridWidth":3,"gridHeight":2,"color":"#FFF9C4"},)"
            R"({"id":"c2","start":null,"end":null,"title":"","note":"","category":"private","gridX":0,"gridY":16,"gridWidth":2,"gridHeight":2,"color":null}],)"
            R"("todos":[{"id":"t1","text":"牛乳","done":true,"category":"private"}],)"
            R"("updatedAt":"2024-05-03T14:05:09.123456Z","holidayName":"憲法記念日"})";
        // Compared as QString so that a failure prints readable Japanese instead of escaped bytes.
        QCOMPARE(QString::fromUtf8(json), QString::fromUtf8(expected));
    }

    void pageRoundTrips() {
        const DayPage page = samplePage();
        const DayPage back = DayPage::fromJsonText(page.toJsonText());
        // A card without a note comes back with an empty note; everything else is equal.
        DayPage expected = page;
        expected.timelineEntries[1].note = QString();
        QCOMPARE(back, expected);
        // Still equal although the note differs in memory, because an absent note and an empty one
        // are both written as "".
        QCOMPARE(back.toJsonText(), page.toJsonText());

        DayPage noHoliday = DayPage::empty(QStringLiteral("2024-05-04"));
        QVERIFY(noHoliday.toJsonText().endsWith(R"("holidayName":null})"));
        QCOMPARE(DayPage::fromJsonText(noHoliday.toJsonText()).holidayName, std::nullopt);
    }

    // A page with only a date must equal an empty page, so reading and DayPage::empty have to
    // share their defaults. The default time is the epoch, marked as local and not as UTC.
    void pageDefaults() {
        const DayPage page = DayPage::fromJsonText(R"({"date":"2024-01-01"})");
        QCOMPARE(page, DayPage::empty(QStringLiteral("2024-01-01")));
        QCOMPARE(page.updatedAt.millisecondsSinceEpoch(), 0);
        QVERIFY(!page.updatedAt.isUtc());
        // Nulls count as absent.
        QCOMPARE(DayPage::fromJsonText(R"({"date":"2024-01-01","notes":null,"todos":null,"timelineEntries":null,)"
                                       R"("updatedAt":null,"holidayName":null,"notesCategory":null})"),
                 page);
    }

    // Values that are accepted but adjusted. The two prefixes leave an object and a list open, so
    // each row using them has to close with "}]}".
    void lenientValues_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("expected");
        const QByteArray pre = R"({"date":"2024-01-01","timelineEntries":[{"id":"e",)";
        const QByteArray todo = R"({"date":"2024-01-01","todos":[{"id":"t",)";
        // Category names match in lower case only, and anything else falls back to private without
        // an error.
        QTest::newRow("Business is private") << QByteArray(R"({"date":"d","notesCategory":"Business"})")
                                             << "notesCategory" << "private";
        QTest::newRow("business") << QByteArray(R"({"date":"d","notesCategory":"business"})") << "notesCategory"
                                  << "business";
        QTest::newRow("unknown category") << QByteArray(R"({"date":"d","notesCategory":"x"})") << "notesCategory"
                                          << "private";
        // Fractions are cut towards zero first and the minimum height of 2 applies afterwards: 1.7
        // becomes 1 and then 2, 5.9 becomes 5. Columns may be negative, so -1.5 gives -1.
        QTest::newRow("gridHeight 1 -> 2") << pre + R"("gridHeight":1}]})" << "gridHeight" << "2";
        QTest::newRow("gridHeight 1.7 -> 2") << pre + R"("gridHeight":1.7}]})" << "gridHeight" << "2";
        QTest::newRow("gridHeight 5.9 -> 5") << pre + R"("gridHeight":5.9}]})" << "gridHeight" << "5";
        QTest::newRow("gridY 10.9 -> 10") << pre + R"("gridY":10.9}]})" << "gridY" << "10";
        QTest::newRow("gridX -1.5 -> -1") << pre + R"("gridX":-1.5}]})" << "gridX" << "-1";
        // Far outside the range of int, so it has to be limited to the largest int before the
        // conversion, which would otherwise be undefined.
        QTest::newRow("gridY huge clamps") << pre + R"("gridY":1e300}]})" << "gridY" << "2147483647";
        QTest::newRow("done text true") << todo + R"("done":"true"}]})" << "done" << "false";
        QTest::newRow("done 1") << todo + R"("done":1}]})" << "done" << "false";
        QTest::newRow("done true") << todo + R"("done":true}]})" << "done" << "true";
    }
    void lenientValues() {
        QFETCH(QByteArray, json);
        QFETCH(QString, field);
        QFETCH(QString, expected);
        const DayPage page = DayPage::fromJsonText(json);
        // Stays empty if a row names a field that no branch below handles, so that row fails
        // instead of passing unnoticed.
        QString actual;
        if (field == "notesCategory") actual = CategoryTypes::name(page.notesCategory);
        if (field == "done") actual = page.todos.at(0).done ? "true" : "false";
        if (field.startsWith("grid")) {
            const auto& e = page.timelineEntries.at(0);
            // Any grid name other than gridX and gridY reads the height, so a row for the width
            // would need its own case here.
            const int v = field == "gridX" ? e.gridX : field == "gridY" ? e.gridY : e.gridHeight;
            actual = QString::number(v);
        }
        QCOMPARE(actual, expected);
    }

    // Each row has one fault that must make reading the whole page throw. Numbers given as text
    // are not converted, and the date and the id of an entry are required. The date "d" used in
    // the other rows shows that its form is not checked here.
    void strictTypes_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("not json") << QByteArray("{");
        QTest::newRow("array") << QByteArray("[]");
        QTest::newRow("no date") << QByteArray(R"({"notes":""})");
        QTest::newRow("date number") << QByteArray(R"({"date":20240101})");
        QTest::newRow("notes number") << QByteArray(R"({"date":"d","notes":1})");
        QTest::newRow("entries object") << QByteArray(R"({"date":"d","timelineEntries":{}})");
        QTest::newRow("todo element text") << QByteArray(R"({"date":"d","todos":["x"]})");
        QTest::newRow("gridX text") << QByteArray(R"({"date":"d","timelineEntries":[{"id":"e","gridX":"1"}]})");
        QTest::newRow("entry without id") << QByteArray(R"({"date":"d","timelineEntries":[{"title":"x"}]})");
        QTest::newRow("bad start") << QByteArray(R"({"date":"d","timelineEntries":[{"id":"e","start":"9:00"}]})");
        QTest::newRow("color bool") << QByteArray(R"({"date":"d","timelineEntries":[{"id":"e","color":true}]})");
        QTest::newRow("todo text number") << QByteArray(R"({"date":"d","todos":[{"id":"t","text":5}]})");
        QTest::newRow("updatedAt bad") << QByteArray(R"({"date":"d","updatedAt":"yesterday"})");
        // The byte 0xFF never occurs in UTF-8. The escaped quote after it also ends the hex
        // escape, which would take in any hex digits that followed.
        QTest::newRow("invalid utf-8") << QByteArray("{\"date\":\"\xff\"}");
    }
    void strictTypes() {
        QFETCH(QByteArray, json);
        QVERIFY_THROWS_EXCEPTION(std::exception, DayPage::fromJsonText(json));
    }

    void exportDataSkipsBadElements() {
        const auto data = DayExportData::fromJsonText(
            R"({"schemaVersion":2.9,"days":[{"date":"2024-01-01"},7,{"notes":"no date"},)"
            R"({"date":"2024-01-02","todos":{}},{"date":"2024-01-03","notes":"ok"}]})");
        QCOMPARE(data.schemaVersion, 2);
        QCOMPARE(data.days.size(), 2);
        QCOMPARE(data.days[0].date, QStringLiteral("2024-01-01"));
        QCOMPARE(data.days[1].notes, QStringLiteral("ok"));

        // A missing version counts as 1 and a null list of days as empty. Leniency ends at the
        // outer level, where a wrong type for either field throws.
        QCOMPARE(DayExportData::fromJsonText("{}").schemaVersion, 1);
        QVERIFY(DayExportData::fromJsonText(R"({"days":null})").days.isEmpty());
        QVERIFY_THROWS_EXCEPTION(std::exception, DayExportData::fromJsonText(R"({"days":{}})"));
        QVERIFY_THROWS_EXCEPTION(std::exception, DayExportData::fromJsonText(R"({"schemaVersion":"1"})"));

        DayExportData out{1, {DayPage::empty(QStringLiteral("2024-01-01"))}};
        QVERIFY(out.toJsonText().startsWith(R"({"schemaVersion":1,"days":[{"date":"2024-01-01",)"));
        QCOMPARE(DayExportData::fromJsonText(out.toJsonText()), out);
    }

    void copyWithKeepsWhatIsAbsent() {
        const DayPage page = samplePage();
        // Without any field given, the copy must equal the original, including the values that are
        // themselves optional.
        const DayPage same = page.copyWith({});
        QCOMPARE(same, page);
        const auto card = page.timelineEntries[0].copyWith({.gridY = 3, .gridHeight = 1});
        QCOMPARE(card.gridY, 3);
        QCOMPARE(card.gridHeight, 1);  // taken as given outside JSON reading
        QCOMPARE(card.title, page.timelineEntries[0].title);
        const auto todo = page.todos[0].copyWith({.done = false});
        QCOMPARE(todo.text, page.todos[0].text);
        QVERIFY(!todo.done);
    }

    void notebookProfiles() {
        const auto only = notebookProfilesFromJsonText(R"([{"id":"x"}])");
        QCOMPARE(only.size(), 1);
        // Built from the defaults of the struct plus the id, so the reader must fill absent fields
        // with exactly those defaults.
        NotebookProfile expected;
        expected.id = QStringLiteral("x");
        QCOMPARE(only[0], expected);
        QCOMPARE(only[0].label, QStringLiteral("マイ手帳"));
        QCOMPARE(only[0].dbName, QStringLiteral("app"));
        QCOMPARE(only[0].colorHex, QStringLiteral("#2D4B3E"));
        QCOMPARE(only[0].activeSections, DaySectionTypes::defaults());

        // Inserts the argument as raw JSON, so texts must bring their own quotes. The lambda
        // returns by value, so the list outlives the temporary profiles it comes from.
        const auto sections = [](const char* value) {
            return notebookProfilesFromJsonText(QByteArray(R"([{"id":"x","activeSections":)") + value + "}]")[0]
                .activeSections;
        };
        using S = DaySectionType;
        // The stored order is kept, an unknown name turns into timeline, and duplicates stay. With
        // no text element at all, or with something other than a list, the defaults apply and
        // nothing throws.
        QCOMPARE(sections(R"(["notes","todo"])"), (QList<S>{S::notes, S::todo}));
        QCOMPARE(sections(R"(["notes","bogus"])"), (QList<S>{S::notes, S::timeline}));
        QCOMPARE(sections(R"(["todo","todo"])"), (QList<S>{S::todo, S::todo}));
        QCOMPARE(sections("[1,2]"), DaySectionTypes::defaults());
        QCOMPARE(sections("[]"), DaySectionTypes::defaults());
        QCOMPARE(sections(R"("notes")"), DaySectionTypes::defaults());

        // Unlike the section list, these fields are strict: a text instead of a bool, a missing or
        // numeric id, a numeric key, or an object in place of the outer list rejects the whole
        // text.
        for (const char* bad : {R"([{"id":"x","isLocal":"true"}])", R"([{"label":"no id"}])", R"([{"id":1}])",
                                R"([{"id":"x","apiKey":5}])", R"({"id":"x"})", "not json"}) {
            QVERIFY_THROWS_EXCEPTION(std::exception, notebookProfilesFromJsonText(bad));
        }

        NotebookProfile p;
        p.id = QStringLiteral("id1");
        p.apiKey = QStringLiteral("api");
        // Without its own encryption key a notebook uses the access key. As soon as one is set, it
        // takes precedence.
        QCOMPARE(p.effectiveEncryptionKey(), QStringLiteral("api"));
        p.encryptionKey = QStringLiteral("enc");
        QCOMPARE(p.effectiveEncryptionKey(), QStringLiteral("enc"));
        p.activeSections = {S::todo};
        QCOMPARE(QString::fromUtf8(notebookProfilesToJsonText({p})),
                 QStringLiteral(R"([{"id":"id1","label":"マイ手帳","serverUrl":"","dbName":"app","apiKey":"api",)"
                                R"("encryptionKey":"enc","colorHex":"#2D4B3E","isDeleteProtected":false,)"
                                R"("isLocal":false,"activeSections":["todo"]}])"));
        QCOMPARE(notebookProfilesFromJsonText(notebookProfilesToJsonText({p})), QList<NotebookProfile>{p});
    }

    void calendarPresets() {
        const auto presets = calendarPresetsFromJsonText(R"([{"name":"Work"}])");
        // The fields are id, name and calendar id in this order. Both ids are missing from the
        // text and come back empty, so here an id is not required.
        QCOMPARE(presets, (QList<GoogleCalendarPreset>{{QString(), QStringLiteral("Work"), QString()}}));
        QVERIFY_THROWS_EXCEPTION(std::exception, calendarPresetsFromJsonText(R"([{"name":3}])"));
        const QList<GoogleCalendarPreset> list{{"a", "Home", "home@example"}};
        QCOMPARE(calendarPresetsToJsonText(list), QByteArray(R"([{"id":"a","name":"Home","calendarId":"home@example"}])"));
    }

    // The result is alpha, red, green, blue from the highest byte down. Six digits get full alpha
    // (FF), eight bring their own, and anything unusable gives the default notebook colour,
    // 2D4B3E.
    void hexColors_data() {
        QTest::addColumn<QString>("hex");
        QTest::addColumn<quint32>("argb");
        QTest::newRow("empty") << "" << 0xFF2D4B3Eu;
        QTest::newRow("six digits") << "#E1F5FE" << 0xFFE1F5FEu;
        QTest::newRow("no hash") << "e1f5fe" << 0xFFE1F5FEu;
        QTest::newRow("eight digits keep alpha") << "#80E1F5FE" << 0x80E1F5FEu;
        QTest::newRow("not hex") << "#GGGGGG" << 0xFF2D4B3Eu;
        // Six characters after the hash, so the length check passes, and a number parser that
        // accepts a sign would take it. It must still be refused.
        QTest::newRow("signed") << "#-12345" << 0xFF2D4B3Eu;
        QTest::newRow("too long") << "#123456789" << 0xFF2D4B3Eu;
    }
    void hexColors() {
        QFETCH(QString, hex);
        QFETCH(quint32, argb);
        QCOMPARE(parseHexColor(hex), argb);
    }

    // The reader takes a map of column values, each of which must already have the right type. An
    // unknown action means save, so a misspelt one can't delete anything.
    void pendingChangeRows() {
        QVariantMap row{{"id", qint64(3)},          {"entity_type", "day"},      {"entity_id", "2024-01-01"},
                        {"action", "DELETE"},       {"payload_json", "{}"},      {"created_at", "2024-01-01T10:00:00.000"}};
        const auto change = PendingChange::fromMap(row);
        QCOMPARE(change.id, std::optional<qint64>(3));
        QCOMPARE(change.action, PendingAction::save);  // only lower-case "delete" deletes
        row["action"] = "delete";
        QCOMPARE(PendingChange::fromMap(row).action, PendingAction::delete_);
        // A null id is valid and means that the change has no row number.
        row["id"] = QVariant();
        QCOMPARE(PendingChange::fromMap(row).id, std::nullopt);

        // Each pass starts from a fresh copy of the valid row and spoils one column, so only that
        // column can cause the exception. The text "3" is not converted to an id, and a null
        // payload is refused although a null id is allowed.
        for (auto [key, value] : std::initializer_list<std::pair<const char*, QVariant>>{
                 {"id", QVariant("3")},
                 {"entity_type", QVariant(1)},
                 {"payload_json", QVariant()},
                 {"created_at", QVariant("yesterday")},
                 {"created_at", QVariant(12345)}}) {
            QVariantMap bad = row;
            bad[key] = value;
            QVERIFY_THROWS_EXCEPTION(std::invalid_argument, PendingChange::fromMap(bad));
        }
    }
};

QTEST_GUILESS_MAIN(TestRecords)
#include "test_records.moc"
