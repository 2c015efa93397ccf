/*
 * Checks the rules by which an edit form for a notebook becomes a stored profile. A draft starts
 * either blank or from an existing profile, is changed through its fields and section methods, and
 * is then saved against the list of known profiles. The result carries a profile or the errors
 * that prevented one, and these tests look at both. A separate check compares the profile before
 * and after an edit to decide whether everything must be downloaded again.
 */
#include "models/notebook_draft.h"

#include <QTest>

namespace {

// Stands in for the random generator, so the journal id made for a new local notebook is
// predictable: "local_" plus the first eight characters, "0123abcd".
QString fixedUuid() { return QStringLiteral("0123abcd-0000-4000-8000-000000000000"); }

// Leaves the encryption key unset on purpose: the tests below rely on such a profile falling back
// to its access key.
NotebookProfile server(const QString& id, const QString& dbName) {
    NotebookProfile p;
    p.id = id;
    p.label = id;
    p.dbName = dbName;
    p.serverUrl = QStringLiteral("http://127.0.0.1:9");
    p.apiKey = QStringLiteral("access");
    return p;
}

// A new draft starts as local, so isLocal must be switched off before the journal id and
// encryption key rules apply.
NotebookDraft serverDraft(const QString& dbName, const QString& key) {
    NotebookDraft d = NotebookDraft::forNew();
    d.isLocal = false;
    d.label = QStringLiteral("Work");
    d.dbName = dbName;
    d.encryptionKey = key;
    return d;
}

}  // namespace

