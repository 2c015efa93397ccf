/*
 * Checks the settings controller against real INI files: a test writes or omits a file, builds a
 * SettingsNotifier on it with a chosen system locale, runs operations, and compares both the state
 * in memory and the text on disk. Expected states are built as differences from a first-run
 * baseline and compared whole, so a field that a row does not mention is checked too. Many tests
 * read the state or the file straight after construction, so loading and its corrections have to
 * be finished when the constructor returns. The tests share one temporary folder, a counter that
 * keeps file names apart, and a list of captured debug lines.
 */
#include "providers/provider_scope.h"
#include "providers/settings_notifier.h"

#include <QFile>
#include <QSettings>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

// Lets a SettingsState be a column of test data and be fetched from it. The macro specializes a Qt
// template, so it has to stand outside the unnamed namespace below.
Q_DECLARE_METATYPE(SettingsState)

namespace {

// Outside the test class because a Qt message handler is a plain function and has no object to
// store into. It grows until cleared, so a test that counts lines clears it before capturing.
QStringList debugLines;

// While this handler is installed, messages of other kinds are dropped rather than printed, so
// callers keep it in place only around the constructors they watch and then put the previous
// handler back.
void captureDebug(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type == QtDebugMsg) debugLines << message;
}

// Fields other than the id and label keep the defaults of NotebookProfile. Passing an id that is
// already in use is allowed, and some tests do it on purpose.
NotebookProfile notebook(const QString& id, const QString& label = QStringLiteral("n")) {
    NotebookProfile p;
    p.id = id;
    p.label = label;
    return p;
}

// The notebook that loading is expected to build from the older single-server keys. Its id and
// label are fixed; a key that was not stored is passed as an empty text, except the database name,
// for which the rows expect "mynote_db".
NotebookProfile migrated(const QString& url, const QString& key, const QString& db) {
    NotebookProfile p = notebook(QStringLiteral("default"), QStringLiteral("マイ手帳"));
    p.serverUrl = url;
    p.apiKey = key;
    p.dbName = db;
    return p;
}

// Baseline of every expected state: loaded, with the fallback notebook alone and active. The
// changes name only what a row expects to differ, so the defaults of SettingsState are part of
// what the rows check.
SettingsState loaded(SettingsState::Changes changes) {
    SettingsState s;
    s.isLoaded = true;
    s.profiles = {SettingsState::fallbackProfile()};
    s.activeProfileId = QStringLiteral("default");
    return s.copyWith(changes);
}

// Text for failure messages only; the comparison itself uses operator==. Presets appear as a
// count, so two states that differ only inside a preset print alike. Booleans print as 1 or 0.
QString describe(const SettingsState& s) {
    QStringList ids;
    for (const auto& p : s.profiles) {
        ids << QStringLiteral("%1/%2/%3/%4/%5/%6").arg(p.id, p.label, p.dbName, p.serverUrl, p.apiKey,
                                                       p.isLocal ? u"local" : u"server");
    }
    return QStringLiteral("loaded=%1 category=%2 scale=%3 language=%4 calendar=%5 holidays=%6 active=%7 "
                          "presets=%8 profiles=[%9] appearance=%10")
        .arg(s.isLoaded)
        .arg(CategoryTypes::name(s.defaultCategory), FontSizeScales::name(s.fontSizeScale),
             AppLanguages::name(s.appLanguage))
        .arg(s.isGoogleCalendarEnabled)
        .arg(s.showJapaneseHolidays)
        .arg(s.activeProfileId)
        .arg(s.googleCalendarPresets.size())
        .arg(ids.join(u", "))
        .arg(AppAppearances::name(s.appearance));
}

// Goes through the application's own writer, so the stored text has the form that loading meets
// after a real run.
QString profilesJson(const QList<NotebookProfile>& list) { return QString::fromUtf8(notebookProfilesToJsonText(list)); }

}  // namespace

