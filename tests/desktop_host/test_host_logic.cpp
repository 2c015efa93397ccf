/*
 * Checks the desktop host's start-up logic without a real console, COM, registry or window. A slot
 * ending in _data fills a table, and the slot of the same name runs once per row, fetching its
 * columns. Start-up tests hand a FakeProcess to runHost, which calls back into it; the fake logs
 * the calls in order, and fakeEntry stands in for the library's entry and adds itself to the same
 * log. Since fakeEntry is a plain function pointer, it shares its input and findings with the
 * tests through globals, which a test sets before the run. Only the last test loads real files.
 */
#include "desktop_host/entry_arguments.h"
#include "desktop_host/host_project.h"
#include "desktop_host/host_startup.h"
#include "desktop_host/posix_process_platform.h"
#include "desktop_host/title_bar_theme.h"
#include "desktop_host/window_geometry.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

// QTest data columns pass through Qt's meta-type system, so the column types are declared to it.
// The macro specializes a Qt template and therefore has to stay outside the anonymous namespace
// below.
Q_DECLARE_METATYPE(std::optional<std::uint32_t>)
Q_DECLARE_METATYPE(WindowRect)

namespace {

// A process platform that records what the host asks of it.
class FakeProcess : public ProcessPlatform {
public:
    // The defaults describe a start from a console, with no debugger, working COM and no library
    // to load; a test changes just what it is about.
    bool parentConsole = true;
    bool debugger = false;
    bool comWorks = true;
    // Null makes loadEntry fail.
    AppEntry entry = nullptr;
    std::vector<std::string> arguments;

    // Holds actions in the order they happen. The questions about the parent console and the
    // debugger are not logged, so they never show up in an expected order.
    std::vector<std::string> calls;
    std::filesystem::path requestedLibrary;
    std::vector<std::string> errors;

    bool attachParentConsole() override { return parentConsole; }
    bool debuggerPresent() override { return debugger; }
    void openConsole() override { calls.push_back("openConsole"); }
    bool initializeCom() override {
        calls.push_back("initializeCom");
        return comWorks;
    }
    void uninitializeCom() override { calls.push_back("uninitializeCom"); }
    std::filesystem::path executableFolder() override { return "/opt/varnel"; }
    std::vector<std::string> entryArguments() override { return arguments; }
    std::string programName() override { return "VARNEL"; }
    // The path is kept even when loading fails. The error text is set only on failure, so a caller
    // has to judge by the returned pointer.
    AppEntry loadEntry(const std::filesystem::path& library, std::string& error) override {
        calls.push_back("loadEntry");
        requestedLibrary = library;
        if (!entry) error = "no such file";
        return entry;
    }
    void writeError(const std::string& line) override { errors.push_back(line); }
};

// What the fake library entry saw.
std::vector<std::string> g_entryArgv;
// Globals outlive a single test, so the values below hold whatever the last run left in them.
bool g_entryArgvTerminated = false;
int g_entryResult = 0;
// When null, the entry runs without being logged. A test that checks the entry's place in the
// order points this at its own process first.
FakeProcess* g_process = nullptr;

int fakeEntry(int argc, char** argv) {
    // Copies the words into strings, so the test can compare them after the caller's argument
    // array is gone.
    g_entryArgv.assign(argv, argv + argc);
    // Reads one slot past the last word, as a C main may. The host must therefore pass an array of
    // argc + 1 pointers ending in null.
    g_entryArgvTerminated = argv[argc] == nullptr;
    if (g_process) g_process->calls.push_back("entry");
    return g_entryResult;
}

// A window platform whose desktop value the test sets.
class FakeWindow : public WindowPlatform {
public:
    // Empty means that the desktop has no such value, which is different from a stored 0.
    std::optional<std::uint32_t> lightTheme;
    // One pair for each setDarkTitleBar call, so the size also tells whether the title bar was
    // touched at all.
    std::vector<std::pair<NativeWindow, bool>> titleBars;

    unsigned monitorDpiNear(int, int) override { return 96; }
    bool placeWindow(NativeWindow, const WindowRect&) override { return false; }
    std::optional<std::uint32_t> readAppsUseLightTheme() override { return lightTheme; }
    bool setDarkTitleBar(NativeWindow window, bool dark) override {
        titleBars.emplace_back(window, dark);
        return true;
    }
    void watchColourChanges(NativeWindow, std::function<void()>) override {}
    bool needsFirstFrameImage() override { return false; }
    bool holdUntilFirstFrame(NativeWindow, const std::uint32_t*, int, int) override { return false; }
    void firstFrameShown(NativeWindow) override {}
};

// The parentheses matter: with braces the two values would be taken as a list of characters, not
// as a count and a unit.
std::u16string repeated(char16_t unit, std::size_t count) { return std::u16string(count, unit); }

}  // namespace