class TestNotebookDraft : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void newNotebookIsLocalWithDefaults() {
        NotebookDraft d = NotebookDraft::forNew();
        QVERIFY(d.isLocal);
        QCOMPARE(d.colorHex, NotebookDraft::palette().first());
        QVERIFY(!d.isDeleteProtected);
        QCOMPARE(d.selectedSections.size(), 3);
        // The missing profile is the only sign that saving did not happen, so a caller has to test
        // it before use.
        QVERIFY(!d.save({}).profile);  // no name: nothing, and no error either
        d.label = QStringLiteral("  Diary ");
        const auto saved = d.save({}, fixedUuid).profile;
        QVERIFY(saved);
        QCOMPARE(saved->label, QStringLiteral("Diary"));
        QCOMPARE(saved->dbName, QStringLiteral("local_0123abcd"));
        QCOMPARE(saved->activeSections, DaySectionTypes::defaults());
        QVERIFY(saved->isLocal && saved->apiKey.isEmpty() && saved->serverUrl.isEmpty());
    }

    // The key is trimmed first and then needs 4 to 64 characters from "!" to "~". Three spaces are
    // therefore empty, not too short, and "  abcd  " passes with four characters.
    void encryptionKeyRules_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("error");
        using E = NotebookDraft::KeyError;
        QTest::newRow("empty") << "" << int(E::empty);
        QTest::newRow("spaces only") << "   " << int(E::empty);
        QTest::newRow("3 chars") << "abc" << int(E::tooShort);
        QTest::newRow("4 printable") << "a!~Z" << int(E::none);
        QTest::newRow("64 chars") << QString(64, u'k') << int(E::none);
        QTest::newRow("65 chars") << QString(65, u'k') << int(E::tooLong);
        // Seven characters are long enough, so only the character check can refuse this one.
        QTest::newRow("inner space") << "abc def" << int(E::notPrintable);
        QTest::newRow("full-width") << "ａｂｃｄ" << int(E::notPrintable);
        QTest::newRow("trimmed ends") << "  abcd  " << int(E::none);
    }
    // Saved against an empty list, so the journal id can't clash and the key alone decides. A
    // profile must come back exactly when there is no key error.
    void encryptionKeyRules() {
        QFETCH(QString, key);
        QFETCH(int, error);
        const auto result = serverDraft(QStringLiteral("journal"), key).save({}, fixedUuid);
        QCOMPARE(int(result.keyError), error);
        QCOMPARE(bool(result.profile), error == int(NotebookDraft::KeyError::none));
        if (result.profile) QCOMPARE(result.profile->encryptionKey, key.trimmed());
    }

    void journalIdMustBeGivenAndUnique() {
        const QList<NotebookProfile> all{server("a", "Team_Notes"), server("b", "other")};
        auto empty = serverDraft(QStringLiteral("  "), QStringLiteral("abcd")).save(all);
        QCOMPARE(empty.dbNameError, NotebookDraft::DbNameError::empty);
        // Differs from "Team_Notes" in letter case only, which still counts as the same id. The
        // key is two characters short, so that one save has to report both problems.
        auto clash = serverDraft(QStringLiteral("team_NOTES"), QStringLiteral("ab")).save(all);
        QCOMPARE(clash.dbNameError, NotebookDraft::DbNameError::duplicate);
        QCOMPARE(clash.keyError, NotebookDraft::KeyError::tooShort);  // both errors at once
        QVERIFY(!clash.profile);
        // The notebook itself does not count as another one.
        NotebookDraft self = NotebookDraft::forExisting(all[0]);
        // Ignoring case, this still equals the stored id of the same notebook, so saving would
        // fail if the draft were compared with its own entry.
        self.dbName = QStringLiteral("TEAM_notes");
        self.encryptionKey = QStringLiteral("abcd");
        QVERIFY(self.save(all).profile);
    }

    void existingNotebookFillsTheForm() {
        NotebookProfile p = server("a", "journal");
        // Leaves out timeline. The form still has to offer it, so the full order lists the active
        // sections first and appends the missing one.
        p.activeSections = {DaySectionType::todo, DaySectionType::notes};
        NotebookDraft d = NotebookDraft::forExisting(p);
        QCOMPARE(d.encryptionKey, QStringLiteral("access"));  // no own key: shows the access key
        QVERIFY(!d.isKeyLocked);
        QCOMPARE(d.allSectionsOrder,
                 (QList<DaySectionType>{DaySectionType::todo, DaySectionType::notes, DaySectionType::timeline}));
        // Only a notebook with its own encryption key has the field locked. The access key shown
        // as a fallback above leaves it open.
        p.encryptionKey = QStringLiteral("own-key");
        QVERIFY(NotebookDraft::forExisting(p).isKeyLocked);

        // Turning it into a local notebook keeps id and journal id and drops the server data.
        d.isLocal = true;
        const auto local = d.save({p}).profile;
        QVERIFY(local);
        QCOMPARE(local->id, p.id);
        QCOMPARE(local->dbName, p.dbName);
        QVERIFY(local->serverUrl.isEmpty() && local->apiKey.isEmpty() && local->encryptionKey.isEmpty());
        QCOMPARE(local->activeSections, (QList<DaySectionType>{DaySectionType::todo, DaySectionType::notes}));
    }

    // At least one section must stay visible. Hiding the last one returns false and leaves the
    // selection as it was.
    void sectionsKeepOneAndFollowTheOrder() {
        NotebookDraft d = NotebookDraft::forNew();
        d.label = QStringLiteral("x");
        QVERIFY(d.setSectionShown(DaySectionType::timeline, false));
        QVERIFY(d.setSectionShown(DaySectionType::notes, false));
        QVERIFY(!d.setSectionShown(DaySectionType::todo, false));
        QCOMPARE(d.selectedSections, QList<DaySectionType>{DaySectionType::todo});
        QVERIFY(d.setSectionShown(DaySectionType::timeline, true));
        d.moveSection(0, 2);  // timeline to the end
        QCOMPARE(d.save({}).profile->activeSections,
                 (QList<DaySectionType>{DaySectionType::todo, DaySectionType::timeline}));
    }

    void fullDownloadRule_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<bool>("expected");
        QTest::newRow("label only") << "label" << false;
        QTest::newRow("colour only") << "colorHex" << false;
        QTest::newRow("access key") << "apiKey" << true;
        QTest::newRow("encryption key") << "encryptionKey" << true;
        QTest::newRow("server url") << "serverUrl" << true;
        // A new journal id alone does not ask for a full download, unlike a new address or key.
        QTest::newRow("journal id") << "dbName" << false;
    }
    void fullDownloadRule() {
        QFETCH(QString, field);
        QFETCH(bool, expected);
        const NotebookProfile before = server("a", "journal");
        // Each row changes exactly one field of the copy, so the answer can be traced to that
        // field.
        NotebookProfile after = before;
        if (field == "label") after.label = "new";
        if (field == "colorHex") after.colorHex = "#C0392B";
        if (field == "apiKey") after.apiKey = "new";
        if (field == "encryptionKey") after.encryptionKey = "new-key";
        if (field == "serverUrl") after.serverUrl = "http://127.0.0.1:10";
        if (field == "dbName") after.dbName = "moved";
        QCOMPARE(NotebookDraft::needsFullDownload(before, after, "a"), expected);
        // The answer also depends on the id passed last: if it isn't the edited notebook's id,
        // even a changed key or address gives false.
        QVERIFY(!NotebookDraft::needsFullDownload(before, after, "another"));
    }
};

QTEST_GUILESS_MAIN(TestNotebookDraft)
#include "test_notebook_draft.moc"
