/*
 * Checks pure helpers against tables and hand-worked numbers, then builds real root windows and
 * reads back what they did to the whole application. A window test makes a ProviderScope, puts a
 * MyApp over it, changes settings through the scope's notifier and looks at the application font,
 * palette, style sheet and default QLocale. That state belongs to the process and outlives each
 * test, so a test must set or expect it itself. The scope is declared before the window, so the
 * window is destroyed first.
 */
#include "l10n/app_fonts.h"
#include "l10n/app_strings.h"
#include "l10n/journal_colors.h"
#include "l10n/sticky_color.h"
#include "main/app_locale.h"
#include "main/app_runner.h"
#include "main/my_app.h"
#include "providers/provider_scope.h"
#include "providers/settings_notifier.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <stdexcept>

namespace {

// A view that re-texts itself, as every screen does, when the language changes.
class LanguageProbe : public QLabel {
public:
    using QLabel::QLabel;
    // Counting the events, and not only comparing texts, lets a test prove that nothing was
    // re-texted: setting the same words again would leave no other trace.
    int retexts = 0;

protected:
    void changeEvent(QEvent* event) override {
        if (event->type() == QEvent::LanguageChange) {
            ++retexts;
            // The strings are looked up while the event is handled. If the event came before the
            // locale had switched, the label would keep the old language and the text comparisons
            // would fail.
            setText(AppStrings::of().isJapanese ? QStringLiteral("日本語") : QStringLiteral("English"));
        }
        // The base class still has to see every change, since QLabel reacts to others, such as a
        // new font or style.
        QLabel::changeEvent(event);
    }
};

}  // namespace

// The application shell: locale mapping, colour helpers, the root window with its theme,
// its live language switch and its text scale.
class TestAppShell : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    int stores_ = 0;

    // Each call counts up and names a new settings file (prefs-1.conf, prefs-2.conf), so a test
    // starts from default preferences. To read back stored settings, keep one result and use it
    // for both scopes. The documents folder is the same for all.
    ProviderScope::Options options(const QString& system) {
        return {.settingsFile = dir_.filePath(QStringLiteral("prefs-%1.conf").arg(++stores_)),
                .documentsDir = dir_.path(),
                .systemLocale = QLocale(system)};
    }