// The host's portable logic: arguments, DPI scaling, title-bar theme, the start-up sequence.
class TestHostLogic : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void utf16Arguments_data() {
        QTest::addColumn<std::u16string>("word");
        QTest::addColumn<std::string>("expected");
        QTest::newRow("ascii") << std::u16string(u"--pdf") << std::string("--pdf");
        QTest::newRow("japanese") << std::u16string(u"日記.pdf") << std::string("\xE6\x97\xA5\xE8\xA8\x98.pdf");
        // One character outside the 16-bit range takes two UTF-16 units and becomes four UTF-8
        // bytes. The expected literal is split before "b" because b is a hex digit and would be
        // read as part of the escape.
        QTest::newRow("surrogate pair") << std::u16string(u"a\U0001F4D3b") << std::string("a\xF0\x9F\x93\x93" "b");
        // Built from single units, because a string literal cannot name a surrogate on its own.
        QTest::newRow("lone high surrogate") << std::u16string{u'a', char16_t(0xD83D), u'b'} << std::string();
        QTest::newRow("high surrogate at end") << std::u16string{u'a', char16_t(0xD83D)} << std::string();
        QTest::newRow("lone low surrogate") << std::u16string{char16_t(0xDC93), u'x'} << std::string();
        // The limit counts UTF-16 units and is inclusive. One unit more gives an empty string, not
        // a shortened word.
        QTest::newRow("longest allowed") << repeated(u'x', kMaxArgumentUnits) << std::string(kMaxArgumentUnits, 'x');
        QTest::newRow("one unit too long") << repeated(u'x', kMaxArgumentUnits + 1) << std::string();
        QTest::newRow("empty") << std::u16string() << std::string();
    }

    // The program name is dropped, every other word converted in order, a failed one "".
    void utf16Arguments() {
        QFETCH(std::u16string, word);
        QFETCH(std::string, expected);
        // The tested word stands between the program name and a good word, so a failed conversion
        // must neither shift the list nor stop it.
        const auto arguments = entryArgumentsFromUtf16({u"C:\\Program Files\\VARNEL\\VARNEL.exe", word, u"last"});
        QCOMPARE(arguments.size(), std::size_t(2));
        QCOMPARE(arguments[0], expected);
        QCOMPARE(arguments[1], std::string("last"));
    }

    void utf8Arguments() {
        // The four bad words are an overlong form of zero, an encoded surrogate, a value just
        // above U+10FFFF and a sequence cut short. Each must become "" and keep its place.
        const char* argv[] = {"/usr/bin/varnel", "日記", "\xC0\x80", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xE6\x97",
                              "ok", nullptr};
        const auto arguments = entryArgumentsFromUtf8(7, argv);
        const std::vector<std::string> expected{"日記", "", "", "", "", "ok"};
        QCOMPARE(arguments, expected);
        // The count decides, not the null at the end: with 1 there is only the program name,
        // although more words follow in the array.
        QVERIFY(entryArgumentsFromUtf8(1, argv).empty());
    }

    void dpiScaling_data() {
        QTest::addColumn<unsigned>("dpi");
        QTest::addColumn<WindowRect>("expected");
        QTest::newRow("96") << 96u << WindowRect{10, 10, 1280, 720};
        QTest::newRow("144") << 144u << WindowRect{15, 15, 1920, 1080};
        // 120 / 96 is 1.25, so 10 becomes 12.5 and is cut to 12, while 1280 and 720 scale to
        // exactly 1600 and 900.
        QTest::newRow("120 truncates") << 120u << WindowRect{12, 12, 1600, 900};
        // A DPI of 0 means no scaling, so the frame comes back unchanged.
        QTest::newRow("unknown") << 0u << WindowRect{10, 10, 1280, 720};
    }

    void dpiScaling() {
        QFETCH(unsigned, dpi);
        QFETCH(WindowRect, expected);
        const WindowRect scaled = scaleForDpi(kMainWindowFrame, dpi);
        // The message spells out the rectangle, so a failing row shows the numbers it got.
        QVERIFY2(scaled == expected, qPrintable(QStringLiteral("%1,%2 %3x%4").arg(scaled.x).arg(scaled.y)
                                                    .arg(scaled.width).arg(scaled.height)));
    }

    // The logical area of a 1920 x 1080 screen with a 48-pixel panel at the bottom, at a scale.
    void fitIntoArea_data() {
        QTest::addColumn<WindowRect>("wanted");
        QTest::addColumn<double>("scale");
        QTest::addColumn<WindowRect>("expected");
        QTest::newRow("fits at 100 %") << kMainWindowFrame << 1.0 << kMainWindowFrame;
        // The area is 1920 / 1.5 = 1280 wide and 1032 / 1.5 = 688 high. The width just fits, but
        // only from x = 0, so the frame moves left by 10 as well as losing height.
        QTest::newRow("150 %: height shrinks, the place moves in") << kMainWindowFrame << 1.5 << WindowRect{0, 0, 1280, 688};
        QTest::newRow("200 %: both shrink") << kMainWindowFrame << 2.0 << WindowRect{0, 0, 960, 516};
        QTest::newRow("125 %: fits") << kMainWindowFrame << 1.25 << kMainWindowFrame;
        // The size fits, so only the place changes: 1920 - 800 = 1120 and 1032 - 600 = 432 are the
        // furthest positions that keep the whole window inside.
        QTest::newRow("off the right and bottom") << WindowRect{1800, 1000, 800, 600} << 1.0 << WindowRect{1120, 432, 800, 600};
        QTest::newRow("off the left and top") << WindowRect{-500, -40, 800, 600} << 1.0 << WindowRect{0, 0, 800, 600};
        QTest::newRow("on a monitor that is gone") << WindowRect{3000, 200, 1280, 720} << 1.5 << WindowRect{0, 0, 1280, 688};
        QTest::newRow("no size takes the area") << WindowRect{10, 10, 0, 0} << 1.0 << WindowRect{0, 0, 1920, 1032};
    }

    void fitIntoArea() {
        QFETCH(WindowRect, wanted);
        QFETCH(double, scale);
        QFETCH(WindowRect, expected);
        // Fractions are cut off: at 1.25 the height is 825.6 and becomes 825, which still holds
        // the 720-high frame at y = 10.
        const WindowRect area{0, 0, int(1920 / scale), int((1080 - 48) / scale)};
        // The leading :: is needed because this slot has the same name and would hide the free
        // function.
        const WindowRect fitted = ::fitIntoArea(wanted, area);
        QVERIFY2(fitted == expected, qPrintable(QStringLiteral("%1,%2 %3x%4").arg(fitted.x).arg(fitted.y)
                                                    .arg(fitted.width).arg(fitted.height)));
        // An area not known (empty) leaves the frame as it is.
        QVERIFY(::fitIntoArea(wanted, WindowRect{}) == wanted);
    }

    void titleBarTheme_data() {
        QTest::addColumn<std::optional<std::uint32_t>>("value");
        QTest::addColumn<int>("calls");
        QTest::addColumn<bool>("dark");
        QTest::newRow("0 is dark") << std::optional<std::uint32_t>(0) << 1 << true;
        QTest::newRow("1 is light") << std::optional<std::uint32_t>(1) << 1 << false;
        QTest::newRow("other is light") << std::optional<std::uint32_t>(7) << 1 << false;
        // With no value the title bar is not touched, and the dark column of this row is never
        // looked at.
        QTest::newRow("missing leaves it") << std::optional<std::uint32_t>() << 0 << false;
    }

    void titleBarTheme() {
        QFETCH(std::optional<std::uint32_t>, value);
        QFETCH(int, calls);
        QFETCH(bool, dark);
        FakeWindow platform;
        platform.lightTheme = value;
        // The handle is just a number to recognize again in the recorded call.
        const auto applied = applyTitleBarTheme(platform, 0x42);
        QCOMPARE(int(platform.titleBars.size()), calls);
        QCOMPARE(applied.has_value(), calls == 1);
        // Without a recorded call there is no first element to read and no theme to dereference.
        if (calls) {
            QCOMPARE(platform.titleBars[0].first, NativeWindow(0x42));
            QCOMPARE(platform.titleBars[0].second, dark);
            QCOMPARE(*applied, dark ? TitleBarTheme::dark : TitleBarTheme::light);
        }
    }

    void projectPaths() {
        const HostProject project = makeHostProject("/opt/varnel", {"a"});
        QCOMPARE(project.dataFolder, std::filesystem::path("/opt/varnel/data"));
        QCOMPARE(project.fontsFolder, std::filesystem::path("/opt/varnel/data/fonts"));
        QCOMPARE(project.appLibrary, std::filesystem::path("/opt/varnel/data") / kAppLibraryName);
        QCOMPARE(project.entryArguments, std::vector<std::string>{"a"});
    }

    void console_data() {
        QTest::addColumn<bool>("parentConsole");
        QTest::addColumn<bool>("debugger");
        QTest::addColumn<bool>("opened");
        QTest::newRow("started from a console") << true << false << false;
        QTest::newRow("console and debugger") << true << true << false;
        QTest::newRow("debugger without console") << false << true << true;
        QTest::newRow("neither") << false << false << false;
    }

    // A console of its own only under a debugger that left the process without one; it is
    // opened before anything else happens.
    void console() {
        QFETCH(bool, parentConsole);
        QFETCH(bool, debugger);
        QFETCH(bool, opened);
        FakeProcess process;
        process.parentConsole = parentConsole;
        process.debugger = debugger;
        // With an entry to load, the run goes through to its end instead of stopping at a missing
        // library.
        process.entry = fakeEntry;
        g_entryResult = 0;
        runHost(process);
        QCOMPARE(process.calls.front() == "openConsole", opened);
        // The count also catches a console opened late or twice, which looking at the first call
        // alone would miss.
        QCOMPARE(std::count(process.calls.begin(), process.calls.end(), "openConsole"), opened ? 1 : 0);
    }

    // COM is set up before the library is loaded and released after the entry returns; the
    // entry gets the program name, then the arguments; its result is the exit code.
    void runsTheEntry() {
        // A result of 3 shows that the exit code is really passed on and is not a fixed 0. Each
        // pass makes a new process, so its log starts empty.
        for (int result : {0, 3}) {
            FakeProcess process;
            process.entry = fakeEntry;
            process.arguments = {"--pdf", "日記.pdf"};
            g_process = &process;
            g_entryResult = result;
            QCOMPARE(runHost(process), result);
            g_process = nullptr;
            // The whole log is compared, so an extra call fails too, such as opening a console
            // when the parent's was attached.
            const std::vector<std::string> order{"initializeCom", "loadEntry", "entry", "uninitializeCom"};
            QCOMPARE(process.calls, order);
            QCOMPARE(process.requestedLibrary, std::filesystem::path("/opt/varnel/data") / kAppLibraryName);
            // The first word comes from programName(), not from the arguments set above.
            const std::vector<std::string> argv{"VARNEL", "--pdf", "日記.pdf"};
            QCOMPARE(g_entryArgv, argv);
            QVERIFY(g_entryArgvTerminated);
            QVERIFY(process.errors.empty());
        }
    }

    // No library: exit 1 with the message, COM still released; a COM that failed to start is
    // not released.
    void missingLibrary() {
        // Left at its defaults, so the entry is null and loading fails after COM has started.
        FakeProcess process;
        QCOMPARE(runHost(process), 1);
        QCOMPARE(process.errors.front(), std::string(kCannotCreateContent));
        QCOMPARE(process.calls.back(), std::string("uninitializeCom"));

        FakeProcess noCom;
        noCom.comWorks = false;
        QCOMPARE(runHost(noCom), 1);
        QCOMPARE(std::count(noCom.calls.begin(), noCom.calls.end(), "uninitializeCom"), 0);
    }

    // The real loader: a missing file, a file that is not a library, a library without the
    // entry, and the application library itself.
    void posixLoader() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const std::string broken = dir.filePath(QStringLiteral("libapp.so")).toStdString();
        QFile file(QString::fromStdString(broken));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The file starts with the ELF magic number but has no valid header after it. The literal
        // is split because E is a hex digit and would join the escape.
        file.write("\x7f" "ELF this is not a library");
        // Closing flushes the buffered bytes, so the loader finds them on disk.
        file.close();

        // A writable array, since a string literal cannot be used as the char* that argv holds.
        char arg0[] = "VARNEL";
        char* argv[] = {arg0, nullptr};
        PosixProcessPlatform platform(1, argv);
        for (const std::string& path : {dir.filePath(QStringLiteral("missing.so")).toStdString(), broken,
                                        std::string("libm.so.6")}) {
            std::string error;
            QVERIFY2(!platform.loadEntry(path, error), path.c_str());
            QVERIFY(!error.empty());
        }
        std::string error;
        QVERIFY2(platform.loadEntry(VARNEL_APP_LIBRARY, error), error.c_str());
        QVERIFY(std::filesystem::exists(platform.executableFolder()));
    }
};

// Runs with a QCoreApplication only, so no display is needed. The moc file is included below
// because the Q_OBJECT class is defined in this source file, not in a header.
QTEST_GUILESS_MAIN(TestHostLogic)
#include "test_host_logic.moc"