// Loading, first run, migration and every operation of the settings controller, on real INI
// files. A store is always read from a path this process has not opened before, because
// QSettings caches typed values per path: so each read sees only what is on disk, as the next
// start of the application would (booleans come back as the texts "true" and "false").
class TestSettingsNotifier : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    // Raised before each use and never reset, so no two paths of a run are equal: prefs-1.conf,
    // prefs-2.conf and so on.
    int copies_ = 0;

    // Only makes a name; nothing is created at the path. QFile::copy() relies on this, since it
    // refuses to overwrite an existing file.
    QString freshPath() { return dir_.filePath(QStringLiteral("prefs-%1.conf").arg(++copies_)); }

    // An INI file holding these values, written as a previous run would have left it.
    QString storeWith(const QVariantMap& values) {
        // The seed is written through QSettings, which leaves its typed values in the cache for
        // that path. The caller therefore gets a second path holding a copy, where a boolean is
        // read back as text.
        const QString seed = freshPath();
        {
            // The inner block ends the QSettings before the copy is made, because its destructor
            // writes the pending values to disk.
            QSettings s(seed, QSettings::IniFormat);
            for (auto it = values.cbegin(); it != values.cend(); ++it) s.setValue(it.key(), it.value());
        }
        const QString path = freshPath();
        // With no values the seed file is never written, so the returned path names a file that
        // does not exist. This is how storeWith({}) stands for a first run.
        if (QFile::exists(seed)) QFile::copy(seed, path);
        return path;
    }

    // What a new process would read from the file at path.
    std::unique_ptr<QSettings> reread(const QString& path) {
        // Copies the file as it is at this moment, so values not yet flushed by a live notifier
        // would be missing from the result. Callers that need a path rather than values take
        // fileName() from the result and start another SettingsNotifier on the copy.
        const QString copy = freshPath();
        QFile::copy(path, copy);
        return std::make_unique<QSettings>(copy, QSettings::IniFormat);
    }