private Q_SLOTS:
    // When this fails, Qt Test runs none of the tests, which would otherwise use paths in a folder
    // that does not exist.
    void initTestCase() { QVERIFY(dir_.isValid()); }

    // An explicit choice beats the system's language. With "system", English stays English
    // whatever its territory, and the other languages listed here become Japanese.
    void languageToLocale_data() {
        QTest::addColumn<AppLanguage>("language");
        QTest::addColumn<QString>("system");
        QTest::addColumn<QLocale::Language>("expected");
        QTest::newRow("ja on an English system") << AppLanguage::ja << "en_US" << QLocale::Japanese;
        QTest::newRow("en on a Japanese system") << AppLanguage::en << "ja_JP" << QLocale::English;
        QTest::newRow("system, American English") << AppLanguage::system << "en_US" << QLocale::English;
        QTest::newRow("system, British English") << AppLanguage::system << "en_GB" << QLocale::English;
        QTest::newRow("system, Japanese") << AppLanguage::system << "ja_JP" << QLocale::Japanese;
        QTest::newRow("system, French") << AppLanguage::system << "fr_FR" << QLocale::Japanese;
        QTest::newRow("system, German") << AppLanguage::system << "de_DE" << QLocale::Japanese;
        // QLocale reports the C locale's language as C, not as English, so it takes the Japanese
        // fallback.
        QTest::newRow("system, C locale") << AppLanguage::system << "C" << QLocale::Japanese;
    }
    void languageToLocale() {
        QFETCH(AppLanguage, language);
        QFETCH(QString, system);
        QFETCH(QLocale::Language, expected);
        const QLocale locale = toLocale(language, QLocale(system));
        QCOMPARE(locale.language(), expected);
        // The texts follow the locale: Japanese unless it is English.
        QCOMPARE(AppStrings::of(locale).isJapanese, expected == QLocale::Japanese);
    }

    // Expected values read 0xAARRGGBB. The last column separates the two functions: where
    // hexToColor throws, resolveStickyColor returns the pale yellow FFFFF9C4 instead.
    void stickyColors_data() {
        QTest::addColumn<QString>("hex");
        QTest::addColumn<quint32>("expected");
        QTest::addColumn<bool>("hexToColorThrows");
        QTest::newRow("empty: pale yellow") << "" << 0xFFFFF9C4u << true;
        QTest::newRow("six digits are opaque") << "#E1F5FE" << 0xFFE1F5FEu << false;
        QTest::newRow("without #") << "e1f5fe" << 0xFFE1F5FEu << false;
        QTest::newRow("eight digits keep their alpha") << "#80112233" << 0x80112233u << false;
        // The # is dropped wherever it stands, so this reads as 80112233 with alpha 80.
        QTest::newRow("a # further on") << "80#112233" << 0x80112233u << false;
        // No CSS-style doubling of digits: FFF is the number 0x00000FFF, which gives alpha 0, red
        // 0, green 0F and blue FF, a fully transparent colour.
        QTest::newRow("three digits read as a number") << "#FFF" << 0x00000FFFu << false;
        QTest::newRow("not hexadecimal") << "#12345G" << 0xFFFFF9C4u << true;
        QTest::newRow("a word") << "yellow" << 0xFFFFF9C4u << true;
        // Nine digits with a leading 1 need 33 bits. The value is refused, not cut down to
        // FF112233.
        QTest::newRow("more than 32 bits") << "#1FF112233" << 0xFFFFF9C4u << true;
        QTest::newRow("signed") << "-FFFFFF" << 0xFFFFF9C4u << true;
    }
    void stickyColors() {
        QFETCH(QString, hex);
        QFETCH(quint32, expected);
        QFETCH(bool, hexToColorThrows);
        QCOMPARE(resolveStickyColor(hex).rgba(), expected);
        if (hexToColorThrows) {
            QVERIFY_THROWS_EXCEPTION(std::invalid_argument, hexToColor(hex));
        } else {
            QCOMPARE(hexToColor(hex).rgba(), expected);
        }
    }

    void journalColorsLerp() {
        const JournalColors mine = JournalColors::current();
        const JournalColors other{QColor(0, 0, 0), QColor(255, 255, 255, 0), QColor(10, 20, 30), QColor(200, 100, 0)};
        QCOMPARE(mine.lerp(&other, 0.0), mine);
        QCOMPARE(mine.lerp(&other, 1.0), other);
        // Without a second palette the first comes back unchanged, whatever the position.
        QCOMPARE(mine.lerp(nullptr, 0.7), mine);
        const JournalColors half = mine.lerp(&other, 0.5);
        // Halves round up: EA is 234 and gives 117 (75), E7 is 231 and gives 115.5, so 116 (74),
        // E1 is 225 and gives 112.5, so 113 (71).
        QCOMPARE(half.gridLine, QColor(0x75, 0x74, 0x71));                 // EAE7E1 halfway to black
        QCOMPARE(half.halfHourLine, QColor(0xF9, 0xF7, 0xF5, 0x80));       // alpha too
        QCOMPARE(half.accentRed, QColor(0x72, 0x34, 0x37));  // D9534F halfway to 0A141E, rounded
    }

    void bundledTypeface() {
        QVERIFY(registerAppFonts());
        const QStringList styles = QFontDatabase::styles(QString::fromLatin1(AppFonts::kFamily));
        // Both styles must be registered; with Regular alone, Qt would have to imitate the bold.
        QVERIFY2(styles.contains(QStringLiteral("Regular")) && styles.contains(QStringLiteral("Bold")),
                 qPrintable(styles.join(u", ")));
        const QFont bold = AppFonts::font(14, QFont::Bold);
        // QFontInfo tells which font Qt really matched, while families() below only repeats what
        // was asked for, with the second name as the fallback.
        QCOMPARE(QFontInfo(bold).family(), QString::fromLatin1(AppFonts::kFamily));
        QCOMPARE(bold.families(), (QStringList{"Varnel Sans JP", "Noto Sans CJK JP"}));
    }

    void rootWindow() {
        ProviderScope scope(options(QStringLiteral("ja_JP")));
        MyApp app(scope);
        app.show();
        QVERIFY(QTest::qWaitForWindowExposed(&app));
        QCOMPARE(app.windowTitle(), QStringLiteral("VARNEL"));
        QCOMPARE(app.size(), QSize(1280, 720));
        // The day screen is the home page, on the themed background.
        QVERIFY(app.homePage());
        QCOMPARE(app.homePage()->objectName(), QStringLiteral("dayScreen"));
        QCOMPARE(app.homePage()->palette().color(QPalette::Window), QColor(0xF9, 0xF8, 0xF5));
        QCOMPARE(QApplication::palette().color(QPalette::Highlight), app.theme().scheme.primary);
        QCOMPARE(app.theme().journalColors, JournalColors::current());
        // Every colour placeholder of the style sheet was filled in.
        QVERIFY(!qApp->styleSheet().isEmpty());
        // A percent sign left over would be a placeholder that never received its colour.
        QVERIFY2(!qApp->styleSheet().contains(u'%'), qPrintable(qApp->styleSheet()));
        QCOMPARE(QApplication::font().families().value(0), QStringLiteral("Varnel Sans JP"));
        // A Japanese system runs the "system" language in Japanese.
        QCOMPARE(app.appLocale().language(), QLocale::Japanese);
        // A default-constructed QLocale returns the process-wide default, so this shows that the
        // window set it for all code.
        QCOMPARE(QLocale().language(), QLocale::Japanese);
    }

    // Switching the language re-texts every open window at once, Qt's own texts included.
    void liveLanguageSwitch() {
        ProviderScope scope(options(QStringLiteral("en_US")));
        MyApp app(scope);
        auto* probe = new LanguageProbe;
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel);
        auto* page = new QWidget;
        auto* layout = new QVBoxLayout(page);
        layout->addWidget(probe);
        layout->addWidget(buttons);
        app.setHomePage(page);
        app.show();
        // It has no parent and is not part of the root window, so it can learn of the switch only
        // from an application-wide change.
        LanguageProbe openDialog;  // a second top-level window
        openDialog.show();
        QCOMPARE(QLocale().language(), QLocale::English);

        SettingsNotifier& settings = scope.settings();
        // waitFor runs the event loop until the setting's task has finished, so the labels can be
        // compared straight after it.
        QCoro::waitFor(settings.updateAppLanguage(AppLanguage::ja));
        QCOMPARE(QLocale().language(), QLocale::Japanese);
        QCOMPARE(probe->text(), QStringLiteral("日本語"));
        QCOMPARE(openDialog.text(), QStringLiteral("日本語"));
        // Qt's own button text may follow a little later, hence the retrying comparison.
        QTRY_COMPARE(buttons->button(QDialogButtonBox::Cancel)->text(), QStringLiteral("キャンセル"));

        QCoro::waitFor(settings.updateAppLanguage(AppLanguage::en));
        QCOMPARE(probe->text(), QStringLiteral("English"));
        QCOMPARE(openDialog.text(), QStringLiteral("English"));
        QTRY_COMPARE(buttons->button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Cancel"));

        // A change of another setting, or to a language that gives the same locale ("system"
        // on an English system), re-texts nothing.
        const int retexts = probe->retexts;
        QCoro::waitFor(settings.setShowJapaneseHolidays(false));
        // From "en" to "system" on en_US the setting changes but the locale stays English.
        QCoro::waitFor(settings.updateAppLanguage(AppLanguage::system));
        QCOMPARE(QLocale().language(), QLocale::English);
        QCOMPARE(probe->retexts, retexts);
    }

    void textScale_data() {
        QTest::addColumn<FontSizeScale>("scale");
        QTest::addColumn<qreal>("factor");
        QTest::newRow("small") << FontSizeScale::small << 1.0;
        QTest::newRow("medium") << FontSizeScale::medium << 1.15;
        QTest::newRow("large") << FontSizeScale::large << 1.3;
    }
    // The setting's factor times a fixed base, whatever text size the system had set.
    void textScale() {
        QFETCH(FontSizeScale, scale);
        QFETCH(qreal, factor);
        QFont systemFont = QApplication::font();
        // If the scale were applied to the current font, large would give 21 * 1.3 = 27.3 pt here
        // instead of 13.65.
        systemFont.setPointSizeF(21);  // the system's own, larger, text setting
        QApplication::setFont(systemFont);

        ProviderScope scope(options(QStringLiteral("ja_JP")));
        MyApp app(scope);
        auto* page = new QWidget;
        auto* painted = new QWidget(new QWidget(page));  // a custom-painted view, nested
        auto* label = new QLabel(QStringLiteral("x"), page);
        auto* titled = new QLabel(QStringLiteral("title"), page);
        // AppFonts::font multiplies by the scale in force when it is called. It must therefore
        // come after the window, whose fresh settings give 1.0, to yield 13.5 pt.
        titled->setFont(AppFonts::font(18, QFont::Bold));  // a size of its own
        app.setHomePage(page);
        app.show();
        QVERIFY(QTest::qWaitForWindowExposed(&app));
        QCoro::waitFor(scope.settings().updateFontSizeScale(scale));

        const qreal base = AppFonts::kBodySize * 0.75;  // 10.5 pt
        QCOMPARE(QApplication::font().pointSizeF(), base * factor);
        QCOMPARE(painted->font().pointSizeF(), base * factor);
        QCOMPARE(label->font().pointSizeF(), base * factor);
        QCOMPARE(titled->font().pointSizeF(), 18 * 0.75);  // set before the change: kept as set
        // A font made after the change does carry the factor: at large, 16 * 0.75 * 1.3 = 15.6 pt.
        QCOMPARE(AppFonts::font(16, QFont::Bold).pointSizeF(), 16 * 0.75 * factor);
    }

    // A stored size is applied when the window is made, not only on a change.
    void storedTextScaleAtStart() {
        // Kept in a variable because both scopes must open the same settings file; a second
        // options() call would name a new one.
        auto opts = options(QStringLiteral("ja_JP"));
        {
            // This scope ends with the block, so the next one can know the two settings only from
            // the file.
            ProviderScope earlier(opts);
            QCoro::waitFor(earlier.settings().updateFontSizeScale(FontSizeScale::large));
            QCoro::waitFor(earlier.settings().updateAppLanguage(AppLanguage::en));
        }
        ProviderScope scope(opts);
        MyApp app(scope);
        QCOMPARE(QApplication::font().pointSizeF(), AppFonts::kBodySize * 0.75 * 1.3);
        // The stored English wins over the Japanese system locale.
        QCOMPARE(app.appLocale().language(), QLocale::English);
    }
};

QTEST_MAIN(TestAppShell)
#include "test_app_shell.moc"
