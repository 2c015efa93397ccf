// libFuzzer targets for every reader of outside bytes. One source, one target per reader,
// chosen at compile time by VARNEL_FUZZ_TARGET.

#include "models/date_time.h"
#include "models/day_page.h"
#include "models/notebook_profile.h"
#include "providers/settings_notifier.h"
#include "services/store/database_backup.h"
#include "services/store/database_connection.h"
#include "services/store/database_search.h"
#include "services/store/page_scan.h"
#include "services/sync/encryption_service.h"
#include "services/sync/server_export_reader.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <sstream>

namespace {

QByteArray bytesOf(const uint8_t* data, size_t size) {
    return QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
}

// Stops the run with a crash report when a property does not hold.
void require(bool condition) {
    if (!condition) std::abort();
}

#if VARNEL_FUZZ_TARGET == 1  // page JSON: decode, and whatever decodes writes and reads again
void run(const QByteArray& input) {
    try {
        const DayPage page = DayPage::fromJsonText(input);
        const DayPage again = DayPage::fromJsonText(page.toJsonText());
        require(again.date == page.date && again.todos == page.todos && again.notes == page.notes);
    } catch (const std::exception&) {
    }
}
#elif VARNEL_FUZZ_TARGET == 2  // date-time text: what reads writes back to the same instant
void run(const QByteArray& input) {
    const auto parsed = DateTime::tryParse(QString::fromUtf8(input));
    if (!parsed) return;
    const auto again = DateTime::tryParse(parsed->toText());
    require(again && again->microsecondsSinceEpoch() == parsed->microsecondsSinceEpoch());
    try {
        const QString key = dateToKey(*parsed);
        require(dateToKey(dayKeyToDate(key)) == key);
    } catch (const std::exception&) {
    }
}
#elif VARNEL_FUZZ_TARGET == 3  // preference values and files: notebooks, calendar presets, colours
// The input as a whole preference file, loaded twice in this process: the second load (which
// Qt answers from its cache of the file, and which sees what the first wrote back) must give
// the same state.
void loadTwice(const QByteArray& input) {
    static QTemporaryDir dir;
    static quint64 runs = 0;
    const QString path = dir.filePath(QStringLiteral("varnel-%1.ini").arg(++runs));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly)) return;
        file.write(input);
    }
    SettingsState first;
    {
        SettingsNotifier settings(path, QLocale(QLocale::Japanese));
        first = settings.state();
    }
    SettingsNotifier second(path, QLocale(QLocale::Japanese));
    require(second.state() == first);
    QFile::remove(path);
}
void run(const QByteArray& input) {
    loadTwice(input);
    try {
        notebookProfilesToJsonText(notebookProfilesFromJsonText(input));
    } catch (const std::exception&) {
    }
    try {
        calendarPresetsToJsonText(calendarPresetsFromJsonText(input));
    } catch (const std::exception&) {
    }
    parseHexColor(QString::fromUtf8(input));
}
#elif VARNEL_FUZZ_TARGET == 4  // encrypted fields: never throws, never crashes
class Fields : public EncryptionService {
public:
    using EncryptionService::_decodeBase64;
    using EncryptionService::_decryptWithKey;
    using EncryptionService::_deriveKey;
    using EncryptionService::Key;
};
void run(const QByteArray& input) {
    static const Fields::Key key = Fields::_deriveKey(QStringLiteral("fuzz key"), QStringLiteral("fuzz_db"));
    const QString text = QString::fromUtf8(input);
    Fields::_decryptWithKey(key, text);
    Fields::_decryptWithKey(key, QStringLiteral("enc:v1:") + text);
    Fields::_decodeBase64(input);
}
#elif VARNEL_FUZZ_TARGET == 5  // backup import into a real notebook database
void run(const QByteArray& input) {
    static QTemporaryDir dir;
    static std::unique_ptr<DatabaseConnection> db = DatabaseConnection::open(dir.path(), QStringLiteral("fuzz"));
    static std::atomic<quint64> generation{1};
    try {
        database_backup::importAll(*db, input, generation, 1);
    } catch (const std::exception&) {
    }
}
#elif VARNEL_FUZZ_TARGET == 6  // server answers: the full export and a single day
void run(const QByteArray& input) {
    // The export is read one day at a time from the download; it must read what the reader of
    // the whole text reads.
    std::optional<DayExportData> whole;
    try {
        whole = DayExportData::fromJsonText(input);
        whole->days.removeIf([](const DayPage& page) { return !isDayKey(page.date); });
    } catch (const std::exception&) {
    }
    std::optional<ServerExport> streamed;
    try {
        std::istringstream in(input.toStdString());
        streamed = readServerExport(in);
    } catch (const std::exception&) {
    }
    require(whole.has_value() == streamed.has_value());
    if (whole) require(whole->days == streamed->data.days && whole->schemaVersion == streamed->data.schemaVersion);
    try {
        DayPage::fromJsonText(input).toJsonText();
    } catch (const std::exception&) {
    }
}
#elif VARNEL_FUZZ_TARGET == 7  // search over stored text: the scanner finds what the page reader finds
// The first line is the query, the rest the stored page text.
void run(const QByteArray& input) {
    const qsizetype newline = input.indexOf('\n');
    if (newline < 0) return;
    const QString needle = database_search::needleOf(QString::fromUtf8(input.left(newline)));
    const QByteArray json = input.mid(newline + 1);
    std::optional<DayPage> page;
    try {
        page = DayPage::fromJsonText(json);
    } catch (const std::exception&) {
    }
    for (int c = -1; c <= 1; ++c) {
        const auto filter = c < 0 ? std::nullopt : std::optional(CategoryType(c));
        std::optional<SearchHit> expected;
        if (page && !needle.isEmpty() && database_search::pageMatches(*page, needle, filter)) {
            expected = SearchHit::of(*page);
            expected->matchContext = database_search::matchContextOf(*page, needle, filter);
        }
        PageScanner scanner(needle, filter);
        require(scanner.scan(std::string_view(json.constData(), size_t(json.size()))) == expected);
    }
}
#else
#error "VARNEL_FUZZ_TARGET must name a reader"
#endif

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    setenv("TZ", "UTC", 1);
    // The readers' debug lines (a file that could not be read, ...) would drown the fuzzer's.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString&) {
        if (type == QtFatalMsg) std::abort();
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    run(bytesOf(data, size));
    return 0;
}