private Q_SLOTS:
    // Runs before every test function and every data row; a failure here keeps that row from
    // running without a folder.
    void init() { QVERIFY(dir_.isValid()); }

    // Each row gives the stored keys, the system locale and the whole state expected. On "ja_JP"
    // the holiday switch can be left out of the expectation, because a Japanese first run gives
    // the same value as the default.
    void loads_data() {
        QTest::addColumn<QVariantMap>("stored");
        QTest::addColumn<QString>("system");
        QTest::addColumn<SettingsState>("expected");

        const NotebookProfile a = notebook(QStringLiteral("a"), QStringLiteral("A"));
        const NotebookProfile b = notebook(QStringLiteral("b"), QStringLiteral("B"));
        const QString twoNotebooks = profilesJson({a, b});

        // With nothing stored, the locale decides the holiday switch and nothing else: on for
        // Japanese, off for the other two.
        QTest::newRow("first run, Japanese system") << QVariantMap{} << "ja_JP" << loaded({.showJapaneseHolidays = true});
        QTest::newRow("first run, English system") << QVariantMap{} << "en_US" << loaded({.showJapaneseHolidays = false});
        QTest::newRow("first run, German system") << QVariantMap{} << "de_DE" << loaded({.showJapaneseHolidays = false});
        // Once the key exists the locale no longer counts, in either direction.
        QTest::newRow("stored false holidays on a Japanese system")
            << QVariantMap{{"show_japanese_holidays", false}} << "ja_JP" << loaded({.showJapaneseHolidays = false});
        QTest::newRow("stored true holidays on an English system")
            << QVariantMap{{"show_japanese_holidays", true}} << "en_US" << loaded({.showJapaneseHolidays = true});
        // A key that is present but holds no boolean gives true, not the answer of the locale,
        // which would be false for "en_US".
        QTest::newRow("holiday key holding no boolean")
            << QVariantMap{{"show_japanese_holidays", "maybe"}} << "en_US" << loaded({.showJapaneseHolidays = true});
        QTest::newRow("preferences by name")
            << QVariantMap{{"default_category", "business"},
                           {"font_size_scale", "large"},
                           {"app_language", "en"},
                           {"google_calendar_enabled", true}}
            << "ja_JP"
            << loaded({.defaultCategory = CategoryType::business,
                       .fontSizeScale = FontSizeScale::large,
                       .appLanguage = AppLanguage::en,
                       .isGoogleCalendarEnabled = true});
        QTest::newRow("medium and Japanese")
            << QVariantMap{{"font_size_scale", "medium"}, {"app_language", "ja"}} << "ja_JP"
            << loaded({.fontSizeScale = FontSizeScale::medium, .appLanguage = AppLanguage::ja});
        // Names are matched exactly, including case: "Business" is not "business". For the
        // calendar switch "yes" is not a boolean, and the switch stays at its default, off.
        QTest::newRow("unknown names fall back")
            << QVariantMap{{"default_category", "Business"},
                           {"font_size_scale", "huge"},
                           {"app_language", "fr"},
                           {"google_calendar_enabled", "yes"}}
            << "ja_JP" << loaded({});
        QTest::newRow("appearance dark") << QVariantMap{{"appearance", "dark"}} << "ja_JP"
                                         << loaded({.appearance = AppAppearance::dark});
        QTest::newRow("appearance as the device") << QVariantMap{{"appearance", "system"}} << "ja_JP"
                                                  << loaded({.appearance = AppAppearance::system});
        // The capital letter alone makes the name unknown, so "Dark" gives the default appearance
        // while "dark" above is accepted.
        QTest::newRow("unknown appearance: light") << QVariantMap{{"appearance", "Dark"}} << "ja_JP" << loaded({});
        // No database name is stored here, so the migrated notebook gets "mynote_db"; the next row
        // stores one and keeps it.
        QTest::newRow("migration from server url and key")
            << QVariantMap{{"server_url", "https://sync.example"}, {"api_key", "k-1"}} << "ja_JP"
            << loaded({.profiles = QList{migrated("https://sync.example", "k-1", "mynote_db")}});
        // Any one of the older keys is enough to start the migration; the server address and key
        // are then empty.
        QTest::newRow("migration from a database name alone")
            << QVariantMap{{"db_name", "old_db"}} << "ja_JP" << loaded({.profiles = QList{migrated("", "", "old_db")}});
        // The stored active id is given up together with the list: "x" names nothing in the
        // replacement, so "default" becomes active.
        QTest::newRow("unreadable notebook text")
            << QVariantMap{{"notebook_profiles", "[{not json"}, {"active_profile_id", "x"}} << "ja_JP" << loaded({});
        QTest::newRow("notebook text not a list")
            << QVariantMap{{"notebook_profiles", "{\"id\":\"a\"}"}} << "ja_JP" << loaded({});
        // Here isLocal is the text "true" and not a JSON boolean. The value is not converted; the
        // entry is refused and the fallback notebook takes its place.
        QTest::newRow("notebook of the wrong type")
            << QVariantMap{{"notebook_profiles", "[{\"id\":\"a\",\"isLocal\":\"true\"}]"}} << "ja_JP" << loaded({});
        // Text that cannot be parsed counts as no notebooks at all, so the older keys still get
        // their turn before the fallback does.
        QTest::newRow("unreadable notebooks with legacy keys migrate")
            << QVariantMap{{"notebook_profiles", "oops"}, {"server_url", "https://s.example"}} << "ja_JP"
            << loaded({.profiles = QList{migrated("https://s.example", "", "mynote_db")}});
        // The older key is ignored as soon as a readable list exists; "x" appears nowhere in the
        // expected state.
        QTest::newRow("stored notebooks win over legacy keys")
            << QVariantMap{{"notebook_profiles", twoNotebooks}, {"active_profile_id", "b"}, {"server_url", "x"}}
            << "ja_JP" << loaded({.profiles = QList{a, b}, .activeProfileId = QString("b")});
        QTest::newRow("unknown active id: the first notebook")
            << QVariantMap{{"notebook_profiles", twoNotebooks}, {"active_profile_id", "gone"}} << "ja_JP"
            << loaded({.profiles = QList{a, b}, .activeProfileId = QString("a")});
        // A preset without an id or a calendar is kept, with empty texts for what is absent,
        // unlike one with a value of the wrong type, as in the next row.
        QTest::newRow("presets read in order")
            << QVariantMap{{"google_calendar_presets", "[{\"id\":\"p1\",\"name\":\"Work\"},{\"name\":\"Home\"}]"}}
            << "ja_JP"
            << loaded({.googleCalendarPresets = QList<GoogleCalendarPreset>{{"p1", "Work", ""}, {"", "Home", ""}}});
        QTest::newRow("unreadable presets: none")
            << QVariantMap{{"google_calendar_presets", "[{\"name\":3}]"}} << "ja_JP" << loaded({});
    }
    // Runs once for each row. waitFor() turns the event loop until the task is done, so the test
    // reads the state only after loading has been reported as finished.
    void loads() {
        QFETCH(QVariantMap, stored);
        QFETCH(QString, system);
        QFETCH(SettingsState, expected);
        SettingsNotifier settings(storeWith(stored), QLocale(system));
        QCoro::waitFor(settings.waitUntilLoaded());
        // Compares the whole state at once; the message prints both sides, since a bare comparison
        // would not say which field differs.
        QVERIFY2(settings.state() == expected,
                 qPrintable(describe(settings.state()) + "\n   expected " + describe(expected)));
    }

    // The first run decides the holiday switch by the system's language and keeps it: a later
    // start under another language shows the same switch.
    void holidaySwitchStaysWhenTheSystemLanguageChanges_data() {
        // The two rows mirror each other, so neither a fixed answer nor one taken from the later
        // locale could pass both.
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("later");
        QTest::addColumn<bool>("shown");
        QTest::newRow("Japanese, then English") << "ja_JP" << "en_US" << true;
        QTest::newRow("English, then Japanese") << "en_US" << "ja_JP" << false;
    }
    void holidaySwitchStaysWhenTheSystemLanguageChanges() {
        QFETCH(QString, first);
        QFETCH(QString, later);
        QFETCH(bool, shown);
        const QString path = storeWith({});
        {
            // The first start ends with this block, so the file is copied for the second start
            // only after the first notifier is gone.
            SettingsNotifier settings(path, QLocale(first));
            QCoro::waitFor(settings.waitUntilLoaded());
            QCOMPARE(settings.state().showJapaneseHolidays, shown);
        }
        // Runs on a copy of the file under the other locale. The expected value can only come from
        // the key that the first start wrote.
        SettingsNotifier next(reread(path)->fileName(), QLocale(later));
        QCoro::waitFor(next.waitUntilLoaded());
        QCOMPARE(next.state().showJapaneseHolidays, shown);
    }

    // What loading writes back: the made notebook and its id, the repaired active id.
    void loadingWritesBack_data() {
        // Each row lists what the file must contain after loading, whatever it held before.
        QTest::addColumn<QVariantMap>("stored");
        QTest::addColumn<QList<NotebookProfile>>("profiles");
        QTest::addColumn<QString>("activeId");
        const NotebookProfile a = notebook(QStringLiteral("a")), b = notebook(QStringLiteral("b"));
        QTest::newRow("first run") << QVariantMap{} << QList{SettingsState::fallbackProfile()} << "default";
        QTest::newRow("migration") << QVariantMap{{"api_key", "k"}} << QList{migrated("", "k", "mynote_db")}
                                   << "default";
        // No active id is stored with the two notebooks, so the first of them, "a", is chosen and
        // written.
        QTest::newRow("active id repair") << QVariantMap{{"notebook_profiles", profilesJson({a, b})}} << QList{a, b}
                                          << "a";
    }
    void loadingWritesBack() {
        QFETCH(QVariantMap, stored);
        QFETCH(QList<NotebookProfile>, profiles);
        QFETCH(QString, activeId);
        const QString path = storeWith(stored);
        // The notifier stays alive while the file is read below, so the corrections must have
        // reached the disk during loading, not when the notifier is destroyed.
        SettingsNotifier settings(path, QLocale(QLocale::Japanese));
        auto disk = reread(path);
        // The stored text is parsed before comparing, so the check depends on the notebooks and
        // not on the spacing or key order of the JSON.
        QCOMPARE(notebookProfilesFromJsonText(disk->value("notebook_profiles").toString().toUtf8()), profiles);
        QCOMPARE(disk->value("active_profile_id").toString(), activeId);
        // Keys of older versions stay where they were.
        for (auto it = stored.cbegin(); it != stored.cend(); ++it) QVERIFY(disk->contains(it.key()));
    }

    // The store cannot be read: a debug line, then the first-run values; nothing is written.
    void unreadableStore_data() {
        // Both kinds put something at the path that QSettings cannot read as settings, unlike a
        // missing file, which is an ordinary first run.
        QTest::addColumn<QString>("kind");
        QTest::newRow("a folder in place of the file") << "folder";
        QTest::newRow("a file that is not INI") << "format";
    }
    void unreadableStore() {
        QFETCH(QString, kind);
        const QString path = freshPath();
        // The section header lacks its closing bracket, which makes the file malformed. The
        // notebook line stands for user data that must survive; it is compared byte for byte
        // later.
        QByteArray original = "[General\nnotebook_profiles=keep me\n";
        if (kind == u"folder") {
            QVERIFY(QDir().mkpath(path));
        } else {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(original);
        }
        debugLines.clear();
        // Installed just around the constructor, because the load and its debug line happen inside
        // it.
        const auto previous = qInstallMessageHandler(captureDebug);
        SettingsNotifier settings(path, QLocale(QLocale::English));
        qInstallMessageHandler(previous);

        // With an English system the first-run values have holidays off, so this also shows that
        // the locale is still consulted when the store fails.
        QVERIFY2(settings.state() == loaded({.showJapaneseHolidays = false}), qPrintable(describe(settings.state())));
        // Exactly one line: the failure is reported, and not repeated for each key.
        QCOMPARE(debugLines.filter(QStringLiteral("Preferences could not be read")).size(), 1);
        if (kind == u"format") {
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadOnly));
            // Loading normally writes the fallback notebook and its id back. Doing that here would
            // replace the unreadable content, so the bytes must be unchanged.
            QCOMPARE(f.readAll(), original);
        }
        {
            // A second reader in the same process keeps to the same rule.
            debugLines.clear();
            const auto before = qInstallMessageHandler(captureDebug);
            // Opened while the first notifier is still alive on the same path, so a failed first
            // load must not leave anything behind that makes the second one treat the file as
            // readable.
            SettingsNotifier second(path, QLocale(QLocale::English));
            qInstallMessageHandler(before);
            QVERIFY(second.state() == settings.state());
            QCOMPARE(debugLines.filter(QStringLiteral("Preferences could not be read")).size(), 1);
            if (kind == u"format") {
                QFile f(path);
                QVERIFY(f.open(QIODevice::ReadOnly));
                QCOMPARE(f.readAll(), original);
            }
        }
        // Operations still work for this run.
        QCoro::waitFor(settings.updateFontSizeScale(FontSizeScale::large));
        QCOMPARE(settings.state().fontSizeScale, FontSizeScale::large);
    }

    // Every load of a file gives the same state: a second reader in this process (which Qt
    // answers from its cache, after the first has written its corrections back), and the next
    // start, which reads the file afresh. Files with NUL bytes and invalid UTF-8 among their
    // lines included.
    void everyLoadOfAFileAgrees_data() {
        // Rows hold raw bytes, because QSettings itself could not be made to write such lines. The
        // test asks only that all loads agree, not which values come out.
        QTest::addColumn<QByteArray>("bytes");
        // One notebook as JSON text, quoted and escaped the way an INI value needs. No active id
        // goes with it, so loading a readable file has a correction to write back, which is where
        // two loads could come to differ.
        const QByteArray notebooks = "notebook_profiles=\"[{\\\"id\\\":\\\"n\\\",\\\"label\\\":\\\"n\\\"}]\"\n";
        // Built by count, since a C string literal would end at the zero byte and the byte would
        // be lost.
        const QByteArray nul(1, '\0');
        QTest::newRow("NUL line") << "[General]\nfont_size_scale=large\n" + nul + "\n" + notebooks;
        QTest::newRow("NUL in a value") << "[General]\nfont_size_scale=large" + nul + "x\n" + notebooks;
        QTest::newRow("NUL in a key") << "[General]\nfont_size" + nul + "_scale=large\n" + notebooks;
        QTest::newRow("invalid UTF-8 line") << "[General]\n\xff\xfe\xc3\nfont_size_scale=large\n" + notebooks;
        QTest::newRow("invalid UTF-8 value") << "[General]\napp_language=\xff\xc3(\nfont_size_scale=large\n" + notebooks;
        QTest::newRow("invalid UTF-8 key") << "[General]\n\xc3\x28=1\nfont_size_scale=medium\n" + notebooks;
        QTest::newRow("no notebooks, NUL") << "[General]\nfont_size_scale=large\n" + nul + "\xff\n";
        // Wrapped explicitly: the other rows become a QByteArray by concatenation, while a bare
        // literal would be taken as a QString and not match the column.
        QTest::newRow("no notebooks, invalid UTF-8 key") << QByteArray("[General]\n\xff\x80=\xfe\nfont_size_scale=large\n");
        QTest::newRow("unknown active, NUL section")
            << "[Gen" + nul + "ral]\nactive_profile_id=x\n[General]\n" + notebooks;
    }
    void everyLoadOfAFileAgrees() {
        QFETCH(QByteArray, bytes);
        const QString path = freshPath();
        {
            // Closed by the end of the block, so the bytes are on disk before the first notifier
            // opens the path.
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(bytes);
        }
        // Keeps debug messages about damaged files out of the test output; nothing here checks
        // them.
        const auto previous = qInstallMessageHandler(captureDebug);
        SettingsState first;
        {
            // Destroyed before the second load, so anything it still had to write has been written
            // by then. Its state is copied out first.
            SettingsNotifier settings(path, QLocale(QLocale::Japanese));
            first = settings.state();
        }
        SettingsNotifier second(path, QLocale(QLocale::Japanese));
        // The copy is parsed from disk again, so it sees the file after the corrections, while the
        // second notifier above may be answered from memory.
        SettingsNotifier next(reread(path)->fileName(), QLocale(QLocale::Japanese));
        qInstallMessageHandler(previous);
        QVERIFY2(second.state() == first, qPrintable(describe(first) + QLatin1String("\n") + describe(second.state())));
        QVERIFY2(next.state() == first, qPrintable(describe(first) + QLatin1String("\n") + describe(next.state())));
    }

    // Every preference written by an operation is on disk before the state changes, and the
    // next start loads the same state.
    void operationsWriteBeforeAssigning() {
        // The path has no file yet; the block below creates an empty one, so that its permissions
        // can be widened before the notifier opens it.
        const QString path = storeWith({});
        {
            QFile older(path);  // an empty file that an older version left readable by others
            QVERIFY(older.open(QIODevice::WriteOnly));
        }
        QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther));
        SettingsNotifier settings(path, QLocale(QLocale::Japanese));
        // The file holds notebook keys: the owner's alone, also after it has been rewritten.
        const auto ownerOnly = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser;
        QCOMPARE(QFile::permissions(path), ownerOnly);
        // Runs when the function is left, also after a failed check, and so after the operations
        // below have rewritten the file. A rewrite that replaced the file with default permissions
        // would show up here.
        const auto keepsOwnerOnly = qScopeGuard([&] { QCOMPARE(QFile::permissions(path), ownerOnly); });
        QStringList seenOnDisk;
        // Called at the moment the state has changed. Each line holds five digits, 1 where the
        // disk already agrees with the new state, so an operation that assigned first and wrote
        // afterwards would leave a 0 in its column.
        connect(&settings, &SettingsNotifier::stateChanged, this, [&] {
            auto disk = reread(path);
            const SettingsState& s = settings.state();
            seenOnDisk << QStringLiteral("%1 %2 %3 %4 %5")
                              .arg(disk->value("default_category").toString() == CategoryTypes::name(s.defaultCategory))
                              .arg(disk->value("font_size_scale").toString() == FontSizeScales::name(s.fontSizeScale))
                              .arg(disk->value("app_language").toString() == AppLanguages::name(s.appLanguage))
                              .arg(disk->value("google_calendar_enabled").toBool() == s.isGoogleCalendarEnabled)
                              .arg(disk->value("show_japanese_holidays").toBool() == s.showJapaneseHolidays);
        });
        QCoro::waitFor(settings.setDefaultCategory(CategoryType::business));
        QCoro::waitFor(settings.updateFontSizeScale(FontSizeScale::medium));
        QCoro::waitFor(settings.updateAppLanguage(AppLanguage::en));
        QCoro::waitFor(settings.setGoogleCalendarEnabled(true));
        QCoro::waitFor(settings.setShowJapaneseHolidays(false));
        // Each check compares the keys written so far; later keys are still absent at first,
        // except the holiday switch, which the first run has already written.
        QCOMPARE(seenOnDisk, (QStringList{"1 0 0 1 1", "1 1 0 1 1", "1 1 1 1 1", "1 1 1 1 1", "1 1 1 1 1"}));

        // Started from the disk copy alone, so a value that lived only in memory would make the
        // states differ.
        SettingsNotifier next(reread(path)->fileName(), QLocale(QLocale::Japanese));
        QVERIFY2(next.state() == settings.state(), qPrintable(describe(next.state()) + "\n" + describe(settings.state())));
        QCOMPARE(reread(path)->value("show_japanese_holidays").toString(), QStringLiteral("false"));
    }

    void limitsOfFive_data() {
        QTest::addColumn<bool>("presets");
        QTest::newRow("notebooks") << false;
        QTest::newRow("calendar presets") << true;
    }
    void limitsOfFive() {
        QFETCH(bool, presets);
        const QString path = storeWith({});
        SettingsNotifier settings(path, QLocale(QLocale::Japanese));
        // Adds an entry of the kind under test and returns whether it was accepted.
        auto add = [&](int i) {
            const QString id = QStringLiteral("id%1").arg(i);
            return presets ? QCoro::waitFor(settings.addGoogleCalendarPreset({id, id, id}))
                           : QCoro::waitFor(settings.addProfile(notebook(id)));
        };
        auto count = [&] {
            return presets ? settings.state().googleCalendarPresets.size() : settings.state().profiles.size();
        };
        // Notebooks start at 1 and presets at 0, so the loop adds four or five entries and both
        // kinds end at five.
        const int start = int(count());  // one notebook exists from the first run
        for (int i = start; i < 5; ++i) QVERIFY(add(i));
        QCOMPARE(count(), 5);
        const auto before = reread(path)->value(presets ? "google_calendar_presets" : "notebook_profiles");
        // Created after the list is full, so it counts only signals from the refused call.
        QSignalSpy changed(&settings, &SettingsNotifier::stateChanged);
        // A refusal returns false and has no other effect: the count, the signal and the stored
        // text all stay as they were.
        QVERIFY(!add(6));
        QCOMPARE(count(), 5);
        QCOMPARE(changed.size(), 0);
        QCOMPARE(reread(path)->value(presets ? "google_calendar_presets" : "notebook_profiles"), before);
    }

    void deletingNotebooks() {
        const QString path = storeWith({});
        SettingsNotifier settings(path, QLocale(QLocale::Japanese));
        // An application without a notebook has nothing to show as active, so the last one cannot
        // be removed.
        QVERIFY2(!QCoro::waitFor(settings.deleteProfile(QStringLiteral("default"))), "the only notebook stays");
        QCOMPARE(settings.state().profiles.size(), 1);

        QVERIFY(QCoro::waitFor(settings.addProfile(notebook(QStringLiteral("b")))));
        QVERIFY(QCoro::waitFor(settings.addProfile(notebook(QStringLiteral("c")))));
        // The list is now default, b, c with c active. Deleting default leaves c active; deleting
        // c then leaves only b, which takes over.
        QCoro::waitFor(settings.switchProfile(QStringLiteral("c")));

        // Not the active one: the active id stays.
        QVERIFY(QCoro::waitFor(settings.deleteProfile(QStringLiteral("default"))));
        QCOMPARE(settings.state().activeProfileId, QStringLiteral("c"));
        // The active one: the first remaining notebook becomes active, on disk too.
        QVERIFY(QCoro::waitFor(settings.deleteProfile(QStringLiteral("c"))));
        QCOMPARE(settings.state().activeProfileId, QStringLiteral("b"));
        auto disk = reread(path);
        QCOMPARE(disk->value("active_profile_id").toString(), QStringLiteral("b"));
        // Both keys are checked, because a stored active id that no longer matches the stored list
        // would have to be repaired at the next start.
        QCOMPARE(notebookProfilesFromJsonText(disk->value("notebook_profiles").toString().toUtf8()),
                 QList{notebook(QStringLiteral("b"))});
    }

    // Notebooks may share an id; deleting that id must not leave the list empty.
    void deletingEveryNotebookIsRefused() {
        SettingsNotifier settings(storeWith({}), QLocale(QLocale::Japanese));
        QVERIFY(QCoro::waitFor(settings.addProfile(notebook(QStringLiteral("default"), QStringLiteral("twin")))));
        // Deleting removes every notebook with the id, here both. The refusal must look at what
        // would remain, as a check for more than one notebook would let this through.
        QVERIFY(!QCoro::waitFor(settings.deleteProfile(QStringLiteral("default"))));
        QCOMPARE(settings.state().profiles.size(), 2);
    }

    void switchingNotebooks() {
        const QString path = storeWith({});
        SettingsNotifier settings(path, QLocale(QLocale::Japanese));
        QVERIFY(QCoro::waitFor(settings.addProfile(notebook(QStringLiteral("b")))));
        // Read as raw bytes rather than through QSettings, so that any rewrite that changes the
        // file is noticed, not just a changed active id.
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray before = file.readAll();
        file.close();

        QSignalSpy changed(&settings, &SettingsNotifier::stateChanged);
        // An unknown id is ignored: no signal, and the file stays the same to the byte. Otherwise
        // the active id would point at no notebook.
        QCoro::waitFor(settings.switchProfile(QStringLiteral("nobody")));
        QCOMPARE(changed.size(), 0);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), before);
        file.close();

        QCoro::waitFor(settings.switchProfile(QStringLiteral("b")));
        QCOMPARE(settings.state().activeProfileId, QStringLiteral("b"));
        QCOMPARE(settings.state().activeProfile().id, QStringLiteral("b"));
        QCOMPARE(reread(path)->value("active_profile_id").toString(), QStringLiteral("b"));
    }

    void updatingReplacesInPlace() {
        const QString path = storeWith({});
        SettingsNotifier settings(path, QLocale(QLocale::Japanese));
        QVERIFY(QCoro::waitFor(settings.addProfile(notebook(QStringLiteral("b"), QStringLiteral("old")))));
        QVERIFY(QCoro::waitFor(settings.addProfile(notebook(QStringLiteral("c")))));
        QVERIFY(QCoro::waitFor(settings.addProfile(notebook(QStringLiteral("b"), QStringLiteral("old twin")))));
        // The id is the only match, and every notebook carrying it is replaced where it stands.
        // From default, b, c, b the second and fourth change, while the order and the length stay.
        QCoro::waitFor(settings.updateProfile(notebook(QStringLiteral("b"), QStringLiteral("new"))));
        QStringList labels;
        for (const auto& p : settings.state().profiles) labels << p.label;
        QCOMPARE(labels, (QStringList{"VARNEL", "new", "n", "new"}));
        QCOMPARE(notebookProfilesFromJsonText(reread(path)->value("notebook_profiles").toString().toUtf8()),
                 settings.state().profiles);

        QVERIFY(QCoro::waitFor(settings.addGoogleCalendarPreset({"p", "Work", "w@x"})));
        QVERIFY(QCoro::waitFor(settings.addGoogleCalendarPreset({"q", "Home", "h@x"})));
        // Presets follow the same pattern: "p" is replaced by id and "q" is removed, leaving one
        // entry in memory and on disk.
        QCoro::waitFor(settings.updateGoogleCalendarPreset({"p", "Office", "o@x"}));
        QCoro::waitFor(settings.deleteGoogleCalendarPreset(QStringLiteral("q")));
        const QList<GoogleCalendarPreset> expected{{"p", "Office", "o@x"}};
        QCOMPARE(settings.state().googleCalendarPresets, expected);
        QCOMPARE(calendarPresetsFromJsonText(reread(path)->value("google_calendar_presets").toString().toUtf8()),
                 expected);
    }

    // Works on a bare state without a store. An empty list gives the fallback notebook, a matching
    // id gives that notebook, and an id that matches nothing gives the first in the list, so a
    // caller gets a notebook in each case.
    void activeProfileRule() {
        SettingsState s;
        QCOMPARE(s.activeProfile(), SettingsState::fallbackProfile());
        s.profiles = {notebook(QStringLiteral("a")), notebook(QStringLiteral("b"))};
        s.activeProfileId = QStringLiteral("b");
        QCOMPARE(s.activeProfile().id, QStringLiteral("b"));
        s.activeProfileId = QStringLiteral("renamed");
        QCOMPARE(s.activeProfile().id, QStringLiteral("a"));
    }

    void scopeMakesSettingsOnce() {
        ProviderScope scope({.settingsFile = storeWith({}), .systemLocale = QLocale(QLocale::English)});
        // Compares addresses, not values: two notifiers on the same file would each hold their own
        // state and miss the other's changes.
        QCOMPARE(&scope.settings(), &scope.settings());
        QVERIFY(scope.settings().state().isLoaded);
        QCOMPARE(scope.settings().state().showJapaneseHolidays, false);
        // The options above name no documents folder, so the scope fills in the platform's own.
        QCOMPARE(scope.options().documentsDir, QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    }
};

// Starts a QCoreApplication without a window system. That suffices, since the tests need only the
// event loop that waitFor() turns.
QTEST_GUILESS_MAIN(TestSettingsNotifier)
#include "test_settings_notifier.moc"
