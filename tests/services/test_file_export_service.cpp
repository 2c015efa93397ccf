/*
 * Tests how export files are named, written and read back, using real files in temporary
 * directories that are removed when a test ends. Writing must replace an existing file completely
 * and leave it open to its owner alone. Reading tells two failures apart: content that is not
 * UTF-8 gives std::nullopt, while a file that cannot be opened throws.
 */
#include "services/exchange/file_export_service.h"

#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

class TestFileExportService : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A run of forbidden characters or underscores becomes one underscore, and dots and spaces are
    // removed at the ends but spaces inside are kept. Nothing is left of "...", so "notebook"
    // takes its place.
    void fileNames_data() {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain") << "Work" << "varnel_export_Work_20240503.json";
        QTest::newRow("colon and slash") << "a:b/c" << "varnel_export_a_b_c_20240503.json";
        QTest::newRow("dots only") << "..." << "varnel_export_notebook_20240503.json";
        QTest::newRow("empty") << "" << "varnel_export_notebook_20240503.json";
        QTest::newRow("runs of forbidden") << "x<>|?*y" << "varnel_export_x_y_20240503.json";
        QTest::newRow("underscores collapse") << "a__b" << "varnel_export_a_b_20240503.json";
        QTest::newRow("control characters") << QString("a\tb\nc") << "varnel_export_a_b_c_20240503.json";
        QTest::newRow("dots and spaces at the ends") << " .hidden name. " << "varnel_export_hidden name_20240503.json";
        QTest::newRow("japanese kept") << "仕事 手帳" << "varnel_export_仕事 手帳_20240503.json";
        QTest::newRow("backslash and quote") << "a\\\"b" << "varnel_export_a_b_20240503.json";
    }
    void fileNames() {
        QFETCH(QString, label);
        QFETCH(QString, expected);
        QCOMPARE(FileExportService::generateExportFileName(label, QDate(2024, 5, 3)), expected);
    }

    void writeReplacesAndReadsBack() {
        QTemporaryDir dir;
        const QString path = dir.filePath("backup.json");
        // These 26 bytes are longer than the 22 that follow. Overwriting without truncating would
        // leave the last four, "nger", behind the JSON.
        FileExportService::writeTextFile(path, "old content that is longer");
        FileExportService::writeTextFile(path, QStringLiteral("{\"days\":[\"日本語\"]}").toUtf8());
        QCOMPARE(FileExportService::readTextFile(path), std::optional<QString>(QStringLiteral("{\"days\":[\"日本語\"]}")));
    }

    // A backup holds every page in plain text: only its owner may read it, whether the file is
    // new or replaces one that others could read, and whatever the process's umask allows.
    void backupIsOwnerOnly() {
#ifdef Q_OS_UNIX
        QTemporaryDir dir;
        // Under this mask a newly created file would normally be readable by everyone (0644), so
        // the stricter mode has to come from the service.
        const mode_t oldMask = ::umask(022);
        // The mask belongs to the whole process and a failing QCOMPARE returns early, so a guard
        // restores it on every way out.
        const auto restore = qScopeGuard([&] { ::umask(oldMask); });
        // Qt reports the current user's access in separate User flags. The test owns its files, so
        // they appear beside the Owner flags.
        const auto ownerOnly = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser;
        const QString fresh = dir.filePath("fresh.json");
        FileExportService::writeTextFile(fresh, "{\"days\":[]}");
        QCOMPARE(QFile::permissions(fresh), ownerOnly);

        const QString old = dir.filePath("old.json");
        QFile f(old);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("{}");
        f.close();
        QVERIFY(QFile::setPermissions(old, ownerOnly | QFile::ReadGroup | QFile::ReadOther));
        FileExportService::writeTextFile(old, "{\"days\":[]}");
        QCOMPARE(QFile::permissions(old), ownerOnly);
#else
        QSKIP("file modes are POSIX only");
#endif
    }

    void readRefusesWhatIsNotUtf8() {
        QTemporaryDir dir;
        const QString path = dir.filePath("latin1.json");
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // In UTF-8 the byte 0xE9 opens a three-byte sequence and needs a continuation byte next,
        // which "t" is not.
        f.write("{\"a\":\"\xE9t\xE9\"}");
        f.close();
        QCOMPARE(FileExportService::readTextFile(path), std::nullopt);
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, FileExportService::readTextFile(dir.filePath("missing.json")));
        // Missing parent directories are not created.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, FileExportService::writeTextFile(dir.filePath("no/such/dir.json"), "x"));
    }
};

QTEST_GUILESS_MAIN(TestFileExportService)
#include "test_file_export_service.moc"
